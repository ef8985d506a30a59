#include "../kit_test_support.h"
#include "core/api/api_exception.h"
#include "core/i18n/text.h"
#include "support/test_support.h"
#include "ui/chat/message_action_sheet.h"
#include "ui/chat/message_actions.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/navigator.h"
#include "ui/kit/overlay_layer.h"
#include "ui/theme/icons.h"

#include <QTest>
#include <algorithm>
#include <kivo/clock.h>
#include <optional>

namespace kivo::ui::test {
namespace {

const QString kFire = QStringLiteral("🔥");
const QString kThumbs = QStringLiteral("👍");
const QString kHeart = QStringLiteral("\u2764\uFE0F");
const QString kLaugh = QStringLiteral("😂");
const QString kParty = QStringLiteral("🎉");
const QString kEyes = QStringLiteral("👀");
const QString kPray = QStringLiteral("🙏");

// The tile's action list of an ordinary message the user wrote, in the
// tile's order.
QList<MessageActionEntry> tileEntries() {
  return {{QStringLiteral("select"), QStringLiteral("chat.select")},
          {QStringLiteral("copy"), QStringLiteral("chat.copy")},
          {QStringLiteral("thread"), QStringLiteral("chat.replyInThread")},
          {QStringLiteral("quote"), QStringLiteral("chat.quoteReply")},
          {QStringLiteral("save"), QStringLiteral("chat.saveMessage")},
          {QStringLiteral("link-record"), QStringLiteral("chat.linkToRecord")},
          {QStringLiteral("forward"), QStringLiteral("chat.forward")},
          {QStringLiteral("readers"), QStringLiteral("chat.readStatus")},
          {QStringLiteral("react-picker"), QStringLiteral("chat.moreEmoji")},
          {QStringLiteral("react:👍"), QStringLiteral("👍")},
          {QStringLiteral("react:\u2764\uFE0F"), QStringLiteral("\u2764\uFE0F")},
          MessageActionEntry::divider(),
          {QStringLiteral("pin"), QStringLiteral("chat.pin")},
          {QStringLiteral("edit"), QStringLiteral("chat.edit"), false},
          {QStringLiteral("delete"), QStringLiteral("chat.delete")}};
}

QList<MessageActionEntry> without(QList<MessageActionEntry> entries, const QStringList& ids) {
  entries.removeIf([&](const MessageActionEntry& e) { return ids.contains(e.id); });
  return entries;
}

QCborMap reaction(const QString& emoji, bool mine) {
  return QCborMap{{QStringLiteral("emoji"), emoji}, {QStringLiteral("count"), 2}, {QStringLiteral("mine"), mine}};
}

TEST(MessageActionSheetContents, QuickReactionsStartWithTheConversationsDefault) {
  struct Case {
    QString defaultReaction;
    QStringList shown;
  };
  const QList<Case> cases = {
      {kFire, {kFire, kThumbs, kHeart, kLaugh, kParty, kEyes}},  // 🙏 falls off
      {kEyes, {kEyes, kThumbs, kHeart, kLaugh, kParty, kPray}},  // no duplicate 👀
      {kThumbs, {kThumbs, kHeart, kLaugh, kParty, kEyes, kPray}},
      {QString(), {kThumbs, kHeart, kLaugh, kParty, kEyes, kPray}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MessageActionSheet::contents(tileEntries(), c.defaultReaction, {}).reactions, c.shown)
        << c.defaultReaction.toStdString();
}

TEST(MessageActionSheetContents, SortsEntriesIntoTilesRowsAndDelete) {
  struct Case {
    const char* name;
    QList<MessageActionEntry> entries;
    QStringList primary;
    QStringList rows;
    bool hasDelete;
    bool reactions;
  };
  const QList<Case> cases = {
      {"thread wins the tile, quote becomes a row", tileEntries(),
       {"thread", "forward", "save"}, {"select", "copy", "quote", "link-record", "pin", "edit"}, true, true},
      {"quote is the tile in a thread", without(tileEntries(), {"thread"}),
       {"quote", "forward", "save"}, {"select", "copy", "link-record", "pin", "edit"}, true, true},
      {"without posting: no reactions, no quote", without(tileEntries(), {"thread", "quote", "react-picker", "react:👍",
                                                                         "react:\u2764\uFE0F", "pin"}),
       {"forward", "save"}, {"select", "copy", "link-record", "edit"}, true, false},
      {"someone else's message", without(tileEntries(), {"edit", "delete"}),
       {"thread", "forward", "save"}, {"select", "copy", "quote", "link-record", "pin"}, false, true},
      {"reactors and other ids stay rows", {{"reactors", "chat.whoReacted"}, {"translate", "chat.translate"}},
       {}, {"reactors", "translate"}, false, false},
  };
  for (const Case& c : cases) {
    const MessageActionSheet::Contents contents = MessageActionSheet::contents(c.entries, kThumbs, {});
    EXPECT_EQ(contents.primary, c.primary) << c.name;
    EXPECT_EQ(contents.rows, c.rows) << c.name;
    EXPECT_EQ(contents.hasDelete, c.hasDelete) << c.name;
    EXPECT_EQ(!contents.reactions.isEmpty(), c.reactions) << c.name;
  }
}

TEST(MessageActionSheetContents, MarksTheReactionsTheUserMade) {
  const MessageActionSheet::Contents contents =
      MessageActionSheet::contents(tileEntries(), kThumbs, {reaction(kThumbs, false), reaction(kParty, true)});
  EXPECT_EQ(contents.mine, QSet<QString>{kParty});
}

TEST(MessageActions, EveryIdKeepsOneIcon) {
  using message_actions::actionIcon;
  EXPECT_EQ(actionIcon(QStringLiteral("copy")), QStringLiteral("content_copy"));
  EXPECT_EQ(actionIcon(QStringLiteral("select")), actionIcon(QStringLiteral("close-poll")));
  EXPECT_EQ(actionIcon(QStringLiteral("reactors")), QString::fromLatin1(message_actions::kReactionIcon));
  for (const char* other : {"readers", "jump-quote", "react:👍", ""})
    EXPECT_EQ(actionIcon(QString::fromUtf8(other)), QString::fromLatin1(message_actions::kMoreIcon)) << other;
  for (const char* id : {"copy", "pin", "edit", "delete", "quote", "thread", "forward", "save", "select", "link-record",
                         "translate"})
    if (icons::available()) EXPECT_FALSE(icons::glyph(actionIcon(QString::fromLatin1(id))).isNull()) << id;
}

QCoro::Task<void> awaitSheet(QWidget* context, QList<MessageActionEntry> entries, QList<QCborMap> reactions,
                             std::optional<QString>* result, bool* done) {
  QCoro::Task<std::optional<QString>> sheet = showMessageActionSheet(context, std::move(entries), kFire, std::move(reactions));
  *result = co_await std::move(sheet);
  *done = true;
}

class MessageActionSheetTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    useMobile();
    window.resize(800, 700);
    root = new Navigator(&window);
    root->setGeometry(window.rect());
    page = new QWidget;
    root->push(new Route(Route::Kind::Page, page, QStringLiteral("home")));
    // The tile stands in a nested navigator; the sheet opens on the root one.
    inner = new Navigator(page);
    inner->setGeometry(0, 0, 800, 700);
    tile = new QWidget;
    inner->push(new Route(Route::Kind::Page, tile, QStringLiteral("chat")));
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
  }

  MessageActionSheet* open(QList<MessageActionEntry> entries = tileEntries(), QList<QCborMap> reactions = {}) {
    tasks.push_back(awaitSheet(tile, std::move(entries), std::move(reactions), &result, &done));
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    return shownSheet();
  }
  MessageActionSheet* shownSheet() const {
    return root->current() ? qobject_cast<MessageActionSheet*>(root->current()->content()) : nullptr;
  }
  template <typename W = QWidget>
  W* part(MessageActionSheet* sheet, const QString& name) {
    return sheet->findChild<W*>(name);
  }
  void tap(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  }
  std::optional<QString> closed() {
    kivo::test::spinUntil([this] { return done; }, 2000);
    EXPECT_TRUE(done);
    return result;
  }

  QWidget window;
  Navigator* root;
  Navigator* inner;
  QWidget* page;
  QWidget* tile;
  std::vector<QCoro::Task<void>> tasks;
  std::optional<QString> result = QStringLiteral("unset");
  bool done = false;
};

TEST_F(MessageActionSheetTest, RisesFromTheBottomOfTheRootNavigator) {
  MessageActionSheet* sheet = open();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(root->current()->content(), sheet);
  EXPECT_EQ(sheet->accessibleName(), i18n::text(QStringLiteral("chat.messageActions.title")));
  EXPECT_EQ(sheet->width(), MessageActionSheet::kMaxWidth);
  EXPECT_EQ(sheet->x(), (800 - 640) / 2);
  EXPECT_EQ(sheet->geometry().bottom(), 699);
  EXPECT_EQ(sheet->height(), std::min(sheet->heightForWidth(640), int(700 * MessageActionSheet::kMaxHeightFraction)));

  // Tiles share the row equally; rows and delete come below them in order.
  auto* thread = part(sheet, QStringLiteral("message-sheet-thread"));
  auto* save = part(sheet, QStringLiteral("message-sheet-save"));
  ASSERT_TRUE(thread && save);
  EXPECT_EQ(thread->width(), save->width());
  EXPECT_GE(thread->height(), 88);
  auto* copy = part(sheet, QStringLiteral("message-sheet-copy"));
  auto* remove = part(sheet, QStringLiteral("message-sheet-delete"));
  ASSERT_TRUE(copy && remove);
  EXPECT_GE(copy->height(), 52);
  EXPECT_LT(thread->mapTo(sheet, QPoint()).y(), copy->mapTo(sheet, QPoint()).y());
  EXPECT_LT(copy->mapTo(sheet, QPoint()).y(), remove->mapTo(sheet, QPoint()).y());
  EXPECT_EQ(part(sheet, QStringLiteral("message-sheet-readers")), nullptr);
  EXPECT_EQ(part(sheet, QStringLiteral("message-sheet-react:👍")) != nullptr, true);  // the quick reaction
  EXPECT_EQ(sheet->findChildren<QuickReaction*>().size(), 6);

  // A taller window gives it its whole height; a short one at most 82 % of
  // the window's, and it scrolls.
  window.resize(800, 900);
  root->setGeometry(window.rect());
  QApplication::processEvents();
  EXPECT_EQ(sheet->height(), sheet->heightForWidth(640));
  EXPECT_EQ(sheet->geometry().bottom(), 899);
  window.resize(500, 300);
  root->setGeometry(window.rect());
  QApplication::processEvents();
  EXPECT_EQ(sheet->width(), 500);
  EXPECT_EQ(sheet->height(), int(300 * MessageActionSheet::kMaxHeightFraction));
  EXPECT_EQ(sheet->geometry().bottom(), 299);
  root->pop();
  EXPECT_EQ(closed(), std::nullopt);
}

TEST_F(MessageActionSheetTest, ATapClosesWithItsActionId) {
  struct Case {
    const char* widget;
    QString id;
  };
  const QList<Case> cases = {{"message-sheet-copy", QStringLiteral("copy")},
                             {"message-sheet-forward", QStringLiteral("forward")},
                             {"message-sheet-delete", QStringLiteral("delete")},
                             {"message-sheet-react:🔥", QStringLiteral("react:🔥")},
                             {"message-sheet-react-picker", QStringLiteral("react-picker")}};
  for (const Case& c : cases) {
    done = false;
    MessageActionSheet* sheet = open();
    ASSERT_NE(sheet, nullptr);
    tap(part(sheet, QString::fromUtf8(c.widget)));
    EXPECT_EQ(closed(), std::optional<QString>(c.id)) << c.widget;
    QApplication::processEvents();
  }
}

TEST_F(MessageActionSheetTest, DisabledEntriesDoNotReact) {
  QList<MessageActionEntry> entries = tileEntries();
  for (MessageActionEntry& e : entries)
    if (e.id == QLatin1String("forward")) e.enabled = false;
  MessageActionSheet* sheet = open(entries);
  ASSERT_NE(sheet, nullptr);
  auto* edit = part(sheet, QStringLiteral("message-sheet-edit"));
  ASSERT_NE(edit, nullptr);
  EXPECT_FALSE(edit->isEnabled());  // drawn disabled
  tap(edit);
  tap(part(sheet, QStringLiteral("message-sheet-forward")));
  QApplication::processEvents();
  EXPECT_FALSE(done);
  root->pop();
  EXPECT_EQ(closed(), std::nullopt);
}

TEST_F(MessageActionSheetTest, QuickReactionsShowWhatTheUserReactedWith) {
  MessageActionSheet* sheet = open(tileEntries(), {reaction(kFire, true), reaction(kThumbs, false)});
  ASSERT_NE(sheet, nullptr);
  auto* fire = part<QuickReaction>(sheet, QStringLiteral("message-sheet-react:🔥"));
  auto* thumbs = part<QuickReaction>(sheet, QStringLiteral("message-sheet-react:👍"));
  ASSERT_TRUE(fire && thumbs);
  EXPECT_TRUE(fire->selected());
  EXPECT_FALSE(thumbs->selected());
  EXPECT_EQ(fire->toolTip(), QStringLiteral("Remove your 🔥 reaction"));
  EXPECT_EQ(thumbs->toolTip(), QStringLiteral("React with 👍"));
  EXPECT_EQ(fire->size(), QSize(QuickReaction::kSize, QuickReaction::kSize));
  EXPECT_EQ(fire->pos().x() + QuickReaction::kSize + 8, thumbs->pos().x());
  // Filled with the primary container colour.
  EXPECT_EQ(fire->grab().toImage().pixelColor(8, 22), fire->theme().scheme.primaryContainer);
  root->pop();
  EXPECT_EQ(closed(), std::nullopt);
}

TEST_F(MessageActionSheetTest, DismissingReturnsNone) {
  // A tap on the barrier above the sheet.
  MessageActionSheet* sheet = open();
  ASSERT_NE(sheet, nullptr);
  QTest::mouseClick(OverlayLayer::of(root)->barrierOf(sheet), Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(closed(), std::nullopt);

  // Dragging it down by less than a third settles it back; by more closes it.
  done = false;
  sheet = open();
  ASSERT_NE(sheet, nullptr);
  const QRect resting = sheet->geometry();
  const QPoint handle(sheet->width() / 2, 8);
  QTest::mousePress(sheet, Qt::LeftButton, {}, handle);
  QTest::mouseMove(sheet, handle + QPoint(0, 20));
  QTest::mouseRelease(sheet, Qt::LeftButton, {}, handle + QPoint(0, 20));
  EXPECT_EQ(sheet->geometry(), resting);
  QTest::mousePress(sheet, Qt::LeftButton, {}, handle);
  QTest::mouseMove(sheet, handle + QPoint(0, resting.height() / 2));
  QTest::mouseRelease(sheet, Qt::LeftButton, {}, handle + QPoint(0, resting.height() / 2));
  EXPECT_EQ(closed(), std::nullopt);
}

QCoro::Task<void> runSheet(QWidget* tile, MessageActionHandler handler, Clock* clock, bool* done) {
  QCoro::Task<void> run = runMessageActionSheet(tile, tileEntries(), kThumbs, {}, std::move(handler), clock);
  co_await std::move(run);
  *done = true;
}

TEST_F(MessageActionSheetTest, TheTileRunsTheChosenActionAndReportsItsFailure) {
  FakeClock clock;
  QStringList ran;
  MessageActionHandler handler = [&ran](QString id) -> QCoro::Task<void> {
    ran << id;
    if (id == QLatin1String("pin")) throw FormatError(QStringLiteral("chat.draftModel.saveFailed"));
    co_return;
  };
  tasks.push_back(runSheet(tile, handler, &clock, &done));
  QApplication::processEvents();
  tap(part(shownSheet(), QStringLiteral("message-sheet-pin")));
  kivo::test::spinUntil([this] { return done; }, 2000);
  EXPECT_EQ(ran, QStringList{QStringLiteral("pin")});
  ASSERT_NE(MessageBar::current(tile), nullptr);
  EXPECT_EQ(MessageBar::current(tile)->text(), i18n::text(QStringLiteral("chat.draftModel.saveFailed")));

  // A tile that went away while the sheet was open runs nothing.
  done = false;
  tasks.push_back(runSheet(tile, handler, &clock, &done));
  QApplication::processEvents();
  MessageActionSheet* sheet = shownSheet();
  ASSERT_NE(sheet, nullptr);
  tile->hide();
  tap(part(sheet, QStringLiteral("message-sheet-copy")));
  kivo::test::spinUntil([this] { return done; }, 2000);
  EXPECT_EQ(ran, QStringList{QStringLiteral("pin")});
  clock.advance(MessageBar::kDisplayTime);
}

}  // namespace
}  // namespace kivo::ui::test
