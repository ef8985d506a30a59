// The local edits panel over a real LocalEditService (copies in a
// temporary root, the test workspace's versions): which documents offer
// local editing, the rows and actions per state, confirmed actions, and the
// panel taking no room without edits. With KIVO_SHOTS_DIR set, the library
// screen with the panel is saved as PNG files at text scale 1.0 and 1.5.
#include <QApplication>
#include <QCborArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/api/json.h"
#include "core/library/files_controller.h"
#include "core/library/local_edit_service.h"
#include "features/library/files_screen.h"
#include "features/library/local_edits_panel.h"
#include "support/test_support.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/modal.h"
#include "ui/kit/navigator.h"
#include "ui/theme/theme.h"
#include "workspace/demo_document_versions.h"

namespace kivo::local_edits_panel_test {
namespace {

using test::await;
using ui::KitButton;
using ui::Label;
using ui::LocalEditsPanel;

const QString kScope = QStringLiteral("kivo:panel:1:");

QCoro::Task<QString> panelRoot(QString root) { co_return root; }
QCoro::Task<> panelOpen(QString) { co_return; }

LibraryItem document(const QString& name, const QString& extension, const QCborValue& canEdit = true) {
  return LibraryItem(QStringLiteral("files"), QCborMap{{QStringLiteral("id"), 3},
                                                       {QStringLiteral("name"), name},
                                                       {QStringLiteral("extension"), extension},
                                                       {QStringLiteral("can_edit"), canEdit}});
}

TEST(LocalEditsRules, NamesAndWhatMayBeEditedLocally) {
  const struct {
    LibraryItem item;
    QString name;
    bool offered;
  } cases[] = {
      {document(QStringLiteral("Budget"), QStringLiteral("xlsx")), QStringLiteral("Budget.xlsx"), true},
      {document(QStringLiteral("Budget.xlsx"), QStringLiteral("xlsx")), QStringLiteral("Budget.xlsx"), true},
      {document(QStringLiteral("Budget"), QString()), QStringLiteral("Budget"), false},
      {document(QStringLiteral("報告。docx"), QStringLiteral("docx")), QStringLiteral("報告。docx"), false},
      {document(QStringLiteral("Notes"), QStringLiteral("md"), 1), QStringLiteral("Notes.md"), true},
      {document(QStringLiteral("Notes"), QStringLiteral("md"), false), QStringLiteral("Notes.md"), false},
      {document(QStringLiteral("Scan"), QStringLiteral("pdf")), QStringLiteral("Scan.pdf"), false},
      {LibraryItem(QStringLiteral("folders"), QCborMap{{QStringLiteral("id"), 4},
                                                      {QStringLiteral("name"), QStringLiteral("Plans.docx")},
                                                      {QStringLiteral("can_edit"), true}}),
       QStringLiteral("Plans.docx"), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::local_edits::localDocumentName(c.item), c.name);
    EXPECT_EQ(ui::local_edits::canOpenLocal(c.item), c.offered) << qPrintable(c.name);
  }
}

class LocalEditsPanelTest : public test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    ASSERT_TRUE(temp.isValid());
    ui::LayoutEnvironment::instance()->setPlatformOverride(ui::LayoutEnvironment::Platform::Desktop);
    ui::LayoutEnvironment::instance()->setTextScale(1.0);
    ui::ThemeController::instance()->setThemeMode(ui::ThemeMode::Light);
    client = newClient();
    window.resize(900, 640);
    host = new ui::MessageBarHost(&window);
    host->setGeometry(window.rect());
    nav = new ui::Navigator(host);
    nav->setGeometry(host->rect());
    page = new QWidget;
    column = new QVBoxLayout(page);
  }
  void TearDown() override {
    if (service) await(service->close());
  }

  std::unique_ptr<DiskLocalEditFiles> files() {
    const QString root = temp.path() + QStringLiteral("/open-cache");
    return std::make_unique<DiskLocalEditFiles>([root] { return panelRoot(root); },
                                                [](QString path) { return panelOpen(path); });
  }
  // Edits as a restart finds them: one being edited, one whose save failed
  // uncertainly, one in conflict.
  void restoreEdits() {
    QCborArray list;
    const struct {
      qint64 id;
      const char* name;
      const char* state;
      const char* error;
      bool uncertain;
    } edits[] = {{3, "Meeting notes.txt", "watching", "", false},
                 {2, "Quarterly report.docx", "failed", "system.network.unreachable", true},
                 {8, "Rollout plan.xlsx", "conflict", "The document has a newer version.", false}};
    auto paths = files();
    for (const auto& e : edits) {
      const QString path = await(paths->path(kScope, e.id, QString::fromUtf8(e.name)));
      QFile copy(path);
      EXPECT_TRUE(copy.open(QIODevice::WriteOnly));
      copy.write("local copy");
      copy.close();
      const LocalSnapshot now = await(paths->stat(path));
      list.append(QCborMap{{QStringLiteral("document"), e.id},
                           {QStringLiteral("name"), QString::fromUtf8(e.name)},
                           {QStringLiteral("base_version"), 1},
                           {QStringLiteral("size"), now.size},
                           {QStringLiteral("modified"), now.modified},
                           {QStringLiteral("state"), QString::fromUtf8(e.state)},
                           {QStringLiteral("error"), QString::fromUtf8(e.error)},
                           {QStringLiteral("uncertain"), e.uncertain}});
    }
    store->put(kScope + QStringLiteral("files.openLocal"), QString::fromUtf8(json::encode(list)));
  }
  void startService() {
    service = std::make_unique<LocalEditService>(client.get(), store, kScope, [] {}, files(),
                                                 local_edit_io::createLocalEditWatcher(), &clock);
    await(service->restored());
  }
  LocalEditsPanel* showPanel(std::optional<qint64> only = std::nullopt) {
    auto* panel = new LocalEditsPanel(service.get(), only);
    column->addWidget(panel);
    column->addStretch();
    nav->push(new ui::Route(ui::Route::Kind::Page, page, QStringLiteral("library")));
    window.show();
    layOut();
    return panel;
  }
  void layOut() {
    for (int i = 0; i < 3; ++i) {
      QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      QApplication::processEvents();
    }
  }
  static QStringList actionsOf(QWidget* row) {
    QStringList keys;
    for (KitButton* b : row->findChildren<KitButton*>()) keys.append(b->textKey());
    return keys;
  }
  static QString line(QWidget* row, const QString& name) {
    auto* label = row->findChild<Label*>(name);
    return label ? label->fullText() : QString();
  }
  // Clicks the row's action, then answers its confirmation (when it asks).
  void act(QWidget* row, const QString& action, std::optional<bool> confirm) {
    KitButton* button = row->findChild<KitButton*>(QStringLiteral("local-edit-action-") + action);
    ASSERT_NE(button, nullptr) << qPrintable(action);
    QTest::mouseClick(button, Qt::LeftButton);
    layOut();
    if (!confirm) return;
    ui::KivoModal* modal = openModal();
    ASSERT_NE(modal, nullptr);
    auto* answer = modal->findChild<KitButton*>(*confirm ? QStringLiteral("office-confirm-ok")
                                                         : QStringLiteral("office-confirm-cancel"));
    ASSERT_NE(answer, nullptr);
    QTest::mouseClick(answer, Qt::LeftButton);
    test::spinUntil([&] { return !openModal(); }, 2000);
    layOut();
  }
  ui::KivoModal* openModal() {
    for (ui::KivoModal* modal : window.findChildren<ui::KivoModal*>())
      if (modal->isVisible()) return modal;
    return nullptr;
  }

  QTemporaryDir temp;
  std::unique_ptr<ApiClient> client;
  std::unique_ptr<LocalEditService> service;
  QWidget window;
  ui::MessageBarHost* host = nullptr;
  ui::Navigator* nav = nullptr;
  QWidget* page = nullptr;
  QVBoxLayout* column = nullptr;
};

TEST_F(LocalEditsPanelTest, RowsShowStateErrorNotesAndTheActionsOfTheirState) {
  restoreEdits();
  startService();
  LocalEditsPanel* panel = showPanel();
  ASSERT_TRUE(panel->isVisible());
  EXPECT_LE(panel->height(), LocalEditsPanel::kMaxHeight);

  QWidget* watching = panel->row(3);
  QWidget* failed = panel->row(2);
  QWidget* conflict = panel->row(8);
  ASSERT_TRUE(watching && failed && conflict);
  EXPECT_EQ(line(watching, QStringLiteral("local-edit-title")), QStringLiteral("Meeting notes.txt · Editing version 1"));
  EXPECT_EQ(actionsOf(watching), (QStringList{QStringLiteral("localEdit.stop"), QStringLiteral("localEdit.discard")}));
  EXPECT_TRUE(line(watching, QStringLiteral("local-edit-error")).isEmpty());

  EXPECT_EQ(line(failed, QStringLiteral("local-edit-title")),
            QStringLiteral("Quarterly report.docx · Stopped on version 1"));
  EXPECT_FALSE(line(failed, QStringLiteral("local-edit-error")).isEmpty());
  EXPECT_NE(line(failed, QStringLiteral("local-edit-error")), QStringLiteral("system.network.unreachable"));
  EXPECT_FALSE(line(failed, QStringLiteral("local-edit-uncertain")).isEmpty());
  EXPECT_EQ(actionsOf(failed), (QStringList{QStringLiteral("common.retry"), QStringLiteral("localEdit.stop"),
                                            QStringLiteral("localEdit.discard")}));

  // A server text is shown as it came.
  EXPECT_EQ(line(conflict, QStringLiteral("local-edit-error")), QStringLiteral("The document has a newer version."));
  EXPECT_FALSE(line(conflict, QStringLiteral("local-edit-conflict-help")).isEmpty());
  EXPECT_EQ(actionsOf(conflict), (QStringList{QStringLiteral("localEdit.serverCopy"), QStringLiteral("localEdit.stop"),
                                              QStringLiteral("localEdit.discard")}));
}

TEST_F(LocalEditsPanelTest, OneDocumentsPanelShowsOnlyItsRowAndNoEditTakesNoRoom) {
  restoreEdits();
  startService();
  LocalEditsPanel* panel = showPanel(2);
  EXPECT_NE(panel->row(2), nullptr);
  EXPECT_EQ(panel->row(3), nullptr);
  EXPECT_EQ(panel->row(8), nullptr);

  await(service->stop(2));
  layOut();
  EXPECT_FALSE(panel->isVisible());
  EXPECT_EQ(panel->height(), 0);
  EXPECT_EQ(panel->sizeHint().height(), 0);
}

TEST_F(LocalEditsPanelTest, ActionsAskFirstAndRunOnlyWhenConfirmed) {
  restoreEdits();
  startService();
  LocalEditsPanel* panel = showPanel();
  const QString conflictFolder = QFileInfo(service->edit(8)->path).path();

  // Declining changes nothing.
  act(panel->row(8), QStringLiteral("discard"), false);
  EXPECT_NE(service->edit(8), nullptr);
  EXPECT_TRUE(QFileInfo(conflictFolder).isDir());

  // Stop keeps the copy; discard deletes the document's folder.
  const QString notes = service->edit(3)->path;
  act(panel->row(3), QStringLiteral("stop"), true);
  ASSERT_TRUE(test::spinUntil([&] { return service->edit(3) == nullptr; }));
  EXPECT_TRUE(QFileInfo::exists(notes));
  EXPECT_EQ(panel->row(3), nullptr);

  // The server's copy replaces the local one in conflict.
  act(panel->row(8), QStringLiteral("serverCopy"), true);
  ASSERT_TRUE(test::spinUntil([&] {
    return service->edit(8) && service->edit(8)->state == LocalEditState::watching;
  })) << qPrintable(service->edit(8) ? service->edit(8)->error : QString());
  QFile copy(service->edit(8)->path);
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_NE(copy.readAll(), QByteArray("local copy"));

  act(panel->row(2), QStringLiteral("discard"), true);
  ASSERT_TRUE(test::spinUntil([&] { return service->edit(2) == nullptr; }));
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(notes).path() + QStringLiteral("/../2")));
}

QCoro::Task<> openInto(QWidget* context, Session* session, LibraryItem item, bool* done) {
  co_await ui::local_edits::openLocalDocument(context, session, std::move(item));
  *done = true;
}

TEST_F(LocalEditsPanelTest, OpeningADocumentAsksFirstThenEditsItThroughTheSessionsService) {
  // The session's local edits, made over the temporary root.
  LocalEditService* made = nullptr;
  SessionContext context;
  context.services = [&](AccountServiceKind kind, std::function<bool()>) -> std::unique_ptr<AccountService> {
    if (kind != AccountServiceKind::LocalEdits) return nullptr;
    auto edits = std::make_unique<LocalEditService>(client.get(), store, kScope, [] {}, files(),
                                                    local_edit_io::createLocalEditWatcher(), &clock);
    made = edits.get();
    return edits;
  };
  auto session = makeSession({}, context);
  ASSERT_NE(made, nullptr);
  showPanel();
  const LibraryItem notes(QStringLiteral("files"), QCborMap{{QStringLiteral("id"), 3},
                                                            {QStringLiteral("name"), QStringLiteral("Meeting notes")},
                                                            {QStringLiteral("extension"), QStringLiteral("txt")},
                                                            {QStringLiteral("can_edit"), true}});
  for (const bool confirm : {false, true}) {
    bool done = false;
    auto task = openInto(page, session.get(), notes, &done);
    layOut();
    ui::KivoModal* modal = openModal();
    ASSERT_NE(modal, nullptr);
    QTest::mouseClick(modal->findChild<KitButton*>(confirm ? QStringLiteral("office-confirm-ok")
                                                           : QStringLiteral("office-confirm-cancel")),
                      Qt::LeftButton);
    ASSERT_TRUE(test::spinUntil([&] { return done; }));
    EXPECT_EQ(made->edit(3) != nullptr, confirm);
  }
  EXPECT_EQ(made->edit(3)->state, LocalEditState::watching);
  EXPECT_EQ(QFileInfo(made->edit(3)->path).fileName(), QStringLiteral("Meeting notes.txt"));

  // A folder asks nothing and opens nothing.
  bool done = false;
  auto task = openInto(page, session.get(), LibraryItem(QStringLiteral("folders"), QCborMap{{QStringLiteral("id"), 4}}),
                       &done);
  EXPECT_TRUE(done);
  EXPECT_EQ(openModal(), nullptr);
  await(session->close());
}

TEST_F(LocalEditsPanelTest, LibraryScreenWithThePanel) {
  const QString dir = qEnvironmentVariable("KIVO_SHOTS_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "KIVO_SHOTS_DIR not set";
  QDir().mkpath(dir);
  restoreEdits();
  startService();
  auto session = makeSession();
  for (const double scale : {1.0, 1.5}) {
    ui::LayoutEnvironment::instance()->setTextScale(scale);
    QWidget shotWindow;
    shotWindow.resize(1240, 840);
    auto* shotHost = new ui::MessageBarHost(&shotWindow);
    shotHost->setGeometry(shotWindow.rect());
    auto* shotNav = new ui::Navigator(shotHost);
    shotNav->setGeometry(shotHost->rect());
    shotWindow.show();
    library::FilesScreen::Params params;
    params.session = session.get();
    params.clock = &clock;
    auto* screen = new library::FilesScreen(std::move(params));
    screen->localEditsSlot()->setContentsMargins(16, 8, 16, 0);
    screen->localEditsSlot()->addWidget(new LocalEditsPanel(service.get()));
    shotNav->push(new ui::Route(ui::Route::Kind::Page, screen, QStringLiteral("files")));
    test::spinUntil([&] { return !screen->controller()->loading(); });
    for (int i = 0; i < 5; ++i) {
      QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      QApplication::processEvents();
    }
    clock.advance(std::chrono::milliseconds(400));
    QApplication::processEvents();
    shotWindow.grab().save(
        QStringLiteral("%1/library-local-edits-%2.png").arg(dir, QString::number(scale, 'f', 1)));
  }
  ui::LayoutEnvironment::instance()->setTextScale(1.0);
  await(session->close());
}

}  // namespace
}  // namespace kivo::local_edits_panel_test
