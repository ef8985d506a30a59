// Reactions under a message: the pills (look, toggle, no toggle), their
// who-reacted card (hover on the fake clock, right click, keyboard, the
// shared detail load), the panel's chips and failures, and the dialog of
// the "reactors" action, against the test workspace.
// DISABLED_Screenshots saves PNGs to $KIVO_SHOT_DIR.
#include "features/chat/reactions_view.h"

#include <QApplication>
#include <QCborArray>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/i18n/translations.h"
#include "features/chat/chat_hover_card.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "ui/kit/modal.h"
#include "ui/kit/navigator.h"
#include "ui/theme/theme.h"

namespace kivo::test::reactions_view_test {
namespace {

using features::ChatHoverCard;
using features::MessageReactions;
using features::ReactionPanel;
using features::ReactionPill;
namespace mr = chat::message_reactions;
using namespace std::chrono_literals;

QString tr(const QString& key, const QCborMap& arguments = {}) { return Translations::current()(key, arguments); }

QCborMap entry(const QString& emoji, qint64 count, bool mine) {
  return QCborMap{{QStringLiteral("emoji"), emoji}, {QStringLiteral("count"), count}, {QStringLiteral("mine"), mine}};
}

void hover(QWidget* w) {
  QEnterEvent enter(QPointF(2, 2), w->mapTo(w->window(), QPointF(2, 2)), w->mapToGlobal(QPointF(2, 2)));
  QApplication::sendEvent(w, &enter);
}

class ReactionsViewTest : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    auto* env = ui::LayoutEnvironment::instance();
    env->setPlatformOverride(ui::LayoutEnvironment::Platform::Desktop);
    env->setTextScale(1.0);
    ui::ThemeController::instance()->setThemeMode(ui::ThemeMode::Light);
    session = makeSession();
    // Message 7 of "General": user 2 and the viewer reacted 👍, user 2 🎉.
    chat().react(7, 2, QStringLiteral("👍"));
    chat().react(7, 1, QStringLiteral("👍"));
    chat().react(7, 2, QStringLiteral("🎉"));
    window.resize(800, 700);
    column = new QVBoxLayout(&window);
    column->setAlignment(Qt::AlignTop);
    column->setContentsMargins(20, 20, 20, 20);
  }
  void TearDown() override {
    window.hide();
    QApplication::processEvents();
    if (session) await(session->close());
    SessionFixture::TearDown();
  }
  QList<QCborMap> reactions() const { return {entry("👍", 2, true), entry("🎉", 1, false)}; }
  MessageReactions* row(bool mayReact = true) {
    MessageReactions::Params params;
    params.session = session.get();
    params.messageId = 7;
    params.reactions = reactions();
    if (mayReact) params.onReact = [this](const QString& emoji) { reacted << emoji; };
    auto* made = new MessageReactions(params);
    column->addWidget(made);
    window.show();
    QApplication::processEvents();
    return made;
  }
  // The card shown now (a closed one may wait for its deletion).
  ChatHoverCard* card() const {
    for (ChatHoverCard* c : window.findChildren<ChatHoverCard*>(QStringLiteral("reaction-hover")))
      if (c->isVisible()) return c;
    return nullptr;
  }
  ReactionPanel* openPanel() const {
    ChatHoverCard* c = card();
    return c ? c->findChild<ReactionPanel*>() : nullptr;
  }
  int gets() const { return int(server.journal("GET", mr::reactionsPath(7)).size()); }
  QStringList people(const ReactionPanel* panel) const {
    QStringList out;
    for (const mr::Reactor& p : panel->people()) out << p.key + QStringLiteral(":") + p.emojis.join(u' ');
    return out;
  }
  std::optional<QString> selectedChip(const ReactionPanel* panel) const {
    for (ui::KitChip* chip : panel->chips())
      if (chip->params().selected) return chip->objectName();
    return std::nullopt;
  }

  std::unique_ptr<Session> session;
  QWidget window;
  QVBoxLayout* column = nullptr;
  QStringList reacted;
};

TEST_F(ReactionsViewTest, PillsShowCountsAndMineAndToggleWhenAllowed) {
  MessageReactions* pills = row();
  ASSERT_EQ(pills->pills().size(), 2);
  ReactionPill* thumbs = pills->findChild<ReactionPill*>(QStringLiteral("reaction-👍"));
  ReactionPill* party = pills->findChild<ReactionPill*>(QStringLiteral("reaction-🎉"));
  ASSERT_TRUE(thumbs && party);
  EXPECT_EQ(thumbs->label(), QStringLiteral("👍 2"));
  EXPECT_TRUE(thumbs->mine());
  EXPECT_FALSE(party->mine());
  QTest::mouseClick(party, Qt::LeftButton);
  EXPECT_EQ(reacted, QStringList{"🎉"});

  // Without a react callback a press does nothing, but a right click still
  // shows who reacted.
  MessageReactions* readOnly = row(false);
  ReactionPill* pill = readOnly->pills().at(0);
  QTest::mouseClick(pill, Qt::LeftButton);
  EXPECT_EQ(reacted, QStringList{"🎉"});
  QTest::mouseClick(pill, Qt::RightButton);
  EXPECT_NE(openPanel(), nullptr);
}

TEST_F(ReactionsViewTest, RestingOnAPillOpensItsEmojiAndPillsShareOneRequest) {
  MessageReactions* pills = row();
  ReactionPill* thumbs = pills->pills().at(0);
  hover(thumbs);
  clock.advance(249ms);
  EXPECT_EQ(openPanel(), nullptr);
  clock.advance(1ms);
  ReactionPanel* panel = openPanel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(spinUntil([&] { return panel->future()->isFinished(); }));
  QApplication::processEvents();
  EXPECT_EQ(selectedChip(panel), QStringLiteral("reaction-chip-👍"));
  EXPECT_EQ(people(panel), (QStringList{"2:👍", "1:👍"}));
  // Its left edge lines up with the pill's.
  EXPECT_EQ(card()->x(), thumbs->mapTo(&window, QPoint(0, 0)).x());

  // Pressing the pill closes the card before toggling.
  QTest::mouseClick(thumbs, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(openPanel(), nullptr);
  EXPECT_EQ(reacted, QStringList{"👍"});

  // The other pill within 30 s: the same detail, no new request.
  ReactionPill* party = pills->pills().at(1);
  QTest::mouseClick(party, Qt::RightButton);
  ASSERT_NE(openPanel(), nullptr);
  EXPECT_TRUE(openPanel()->future()->isFinished());
  EXPECT_EQ(selectedChip(openPanel()), QStringLiteral("reaction-chip-🎉"));
  EXPECT_EQ(gets(), 1);
}

TEST_F(ReactionsViewTest, TheContextMenuKeyAndShiftF10OpenTheCard) {
  struct Case {
    const char* why;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool opens;
  };
  const QList<Case> cases = {{"menu key", Qt::Key_Menu, Qt::NoModifier, true},
                             {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier, true},
                             {"F10 alone", Qt::Key_F10, Qt::NoModifier, false},
                             {"another key", Qt::Key_A, Qt::ShiftModifier, false}};
  MessageReactions* pills = row();
  ReactionPill* pill = pills->pills().at(1);
  for (const Case& c : cases) {
    pill->host()->close();
    QApplication::processEvents();
    pill->setFocus();
    QTest::keyClick(pill, c.key, c.modifiers);
    EXPECT_EQ(pill->host()->isOpen(), c.opens) << c.why;
  }
  EXPECT_TRUE(reacted.isEmpty());
}

TEST_F(ReactionsViewTest, NothingOpensWhileTheSessionIsClosed) {
  MessageReactions* pills = row(false);
  await(session->close());
  QTest::mouseClick(pills->pills().at(0), Qt::RightButton);
  EXPECT_FALSE(pills->pills().at(0)->host()->isOpen());
}

TEST_F(ReactionsViewTest, ChipsFilterWithoutLoadingAgain) {
  ReactionPanel::Params params;
  params.session = session.get();
  params.initialEmoji = QStringLiteral("🚀");  // no longer among the reactions
  params.load = [this] { return ReactionDetailLoad::start(session.get(), 7); };
  auto* panel = new ReactionPanel(params);
  column->addWidget(panel);
  window.show();
  ASSERT_TRUE(spinUntil([&] { return panel->future()->isFinished(); }));
  QApplication::processEvents();
  EXPECT_EQ(selectedChip(panel), std::nullopt);
  EXPECT_TRUE(panel->people().isEmpty());
  EXPECT_NE(panel->findChild<ui::Label*>(QStringLiteral("reaction-panel-empty")), nullptr);
  QStringList chips;
  for (ui::KitChip* chip : panel->chips()) chips << chip->params().label;
  EXPECT_EQ(chips, (QStringList{tr(QStringLiteral("chat.reactions.allCount"), QCborMap{{QStringLiteral("count"), 3}}),
                                QStringLiteral("👍 2"), QStringLiteral("🎉 1")}));
  QTest::mouseClick(panel->chips().at(0), Qt::LeftButton);
  EXPECT_EQ(people(panel), (QStringList{"2:👍 🎉", "1:👍"}));
  QTest::mouseClick(panel->chips().at(2), Qt::LeftButton);
  EXPECT_EQ(people(panel), (QStringList{"2:🎉"}));
  EXPECT_EQ(gets(), 1);
}

TEST_F(ReactionsViewTest, AFailedLoadOffersTryAgainWhichFetchesAnew) {
  server.script("GET", mr::reactionsPath(7), workspace::Reply::error(500, QStringLiteral("Server Error")));
  MessageReactions* pills = row();
  QTest::mouseClick(pills->pills().at(0), Qt::RightButton);
  ReactionPanel* panel = openPanel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(spinUntil([&] { return panel->future()->failed(); }));
  QApplication::processEvents();
  auto* retry = panel->findChild<ui::KitButton*>(QStringLiteral("reaction-panel-retry"));
  ASSERT_NE(retry, nullptr);
  QTest::mouseClick(retry, Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return panel->future()->isFinished() && !panel->future()->failed(); }));
  EXPECT_EQ(gets(), 2);
  EXPECT_EQ(people(panel).size(), 2);
}

TEST_F(ReactionsViewTest, NewReactionsMakeAnOpenCardLoadAgain) {
  MessageReactions* pills = row();
  QTest::mouseClick(pills->pills().at(0), Qt::RightButton);
  ASSERT_NE(openPanel(), nullptr);
  ASSERT_TRUE(spinUntil([&] { return openPanel()->future()->isFinished(); }));
  chat().react(7, 2, QStringLiteral("👍"));  // Ana withdraws hers
  MessageReactions::Params next = pills->params();
  next.reactions = {entry("👍", 1, true), entry("🎉", 1, false)};
  pills->setParams(next);
  ReactionPanel* panel = openPanel();
  ASSERT_NE(panel, nullptr);  // the same card, still open
  ASSERT_TRUE(spinUntil([&] { return panel->future()->isFinished(); }));
  QApplication::processEvents();
  EXPECT_EQ(gets(), 2);
  EXPECT_EQ(people(panel), (QStringList{"1:👍"}));
  EXPECT_EQ(pills->pills().at(0)->label(), QStringLiteral("👍 1"));
}

TEST_F(ReactionsViewTest, TooLittleRoomDrawsNoCard) {
  MessageReactions* pills = row();
  window.resize(800, 150);
  QApplication::processEvents();
  QTest::mouseClick(pills->pills().at(0), Qt::RightButton);
  EXPECT_TRUE(pills->pills().at(0)->host()->isOpen());
  EXPECT_EQ(openPanel(), nullptr);
}

TEST_F(ReactionsViewTest, TheReactorsDialogOpensOnAll) {
  auto* nav = new ui::Navigator;
  nav->setMinimumSize(700, 600);
  column->addWidget(nav, 1);
  auto* page = new QWidget;
  nav->push(new ui::Route(ui::Route::Kind::Page, page));
  window.show();
  QApplication::processEvents();
  const QCborMap message{{QStringLiteral("id"), 7}};
  async::runDetached(features::message_reactions::showWhoReacted(session.get(), 12, message, page));
  QApplication::processEvents();
  auto* panel = window.findChild<ReactionPanel*>();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(spinUntil([&] { return panel->future()->isFinished(); }));
  QApplication::processEvents();
  EXPECT_EQ(selectedChip(panel), QStringLiteral("reaction-chip-all"));
  auto* frame = window.findChild<features::ChatDialogFrame*>(QStringLiteral("reaction-dialog"));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->width(), 360);
  QTest::mouseClick(panel->findChild<ui::KitIconButton*>(QStringLiteral("reaction-panel-close")), Qt::LeftButton);
  EXPECT_EQ(nav->routes().size(), 1);
  EXPECT_FALSE(frame->isVisible());
}

TEST_F(ReactionsViewTest, DISABLED_Screenshots) {
  const QString dir = qEnvironmentVariable("KIVO_SHOT_DIR", QStringLiteral("/tmp"));
  chat().react(7, 2, QStringLiteral("🚀"));
  chat().react(7, 1, QStringLiteral("❤️"));
  window.setAutoFillBackground(true);
  for (const qreal scale : {1.0, 1.5}) {
    ui::LayoutEnvironment::instance()->setTextScale(scale);
    const QString suffix = scale > 1 ? QStringLiteral("150") : QStringLiteral("100");
    MessageReactions::Params params;
    params.session = session.get();
    params.messageId = 7;
    params.reactions = {entry("👍", 2, true), entry("🎉", 1, false), entry("🚀", 1, false),
                        entry("❤️", 1, true)};
    params.onReact = [](const QString&) {};
    auto* pills = new MessageReactions(params);
    column->addWidget(pills);
    window.resize(760, 560);
    window.show();
    QApplication::processEvents();
    QTest::mouseClick(pills->pills().at(0), Qt::RightButton);
    ASSERT_TRUE(spinUntil([&] { return openPanel() && openPanel()->future()->isFinished(); }));
    QApplication::processEvents();
    QApplication::processEvents();
    window.grab().save(dir + QStringLiteral("/reaction-card-%1.png").arg(suffix));
    pills->pills().at(0)->host()->close();
    // The "reactors" dialog, on all.
    auto* nav = new ui::Navigator;
    nav->setMinimumSize(700, 480);
    column->addWidget(nav, 1);
    auto* page = new QWidget;
    nav->push(new ui::Route(ui::Route::Kind::Page, page));
    QApplication::processEvents();
    async::runDetached(features::message_reactions::showWhoReacted(session.get(), 12, QCborMap{{QStringLiteral("id"), 7}}, page));
    features::ChatDialogFrame* dialog = nullptr;
    for (auto* frame : window.findChildren<features::ChatDialogFrame*>(QStringLiteral("reaction-dialog")))
      if (frame->isVisible()) dialog = frame;
    ASSERT_NE(dialog, nullptr);
    auto* panel = dialog->findChild<ReactionPanel*>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(spinUntil([&] { return panel->future()->isFinished(); }));
    for (int i = 0; i < 5; ++i) QTest::qWait(20);  // a look only: let the dialog settle on screen
    window.grab().save(dir + QStringLiteral("/reactors-dialog-%1.png").arg(suffix));
    ui::modal::closeDialog(panel);
    delete nav;
    delete pills;
    QApplication::processEvents();
  }
  ui::LayoutEnvironment::instance()->setTextScale(1.0);
}

}  // namespace
}  // namespace kivo::test::reactions_view_test
