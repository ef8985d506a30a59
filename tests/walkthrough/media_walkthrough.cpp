// The media walk-through: Kivo started as the executable starts it, signed
// in to the demo workspace on loopback as the run command's saved account,
// under Xvfb. A newcomer opens the documents library and, with clicks on its
// rows, each kind of file the demo holds: the welcome PDF (its first page
// painted), the product clip (played, its controls hiding while the pointer
// rests and coming back when it moves), the quarterly report (the office
// editor page, or the text that says why it cannot show) and a team picture
// (decoded, zoomed with a double-click, saved through the system's save
// dialog into the downloads tray, closed with Escape).
//
//   kivo-media-walkthrough --shots <folder> [--tag <name>]
//
// Prints one line per step and exits 0 when every check held.
#include "app/ui/root/root_test_support.h"
#include "core/api/json.h"
#include "core/auth/account_id.h"
#include "core/auth/auth_controller.h"
#include "core/auth/credentials.h"
#include "core/storage/preferences_store.h"
#include "core/transfers/downloads_controller.h"
#include "features/library/files_list_model.h"
#include "features/library/files_list_view.h"
#include "features/library/files_screen.h"
#include "features/library/media_office_view.h"
#include "features/library/media_pdf_view.h"
#include "features/library/media_picture_view.h"
#include "features/library/media_playback_view.h"
#include "features/library/media_viewer.h"
#include "features/library/media_viewer_body.h"
#include "host/desktop_services.h"
#include "host/main_window.h"
#include "host/native_channel.h"
#include "main.h"
#include "native/kivo_native_plugin.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/media/media_player.h"
#include "ui/root/downloads_tray.h"
#include "ui/root/kivo_app.h"
#include "ui/shell/home_screen.h"
#include "ui/shell/shell_rail.h"
#include "workspace/demo_routes.h"
#include "workspace/workspace_server.h"
#include "walkthrough_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QCoro/QCoroTask>
#include <kivo/channel.h>

#include <functional>

namespace kivo::walkthrough {

namespace media_walk {

// Lambdas handed to `waitFor` inside a co_await capture only pointers and
// references: GCC 12 may destroy a temporary of such an expression twice,
// which breaks the reference count of a captured QString or QPointer.

QCoro::Task<> noop() { co_return; }

// The first visible widget of type T in any window, whose object name
// starts with `prefix` when one is given.
template <typename T>
T* visible(const QString& prefix = QString()) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    if (auto* self = qobject_cast<T*>(top); self && self->objectName().startsWith(prefix)) return self;
    for (T* child : top->findChildren<T*>())
      if (child->isVisible() && child->objectName().startsWith(prefix)) return child;
  }
  return nullptr;
}

// The viewer's body shown now (in the viewer's dialog or a docked window).
ui::MediaViewerBody* shownBody() { return visible<ui::MediaViewerBody>(); }

// Pixels clearly darker than paper: text or drawing on a page.
int darkPixels(QWidget* widget) {
  const QImage image = widget->grab().toImage();
  int dark = 0;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2)
      if (qGray(image.pixel(x, y)) < 90) ++dark;
  return dark;
}

// The account of demo user 1 (Ana), saved as a sign-in through the run
// command leaves it.
QString savedAccount(workspace::WorkspaceServer& server, root_test::MemorySecureStore& keychain) {
  const QString base = server.baseUrl().toString();
  const QString id = auth::accountId(base, 1);
  const QCborMap me = json::decode(QJsonDocument(server.meRecord(1)).toJson(QJsonDocument::Compact))->toMap();
  keychain.entries.insert(Credentials::key(id), server.issueToken(1));
  const QCborArray accounts{QCborMap{{QStringLiteral("id"), id}, {QStringLiteral("base"), base}, {QStringLiteral("me"), me}}};
  return QString::fromUtf8(json::encode(QCborMap{{QStringLiteral("active"), id}, {QStringLiteral("accounts"), accounts}}));
}

QString windowBounds() {
  const QSize size = QSize(1180, 760).boundedTo(QGuiApplication::primaryScreen()->availableSize() - QSize(40, 40));
  return QStringLiteral(R"({"x": 0, "y": 0, "width": %1, "height": %2, "maximized": false})")
      .arg(size.width())
      .arg(size.height());
}

// Clicks the library row of `key` ("files:1", "folders:3") as a user would.
QCoro::Task<bool> clickRow(library::FilesScreen* screen, QString key) {
  const bool listed = co_await waitFor([screen, &key] { return screen->listModel()->rowOfKey(key) >= 0; }, 10000);
  if (!listed) co_return false;
  co_await wait(300);
  const QRect row = screen->listView()->itemRect(key);
  if (row.isEmpty()) co_return false;
  QTest::mouseClick(screen->listView()->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 120, row.center().y()));
  co_return true;
}

// Closes what shows the body: Escape in the viewer's dialog, the close
// button of a docked window.
QCoro::Task<bool> closeBody(Steps& run, ui::MediaViewerBody* body, bool docked) {
  const QPointer<ui::MediaViewerBody> guard(body);
  if (docked) {
    auto* close = visible<QAbstractButton>(QStringLiteral("docked-close-"));
    run.check(close != nullptr, QStringLiteral("the docked window has its close button"));
    if (close) QTest::mouseClick(close, Qt::LeftButton);
  } else {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : body, Qt::Key_Escape);
  }
  const bool gone = co_await waitFor([&guard] { return !guard || !guard->isVisible(); }, 5000);
  co_await wait(400);
  co_return gone;
}

}  // namespace media_walk

QCoro::Task<int> walk(Steps run) {
  using namespace media_walk;  // NOLINT: local to this walk
  workspace::WorkspaceServer server;
  if (!server.listen()) co_return 2;
  QTemporaryDir dir;
  QTemporaryDir saved;
  if (!dir.isValid() || !saved.isValid()) co_return 2;

  app::StartupOptions options;
  options.preferencesFile = dir.filePath(QStringLiteral("preferences.json"));
  options.supportFolder = dir.path();
  options.secureStore = std::make_shared<root_test::MemorySecureStore>();
  options.desktop.tray = false;
  options.upgradeMigration = noop;
  options.sweepExternalEditorTemp = noop;
  const QString registry = savedAccount(server, static_cast<root_test::MemorySecureStore&>(*options.secureStore));
  {
    PreferencesStore preferences(options.preferencesFile);
    co_await preferences.write(AuthController::kRegistryKey, registry);
    co_await preferences.write(QStringLiteral("kivo.window"), windowBounds());
  }

  channel::Messenger messenger;
  host::MainWindow window;
  app::AppHost host;
  host.window = &window;
  host.messenger = &messenger;
  host.suggestedWorkspace = server.baseUrl();
  QCoro::Task<std::shared_ptr<app::StartedApp>> starting = app::startApp(host, options);
  native::KivoNativePlugin::registerWith(&messenger, qApp);
  host::DesktopServices desktop;
  host::NativeChannel nativeChannel(&messenger, &window, &desktop);
  const std::shared_ptr<app::StartedApp> started = co_await std::move(starting);
  AuthController* auth = started->auth.get();
  const bool signedIn = co_await waitFor([auth] { return !auth->restoring() && auth->accounts().size() == 1; }, 15000);
  run.check(signedIn, QStringLiteral("signed in to %1").arg(server.baseUrl().toString()));
  auto* home = qobject_cast<ui::HomeScreen*>(started->root->screenWidget());
  run.check(home != nullptr, QStringLiteral("the home screen shows"));
  if (!home) co_return 1;
  co_await wait(1500);

  // ---- The documents library, from the rail.
  auto* rail = home->findChild<ui::ShellRail*>();
  QRect entry = rail ? rail->itemRect(QStringLiteral("sidebar-rail-files")) : QRect();
  // On a short window the rail scrolls: the wheel brings the entry into view.
  for (int turn = 0; rail && entry.isEmpty() && turn < 12; ++turn) {
    const QPointF at(rail->width() / 2.0, rail->height() / 2.0);
    QWheelEvent wheel(at, rail->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(rail, &wheel);
    co_await wait(150);
    entry = rail->itemRect(QStringLiteral("sidebar-rail-files"));
  }
  run.check(!entry.isEmpty(), QStringLiteral("the rail shows the Documents entry"));
  if (!entry.isEmpty()) QTest::mouseClick(rail, Qt::LeftButton, {}, entry.center());
  else home->openSidebarApp(QStringLiteral("files"));
  library::FilesScreen* screen = nullptr;
  const bool libraryShown = co_await waitFor(
      [&screen] {
        screen = visible<library::FilesScreen>();
        return screen && screen->listModel()->rowOfKey(QStringLiteral("files:1")) >= 0;
      },
      10000);
  run.check(libraryShown, QStringLiteral("the documents library lists its files"));
  if (!libraryShown) co_return 1;
  co_await wait(800);
  run.shot(QStringLiteral("0-library"));

  // ---- The welcome PDF: its first page painted.
  const bool clicked1 = co_await clickRow(screen, QStringLiteral("files:1"));
  run.check(clicked1, QStringLiteral("a click on \"Welcome to the library.pdf\""));
  ui::MediaPdfView* pdf = nullptr;
  const bool pdfShown = co_await waitFor(
      [&pdf] {
        pdf = visible<ui::MediaPdfView>();
        return pdf && (pdf->pageCount() > 0 || !pdf->error().isEmpty());
      },
      15000);
  run.check(pdfShown && pdf->error().isEmpty() && pdf->pageCount() == 2,
            QStringLiteral("the PDF opens with its two pages (%1)").arg(pdf ? pdf->error() : QStringLiteral("no view")));
  co_await wait(1500);
  if (pdf) run.check(darkPixels(pdf) > 200, QStringLiteral("its first page is painted (%1 dark pixels)").arg(darkPixels(pdf)));
  ui::MediaViewerBody* body = shownBody();
  const bool pdfDocked = body && !visible<ui::MediaViewer>();
  say(QStringLiteral("the PDF shows %1").arg(pdfDocked ? QStringLiteral("in a docked window") : QStringLiteral("in the viewer")));
  run.shot(QStringLiteral("1-pdf"));
  if (body) {
    const bool closed = co_await closeBody(run, body, pdfDocked);
    run.check(closed, QStringLiteral("the PDF closes"));
  }

  // ---- The product clip: played, its controls resting out of the way.
  const bool clicked2 = co_await clickRow(screen, QStringLiteral("files:4"));
  run.check(clicked2, QStringLiteral("a click on \"Product demo.mp4\""));
  ui::MediaPlaybackView* player = nullptr;
  const bool playerShown = co_await waitFor(
      [&player] {
        player = visible<ui::MediaPlaybackView>();
        return player && player->videoPlayButton()->isVisible();
      },
      15000);
  run.check(playerShown, QStringLiteral("the clip shows its play button"));
  co_await wait(500);
  run.shot(QStringLiteral("2-clip"));
  if (playerShown) {
    QTest::mouseClick(player->videoPlayButton(), Qt::LeftButton);
    const bool playing = co_await waitFor(
        [player] {
          return !player->error().isEmpty() ||
                 (player->player() && player->player()->isPlaying() && player->player()->positionMs() > 800);
        },
        15000);
    run.check(playing && player->error().isEmpty(),
              QStringLiteral("the clip plays (%1)").arg(player->error().isEmpty() ? QStringLiteral("no error") : player->error()));
    const bool controlsShown = player->controls()->isVisible();
    run.check(controlsShown, QStringLiteral("its controls show while playing"));
    if (player->player())
      run.check(player->player()->durationMs() > 5000, QStringLiteral("for %1").arg(player->controls()->timeLabel()->text()));
    run.shot(QStringLiteral("3-clip-playing"));
    // The pointer rests over the picture: the controls step aside.
    QTest::mouseMove(player, QPoint(player->width() / 2, player->height() / 3));
    const bool rested = co_await waitFor([player] { return !player->controls()->isVisible(); }, 6000);
    run.check(rested, QStringLiteral("the controls hide while the pointer rests"));
    run.shot(QStringLiteral("4-clip-controls-hidden"));
    QTest::mouseMove(player, QPoint(player->width() / 2 + 40, player->height() / 3 + 10));
    const bool back = co_await waitFor([player] { return player->controls()->isVisible(); }, 2000);
    run.check(back, QStringLiteral("and come back when it moves"));
  }
  body = shownBody();
  if (body) {
    const bool closed = co_await closeBody(run, body, false);
    run.check(closed, QStringLiteral("Escape closes the clip's viewer"));
  }
  run.check(!visible<ui::MediaViewer>(), QStringLiteral("no viewer is left"));

  // ---- The quarterly report: the office editor page.
  const bool clicked3 = co_await clickRow(screen, QStringLiteral("files:2"));
  run.check(clicked3, QStringLiteral("a click on \"Quarterly report.docx\""));
  ui::MediaOfficeView* office = nullptr;
  const bool officeShown = co_await waitFor(
      [&office] {
        office = visible<ui::MediaOfficeView>();
        return office && (office->surface() || !office->error().isEmpty());
      },
      20000);
  run.check(officeShown, QStringLiteral("the office document shows (%1)")
                             .arg(office && !office->error().isEmpty() ? office->error() : QStringLiteral("the editor page")));
  co_await wait(3000);
  body = shownBody();
  const bool officeDocked = body && !visible<ui::MediaViewer>();
  run.shot(QStringLiteral("5-office"));
  if (body) {
    const bool closed = co_await closeBody(run, body, officeDocked);
    run.check(closed, QStringLiteral("the office document closes"));
  }

  // ---- A team picture: decoded, zoomed, saved, closed with Escape.
  const bool clicked4 = co_await clickRow(screen, QStringLiteral("folders:3"));
  run.check(clicked4, QStringLiteral("a click on the \"Team photos\" folder"));
  const bool clicked5 = co_await clickRow(screen, QStringLiteral("files:14"));
  run.check(clicked5, QStringLiteral("a click on \"Offsite group.jpg\""));
  ui::MediaPictureView* picture = nullptr;
  const bool decoded = co_await waitFor(
      [&picture] {
        picture = visible<ui::MediaPictureView>();
        return picture && (!picture->image().isNull() || picture->failed());
      },
      15000);
  run.check(decoded && !picture->failed(),
            QStringLiteral("the picture is decoded (%1 × %2 for a view of %3 × %4)")
                .arg(picture ? picture->image().width() : 0)
                .arg(picture ? picture->image().height() : 0)
                .arg(picture ? picture->width() : 0)
                .arg(picture ? picture->height() : 0));
  co_await wait(500);
  run.shot(QStringLiteral("6-picture"));
  if (decoded) {
    const QPoint at = picture->pictureRect().center().toPoint() + QPoint(80, 40);
    QTest::mouseDClick(picture, Qt::LeftButton, {}, at);
    const bool zoomed = co_await waitFor([picture] { return picture->scale() > 1.9; }, 3000);
    run.check(zoomed, QStringLiteral("a double-click zooms to %1×").arg(picture->scale()));
    co_await wait(400);
    run.shot(QStringLiteral("7-picture-zoomed"));
    QTest::mouseDClick(picture, Qt::LeftButton, {}, at);
    co_await waitFor([picture] { return picture->scale() < 1.1; }, 3000);
  }

  body = shownBody();
  if (body) {
    QTest::mouseClick(body->downloadButton(), Qt::LeftButton);
    QFileDialog* dialog = nullptr;
    const bool asked = co_await waitFor(
        [&dialog] {
          dialog = visible<QFileDialog>();
          return dialog != nullptr;
        },
        5000);
    run.check(asked, QStringLiteral("the save dialog asks where to save"));
    if (asked) {
      co_await wait(800);
      run.shot(QStringLiteral("8-save-dialog"));
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      const QString target = saved.filePath(QStringLiteral("Offsite group.jpg"));
      if (name) {
        name->selectAll();
        QTest::keyClicks(name, target);
        QTest::keyClick(name, Qt::Key_Return);
      }
      const bool written = co_await waitFor([&target] { return QFile::exists(target); }, 10000);
      QFile file(target);
      run.check(written && file.open(QIODevice::ReadOnly) && file.readAll() == workspace::demoLibrarySample(14),
                QStringLiteral("the picture is saved as the workspace holds it"));
      ui::DownloadsTray* tray = started->root->downloadsTray();
      const bool listed = co_await waitFor(
          [tray] { return tray && tray->isVisible() && tray->findChild<QWidget*>(QStringLiteral("downloads-tray-entry")); },
          5000);
      run.check(listed, QStringLiteral("the downloads tray lists it"));
      if (listed) {
        const auto* status = tray->findChild<ui::Label*>(QStringLiteral("downloads-tray-status"));
        say(QStringLiteral("tray status: %1").arg(status ? status->text() : QStringLiteral("-")));
      }
      co_await wait(600);
      run.shot(QStringLiteral("9-downloads-tray"));
    }
  }
  body = shownBody();
  if (body) {
    const bool closed = co_await closeBody(run, body, false);
    run.check(closed, QStringLiteral("Escape closes the picture's viewer"));
  }
  run.check(!visible<ui::MediaViewer>(), QStringLiteral("the library shows again"));
  run.shot(QStringLiteral("10-closed"));

  // The root view goes before the objects start-up made for it.
  delete started->root.data();
  co_await wait(300);
  co_return run.failures == 0 ? 0 : 1;
}

}  // namespace kivo::walkthrough

int main(int argc, char** argv) {
  // The office editor view (Qt WebEngine) shares its contexts with the window's.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  QCommandLineParser parser;
  parser.addOption({QStringLiteral("shots"), QStringLiteral("Folder of the screenshots."), QStringLiteral("folder")});
  parser.addOption({QStringLiteral("tag"), QStringLiteral("Suffix of the screenshots."), QStringLiteral("tag")});
  parser.process(application);
  kivo::walkthrough::Steps run;
  run.shots = parser.value(QStringLiteral("shots"));
  run.tag = parser.value(QStringLiteral("tag"));
  QDir().mkpath(run.shots);
  int result = 3;
  bool done = false;
  [](kivo::walkthrough::Steps r, int* out, bool* finished) -> QCoro::Task<> {
    *out = co_await kivo::walkthrough::walk(std::move(r));
    *finished = true;
    QCoreApplication::quit();
  }(run, &result, &done);
  if (!done) QApplication::exec();
  return result;
}
