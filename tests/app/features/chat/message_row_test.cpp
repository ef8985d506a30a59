// The rows of the message list driven offscreen with real events: block
// starts, day separators across a daylight-saving change, the new-messages
// rule, selection by check box and by tapping the row, the thread actions,
// system and call lines, receipts, and the two display modes.
#include "features/chat/message_row.h"

#include <QApplication>
#include <QCborArray>
#include <QJsonObject>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/api/json_values.h"
#include "core/chat/chat_day_label.h"
#include "core/chat/message_translation_store.h"
#include "core/i18n/date_patterns.h"
#include "core/i18n/translations.h"
#include "core/session/session.h"
#include "features/chat/day_rows.h"
#include "features/chat/message_body.h"
#include "features/chat/message_tile.h"
#include "features/chat/message_translation_view.h"
#include "kivo/clock.h"
#include "support/test_support.h"
#include "ui/chat/desktop_message_hover.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "ui/kit/overlay_layer.h"
#include "ui/theme/theme.h"

namespace kivo::features {
namespace {

constexpr qint64 kViewer = 1;  // the test workspace's user 1

QCborMap rowMessage(qint64 id, qint64 author, const QString& at, const QString& body = QStringLiteral("Hello")) {
  return QCborMap{{QStringLiteral("id"), id},
                  {QStringLiteral("author"), QCborMap{{QStringLiteral("id"), author},
                                                     {QStringLiteral("name"), author == kViewer ? QStringLiteral("Me Myself")
                                                                                                : QStringLiteral("Bo Li")}}},
                  {QStringLiteral("type"), QStringLiteral("text")},
                  {QStringLiteral("created_at"), at},
                  {QStringLiteral("body"), body}};
}

QCborMap with(QCborMap message, const QString& key, const QCborValue& value) {
  message.insert(key, value);
  return message;
}

void rowEnvironment() {
  auto* env = ui::LayoutEnvironment::instance();
  env->setPlatformOverride(ui::LayoutEnvironment::Platform::Desktop);
  env->setTextScale(1.0);
  env->setReducedMotion(false);
  ui::ThemeController::instance()->setThemeMode(ui::ThemeMode::Light);
}

class MessageRowTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    kivo::test::SessionFixture::SetUp();
    rowEnvironment();
    session = makeSession();
    pane.session = session.get();
    pane.conversationId = 12;
    pane.dayRows = &registry;
    pane.onAction = [this](QString action, QCborMap message) -> QCoro::Task<> {
      actions << QStringLiteral("%1:%2").arg(action).arg(JsonValues::number(message, QStringLiteral("id")));
      co_return;
    };
    pane.onToggleSelected = [this](qint64 id) { toggled << id; };
    pane.onJump = [this](const QString& value) { jumps << value; };
    context.member = true;
    context.conversation = QCborMap{{QStringLiteral("can_post"), true}};
  }
  void TearDown() override {
    delete host;
    if (session) kivo::test::await(session->close());
    rowEnvironment();
  }

  // Builds every row into a shown window, `width` wide.
  void show(int width = 640, int lastOwn = -1, std::optional<qint64> newId = std::nullopt) {
    delete host;
    host = new QWidget;
    auto* box = new QVBoxLayout(host);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    rows.clear();
    for (int i = 0; i < messages.size(); ++i) {
      QWidget* row = chat_rows::messageRow(pane, messages, i, {}, lastOwn, newId, context);
      rows << row;
      box->addWidget(row);
    }
    box->addStretch(1);
    host->resize(width, 900);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
    QApplication::setActiveWindow(host);
    QApplication::processEvents();
  }

  MessageTile* tile(int index) const { return rows[index]->findChild<MessageTile*>(); }
  DayRule* separator(int index) const { return rows[index]->findChild<DayRule*>(); }
  template <typename T = QWidget>
  T* child(const QString& key) const {
    return host->findChild<T*>(key);
  }

  std::unique_ptr<Session> session;
  chat_rows::PaneRows pane;
  chat_rows::ListContext context;
  DayRowRegistry registry;
  QList<QCborMap> messages;
  QPointer<QWidget> host;
  QList<QWidget*> rows;
  QStringList actions;
  QList<qint64> toggled;
  QStringList jumps;
};

TEST_F(MessageRowTest, BlocksFollowTheFiveMinuteRuleAndTheThreadParent) {
  messages = {rowMessage(1, 3, QStringLiteral("2026-01-05T09:00:00Z")),
              rowMessage(2, 3, QStringLiteral("2026-01-05T09:04:59Z")),  // 4:59 later: same block
              rowMessage(3, 3, QStringLiteral("2026-01-05T09:09:59Z")),  // 5:00 later: new block
              rowMessage(4, 3, QStringLiteral("2026-01-05T09:08:00Z")),  // earlier than the one before
              rowMessage(5, 3, QStringLiteral("2026-01-05T09:08:30Z"))};
  show();
  const bool expected[] = {true, false, true, true, false};
  for (int i = 0; i < messages.size(); ++i) {
    SCOPED_TRACE(i);
    CompactMessageRow* row = tile(i)->compactRow();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->showsAvatar(), expected[i]);
  }
  // The name and time head only a block's first message.
  EXPECT_EQ(tile(0)->compactRow()->authorName(), QStringLiteral("Bo Li"));
  EXPECT_GT(tile(0)->height(), tile(1)->height());

  // In a thread pane the parent and the first reply each open a block.
  pane.threadParentId = 1;
  EXPECT_TRUE(chat_rows::startsBlock(messages, 0, pane.threadParentId));
  EXPECT_TRUE(chat_rows::startsBlock(messages, 1, pane.threadParentId));
  EXPECT_FALSE(chat_rows::startsBlock(messages, 4, pane.threadParentId));
}

TEST_F(MessageRowTest, DaySeparatorsFollowLocalDatesAcrossTheClockChange) {
  kivo::test::LocalZone zone("Europe/Berlin");
  // "Now" is the morning after summer time began (29 March 2026).
  FakeClock now(QDateTime(QDate(2026, 3, 30), QTime(9, 0)));
  ScopedClock scoped(&now);
  messages = {rowMessage(1, 3, QStringLiteral("2026-03-28T22:30:00Z")),  // 23:30 on the 28th
              rowMessage(2, 3, QStringLiteral("2026-03-28T23:10:00Z")),  // 00:10 on the 29th
              rowMessage(3, 3, QStringLiteral("2026-03-29T01:30:00Z")),  // 03:30 on the 29th, after the change
              rowMessage(4, 3, QStringLiteral("not a time")),
              rowMessage(5, 3, QStringLiteral("2026-03-29T20:00:00Z")),  // 22:00 on the 29th
              rowMessage(6, 3, QStringLiteral("2026-03-29T22:30:00Z"))};  // 00:30 on the 30th
  show();
  const Translations& tr = Translations::current();
  ASSERT_NE(separator(0), nullptr);  // the first message always has one
  // Two calendar days back: the weekday.
  EXPECT_EQ(separator(0)->label(), date_patterns::formatPattern(*message_tile::localTime(messages[0]), QStringLiteral("EEEE")));
  ASSERT_NE(separator(1), nullptr);
  EXPECT_EQ(separator(1)->label(), tr(QStringLiteral("chat.yesterday")));
  EXPECT_EQ(separator(2), nullptr);  // same day, across the change
  EXPECT_EQ(separator(3), nullptr);  // no time, no separator
  ASSERT_NE(separator(4), nullptr);  // after an unreadable time, always one
  EXPECT_EQ(separator(4)->label(), tr(QStringLiteral("chat.yesterday")));
  ASSERT_NE(separator(5), nullptr);
  EXPECT_EQ(separator(5)->label(), tr(QStringLiteral("chat.today")));
  EXPECT_NE(child(QStringLiteral("day-rule-") + tr(QStringLiteral("chat.today"))), nullptr);

  // Every built row is registered with its message's day, and leaves when
  // it goes.
  EXPECT_EQ(registry.rows().size(), messages.size());
  auto* first = static_cast<DayRow*>(rows[0]);
  ASSERT_TRUE(first->day().has_value());
  EXPECT_EQ(first->day()->date(), QDate(2026, 3, 28));
  EXPECT_FALSE(static_cast<DayRow*>(rows[3])->day().has_value());
  delete rows[0];
  EXPECT_EQ(registry.rows().size(), messages.size() - 1);
  EXPECT_FALSE(registry.contains(first));
}

TEST_F(MessageRowTest, NewMessagesRuleStandsAboveTheFirstUnread) {
  messages = {rowMessage(1, 3, QStringLiteral("2026-01-05T09:00:00Z")),
              rowMessage(2, 3, QStringLiteral("2026-01-05T09:01:00Z")),
              rowMessage(3, 3, QStringLiteral("2026-01-05T09:02:00Z"))};
  show(640, -1, qint64(2));
  EXPECT_EQ(rows[0]->findChild<NewMessagesRule*>(QStringLiteral("new-messages-rule")), nullptr);
  auto* rule = rows[1]->findChild<NewMessagesRule*>(QStringLiteral("new-messages-rule"));
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->tag(), Translations::current()(QStringLiteral("chat.newTag")));
  // Above the tile, full width.
  EXPECT_LT(rule->mapTo(rows[1], QPoint()).y(), tile(1)->mapTo(rows[1], QPoint()).y());
  EXPECT_EQ(rule->width(), rows[1]->width());
  EXPECT_EQ(rows[2]->findChild<NewMessagesRule*>(), nullptr);
}

TEST_F(MessageRowTest, SelectionTogglesByCheckBoxAndByTappingTheRowOnly) {
  messages = {rowMessage(1, 3, QStringLiteral("2026-01-05T09:00:00Z")),
              with(rowMessage(2, 3, QStringLiteral("2026-01-05T09:01:00Z")), QStringLiteral("reply_count"), 3)};
  pane.selecting = true;
  pane.selectedIds = {2};
  pane.compact = false;  // the replies button stands in the row
  show();
  auto* first = rows[0]->findChild<SelectionRow*>();
  auto* second = rows[1]->findChild<SelectionRow*>();
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(first->check()->isChecked());
  EXPECT_TRUE(second->check()->isChecked());

  QTest::mouseClick(first->check(), Qt::LeftButton);
  EXPECT_EQ(toggled, QList<qint64>{1});
  // A tap on the message's text toggles too.
  QWidget* body = tile(0)->body();
  QTest::mouseClick(first, Qt::LeftButton, {}, body->mapTo(first, body->rect().center()));
  EXPECT_EQ(toggled, (QList<qint64>{1, 1}));

  // The replies button inside the message does nothing: the press toggles.
  auto* replies = child<ui::KitButton>(QStringLiteral("message-replies-2"));
  ASSERT_NE(replies, nullptr);
  QTest::mouseClick(second, Qt::LeftButton, {}, replies->mapTo(second, replies->rect().center()));
  EXPECT_EQ(toggled, (QList<qint64>{1, 1, 2}));
  EXPECT_TRUE(actions.isEmpty());
}

TEST_F(MessageRowTest, RepliesButtonAndThreadLineOpenTheThread) {
  QCborMap summary{{QStringLiteral("reply_count"), 7},
                   {QStringLiteral("unread"), 2},
                   {QStringLiteral("last_reply_at"), QStringLiteral("2026-01-05T08:00:00Z")}};
  QCborArray people;
  for (int i = 0; i < 7; ++i) people.append(QCborMap{{QStringLiteral("name"), QStringLiteral("P%1").arg(i)}});
  summary.insert(QStringLiteral("participants"), people);
  messages = {with(with(rowMessage(1, 3, QStringLiteral("2026-01-05T07:00:00Z")), QStringLiteral("reply_count"), 7),
                   QStringLiteral("thread_summary"), summary),
              with(rowMessage(2, 3, QStringLiteral("2026-01-05T09:00:00Z")), QStringLiteral("reply_count"), 1)};
  show();
  auto* line = child<ThreadLine>(QStringLiteral("thread-line-1"));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->avatarCount(), 5);
  EXPECT_EQ(line->countText(), Translations::current()(QStringLiteral("chat.replyCountOther"), {{QStringLiteral("count"), 7}}));
  EXPECT_FALSE(line->timeText().isEmpty());
  QTest::mouseClick(line, Qt::LeftButton);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !actions.isEmpty(); }));
  EXPECT_EQ(actions, QStringList{QStringLiteral("thread:1")});

  // Without a summary the count is the message's own, with no time even
  // while hovered.
  auto* bare = child<ThreadLine>(QStringLiteral("thread-line-2"));
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->countText(), Translations::current()(QStringLiteral("chat.replyCountOne"), {{QStringLiteral("count"), 1}}));
  bare->setRowHovered(true);
  EXPECT_TRUE(bare->timeText().isEmpty());
  EXPECT_EQ(bare->avatarCount(), 0);

  // The bubbles' replies button runs the same action; a thread pane shows none.
  pane.compact = false;
  show();
  auto* button = child<ui::KitButton>(QStringLiteral("message-replies-2"));
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return actions.size() == 2; }));
  EXPECT_EQ(actions.last(), QStringLiteral("thread:2"));
  pane.threadParentId = 1;
  show();
  EXPECT_EQ(child(QStringLiteral("message-replies-2")), nullptr);
}

TEST_F(MessageRowTest, HoverShowsTheGutterTimeAndViewThreadUntilThePointerLeaves) {
  messages = {rowMessage(1, 3, QStringLiteral("2026-01-05T09:00:00Z")),
              with(with(rowMessage(2, 3, QStringLiteral("2026-01-05T09:01:00Z")), QStringLiteral("reply_count"), 2),
                   QStringLiteral("thread_summary"),
                   QCborMap{{QStringLiteral("reply_count"), 2}, {QStringLiteral("last_reply_at"), QStringLiteral("2026-01-05T09:30:00Z")}})};
  show();
  CompactMessageRow* row = tile(1)->compactRow();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(child(QStringLiteral("compact-gutter-time-2")), nullptr);
  const QString viewThread = Translations::current()(QStringLiteral("chat.viewThread"));
  EXPECT_NE(row->threadLine()->timeText(), viewThread);

  QTest::mouseMove(row, QPoint(row->width() / 2, 4));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return row->hovered(); }));
  auto* gutter = child<ui::Label>(QStringLiteral("compact-gutter-time-2"));
  ASSERT_NE(gutter, nullptr);
  EXPECT_TRUE(gutter->isVisible());
  EXPECT_EQ(gutter->fullText(), message_tile::timestamp(messages[1]));
  EXPECT_EQ(row->threadLine()->timeText(), viewThread);
  // The hovered row is updated in place, not built again.
  EXPECT_EQ(tile(1)->compactRow(), row);
  // The block's first row shows its avatar instead.
  EXPECT_TRUE(tile(0)->compactRow()->gutterTime().isEmpty());

  QTest::mouseMove(tile(0)->compactRow(), QPoint(200, 4));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !row->hovered(); }));
  EXPECT_FALSE(gutter->isVisible());
  EXPECT_NE(row->threadLine()->timeText(), viewThread);
}

TEST_F(MessageRowTest, SystemAndCallLinesAreCentredWithoutActions) {
  const Translations& tr = Translations::current();
  auto call = [](QCborMap details) {
    QCborMap m = rowMessage(0, 3, QStringLiteral("2026-01-05T09:00:00Z"));
    m.insert(QStringLiteral("type"), QStringLiteral("call"));
    m.insert(QStringLiteral("call"), details);
    return m;
  };
  const QString dot = QStringLiteral(" \u00B7 ");
  struct {
    QCborMap message;
    QString text;
  } cases[] = {
      {call({{QStringLiteral("answered"), true}, {QStringLiteral("duration_seconds"), 125}}),
       tr(QStringLiteral("chat.voiceCall")) + dot +
           tr(QStringLiteral("chat.callDuration"), {{QStringLiteral("minutes"), 2}, {QStringLiteral("seconds"), 5}})},
      {call({{QStringLiteral("is_video"), true}, {QStringLiteral("answered"), true}, {QStringLiteral("duration_seconds"), 59}}),
       tr(QStringLiteral("chat.videoCall")) + dot +
           tr(QStringLiteral("chat.callDuration"), {{QStringLiteral("minutes"), 0}, {QStringLiteral("seconds"), 59}})},
      {call({}), tr(QStringLiteral("chat.voiceCall")) + dot + tr(QStringLiteral("chat.callStatus.ended"))},
      {call({{QStringLiteral("status"), QStringLiteral("missed")}}),
       tr(QStringLiteral("chat.voiceCall")) + dot + tr(QStringLiteral("chat.callStatus.missed"))},
      {with(with(rowMessage(0, 3, QStringLiteral("2026-01-05T09:00:00Z"), QStringLiteral("Bo joined")),
                 QStringLiteral("type"), QStringLiteral("system")),
            QStringLiteral("id"), 0),
       QStringLiteral("Bo joined")},
  };
  for (const auto& c : cases) EXPECT_EQ(message_tile::centredLineText(tr, c.message), c.text);

  QCborMap recorded = call({{QStringLiteral("answered"), true},
                            {QStringLiteral("duration_seconds"), 30},
                            {QStringLiteral("recording_url"), QStringLiteral("https://files.example/rec.mp4")}});
  recorded.insert(QStringLiteral("id"), 5);
  messages = {recorded, with(cases[4].message, QStringLiteral("id"), 6)};
  show();
  for (int i : {0, 1}) {
    EXPECT_EQ(tile(i)->drawing(), MessageTile::Drawing::CentredLine);
    EXPECT_EQ(tile(i)->hover(), nullptr);
    EXPECT_EQ(tile(i)->rowHover(), nullptr);
  }
  EXPECT_NE(child(QStringLiteral("message-recording-5")), nullptr);
  EXPECT_EQ(child(QStringLiteral("message-recording-6")), nullptr);
  auto* text = tile(1)->findChild<ui::Label*>(QStringLiteral("message-line-text"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->fullText(), QStringLiteral("Bo joined"));
}

TEST_F(MessageRowTest, ReceiptCountsOtherReadersOfTheViewersLastMessage) {
  const Translations& tr = Translations::current();
  auto reader = [](qint64 user, qint64 lastRead, qint64 lastReply = 0) {
    return QCborMap{{QStringLiteral("user_id"), user},
                    {QStringLiteral("last_read_message_id"), lastRead},
                    {QStringLiteral("last_read_reply_id"), lastReply}};
  };
  MessageTileInputs inputs;
  inputs.message = rowMessage(10, kViewer, QStringLiteral("2026-01-05T09:00:00Z"));
  inputs.showReceipt = true;
  struct {
    const char* name;
    QList<QCborMap> readers;
    bool deleted;
    std::optional<qint64> parent;
    message_tile::Receipt::Kind kind;
    QString text;
  } cases[] = {
      {"everyone else read it", {reader(kViewer, 5), reader(3, 10), reader(4, 12)}, false, {},
       message_tile::Receipt::Kind::Seen, tr(QStringLiteral("chat.seen"))},
      {"one of two", {reader(3, 10), reader(4, 9)}, false, {}, message_tile::Receipt::Kind::SeenBy,
       tr(QStringLiteral("chat.seenByOf"), {{QStringLiteral("seen"), 1}, {QStringLiteral("total"), 2}})},
      {"nobody yet", {reader(3, 9)}, false, {}, message_tile::Receipt::Kind::Delivered, tr(QStringLiteral("chat.delivered"))},
      {"only the viewer", {reader(kViewer, 10)}, false, {}, message_tile::Receipt::Kind::None, {}},
      {"deleted", {reader(3, 10)}, true, {}, message_tile::Receipt::Kind::None, {}},
      {"thread reads count replies", {reader(3, 99, 10)}, false, qint64(1), message_tile::Receipt::Kind::Seen,
       tr(QStringLiteral("chat.seen"))},
      {"reader without user id", {QCborMap{{QStringLiteral("id"), kViewer}, {QStringLiteral("last_read_message_id"), 0}}},
       false, {}, message_tile::Receipt::Kind::None, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    inputs.readStates = c.readers;
    inputs.threadParentId = c.parent;
    inputs.message.insert(QStringLiteral("deleted"), c.deleted);
    const message_tile::Receipt r = message_tile::receipt(tr, inputs, kViewer);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.text, c.text);
  }
  inputs.message.remove(QStringLiteral("deleted"));
  inputs.readStates = {reader(3, 10)};
  inputs.threadParentId.reset();
  inputs.showReceipt = false;
  EXPECT_EQ(message_tile::receipt(tr, inputs, kViewer).kind, message_tile::Receipt::Kind::None);

  // Only the viewer's last message carries the label, in both modes.
  context.readers = {reader(3, 10)};
  messages = {rowMessage(9, kViewer, QStringLiteral("2026-01-05T09:00:00Z")),
              rowMessage(10, kViewer, QStringLiteral("2026-01-05T09:01:00Z"))};
  for (bool compact : {true, false}) {
    pane.compact = compact;
    show(640, 1);
    EXPECT_EQ(tile(0)->receipt(), nullptr);
    ASSERT_NE(tile(1)->receipt(), nullptr);
    EXPECT_EQ(tile(1)->receipt()->receipt().kind, message_tile::Receipt::Kind::Seen);
    EXPECT_TRUE(tile(1)->receipt()->isVisible());
  }

  // With the real body the label is still drawn once: the tile's, never a
  // second one inside the body.
  pane.body = [](const MessageTileInputs& in) -> QWidget* { return new MessageBody(in); };
  const QString seen = tr(QStringLiteral("chat.seen"));
  for (bool compact : {true, false}) {
    SCOPED_TRACE(compact ? "compact" : "expanded");
    pane.compact = compact;
    show(640, 1);
    ASSERT_NE(tile(1)->findChild<MessageBody*>(), nullptr);
    int labels = 0;
    for (QWidget* w : rows[1]->findChildren<QWidget*>()) {
      if (!w->isVisible()) continue;
      const auto* label = qobject_cast<ui::Label*>(w);
      if (qobject_cast<ReceiptLabel*>(w) || (label && label->fullText() == seen) ||
          w->objectName().startsWith(QStringLiteral("message-receipt")))
        ++labels;
    }
    EXPECT_EQ(labels, 1);
    ASSERT_NE(tile(1)->receipt(), nullptr);
    EXPECT_TRUE(tile(1)->receipt()->isVisible());
  }
}

TEST_F(MessageRowTest, CompactAndExpandedDrawTheirOwnWay) {
  messages = {rowMessage(1, 3, QStringLiteral("2026-01-05T09:00:00Z")),
              with(rowMessage(2, kViewer, QStringLiteral("2026-01-05T09:01:00Z")), QStringLiteral("mentions_all"), true),
              with(rowMessage(3, kViewer, QStringLiteral("2026-01-05T09:02:00Z")), QStringLiteral("edited_at"),
                   QStringLiteral("2026-01-05T09:03:00Z")),
              with(with(rowMessage(4, 3, QStringLiteral("2026-01-05T09:03:00Z")), QStringLiteral("mentions_all"), true),
                   QStringLiteral("saved"), true)};
  pane.anchorId = 1;
  show(800);
  // Compact: flat rows with the container keys; tints for the anchor and
  // for mentions of the viewer, never on the viewer's own message.
  for (int i = 0; i < 4; ++i) EXPECT_NE(child(QStringLiteral("compact-message-%1").arg(i + 1)), nullptr);
  EXPECT_NEAR(tile(0)->compactRow()->tint().alphaF(), 0.12, 0.01);
  EXPECT_FALSE(tile(1)->compactRow()->mentionsViewer());
  EXPECT_EQ(tile(1)->compactRow()->tint().alpha(), 0);
  EXPECT_TRUE(tile(3)->compactRow()->mentionsViewer());
  EXPECT_NEAR(tile(3)->compactRow()->tint().alphaF(), 0.08, 0.01);
  const Translations& tr = Translations::current();
  EXPECT_EQ(tile(2)->compactRow()->tags(), QStringLiteral("(") + tr(QStringLiteral("chat.editedTag")) + QStringLiteral(")"));
  EXPECT_EQ(tile(3)->compactRow()->tags(), tr(QStringLiteral("chat.savedTag")));
  // Every live message has the desktop hover around its row.
  ASSERT_NE(tile(0)->hover(), nullptr);
  EXPECT_EQ(tile(0)->hover()->child(), tile(0)->rowHover());

  // Expanded: own messages stand at the end with the avatar on the right
  // when they start a block, an empty slot of the same width otherwise.
  pane.compact = false;
  show(800);
  MessageTile* other = tile(0);
  MessageTile* ownStart = tile(1);
  MessageTile* ownNext = tile(2);
  ASSERT_EQ(other->drawing(), MessageTile::Drawing::Expanded);
  ASSERT_TRUE(other->avatarSlot() && ownStart->avatarSlot() && ownNext->avatarSlot());
  EXPECT_LT(other->avatarSlot()->x(), other->hover()->x());
  EXPECT_GT(ownStart->avatarSlot()->x(), ownStart->hover()->x());
  EXPECT_EQ(ownStart->avatarSlot()->x() + ownStart->avatarSlot()->width(), 800 - 16);
  EXPECT_EQ(ownNext->avatarSlot()->width(), ownStart->avatarSlot()->width());
  EXPECT_EQ(ownNext->avatarSlot()->x(), ownStart->avatarSlot()->x());
  EXPECT_TRUE(ownNext->avatarSlot()->children().isEmpty());
  EXPECT_FALSE(ownStart->avatarSlot()->children().isEmpty());
  // The bubble is as wide as its text, at the column's end for own messages.
  EXPECT_LT(ownStart->hover()->width(), 200);
  EXPECT_EQ(ownStart->hover()->geometry().right() + 1, ownStart->avatarSlot()->x() - 8);
  // Names only over other people's bubbles.
  EXPECT_EQ(other->expandedRow()->authorName(), QStringLiteral("Bo Li"));
  EXPECT_TRUE(ownStart->expandedRow()->authorName().isEmpty());
  EXPECT_EQ(ownNext->expandedRow()->meta(),
            message_tile::timestamp(messages[2]) + QStringLiteral(" \u00B7 ") + tr(QStringLiteral("chat.editedTag")));
  // A long text wraps in a bubble 560 wide at most.
  messages[0].insert(QStringLiteral("body"), QStringLiteral("word ").repeated(200));
  show(1400);
  EXPECT_EQ(tile(0)->hover()->width(), 560);
  EXPECT_GT(tile(0)->hover()->height(), 60);
}

TEST_F(MessageRowTest, ARowMakesRoomForItsTranslationAndGivesItBack) {
  server.script("GET", QStringLiteral("/api/v1/chat/messages/{id}/translation"),
                workspace::Reply::json(QJsonObject{{QStringLiteral("text"), QStringLiteral("Guten Morgen zusammen")}}), 2);
  messages = {rowMessage(1, 3, QStringLiteral("2026-01-05T09:00:00Z"), QStringLiteral("Good morning everyone")),
              rowMessage(2, 3, QStringLiteral("2026-01-05T09:10:00Z"))};
  pane.body = [](const MessageTileInputs& inputs) -> QWidget* { return new MessageBody(inputs); };
  // A size change climbs one level of the row per turn of the event loop.
  const auto settle = [] {
    for (int i = 0; i < 12; ++i) {
      QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      QApplication::processEvents();
    }
  };
  MessageTranslationStore store;
  for (const bool compact : {true, false}) {
    SCOPED_TRACE(compact ? "compact" : "expanded");
    store.clear();
    pane.compact = compact;
    pane.translations = store.entries();
    show(640);
    const int closed = rows[0]->height();
    const int below = rows[1]->y();

    // The action makes the translation; the pane builds its rows again.
    kivo::test::await(store.translate(session->client(), messages[0]));
    pane.translations = store.entries();
    show(640);
    settle();
    auto* view = rows[0]->findChild<InlineMessageTranslation*>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isVisible());
    EXPECT_EQ(rows[1]->findChild<InlineMessageTranslation*>(), nullptr) << "only the translated message";
    const int opened = rows[0]->height();
    EXPECT_GE(opened, closed + view->height()) << "the row holds the translation";
    EXPECT_EQ(rows[1]->y(), below + opened - closed);

    // Hidden and shown again in place, without a rebuild: the row follows.
    QTest::mouseClick(view->hideButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(rows[0]->height(), closed);
    EXPECT_EQ(rows[1]->y(), below);
    kivo::test::await(store.translate(session->client(), messages[0]));
    settle();
    EXPECT_EQ(rows[0]->height(), opened);
    EXPECT_EQ(rows[1]->y(), below + opened - closed);
  }
}

TEST_F(MessageRowTest, DayRuleMenuReportsTheChosenJump) {
  messages = {rowMessage(1, 3, QStringLiteral("2026-01-05T09:00:00Z"))};
  show();
  DayRule* rule = separator(0);
  ASSERT_NE(rule, nullptr);
  QTest::mouseClick(rule->button(), Qt::LeftButton);
  DayJumpMenu* menu = rule->menu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_GT(menu->mapTo(host, QPoint()).y(), rule->button()->mapTo(host, QPoint()).y());
  QStringList values;
  for (const DayJumpEntry& entry : menu->entries()) values << entry.value;
  EXPECT_EQ(values, (QStringList{{}, "recent", "week", "month", "beginning", {}, "date"}));
  // The header is not a choice.
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->entryRect(0).center());
  EXPECT_TRUE(jumps.isEmpty());
  EXPECT_NE(rule->menu(), nullptr);
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->entryRect(6).center());
  EXPECT_EQ(jumps, QStringList{QStringLiteral("date")});
  EXPECT_EQ(rule->menu(), nullptr);

  // A press outside closes the menu without a jump.
  QTest::mouseClick(rule->button(), Qt::LeftButton);
  ASSERT_NE(rule->menu(), nullptr);
  QTest::mouseClick(host, Qt::LeftButton, {}, QPoint(5, 850));
  EXPECT_TRUE(kivo::test::spinUntil([&] { return rule->menu() == nullptr; }));
  EXPECT_EQ(jumps.size(), 1);
}

TEST_F(MessageRowTest, RowHoverKeepsItsFlagAcrossNewData) {
  int builds = 0;
  bool lastFlag = false;
  QWidget* built = nullptr;
  // The view is brought up to date in place, as the message tile does.
  auto builder = [&](bool hovered, QWidget* current) -> QWidget* {
    ++builds;
    lastFlag = hovered;
    if (!current) built = current = new QWidget;
    return current;
  };
  host = new QWidget;
  auto* other = new QWidget(host);
  other->setGeometry(0, 100, 300, 100);
  auto* hover = new RowHover(builder, host);
  hover->setGeometry(0, 0, 300, 100);
  host->resize(300, 200);
  host->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
  // (A window shown under the pointer is entered at once.)
  const int before = builds;
  QTest::mouseMove(hover, QPoint(10, 10));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return hover->hovered(); }));
  EXPECT_TRUE(lastFlag);
  // New data while hovered: built again with the flag still set.
  bool newData = false;
  hover->setBuilder([&](bool hovered, QWidget* current) -> QWidget* {
    newData = true;
    lastFlag = hovered;
    return current;
  });
  EXPECT_TRUE(newData);
  EXPECT_TRUE(lastFlag);
  EXPECT_TRUE(hover->hovered());
  EXPECT_EQ(hover->child(), built);
  QTest::mouseMove(other, QPoint(10, 10));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !hover->hovered(); }));
  EXPECT_FALSE(lastFlag);
  EXPECT_LE(builds, before + 2);
}

TEST_F(MessageRowTest, FloatingDayPillMakesRoomForItsShadow) {
  DayPill flat(QStringLiteral("Today"), false);
  DayPill floating(QStringLiteral("Today"), true);
  EXPECT_EQ(floating.sizeHint(), flat.sizeHint() + QSize(2 * DayPill::kShadowRoom, 2 * DayPill::kShadowRoom));
  floating.setLabel(QStringLiteral("Wednesday, March 4"));
  EXPECT_GT(floating.sizeHint().width(), flat.sizeHint().width() + 2 * DayPill::kShadowRoom);
}


TEST_F(MessageRowTest, DISABLED_Screenshots) {
  const QString dir = qEnvironmentVariable("KIVO_SHOT_DIR", QStringLiteral("/tmp"));
  FakeClock now(QDateTime(QDate(2026, 3, 30), QTime(11, 0)));
  ScopedClock scoped(&now);
  auto person = [](qint64 id, const char* name) {
    return QCborMap{{QStringLiteral("id"), id}, {QStringLiteral("name"), QString::fromUtf8(name)}};
  };
  auto message = [&](qint64 id, QCborMap author, const char* at, const char* body) {
    return QCborMap{{QStringLiteral("id"), id},
                    {QStringLiteral("author"), author},
                    {QStringLiteral("type"), QStringLiteral("text")},
                    {QStringLiteral("created_at"), QString::fromLatin1(at)},
                    {QStringLiteral("body"), QString::fromUtf8(body)}};
  };
  const QCborMap bo = person(3, "Bo Li"), ana = person(4, "Ana Silva"), me = person(kViewer, "Me Myself");
  QCborMap system = message(2, {}, "2026-03-29T08:00:00Z", "Ana Silva added Bo Li to the channel");
  system.insert(QStringLiteral("type"), QStringLiteral("system"));
  QCborMap call = message(5, bo, "2026-03-29T09:30:00Z", "");
  call.insert(QStringLiteral("type"), QStringLiteral("call"));
  call.insert(QStringLiteral("call"), QCborMap{{QStringLiteral("answered"), true},
                                               {QStringLiteral("duration_seconds"), 125},
                                               {QStringLiteral("recording_url"), QStringLiteral("https://files.example/r.mp4")}});
  QCborMap threaded = message(6, ana, "2026-03-29T10:00:00Z", "Draft of the quarterly report is in the shared folder. Comments welcome before Friday.");
  threaded.insert(QStringLiteral("reply_count"), 4);
  threaded.insert(QStringLiteral("thread_summary"),
                  QCborMap{{QStringLiteral("reply_count"), 4},
                           {QStringLiteral("unread"), 2},
                           {QStringLiteral("last_reply_at"), QStringLiteral("2026-03-29T12:10:00Z")},
                           {QStringLiteral("participants"), QCborArray{bo, me}}});
  QCborMap mention = message(8, bo, "2026-03-30T07:40:00Z", "@everyone stand-up moves to 10:30 today");
  mention.insert(QStringLiteral("mentions_all"), true);
  QCborMap edited = message(10, me, "2026-03-30T08:02:00Z", "Thanks, I'll be there. Bringing the numbers.");
  edited.insert(QStringLiteral("edited_at"), QStringLiteral("2026-03-30T08:03:00Z"));
  edited.insert(QStringLiteral("saved"), true);
  messages = {message(1, ana, "2026-03-29T07:58:00Z", "Good morning all"),
              system,
              message(3, bo, "2026-03-29T09:00:00Z", "Morning! Invoices for March went out yesterday."),
              message(4, bo, "2026-03-29T09:02:00Z", "Two are still waiting for the customer's order number."),
              call,
              threaded,
              message(7, me, "2026-03-29T10:05:00Z", "Looks good, I'll read it tonight."),
              mention,
              message(9, me, "2026-03-30T08:01:00Z", "Noted"),
              edited};
  context.readers = {QCborMap{{QStringLiteral("user_id"), 3}, {QStringLiteral("last_read_message_id"), 10}},
                     QCborMap{{QStringLiteral("user_id"), 4}, {QStringLiteral("last_read_message_id"), 8}}};
  for (const qreal scale : {1.0, 1.5}) {
    ui::LayoutEnvironment::instance()->setTextScale(scale);
    const QString suffix = scale > 1 ? QStringLiteral("150") : QStringLiteral("100");
    struct Shot {
      const char* name;
      bool compact;
      bool selecting;
      bool bodies = false;  // the real message bodies
    } shots[] = {{"rows-compact", true, false},
                 {"rows-expanded", false, false},
                 {"rows-selecting", true, true},
                 {"rows-compact-bodies", true, false, true}};
    for (const Shot& shot : shots) {
      pane.body = shot.bodies ? MessageBodyFactory([](const MessageTileInputs& in) -> QWidget* { return new MessageBody(in); })
                              : MessageBodyFactory();
      pane.compact = shot.compact;
      pane.selecting = shot.selecting;
      pane.selectedIds = {3, 6};
      pane.anchorId.reset();
      show(760, 9, qint64(8));
      host->setAutoFillBackground(true);
      QPalette palette = host->palette();
      palette.setColor(QPalette::Window, ui::Theme::of(host).scheme.surface);
      host->setPalette(palette);
      host->resize(760, host->layout()->heightForWidth(760) + 8);
      QApplication::processEvents();
      host->grab().save(dir + QStringLiteral("/%1-%2.png").arg(QString::fromLatin1(shot.name), suffix));
    }
    // A hovered compact row (gutter time, "View thread") and the jump menu.
    pane.body = {};
    pane.compact = true;
    pane.selecting = false;
    show(760, 9, qint64(8));
    host->resize(760, host->layout()->heightForWidth(760) + 240);
    QApplication::processEvents();
    CompactMessageRow* row = tile(5)->compactRow();
    QTest::mouseMove(row, QPoint(300, row->height() / 2));
    kivo::test::spinUntil([&] { return row->hovered(); });
    QTest::mouseClick(separator(7)->button(), Qt::LeftButton);
    QApplication::processEvents();
    host->grab().save(dir + QStringLiteral("/rows-hover-menu-%1.png").arg(suffix));
    separator(7)->closeMenu();
  }
  ui::LayoutEnvironment::instance()->setTextScale(1.0);
}

}  // namespace
}  // namespace kivo::features
