// The message actions of a conversation pane against the test workspace
// server: toggles with their local copies, the guarded change and poll
// votes, the delete confirmation driven with real keys and clicks, editing,
// translations and the pane's hooks.
#include "features/chat/message_action_runner.h"

#include <QApplication>
#include <QCborArray>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "app/core/session/session_test_support.h"
#include "core/api/json_values.h"
#include "core/chat/chat_pane_state.h"
#include "core/chat_drafts/chat_draft.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"
#include "support/test_support.h"
#include "ui/kit/controls.h"
#include "ui/kit/navigator.h"
#include "workspace/demo_chat.h"

namespace kivo::features {
namespace {

constexpr qint64 kActionsConversation = 12;  // messages 7 (user 2) and 8 (user 1, the viewer)

// Coroutines of the hooks take what they touch as parameters (no captures).
QCoro::Task<> runnerTestRecord(QStringList* calls, QString call) {
  calls->append(call);
  co_return;
}
QCoro::Task<std::optional<QString>> runnerTestPick(std::optional<QString> emoji) { co_return emoji; }
QCoro::Task<> runnerTestTranslate(QList<QCborMap>* asked, QCborMap message) {
  asked->append(message);
  co_return;
}
QCoro::Task<> runnerTestReadStatus(QList<qint64>* out, QList<qint64> args) {
  *out = args;
  co_return;
}

class MessageActionRunnerTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    kivo::test::SessionFixture::SetUp();
    session = makeSession();
    // Everything read: the pane opens on the newest messages, not around the first unread one.
    chat().setUnread(kActionsConversation, 1, 0);
    ChatPaneInputs inputs;
    inputs.conversation = QCborMap{{QStringLiteral("id"), kActionsConversation}};
    state = std::make_unique<ChatPaneState>(session.get(), std::move(inputs));
    state->start();
    ASSERT_TRUE(kivo::test::spinUntil([&] {
      return state->messages() && !state->messages()->loading() && !state->messages()->busy() && state->detail() &&
             !state->detail()->loading() && !state->openingUnread() && !shown(7).isEmpty() && !shown(8).isEmpty();
    }));
    ASSERT_FALSE(state->anchorId().has_value());
    runner = std::make_unique<MessageActionRunner>(session.get(), kActionsConversation, std::nullopt,
                                                   MessageActionHooks::fromPane(state.get()));
  }
  void TearDown() override {
    runner.reset();
    if (state) state->end();
    state.reset();
    if (session) kivo::test::await(session->close());
  }

  // The message as the pane shows it now.
  QCborMap shown(qint64 id) const {
    for (const QCborMap& m : state->allMessages())
      if (JsonValues::number(m, QStringLiteral("id")) == id) return m;
    return {};
  }
  QList<QCborMap> reactionsOf(qint64 id) const { return JsonValues::list(shown(id), QStringLiteral("reactions")); }
  qsizetype sent(const QByteArray& method, const QString& path) const { return server.journal(method, path).size(); }

  std::unique_ptr<Session> session;
  std::unique_ptr<ChatPaneState> state;
  std::unique_ptr<MessageActionRunner> runner;
};

TEST_F(MessageActionRunnerTest, ReactionShowsAtOnceIgnoresRepeatsAndEndsWithTheServersReactions) {
  const QString like = QStringLiteral("react:👍");
  QCoro::Task<> first = runner->action(like, shown(7));
  // At once, before the server answered: the user's 👍, count 1.
  ASSERT_EQ(reactionsOf(7).size(), 1);
  EXPECT_EQ(JsonValues::text(reactionsOf(7).first(), QStringLiteral("emoji")), QStringLiteral("👍"));
  EXPECT_EQ(JsonValues::number(reactionsOf(7).first(), QStringLiteral("count")), 1);
  EXPECT_TRUE(JsonValues::flag(reactionsOf(7).first(), QStringLiteral("mine")));
  // The same toggle again while the first runs: nothing (not even a withdrawal).
  kivo::test::await(runner->action(like, shown(7)));
  EXPECT_EQ(reactionsOf(7).size(), 1);
  kivo::test::await(std::move(first));

  const QList<workspace::Request> posts = server.journal("POST", "/api/v1/chat/messages/7/reactions");
  ASSERT_EQ(posts.size(), 1);
  EXPECT_EQ(posts.first().json(), QJsonObject({{"emoji", QStringLiteral("👍")}}));
  EXPECT_TRUE(state->localOverrides().isEmpty());
  // The reloaded message: the server's entry, no longer the local copy.
  ASSERT_EQ(reactionsOf(7).size(), 1);
  EXPECT_EQ(JsonValues::number(reactionsOf(7).first(), QStringLiteral("count")), 1);
  EXPECT_TRUE(JsonValues::flag(reactionsOf(7).first(), QStringLiteral("mine")));

  // Withdrawing the only reaction takes the entry away at once.
  QCoro::Task<> withdraw = runner->action(like, shown(7));
  EXPECT_TRUE(reactionsOf(7).isEmpty());
  kivo::test::await(std::move(withdraw));
  EXPECT_TRUE(reactionsOf(7).isEmpty());
  EXPECT_EQ(sent("POST", "/api/v1/chat/messages/7/reactions"), 2);
  EXPECT_EQ(state->errorText(), QString());
}

TEST_F(MessageActionRunnerTest, FlagTogglesPostWithoutABodyAndAFailureShowsTheLoadedMessageAgain) {
  const struct {
    const char* action;
    const char* flag;
  } toggles[] = {{"save", "saved"}, {"pin", "pinned"}, {"ack", "acknowledged"}};
  for (const auto& t : toggles) {
    const QString path = QStringLiteral("/api/v1/chat/messages/8/") + QLatin1String(t.action);
    QCoro::Task<> running = runner->action(QLatin1String(t.action), shown(8));
    EXPECT_TRUE(JsonValues::flag(shown(8), QLatin1String(t.flag))) << t.action << ": shown at once";
    kivo::test::await(std::move(running));
    ASSERT_EQ(sent("POST", path), 1) << t.action;
    EXPECT_TRUE(server.journal("POST", path).first().body.isEmpty()) << t.action;
    EXPECT_TRUE(JsonValues::flag(shown(8), QLatin1String(t.flag))) << t.action << ": from the server";
  }
  // "ack" keeps an acknowledgement that is there already.
  kivo::test::await(runner->action(QStringLiteral("ack"), shown(8)));
  EXPECT_TRUE(JsonValues::flag(shown(8), QStringLiteral("acknowledged")));

  chat().failNext("POST", QStringLiteral("/api/v1/chat/messages/{id}/pin"), 500, QStringLiteral("boom"));
  QCoro::Task<> failing = runner->action(QStringLiteral("pin"), shown(7));
  EXPECT_TRUE(JsonValues::flag(shown(7), QStringLiteral("pinned")));
  kivo::test::await(std::move(failing));
  EXPECT_FALSE(state->errorText().isEmpty());
  EXPECT_FALSE(JsonValues::flag(shown(7), QStringLiteral("pinned")));
  EXPECT_TRUE(state->localOverrides().isEmpty());
  // The next toggle starts with a clean notice.
  QCoro::Task<> again = runner->action(QStringLiteral("save"), shown(7));
  EXPECT_EQ(state->errorText(), QString());
  kivo::test::await(std::move(again));
}

TEST_F(MessageActionRunnerTest, GuardedChangesRunOneAtATimeAndPollVotesSendTheChosenOptions) {
  const QJsonObject poll{{"id", 31},
                         {"question", "Lunch?"},
                         {"multiple", true},
                         {"closed", false},
                         {"options", QJsonArray{QJsonObject{{"id", 3}, {"body", "Soup"}, {"voted", true}, {"vote_count", 1}},
                                                QJsonObject{{"id", 5}, {"body", "Salad"}, {"voted", true}, {"vote_count", 1}},
                                                QJsonObject{{"id", 7}, {"body", "Pie"}, {"voted", false}, {"vote_count", 0}}}}};
  const qint64 id = chat().addMessage(kActionsConversation, 1, QString(), {{"type", "poll"}, {"poll", poll}});
  kivo::test::await(MessageActionHooks::fromPane(state.get()).reloadMessages());
  ASSERT_FALSE(shown(id).isEmpty());
  int changes = 0;
  QObject::connect(runner.get(), &MessageActionRunner::changed, [&changes] { ++changes; });

  QCoro::Task<> voting = runner->vote(shown(id), 7);
  EXPECT_TRUE(runner->busy());
  // Dropped, not queued, while the vote runs.
  kivo::test::await(runner->action(QStringLiteral("close-poll"), shown(id)));
  kivo::test::await(runner->vote(shown(id), 3));
  kivo::test::await(std::move(voting));
  EXPECT_FALSE(runner->busy());
  EXPECT_EQ(changes, 2);
  const QList<workspace::Request> votes = server.journal("POST", "/api/v1/chat/polls/31/vote");
  ASSERT_EQ(votes.size(), 1);
  EXPECT_EQ(votes.first().json(), QJsonObject({{"option_ids", QJsonArray{3, 5, 7}}}));
  EXPECT_EQ(sent("POST", "/api/v1/chat/polls/31/close"), 0);
  for (const QCborMap& option : JsonValues::list(JsonValues::obj(shown(id), QStringLiteral("poll")), QStringLiteral("options")))
    EXPECT_TRUE(JsonValues::flag(option, QStringLiteral("voted")));

  // Un-voting 5 keeps the others, in option order.
  kivo::test::await(runner->vote(shown(id), 5));
  EXPECT_EQ(server.journal("POST", "/api/v1/chat/polls/31/vote").last().json(),
            QJsonObject({{"option_ids", QJsonArray{3, 7}}}));

  kivo::test::await(runner->action(QStringLiteral("close-poll"), shown(id)));
  EXPECT_EQ(sent("POST", "/api/v1/chat/polls/31/close"), 1);
  EXPECT_TRUE(JsonValues::flag(JsonValues::obj(shown(id), QStringLiteral("poll")), QStringLiteral("closed")));

  // A refused change: the server's message in the notice, and the mark clears.
  kivo::test::await(runner->vote(shown(id), 3));
  EXPECT_EQ(state->errorText(), QStringLiteral("The poll is closed."));
  EXPECT_FALSE(runner->busy());
  // Any other name is a plain change on the message.
  kivo::test::await(runner->action(QStringLiteral("remind"), shown(7)));
  EXPECT_EQ(sent("POST", "/api/v1/chat/messages/7/remind"), 1);
  EXPECT_FALSE(state->errorText().isEmpty());
}

TEST_F(MessageActionRunnerTest, DeleteAsksFirstAndOnlyYesDeletes) {
  QWidget window;
  window.resize(800, 600);
  auto* nav = new ui::Navigator(&window);
  nav->setGeometry(window.rect());
  auto* page = new QWidget;
  nav->push(new ui::Route(ui::Route::Kind::Page, page, QStringLiteral("chat")));
  window.show();
  QApplication::setActiveWindow(&window);
  runner->setContext(page);

  // The open dialog's button (a closed one may linger until deleted).
  const auto button = [&window](const char* name) -> ui::KitButton* {
    for (ui::KitButton* b : window.findChildren<ui::KitButton*>(QLatin1String(name)))
      if (b->isVisible()) return b;
    return nullptr;
  };
  const auto ask = [&] {
    EXPECT_TRUE(kivo::test::spinUntil([&] { return !button("chat-delete-confirm"); }));
    auto task = std::make_shared<QCoro::Task<>>(runner->action(QStringLiteral("delete"), shown(8)));
    EXPECT_TRUE(kivo::test::spinUntil([&] { return button("chat-delete-confirm") != nullptr; }));
    return task;
  };

  // Escape dismisses: nothing is sent.
  auto escaped = ask();
  button("chat-delete-cancel")->setFocus();
  QTest::keyClick(button("chat-delete-cancel"), Qt::Key_Escape);
  kivo::test::await(std::move(*escaped));
  // "Cancel" answers no.
  auto cancelled = ask();
  QTest::mouseClick(button("chat-delete-cancel"), Qt::LeftButton);
  kivo::test::await(std::move(*cancelled));
  EXPECT_EQ(sent("DELETE", "/api/v1/chat/messages/8"), 0);
  EXPECT_FALSE(JsonValues::flag(shown(8), QStringLiteral("deleted")));

  auto confirmed = ask();
  QTest::mouseClick(button("chat-delete-confirm"), Qt::LeftButton);
  kivo::test::await(std::move(*confirmed));
  EXPECT_EQ(sent("DELETE", "/api/v1/chat/messages/8"), 1);
  EXPECT_TRUE(JsonValues::flag(shown(8), QStringLiteral("deleted")));
}

TEST_F(MessageActionRunnerTest, EditStartsOnlyWhileTheComposerIsIdle) {
  bool composerBusy = true;
  QList<qint64> editing;
  runner->hooks().composerBusy = [&composerBusy] { return composerBusy; };
  runner->hooks().startEditing = [&editing](QCborMap m) { editing << JsonValues::number(m, QStringLiteral("id")); };
  kivo::test::await(runner->action(QStringLiteral("edit"), shown(8)));
  EXPECT_TRUE(editing.isEmpty());
  composerBusy = false;
  kivo::test::await(runner->action(QStringLiteral("edit"), shown(8)));
  EXPECT_EQ(editing, QList<qint64>{8});
}

TEST_F(MessageActionRunnerTest, PaneAndDialogActionsReachTheirHooks) {
  QStringList calls;
  MessageActionHooks& hooks = runner->hooks();
  hooks.select = [&calls](qint64 id) { calls << QStringLiteral("select %1").arg(id); };
  hooks.jumpTo = [&calls](qint64 id) { return runnerTestRecord(&calls, QStringLiteral("jump %1").arg(id)); };
  QPointer<QWidget> focusedBefore;
  hooks.openThread = [&calls, &focusedBefore](qint64 id, QPointer<QWidget> focus) {
    calls << QStringLiteral("thread %1").arg(id);
    focusedBefore = focus;
  };
  hooks.focusComposer = [&calls] { calls << QStringLiteral("focus composer"); };
  hooks.showReactions = [&calls](qint64 id) {
    return runnerTestRecord(&calls, QStringLiteral("reactors %1").arg(id));
  };
  hooks.forward = [&calls](QList<qint64> ids) {
    return runnerTestRecord(&calls, QStringLiteral("forward %1").arg(ids.size() == 1 ? ids.first() : -1));
  };
  hooks.linkRecord = [&calls](qint64 id) { return runnerTestRecord(&calls, QStringLiteral("link %1").arg(id)); };
  std::optional<QString> picked = QStringLiteral("🎉");
  hooks.pickEmoji = [&picked] { return runnerTestPick(picked); };

  QLineEdit field;
  field.show();
  QApplication::setActiveWindow(&field);
  field.setFocus();
  QApplication::processEvents();

  QCborMap quoting = shown(7);
  quoting.insert(QStringLiteral("quoted"), QCborMap{{QStringLiteral("id"), 3}});
  for (const char* name : {"select", "jump-quote", "thread", "reactors", "forward", "link-record"})
    kivo::test::await(runner->action(QLatin1String(name), quoting));
  EXPECT_EQ(calls, (QStringList{"select 7", "jump 3", "thread 7", "reactors 7", "forward 7", "link 7"}));
  EXPECT_EQ(focusedBefore.data(), &field);

  // Quote: the draft holds the message at once, the composer gets the focus after the frame.
  calls.clear();
  kivo::test::await(runner->action(QStringLiteral("quote"), shown(7)));
  ASSERT_TRUE(state->quote().has_value());
  EXPECT_EQ(JsonValues::number(*state->quote(), QStringLiteral("id")), 7);
  EXPECT_TRUE(calls.isEmpty());
  QApplication::processEvents();
  EXPECT_EQ(calls, QStringList{"focus composer"});

  // Copy: the body as stored, Markdown and all.
  QCborMap marked = shown(7);
  marked.insert(QStringLiteral("body"), QStringLiteral("**bold** and `code`"));
  kivo::test::await(runner->action(QStringLiteral("copy"), marked));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("**bold** and `code`"));

  // The picker's emoji is reacted with; a dismissed picker does nothing.
  kivo::test::await(runner->action(QStringLiteral("react-picker"), shown(7)));
  picked.reset();
  kivo::test::await(runner->action(QStringLiteral("react-picker"), shown(7)));
  const QList<workspace::Request> reactions = server.journal("POST", "/api/v1/chat/messages/7/reactions");
  ASSERT_EQ(reactions.size(), 1);
  EXPECT_EQ(reactions.first().json(), QJsonObject({{"emoji", QStringLiteral("🎉")}}));
}

TEST_F(MessageActionRunnerTest, ReadStatusNamesTheConversationTheThreadAndTheAuthor) {
  MessageActionRunner inThread(session.get(), kActionsConversation, 7, {});
  QList<qint64> args;
  inThread.hooks().showReadStatus = [&args](qint64 c, qint64 m, std::optional<qint64> parent, qint64 sender) {
    return runnerTestReadStatus(&args, {c, m, parent.value_or(-1), sender});
  };
  kivo::test::await(inThread.action(QStringLiteral("readers"), shown(8)));
  EXPECT_EQ(args, (QList<qint64>{kActionsConversation, 8, 7, 1}));
}

// The translations themselves are the pane's store's; the action hands the
// message over as it stands.
TEST_F(MessageActionRunnerTest, TranslateHandsTheMessageToThePanesTranslations) {
  QList<QCborMap> asked;
  runner->hooks().translate = [&asked](QCborMap m) { return runnerTestTranslate(&asked, std::move(m)); };
  const QCborMap message{{QStringLiteral("id"), 4}, {QStringLiteral("body"), QStringLiteral("Hola")}};
  kivo::test::await(runner->action(QStringLiteral("translate"), message));
  EXPECT_EQ(asked, (QList<QCborMap>{message}));
}

}  // namespace
}  // namespace kivo::features
