// The chat core's views put together: the composer driven by real keys over
// the conversation's draft and the session's outbox on the test workspace,
// and the tiles' action handler.
#include "ui/chat/chat_harness_pane.h"

#include <QApplication>
#include <QCborArray>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "ui/kit/environment.h"
#include "ui/theme/theme.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/chat_drafts/chat_draft.h"
#include "core/outbox/outbox.h"
#include "ui/chat/chat_typing.h"
#include "ui/chat/desktop_message_hover.h"
#include "ui/chat/emoji_picker_view.h"
#include "ui/chat/mention_field.h"
#include "ui/chat/message_quote.h"
#include "ui/chat/stable_message_list.h"
#include "ui/chat/sticky_avatar.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/modal.h"
#include "ui/kit/navigator.h"
#include "ui/kit/popover_list.h"
#include "ui/kit/text_field.h"

namespace kivo::ui {
namespace {

using namespace std::chrono_literals;

QCborMap harnessPerson(qint64 id, const char* name) {
  return QCborMap{{QStringLiteral("user_id"), id}, {QStringLiteral("name"), QString::fromUtf8(name)}};
}

QCborMap harnessMessage(qint64 id, qint64 author, const char* name, const char* at, const char* body) {
  return QCborMap{{QStringLiteral("id"), id},
                  {QStringLiteral("author"), QCborMap{{QStringLiteral("id"), author}, {QStringLiteral("name"), QString::fromUtf8(name)}}},
                  {QStringLiteral("type"), QStringLiteral("text")},
                  {QStringLiteral("created_at"), QString::fromLatin1(at)},
                  {QStringLiteral("body"), QString::fromUtf8(body)}};
}

// The kit's settings every widget test starts from (as KitTest sets them).
void harnessEnvironment() {
  auto* env = LayoutEnvironment::instance();
  env->setPlatformOverride(LayoutEnvironment::Platform::Desktop);
  env->setTextScale(1.0);
  env->setReducedMotion(false);
  ThemeController::instance()->setThemeMode(ThemeMode::Light);
}

class ChatHarnessPaneTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    kivo::test::SessionFixture::SetUp();
    harnessEnvironment();
  }
  void TearDown() override {
    delete nav;
    if (session) kivo::test::await(session->close());
    harnessEnvironment();
  }

  void open(std::optional<ChatDisplayMode> mode = ChatDisplayMode::compact) {
    session = makeSession();
    ChatHarnessPane::Params p;
    p.session = session.get();
    p.conversationId = 12;
    // Two of Bo's a minute apart (one block), then one of the user's.
    p.messages = {harnessMessage(7, 3, "Bo Li", "2026-01-05T09:00:00.000Z", "Morning"),
                  harnessMessage(8, 3, "Bo Li", "2026-01-05T09:01:00.000Z", "Invoices went out"),
                  harnessMessage(9, 1, "Me", "2026-01-05T09:02:00.000Z", "Great")};
    p.people = {harnessPerson(5, "Anna Lee"), harnessPerson(6, "Andy Ng"), harnessPerson(3, "Bo Li")};
    p.live = QCborMap{{QStringLiteral("typing_users"),
                       QCborArray{QCborMap{{QStringLiteral("first"), QStringLiteral("Bo")}, {QStringLiteral("name"), QStringLiteral("Bo Li")}}}}};
    p.mode = mode;
    nav = new Navigator;
    pane = new ChatHarnessPane(p, nullptr, &clock);
    nav->push(new Route(Route::Kind::Page, pane));
    nav->resize(600, 700);
    nav->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(nav));
    QApplication::setActiveWindow(nav);
    ASSERT_TRUE(kivo::test::spinUntil([&] { return pane->draft()->loaded(); }));
    editor()->setFocus();
    QApplication::processEvents();
  }

  QPlainTextEdit* editor() const { return pane->composer()->editor(); }
  QString typed() const { return editor()->toPlainText(); }
  QStringList suggested() const {
    QStringList names;
    if (KivoPopoverList* list = pane->composer()->suggestions())
      for (const KivoOption& option : list->params().items) names << option.label;
    return names;
  }
  QList<QCborMap> queued() { return kivo::test::await(session->outbox()->list()); }
  Label* reactionsOf(const QString& key) {
    DesktopMessageHover* hover = pane->hoverOf(key);
    return hover ? hover->findChild<Label*>(QStringLiteral("message-reactions")) : nullptr;
  }

  std::unique_ptr<Session> session;
  Navigator* nav = nullptr;
  ChatHarnessPane* pane = nullptr;
};

TEST_F(ChatHarnessPaneTest, ComposerByKeysMentionsAtomicallyAndSendsThroughTheOutbox) {
  open();
  QStringList draftTexts;
  QObject::connect(pane->draft(), &ChatDraft::changed, [&] { draftTexts << pane->draft()->text(); });

  QTest::keyClicks(editor(), QStringLiteral("Hi @an"));
  EXPECT_EQ(suggested(), (QStringList{QStringLiteral("Anna Lee"), QStringLiteral("Andy Ng")}));
  EXPECT_TRUE(editor()->hasFocus()) << "the suggestions never take the focus";

  // Enter chooses the highlighted person; it does not send.
  QTest::keyClick(editor(), Qt::Key_Return);
  EXPECT_EQ(typed(), QStringLiteral("Hi @Anna Lee "));
  EXPECT_TRUE(suggested().isEmpty());
  EXPECT_EQ(pane->draft()->picked(), QList<qint64>{5});
  EXPECT_EQ(pane->draft()->text(), typed());
  EXPECT_TRUE(queued().isEmpty());

  // The space goes alone; the next Backspace lands inside the mention and
  // takes all of it, in one step the draft sees.
  QTest::keyClick(editor(), Qt::Key_Backspace);
  EXPECT_EQ(typed(), QStringLiteral("Hi @Anna Lee"));
  draftTexts.clear();
  QTest::keyClick(editor(), Qt::Key_Backspace);
  EXPECT_EQ(typed(), QStringLiteral("Hi "));
  EXPECT_EQ(editor()->textCursor().position(), 3);
  EXPECT_EQ(pane->draft()->text(), QStringLiteral("Hi "));
  EXPECT_EQ(draftTexts, QStringList{QStringLiteral("Hi ")}) << "no half-deleted mention reaches the draft";

  // Choose again, add a line with Shift+Enter, then send with Enter.
  editor()->selectAll();
  QTest::keyClicks(editor(), QStringLiteral("Hi @and"));
  ASSERT_EQ(suggested(), QStringList{QStringLiteral("Andy Ng")});
  QTest::keyClick(editor(), Qt::Key_Enter);
  QTest::keyClicks(editor(), QStringLiteral("see"));
  QTest::keyClick(editor(), Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(editor(), QStringLiteral("you  "));
  EXPECT_EQ(typed(), QStringLiteral("Hi @Andy Ng see\nyou  "));
  EXPECT_TRUE(queued().isEmpty());
  const QString ref = pane->draft()->ref();
  QSignalSpy delivered(session->outbox(), &Outbox::deliveries);
  QTest::keyClick(editor(), Qt::Key_Return);

  ASSERT_TRUE(kivo::test::spinUntil([&] { return delivered.count() == 1; }));
  ASSERT_EQ(chat().withClientRef(ref).size(), 1);
  // The draft is emptied after the queueing, and the editor with it.
  EXPECT_TRUE(pane->draft()->text().isEmpty());
  EXPECT_TRUE(typed().isEmpty());
  EXPECT_NE(pane->draft()->ref(), ref);
  // The message replaced its stand-in under the same identity.
  const QCborMap last = pane->shown().constLast();
  EXPECT_EQ(ChatHarnessPane::keyOf(last), QStringLiteral("client:") + ref);
  EXPECT_EQ(JsonValues::text(last, QStringLiteral("body")), QStringLiteral("Hi @Andy Ng see\nyou"));
  EXPECT_FALSE(JsonValues::flag(last, QStringLiteral("_pending")));
  EXPECT_EQ(pane->list()->keys().constLast(), QStringLiteral("client:") + ref);
  // Only the person still mentioned counts as picked.
  const auto posts = server.journal("POST", QStringLiteral("/api/v1/chat/conversations/12/messages"));
  ASSERT_EQ(posts.size(), 1);
  const QCborMap posted = kivo::json::decode(posts.first().body)->toMap();
  EXPECT_EQ(JsonValues::text(posted, QStringLiteral("body")), QStringLiteral("Hi @Andy Ng see\nyou"));
  EXPECT_EQ(posted.value(QStringLiteral("picked")).toArray(), (QCborArray{6}));
}

TEST_F(ChatHarnessPaneTest, AQueuedMessageShowsAtOnceAndAFailedQueueKeepsTheDraft) {
  open();
  // The server holds the post back: the stand-in shows while it waits.
  chat().afterStore([](const workspace::Reply&) { return workspace::Reply::drop(); }, 2);
  QTest::keyClicks(editor(), QStringLiteral("Back in five"));
  QTest::keyClick(editor(), Qt::Key_Return);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return JsonValues::flag(pane->shown().constLast(), QStringLiteral("_pending")); }));
  EXPECT_EQ(JsonValues::text(pane->shown().constLast(), QStringLiteral("body")), QStringLiteral("Back in five"));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !session->outbox()->sending(); }));
  chat().clearAfterStore();

  // A store that refuses the queue: nothing is lost, the error shows.
  store->failWrites = true;
  QTest::keyClicks(editor(), QStringLiteral("Second"));
  QTest::keyClick(editor(), Qt::Key_Return);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return MessageBar::current(pane) != nullptr; }));
  EXPECT_EQ(typed(), QStringLiteral("Second"));
  EXPECT_EQ(pane->draft()->text(), QStringLiteral("Second"));
  store->failWrites = false;
}

TEST_F(ChatHarnessPaneTest, TileActionsQuoteCopyAndReact) {
  open();
  const QString key = QStringLiteral("8");
  ASSERT_NE(pane->hoverOf(key), nullptr);
  const QCborMap message = pane->shown()[1];

  kivo::test::await(pane->runAction(QStringLiteral("quote"), message));
  ASSERT_NE(pane->draftQuote(), nullptr);
  EXPECT_EQ(pane->draftQuote()->authorLabel()->text(), QStringLiteral("Bo Li"));
  EXPECT_EQ(pane->draftQuote()->textLabel()->text(), QStringLiteral("Invoices went out"));
  EXPECT_EQ(JsonValues::number(*pane->draft()->quote(), QStringLiteral("id")), 8);
  EXPECT_TRUE(editor()->hasFocus());
  QTest::mouseClick(pane->draftQuote()->closeButton(), Qt::LeftButton);
  EXPECT_EQ(pane->draftQuote(), nullptr);
  EXPECT_FALSE(pane->draft()->quote());

  kivo::test::await(pane->runAction(QStringLiteral("copy"), message));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Invoices went out"));

  // A reaction shows at once and toggles back off; the tile stays.
  DesktopMessageHover* hover = pane->hoverOf(key);
  hover->run(QStringLiteral("react:👍"));
  QApplication::processEvents();
  ASSERT_NE(reactionsOf(key), nullptr);
  EXPECT_EQ(reactionsOf(key)->text(), QStringLiteral("👍 1"));
  EXPECT_FALSE(reactionsOf(key)->isHidden());
  EXPECT_EQ(pane->hoverOf(key), hover);
  hover->run(QStringLiteral("react:👍"));
  QApplication::processEvents();
  EXPECT_TRUE(reactionsOf(key)->isHidden());

  // "react-picker" opens the emoji picker; its choice becomes a reaction.
  hover->run(QStringLiteral("react-picker"));
  QApplication::processEvents();
  EmojiPickerView* picker = nav->findChild<EmojiPickerView*>();
  ASSERT_NE(picker, nullptr);
  modal::closeDialog(picker, QStringLiteral("🎉"));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return reactionsOf(key) && reactionsOf(key)->text() == QStringLiteral("🎉 1"); }));
}

TEST_F(ChatHarnessPaneTest, BlocksAvatarsAndTypingInBothDisplayModes) {
  for (ChatDisplayMode mode : {ChatDisplayMode::compact, ChatDisplayMode::expanded}) {
    SCOPED_TRACE(chat_display::modeName(mode).toStdString());
    open(mode);
    // Bo's two messages form one block: one avatar; the user's own message
    // carries one in the compact rows only (bubbles of one's own have none).
    QStringList withAvatar;
    for (const QString& key : pane->list()->keys())
      if (pane->hoverOf(key) && pane->hoverOf(key)->findChild<StickyAvatar*>()) withAvatar << key;
    EXPECT_EQ(withAvatar, mode == ChatDisplayMode::compact ? QStringList({"7", "9"}) : QStringList({"7"}));
    const bool bubbles = pane->hoverOf(QStringLiteral("8"))->findChild<QWidget*>(QStringLiteral("message-bubble"));
    EXPECT_EQ(bubbles, mode == ChatDisplayMode::expanded);
    EXPECT_EQ(pane->typing()->sentence(), QStringLiteral("Bo is typing…"));
    // The rows stack in order, the newest at the bottom above the typing line.
    QList<int> tops;
    for (int index : pane->list()->liveIndexes()) tops << pane->list()->rowWidget(index)->y();
    EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end()));
    delete nav;
    nav = nullptr;
    kivo::test::await(session->close());
    session.reset();
  }
}

}  // namespace
}  // namespace kivo::ui
