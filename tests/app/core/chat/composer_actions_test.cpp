// The composer's actions by name and the message-tools entries it offers.
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "app/core/chat/composer_test_support.h"
#include "core/api/json.h"
#include "core/async/detached_task.h"
#include "core/chat/composer_state.h"
#include "core/chat_drafts/chat_draft.h"

namespace kivo::test::composer_actions_test {

using composer_support::caretAtEnd;

class ComposerActionsTest : public composer_support::ComposerFixture {
 protected:
  // A session whose me record offers transcription (or not).
  void useTranscription(bool available) {
    composer.reset();
    await(session->close());
    QCborMap record = me();
    QCborMap settings;
    settings[QStringLiteral("transcription")] = QCborMap{{QStringLiteral("available"), available}};
    record[QStringLiteral("settings")] = settings;
    session = std::make_unique<Session>(newClient(), record, gated, std::nullopt, SessionContext{}, &clock);
  }
  static ComposerTools allTools() {
    ComposerTools t;
    t.pickEmoji = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("👍"); };
    t.chooseMoment = [](QDateTime) -> QCoro::Task<std::optional<QDateTime>> { co_return std::nullopt; };
    t.attach = [] {};
    t.mediaAction = [](QString) -> QCoro::Task<> { co_return; };
    t.createPoll = [](qint64) -> QCoro::Task<bool> { co_return true; };
    return t;
  }
  static QStringList actionsOf(const QList<ComposerToolEntry>& entries) {
    QStringList actions;
    for (const ComposerToolEntry& e : entries) actions << e.action;
    return actions;
  }
};

TEST_F(ComposerActionsTest, ToolEntriesByPaneEditingAndTranscription) {
  struct Case {
    const char* name;
    bool thread;
    bool editing;
    bool transcription;
    QStringList expected;
  };
  const QList<Case> cases = {
      {"main pane, transcription on", false, false, true,
       {"file", "emoji", "dictate", "urgent", "schedule", "poll"}},
      {"main pane, transcription off", false, false, false, {"file", "emoji", "urgent", "schedule", "poll"}},
      {"thread pane", true, false, true, {"file", "emoji", "dictate"}},
      {"editing", false, true, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    useTranscription(c.transcription);
    ComposerInputs in = inputs();
    if (c.thread) in.parentId = 40;
    if (c.editing) in.editing = QCborMap{{QStringLiteral("id"), 8}, {QStringLiteral("body"), QStringLiteral("x")}};
    ComposerState* s = make(in);
    s->setTools(allTools());
    EXPECT_EQ(actionsOf(s->toolEntries()), c.expected);
  }
  // Entries whose work nobody hands in are not offered; the label keys stand.
  useTranscription(true);
  ComposerState* s = make(inputs());
  EXPECT_EQ(actionsOf(s->toolEntries()), QStringList{QStringLiteral("urgent")});
  s->setTools(allTools());
  QStringList labels;
  for (const ComposerToolEntry& e : s->toolEntries()) labels << e.labelKey;
  EXPECT_EQ(labels, (QStringList{"chat.attachFile", "chat.emoji", "chat.dictate", "chat.mustRead",
                                 "chat.scheduleSend", "chat.poll_create"}));
}

TEST_F(ComposerActionsTest, DispatchByName) {
  ComposerState* s = make(inputs());
  QStringList media;
  int polls = 0;
  bool pollPosted = false;
  ComposerTools tools = allTools();
  tools.mediaAction = [&media](QString action) -> QCoro::Task<> {
    media << action;
    co_return;
  };
  tools.createPoll = [&polls, &pollPosted](qint64 conversation) -> QCoro::Task<bool> {
    EXPECT_EQ(conversation, 12);
    ++polls;
    co_return pollPosted;
  };
  s->setTools(tools);
  QSignalSpy focus(s, &ComposerState::focusRequested);

  // Markers wrap the selection and keep it selected inside.
  s->fieldChanged({QStringLiteral("say hi now"), TextSelection{4, 6}, {}});
  await(s->composerAction(QStringLiteral("~~")));
  EXPECT_EQ(s->value().text, QStringLiteral("say ~~hi~~ now"));
  EXPECT_EQ(s->value().selection, (TextSelection{6, 8}));
  EXPECT_EQ(s->draft()->text(), QStringLiteral("say ~~hi~~ now"));
  EXPECT_EQ(focus.size(), 1);
  // The quote prefixes the line, on a line of its own.
  await(s->composerAction(QStringLiteral("quote")));
  EXPECT_EQ(s->value().text, QStringLiteral("say ~~\n> hi~~ now"));
  // The emoji goes in at the selection, the caret after it.
  s->fieldChanged(caretAtEnd(QStringLiteral("ok ")));
  await(s->composerAction(QStringLiteral("emoji")));
  EXPECT_EQ(s->value().text, QStringLiteral("ok 👍"));
  EXPECT_EQ(s->value().selection, TextSelection::collapsed(s->value().text.size()));

  await(s->composerAction(QStringLiteral("urgent")));
  EXPECT_TRUE(s->draft()->urgent());
  await(s->composerAction(QStringLiteral("urgent")));
  EXPECT_FALSE(s->draft()->urgent());

  for (const char* action : {"voice", "dictate", "sticker"}) await(s->composerAction(QString::fromLatin1(action)));
  EXPECT_EQ(media, (QStringList{"voice", "dictate", "sticker"}));

  // A dismissed poll reports nothing; a posted one is a send without the outbox.
  await(s->composerAction(QStringLiteral("poll")));
  EXPECT_EQ(sent, 0);
  pollPosted = true;
  await(s->composerAction(QStringLiteral("poll")));
  EXPECT_EQ(polls, 2);
  EXPECT_EQ(sent, 1);

  // Nothing runs while the composer is busy (a send held in the store).
  holdDeliveries();
  s->fieldChanged(caretAtEnd(QStringLiteral("go")));
  gated->writeGate = std::make_shared<SharedCompletion>();
  bool done = false;
  async::runDetached([](ComposerState* composer, bool* finished) -> QCoro::Task<> {
    co_await composer->send();
    *finished = true;
  }(s, &done));
  ASSERT_TRUE(s->busy());
  await(s->composerAction(QStringLiteral("**")));
  await(s->composerAction(QStringLiteral("voice")));
  EXPECT_EQ(s->value().text, QStringLiteral("go"));
  EXPECT_EQ(media.size(), 3);
  GatedStore::release(gated->writeGate);
  ASSERT_TRUE(spinUntil([&] { return done; }));
}

}  // namespace kivo::test::composer_actions_test
