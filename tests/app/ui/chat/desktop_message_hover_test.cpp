#include "../kit_test_support.h"
#include "core/api/api_exception.h"
#include "core/api/json.h"
#include "core/i18n/text.h"
#include "core/session/shared_completion.h"
#include "ui/chat/desktop_message_hover.h"
#include "ui/kit/message_bar.h"

#include <QTest>
#include <kivo/clock.h>

namespace kivo::ui::test {
namespace {

using namespace std::chrono_literals;
using message_actions::HoverInputs;
using message_actions::ToolbarButton;

QCborMap message(const char* json) { return json::decode(QByteArray(json))->toMap(); }

// The toolbar as short names: the action id, "reactions" or "more".
QStringList shortNames(const QList<ToolbarButton>& buttons) {
  QStringList names;
  for (const ToolbarButton& b : buttons) {
    switch (b.kind) {
      case ToolbarButton::Kind::ReactionMenu: names << QStringLiteral("reactions"); break;
      case ToolbarButton::Kind::MoreMenu: names << QStringLiteral("more"); break;
      default: names << b.action;
    }
  }
  return names;
}

QStringList menuNames(const QList<message_actions::MenuEntry>& entries) {
  QStringList names;
  for (const auto& e : entries) names << (e.dividerBefore ? QStringLiteral("|") : QString()) + e.action;
  return names;
}

HoverInputs member(const char* json, bool mine, bool canPost, bool mainTimeline = true) {
  HoverInputs in;
  in.message = message(json);
  in.mine = mine;
  in.isMember = true;
  in.canPost = canPost;
  in.inMainTimeline = mainTimeline;
  in.menuEntries = {{QStringLiteral("select"), QStringLiteral("Select")},
                    {QStringLiteral("forward"), QStringLiteral("Forward")},
                    {QStringLiteral("readers"), QStringLiteral("Read by")}};
  return in;
}

TEST(MessageActionsTest, ToolbarAndMoreMenuFollowThePermissions) {
  struct Case {
    const char* label;
    HoverInputs in;
    QStringList toolbar;
    QStringList more;
  };
  HoverInputs stranger = member(R"({"id":5,"body":""})", false, false);
  stranger.isMember = false;
  stranger.menuEntries.clear();
  const QList<Case> cases{
      {"own message where the user can post", member(R"({"id":5,"body":"hi"})", true, true),
       {"react:✅", "react:👀", "react:🙌", "reactions", "quote", "thread", "forward", "save", "more"},
       {"copy", "pin", "edit", "select", "readers", "|delete"}},
      {"cannot post: forward, save and more only", member(R"({"id":5,"body":"hi"})", true, false),
       {"forward", "save", "more"},
       {"copy", "edit", "select", "readers", "|delete"}},
      {"someone else's message in a thread", member(R"({"id":5,"body":"hi"})", false, true, false),
       {"react:✅", "react:👀", "react:🙌", "reactions", "quote", "forward", "save", "more"},
       {"copy", "pin", "select", "readers"}},
      {"no text, nothing further", stranger, {"save"}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shortNames(message_actions::toolbarButtons(c.in)), c.toolbar) << c.label;
    EXPECT_EQ(menuNames(message_actions::moreMenu(c.in)), c.more) << c.label;
  }
}

TEST(MessageActionsTest, LabelsFollowTheMessageFlags) {
  HoverInputs in = member(R"({"id":5,"body":"hi","saved":true,"pinned":1})", true, true);
  const QList<ToolbarButton> buttons = message_actions::toolbarButtons(in);
  const ToolbarButton& save = buttons[buttons.size() - 2];
  EXPECT_EQ(save.tooltipKey, QStringLiteral("chat.messageActions.unsave"));
  EXPECT_TRUE(save.selected);
  EXPECT_EQ(buttons.first().identity, QStringLiteral("message-quick-react-✅"));
  EXPECT_EQ(buttons.last().identity, QStringLiteral("message-toolbar-more"));
  const auto more = message_actions::moreMenu(in);
  EXPECT_EQ(more[1].labelKey, QStringLiteral("chat.unpin"));
  EXPECT_TRUE(more.last().destructive);
  EXPECT_EQ(more[3].label, QStringLiteral("Select"));

  in.message = message(R"({"id":5,"body":"hi"})");
  EXPECT_EQ(message_actions::toolbarButtons(in)[7].tooltipKey, QStringLiteral("chat.save"));
  EXPECT_EQ(message_actions::moreMenu(in)[1].labelKey, QStringLiteral("chat.messageActions.pin"));

  const auto reactions = message_actions::reactionMenu();
  ASSERT_EQ(reactions.size(), 7);
  EXPECT_EQ(reactions[0].action, QStringLiteral("react-picker"));
  EXPECT_EQ(reactions[2].action, QString::fromUtf8("react:\u2764\uFE0F"));
  EXPECT_EQ(message_actions::entryText(reactions[1]),
            QStringLiteral("👍  ") + i18n::text(QStringLiteral("chat.messageActions.emoji.like")));
}

TEST(MessageActionsTest, Icons) {
  QSet<QString> distinct;
  for (const char* id : {"copy", "pin", "edit", "delete", "quote", "thread", "forward", "save", "link-record",
                         "translate", "select"})
    distinct.insert(message_actions::actionIcon(QString::fromLatin1(id)));
  EXPECT_EQ(distinct.size(), 11);
  EXPECT_EQ(message_actions::actionIcon(QStringLiteral("close-poll")), message_actions::actionIcon(QStringLiteral("select")));
  EXPECT_EQ(message_actions::actionIcon(QStringLiteral("reactors")), message_actions::reactionIcon());
  for (const char* id : {"readers", "react:👍", "react-picker", "jump-quote"})
    EXPECT_EQ(message_actions::actionIcon(QString::fromUtf8(id)), message_actions::moreIcon()) << id;
}

TEST(MessageActionsTest, ToolbarPlacement) {
  struct Case {
    const char* label;
    QRect message;
    int buttons;
    bool alignRight;
    std::optional<int> rowWidth;
    std::optional<QRect> expected;
  };
  const QSize overlay(800, 600);
  const QList<Case> cases{
      {"above, at the left edge", {100, 200, 300, 60}, 5, false, std::nullopt, QRect(100, 164, 140, 36)},
      {"own message: right edges meet", {100, 200, 300, 60}, 5, true, std::nullopt, QRect(260, 164, 140, 36)},
      {"top less than 70 below: under the message", {100, 69, 300, 60}, 5, false, std::nullopt,
       QRect(100, 133, 140, 36)},
      {"exactly 70 below: above", {100, 70, 300, 60}, 5, false, std::nullopt, QRect(100, 34, 140, 36)},
      {"kept 8 from the right", {700, 200, 300, 60}, 5, false, std::nullopt, QRect(652, 164, 140, 36)},
      {"kept 8 from the left", {-50, 200, 100, 60}, 5, true, std::nullopt, QRect(8, 164, 140, 36)},
      {"a tall message near the bottom", {100, 30, 300, 590}, 5, false, std::nullopt, QRect(100, 560, 140, 36)},
      {"compact: capped at the row and wrapped", {0, 200, 100, 60}, 9, true, 100, QRect(8, 164, 100, 10 + 3 * 26)},
      {"wider than the window: wraps", {0, 200, 200, 60}, 9, false, std::nullopt, QRect(8, 164, 184, 10 + 2 * 26)},
      {"bottom at 0: out of view", {100, -60, 300, 60}, 5, false, std::nullopt, std::nullopt},
      {"top at the overlay's height: out of view", {100, 600, 300, 60}, 5, false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const QSize size = QString::fromLatin1(c.label).contains(QStringLiteral("wider")) ? QSize(200, 600) : overlay;
    EXPECT_EQ(message_actions::toolbarRect(c.message, size, c.buttons, c.alignRight, c.rowWidth), c.expected) << c.label;
  }
}

// An action that waits until the test releases it and may fail.
QCoro::Task<> heldAction(std::shared_ptr<SharedCompletion> gate, bool fail) {
  if (gate) co_await SharedCompletion::wait(gate, false);
  if (fail) throw KeyedStateError(QStringLiteral("chat.messageActions.react"));
}

class DesktopMessageHoverTest : public KitTest {
 protected:
  void make(const char* json = R"({"id":42,"body":"Lunch at noon?"})", QPoint at = {100, 200}) {
    window.resize(800, 600);
    auto* body = new QWidget;
    body->setMinimumSize(300, 60);
    DesktopMessageHover::Params p;
    p.inputs = member(json, true, true);
    p.onAction = [this](QString action) {
      ran << action;
      return heldAction(gate, failNext);
    };
    hover = new DesktopMessageHover(p, body, &window, &clock);
    hover->setGeometry(QRect(at, QSize(300, 60)));
    // Something else holds the focus, so only the pointer raises the toolbar.
    other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    other->setGeometry(600, 500, 100, 50);
    other->setFocus();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    leave();
  }
  void enter() { QTest::mouseMove(hover, QPoint(150, 30)); }
  void leave() { QTest::mouseMove(&window, QPoint(650, 560)); }
  void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
  HoverToolbarButton* button(const QString& name) {
    return hover->toolbar() ? hover->toolbar()->buttonFor(name) : nullptr;
  }

  FakeClock clock;
  QWidget window;
  DesktopMessageHover* hover = nullptr;
  QWidget* other = nullptr;
  QStringList ran;
  std::shared_ptr<SharedCompletion> gate;
  bool failNext = false;
};

TEST_F(DesktopMessageHoverTest, ShowsWhileHoveredAndHides140msAfterLeaving) {
  make();
  EXPECT_FALSE(hover->toolbarShown());
  enter();
  ASSERT_TRUE(hover->toolbarShown());
  HoverToolbar* bar = hover->toolbar();
  EXPECT_EQ(bar->objectName(), QStringLiteral("message-toolbar-42"));
  // Own message, 200 below the top: right-aligned, 36 above.
  EXPECT_EQ(bar->geometry(), QRect(400 - bar->width(), 164, bar->width(), 36));

  leave();
  clock.advance(100ms);
  enter();  // back within 140 ms: the same toolbar, no flicker
  clock.advance(200ms);
  EXPECT_EQ(hover->toolbar(), bar);

  // From the message onto the toolbar within the delay keeps it up.
  leave();
  clock.advance(50ms);
  QTest::mouseMove(bar, QPoint(3, 3));
  clock.advance(200ms);
  EXPECT_EQ(hover->toolbar(), bar);

  leave();
  clock.advance(139ms);
  EXPECT_TRUE(hover->toolbarShown());
  clock.advance(1ms);
  EXPECT_FALSE(hover->toolbarShown());
}

TEST_F(DesktopMessageHoverTest, NearTheTopTheToolbarGoesBelow) {
  make(R"({"id":42,"body":"x"})", {100, 40});
  enter();
  ASSERT_TRUE(hover->toolbarShown());
  EXPECT_EQ(hover->toolbar()->y(), 40 + 60 + 4);
  // A message taken off screen takes its toolbar along at once.
  hover->hide();
  EXPECT_FALSE(hover->toolbarShown());
}

TEST_F(DesktopMessageHoverTest, EscapeHidesAtOnceUntilThePointerComesBack) {
  make();
  enter();
  hover->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(hover->toolbarShown());
  QTest::keyClick(hover, Qt::Key_Escape);
  EXPECT_FALSE(hover->toolbarShown());
  EXPECT_TRUE(hover->dismissed());
  QTest::mouseMove(hover, QPoint(160, 35));  // the pointer stays on the message
  clock.advance(500ms);
  EXPECT_FALSE(hover->toolbarShown());
  leave();
  enter();
  EXPECT_TRUE(hover->toolbarShown());
}

TEST_F(DesktopMessageHoverTest, OneActionAtATime) {
  make();
  enter();
  gate = std::make_shared<SharedCompletion>();
  click(button(QStringLiteral("message-quick-react-✅")));
  EXPECT_TRUE(hover->busy());
  EXPECT_FALSE(button(QStringLiteral("quote"))->isEnabled());
  hover->run(QStringLiteral("quote"));  // ignored while the reaction runs
  EXPECT_EQ(ran, QStringList{QStringLiteral("react:✅")});
  gate->finish();
  QApplication::processEvents();
  EXPECT_FALSE(hover->busy());
  EXPECT_TRUE(button(QStringLiteral("quote"))->isEnabled());
  click(button(QStringLiteral("quote")));
  EXPECT_EQ(ran.last(), QStringLiteral("quote"));
}

TEST_F(DesktopMessageHoverTest, AFailedReactionShowsItsErrorAndFreesTheButtons) {
  make();
  enter();
  failNext = true;
  click(button(QStringLiteral("message-quick-react-👀")));
  QApplication::processEvents();
  ASSERT_NE(MessageBar::current(hover), nullptr);
  EXPECT_EQ(MessageBar::current(hover)->text(), i18n::text(QStringLiteral("chat.messageActions.react")));
  EXPECT_FALSE(hover->busy());
  EXPECT_TRUE(button(QStringLiteral("message-quick-react-👀"))->isEnabled());
  EXPECT_FALSE(hover->copied());
}

TEST_F(DesktopMessageHoverTest, CopyFromTheMoreMenu) {
  make();
  enter();
  click(button(QStringLiteral("message-toolbar-more")));
  HoverActionMenu* menu = hover->openMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->entryRect(0).height(), 32);
  // An open menu keeps the toolbar while the pointer is elsewhere.
  leave();
  clock.advance(500ms);
  ASSERT_TRUE(hover->toolbarShown());
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->entryRect(0).center());
  QApplication::processEvents();
  EXPECT_EQ(ran, QStringList{QStringLiteral("copy")});
  EXPECT_EQ(hover->openMenu(), nullptr);
  EXPECT_TRUE(hover->copied());
  ASSERT_NE(MessageBar::current(hover), nullptr);
  EXPECT_EQ(MessageBar::current(hover)->text(), i18n::text(QStringLiteral("chat.messageActions.copied")));
  clock.advance(1500ms);
  EXPECT_FALSE(hover->copied());
  // The menu is closed and the pointer away: the toolbar goes.
  leave();
  clock.advance(140ms);
  EXPECT_FALSE(hover->toolbarShown());
}

TEST_F(DesktopMessageHoverTest, ReactionMenuAndATapOutside) {
  make();
  enter();
  HoverToolbarButton* reactions = button(QStringLiteral("message-toolbar-react"));
  ASSERT_NE(reactions, nullptr);
  EXPECT_EQ(reactions->toolTip(), i18n::text(QStringLiteral("chat.messageActions.react")));
  click(reactions);
  HoverActionMenu* menu = hover->openMenu();
  ASSERT_NE(menu, nullptr);
  // Below its button.
  EXPECT_GE(menu->y(), reactions->mapTo(&window, QPoint(0, reactions->height())).y());
  QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(5, 5));  // a tap outside: no choice
  QApplication::processEvents();
  EXPECT_EQ(hover->openMenu(), nullptr);
  EXPECT_TRUE(ran.isEmpty());

  click(reactions);
  menu = hover->openMenu();
  ASSERT_NE(menu, nullptr);
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->entryRect(1).center());
  QApplication::processEvents();
  EXPECT_EQ(ran, QStringList{QStringLiteral("react:👍")});
  EXPECT_FALSE(hover->copied());
}

}  // namespace
}  // namespace kivo::ui::test
