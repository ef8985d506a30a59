// The chat walk-through: Kivo started as the executable starts it, signed in
// to the demo workspace on loopback as the run command's saved account,
// under Xvfb. A newcomer opens the chat, picks the "engineering" channel in
// the conversation list, scrolls up through older messages (the floating
// day label names the day), jumps a week back through a day rule's menu,
// returns to the latest messages, sends a message, edits it and replies in
// a thread beside the conversation.
//
//   kivo-chat-walkthrough --shots <folder> [--tag <name>]
//
// Prints one line per step and exits 0 when every check held.
#include "app/ui/root/root_test_support.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/auth/account_id.h"
#include "core/auth/auth_controller.h"
#include "core/auth/credentials.h"
#include "core/chat/chat_pane_state.h"
#include "core/chat/composer_state.h"
#include "core/refresh/resource.h"
#include "core/storage/preferences_store.h"
#include "features/chat/chat_pane.h"
#include "features/chat/chat_pane_overlays.h"
#include "features/chat/composer_view.h"
#include "features/chat/day_rows.h"
#include "host/desktop_services.h"
#include "host/main_window.h"
#include "host/native_channel.h"
#include "main.h"
#include "native/kivo_native_plugin.h"
#include "ui/chat/context_message_list.h"
#include "ui/chat/message_column.h"
#include "ui/kit/notices.h"
#include "ui/kit/text_field.h"
#include "ui/root/kivo_app.h"
#include "ui/shell/chat_home_page.h"
#include "ui/shell/home_screen.h"
#include "workspace/demo_chat.h"
#include "workspace/workspace_server.h"
#include "walkthrough_support.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QJsonDocument>
#include <QListView>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QCoro/QCoroTask>
#include <kivo/channel.h>

#include <functional>

namespace kivo::walkthrough {

namespace chat_walk {

// Lambdas handed to `waitFor` inside a co_await capture only pointers and
// references: GCC 12 may destroy a temporary of such an expression twice.

QCoro::Task<> noop() { co_return; }

template <typename T>
T* visible(const QString& name = QString()) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    for (T* w : top->findChildren<T*>()) {
      if (w->isVisible() && (name.isEmpty() || w->objectName() == name)) return w;
    }
  }
  return nullptr;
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

// The newest message of `body`'s window written by the user, or none.
std::optional<QCborMap> lastOwn(features::ChatPaneBody* body) {
  const int index = body->state()->lastOwnIndex(body->displayed());
  if (index < 0) return std::nullopt;
  return body->displayed().at(index);
}

void wheelUp(QWidget* target, int steps) {
  for (int i = 0; i < steps; ++i) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
  }
}

}  // namespace chat_walk

QCoro::Task<int> walk(Steps run) {
  using namespace chat_walk;  // NOLINT: local to this walk
  workspace::WorkspaceServer server;
  if (!server.listen()) co_return 2;
  const workspace::DemoConversationSet demo =
      workspace::DemoChat::of(server)->addConversationDemo(QDateTime::currentDateTime());
  QTemporaryDir dir;
  if (!dir.isValid()) co_return 2;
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

  // ---- The chat, and the channel picked in its list.
  home->openSidebarApp(QStringLiteral("chat"));
  ui::ChatHomePage* inbox = nullptr;
  const QString channelKey = QStringLiteral("chat-inbox-42");
  const bool listed = co_await waitFor(
      [&inbox, &channelKey] {
        inbox = visible<ui::ChatHomePage>();
        return inbox && (!inbox->elementRect(channelKey).isEmpty() ||
                         !inbox->elementRect(QStringLiteral("compact-inbox-42")).isEmpty());
      },
      15000);
  run.check(listed, QStringLiteral("the conversation list shows the engineering channel"));
  if (!listed) co_return 1;
  co_await wait(600);
  run.shot(QStringLiteral("0-inbox"));
  QRect row = inbox->elementRect(channelKey);
  if (row.isEmpty()) row = inbox->elementRect(QStringLiteral("compact-inbox-42"));
  QTest::mouseClick(inbox->list()->viewport(), Qt::LeftButton, {}, row.center());
  features::ChatPaneBody* pane = nullptr;
  const bool opened = co_await waitFor(
      [&pane] {
        pane = visible<features::ChatPaneBody>(QStringLiteral("chat-pane-main"));
        return pane && pane->state()->messages() && !pane->state()->messages()->loading() &&
               pane->displayed().size() > 20;
      },
      15000);
  run.check(opened, QStringLiteral("the channel opens beside the list with its messages"));
  if (!opened) co_return 1;
  co_await wait(1200);
  run.check(pane->errorNotice()->isHidden(), QStringLiteral("no error notice"));
  run.shot(QStringLiteral("1-channel"));

  // ---- Older messages: a few wheel turns up.
  const QPointer<features::ChatPaneBody> guard(pane);
  wheelUp(pane->list()->viewport(), 12);
  co_await wait(300);
  run.check(guard && !pane->state()->floatingDay().isEmpty(),
            QStringLiteral("scrolling shows the floating day label (%1)").arg(guard ? pane->state()->floatingDay() : QString()));
  run.shot(QStringLiteral("2-scrolled"));
  if (!guard) co_return 1;

  // ---- A week back, through a day rule's menu.
  features::DayRuleButton* rule = nullptr;
  for (features::DayRuleButton* b : pane->findChildren<features::DayRuleButton*>())
    if (b->isVisible() && pane->list()->viewport()->rect().contains(b->mapTo(pane->list()->viewport(), b->rect().center()))) {
      rule = b;
      break;
    }
  run.check(rule != nullptr, QStringLiteral("a day rule is in view"));
  if (rule) {
    QTest::mouseClick(rule, Qt::LeftButton);
    features::DayJumpMenu* menu = nullptr;
    const bool menuShown = co_await waitFor([&menu] { return (menu = visible<features::DayJumpMenu>()); }, 3000);
    run.check(menuShown, QStringLiteral("its jump menu opens"));
    co_await wait(300);
    run.shot(QStringLiteral("3-jump-menu"));
    if (menu) {
      int week = -1;
      for (int i = 0; i < menu->entries().size(); ++i)
        if (menu->entries().at(i).value == QLatin1String("week")) week = i;
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->entryRect(week).center());
      const bool jumped = co_await waitFor(
          [&guard] {
            return guard && qobject_cast<ui::ContextMessageList*>(guard->list()) && !guard->state()->messages()->loading();
          },
          8000);
      run.check(jumped, QStringLiteral("the pane opens a week back, around that day's first message"));
      co_await wait(1500);
      run.shot(QStringLiteral("4-week-back"));
    }
  }

  // ---- Back to the latest messages.
  if (auto* back = pane->latestButton(); back && back->isVisible()) {
    QTest::mouseClick(back, Qt::LeftButton);
    const bool latest = co_await waitFor(
        [&guard] { return guard && !qobject_cast<ui::ContextMessageList*>(guard->list()); }, 8000);
    run.check(latest, QStringLiteral("the round button brings the latest messages back"));
    co_await wait(800);
  } else {
    run.check(false, QStringLiteral("the back-to-latest button shows while away"));
    pane->state()->latestMessages();
    co_await wait(1500);
  }

  // ---- A message sent from the composer.
  const QString text = QStringLiteral("Deploy is green, shipping the release notes now.");
  QWidget* editor = pane->composer()->editor();
  QTest::mouseClick(editor, Qt::LeftButton);
  QTest::keyClicks(editor, text);
  QTest::keyClick(editor, Qt::Key_Return);
  const bool sent = co_await waitFor(
      [&guard, &text] {
        if (!guard) return false;
        const std::optional<QCborMap> own = lastOwn(guard);
        return own && JsonValues::text(*own, QStringLiteral("body")) == text && JsonValues::number(*own, QStringLiteral("id")) > 0;
      },
      10000);
  run.check(sent, QStringLiteral("the message is sent and delivered in its row"));
  co_await wait(800);
  run.shot(QStringLiteral("5-sent"));

  // ---- The message edited (as its "Edit" action starts it).
  if (const std::optional<QCborMap> own = lastOwn(pane)) {
    pane->state()->setEditing(*own);
    co_await wait(400);
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral(" (edited: notes linked)"));
    run.shot(QStringLiteral("6-editing"));
    QTest::keyClick(editor, Qt::Key_Return);
    const bool edited = co_await waitFor(
        [&guard] {
          if (!guard || guard->state()->editing()) return false;
          const std::optional<QCborMap> mine = lastOwn(guard);
          return mine && JsonValues::text(*mine, QStringLiteral("body")).endsWith(QLatin1String("(edited: notes linked)"));
        },
        10000);
    run.check(edited, QStringLiteral("the edit is saved and shown"));
    co_await wait(600);
    run.shot(QStringLiteral("7-edited"));
  }

  // ---- A reply in a thread, beside the conversation: the group's thread.
  const QString groupKey = QStringLiteral("chat-inbox-%1").arg(demo.group);
  QRect groupRow = inbox->elementRect(groupKey);
  if (groupRow.isEmpty()) groupRow = inbox->elementRect(QStringLiteral("compact-inbox-%1").arg(demo.group));
  run.check(!groupRow.isEmpty(), QStringLiteral("the list shows the Launch crew group"));
  if (!groupRow.isEmpty()) QTest::mouseClick(inbox->list()->viewport(), Qt::LeftButton, {}, groupRow.center());
  const qint64 parent = demo.threadParent;
  features::ChatPaneBody* group = nullptr;
  const bool groupOpened = co_await waitFor(
      [&group, &demo, parent] {
        group = visible<features::ChatPaneBody>(QStringLiteral("chat-pane-main"));
        if (!group || group->state()->id() != demo.group || !group->state()->messages() ||
            group->state()->messages()->loading())
          return false;
        for (const QCborMap& message : group->displayed())
          if (JsonValues::number(message, QStringLiteral("id")) == parent) return true;
        return false;
      },
      15000);
  run.check(groupOpened, QStringLiteral("the group opens with the thread's first message in its window"));
  if (groupOpened) {
    const QPointer<features::ChatPaneBody> groupGuard(group);
    // Up to the thread's first message, with the wheel.
    QWidget* line = nullptr;
    for (int turn = 0; turn < 30 && groupGuard; ++turn) {
      line = group->findChild<QWidget*>(QStringLiteral("thread-line-%1").arg(parent));
      if (!line) line = group->findChild<QWidget*>(QStringLiteral("message-replies-%1").arg(parent));
      if (line && line->isVisible() &&
          group->list()->viewport()->rect().contains(line->mapTo(group->list()->viewport(), line->rect().center())))
        break;
      line = nullptr;
      wheelUp(group->list()->viewport(), 1);
      co_await wait(120);
    }
    run.check(line != nullptr, QStringLiteral("the thread's replies line is in view"));
    if (line) QTest::mouseClick(line, Qt::LeftButton);
    const bool thread = co_await waitFor(
        [&groupGuard] {
          return groupGuard && groupGuard->threadPane() && groupGuard->threadPane()->state()->messages() &&
                 !groupGuard->threadPane()->state()->messages()->loading();
        },
        8000);
    run.check(thread, QStringLiteral("the thread opens in the side panel"));
    if (thread) {
      co_await wait(600);
      run.shot(QStringLiteral("8-thread"));
      features::ChatPaneBody* threadPane = group->threadPane();
      QWidget* threadEditor = threadPane->composer()->editor();
      QTest::mouseClick(threadEditor, Qt::LeftButton);
      const QString reply = QStringLiteral("Thanks, I'll review it this afternoon.");
      QTest::keyClicks(threadEditor, reply);
      QTest::keyClick(threadEditor, Qt::Key_Return);
      const QPointer<features::ChatPaneBody> threadGuard(threadPane);
      const bool replied = co_await waitFor(
          [&threadGuard, &reply] {
            if (!threadGuard) return false;
            const QList<QCborMap>& shown = threadGuard->displayed();
            return !shown.isEmpty() && JsonValues::text(shown.last(), QStringLiteral("body")) == reply &&
                   JsonValues::number(shown.last(), QStringLiteral("id")) > 0;
          },
          10000);
      run.check(replied, QStringLiteral("the reply shows in the thread"));
      co_await wait(800);
      run.shot(QStringLiteral("9-replied"));
      QTest::keyClick(threadEditor, Qt::Key_Escape);
      const bool closed = co_await waitFor([&groupGuard] { return groupGuard && !groupGuard->threadPane(); }, 5000);
      run.check(closed, QStringLiteral("Escape closes the thread"));
    }
  }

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
