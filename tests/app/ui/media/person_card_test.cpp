#include "core/api/api_client.h"
#include "core/i18n/text.h"
#include "core/people/person_cards.h"
#include "media_test_support.h"
#include "ui/kit/app_navigation.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/loading.h"
#include "ui/media/person_card.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <kivo/clock.h>

namespace kivo::ui::test {
namespace {

using namespace std::chrono_literals;

class TestPersonCardSession final : public PersonCardSession {
 public:
  TestPersonCardSession(const QString& base, const QString& token, qint64 me, Clock* clock)
      : client_(base, token, {}, clock), cards_(&client_, clock), me_(me) {}
  ApiClient& client() override { return client_; }
  PersonCards& personCards() override { return cards_; }
  qint64 signedInUserId() const override { return me_; }
  bool isClosed() const override { return closed; }
  bool closed = false;

 private:
  ApiClient client_;
  PersonCards cards_;
  qint64 me_;
};

// Counts the Escape presses that reach it.
class EscapeCounter final : public QLineEdit {
 public:
  int escapes = 0;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape) ++escapes;
    QLineEdit::keyPressEvent(e);
  }
};

class PersonCardTest : public MediaServerTest {
 protected:
  void SetUp() override {
    MediaServerTest::SetUp();
    session = std::make_unique<TestPersonCardSession>(server.baseUrl().toString(), server.issueToken(1), 1, &clock);
    window.resize(1200, 800);
    column = new QVBoxLayout(&window);
    column->setContentsMargins(40, 40, 40, 40);
    other = new EscapeCounter;
    column->addWidget(other);
  }
  PersonCardAnchor* anchor(qint64 userId, QLayout* into = nullptr) {
    PersonCardAnchor::Params p;
    p.session = session.get();
    p.userId = userId;
    auto* name = new Label(QStringLiteral("Tariq"));
    name->setFixedSize(120, 24);
    p.child = name;
    p.onProfile = [this] { ++profiles; };
    p.onChat = [this](const QCborMap& c) { chats << c; };
    auto* a = new PersonCardAnchor(p, nullptr, &clock);
    (into ? into : column)->addWidget(a);
    return a;
  }
  void showWindow(bool stretch = true) {
    if (stretch) column->addStretch();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
  }
  // Rests the pointer on `w` (or moves it to an empty spot of the window).
  void hover(QWidget* w) { QTest::mouseMove(w, w->rect().center()); }
  void hoverNothing() { QTest::mouseMove(&window, QPoint(1100, 700)); }
  void openCard(PersonCardAnchor* a) {
    hoverNothing();
    hover(a);
    clock.advance(PersonCardAnchor::kShowDelay);
    ASSERT_TRUE(kivo::test::spinUntil([&] { return a->isOpen() && !a->isLoading(); }));
  }
  int cardRequests(qint64 id) const {
    return int(server.journal("GET", QStringLiteral("/api/v1/people/%1/card").arg(id)).size());
  }

  FakeClock clock;
  std::unique_ptr<TestPersonCardSession> session;
  QWidget window;
  QVBoxLayout* column = nullptr;
  EscapeCounter* other = nullptr;
  int profiles = 0;
  QList<QCborMap> chats;
};

TEST(PersonCardText, PresenceLabels) {
  for (const char* p : {"online", "away", "busy", "offline"}) {
    const QString key = QStringLiteral("chat.presence.") + QString::fromLatin1(p);
    const QString translated = i18n::text(key);
    EXPECT_EQ(person_card::chatPresenceLabel(QString::fromLatin1(p)),
              translated != key ? translated : QString::fromLatin1(p).left(1).toUpper() + QString::fromLatin1(p).mid(1));
  }
  EXPECT_EQ(person_card::chatPresenceLabel(QStringLiteral(" in a meeting ")), QStringLiteral("In a meeting"));
  EXPECT_EQ(person_card::chatPresenceLabel(QString()), QString());
}

TEST_F(PersonCardTest, HoverOpensTheCardAfterADelayAndShowsThePerson) {
  auto* a = anchor(2);
  showWindow();
  hover(a);
  clock.advance(PersonCardAnchor::kShowDelay - 1ms);
  EXPECT_EQ(a->card(), nullptr);
  clock.advance(1ms);
  ASSERT_NE(a->card(), nullptr);
  EXPECT_TRUE(a->isLoading());  // nothing cached: the busy bar alone
  EXPECT_NE(a->card()->busyBar(), nullptr);
  EXPECT_EQ(a->card()->messageButton(), nullptr);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !a->isLoading(); }));
  PersonCardView* card = a->card();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->objectName(), QStringLiteral("person-hover-card-2"));
  const QStringList texts = card->texts();
  // Name, headline (it wins over the title line), unit, presence; then the
  // title line under the row and the manager.
  EXPECT_EQ(texts.mid(0, 4), (QStringList{QStringLiteral("Tariq Twofactor"), QStringLiteral("Keeps the books balanced"),
                                          QStringLiteral("Finance · Head office"),
                                          person_card::chatPresenceLabel(QStringLiteral("online"))}));
  EXPECT_EQ(texts.at(4), QStringLiteral("Finance Controller · Senior"));
  EXPECT_EQ(texts.at(5), i18n::text(QStringLiteral("personCard.reportsTo") + QChar(0x1F) +
                                    QStringLiteral("{\"name\":\"Dana Demo\"}")));
  EXPECT_EQ(card->skills(), (QStringList{QStringLiteral("Budgeting"), QStringLiteral("Forecasting"), QStringLiteral("Audit"),
                                         QStringLiteral("Payroll"), QStringLiteral("Tax"), QStringLiteral("Treasury")}));
  ASSERT_NE(card->messageButton(), nullptr);
  EXPECT_EQ(card->messageButton()->textKey(), QStringLiteral("chat.message"));
  EXPECT_EQ(card->profileButton()->textKey(), QStringLiteral("personCard.viewProfile"));
  // Below the anchor, 6 under it, 320 wide, starting at the anchor's left edge.
  const QRect at(a->mapTo(&window, QPoint(0, 0)), a->size());
  EXPECT_EQ(card->geometry().top(), at.bottom() + 1 + 6);
  EXPECT_EQ(card->width(), 320);
  EXPECT_EQ(card->x(), at.x());
  EXPECT_LE(card->height(), 420);

  // Leaving: closed 220 ms later.
  hoverNothing();
  clock.advance(PersonCardAnchor::kCloseDelay - 1ms);
  EXPECT_TRUE(a->isOpen());
  clock.advance(1ms);
  EXPECT_FALSE(a->isOpen());
  QApplication::processEvents();
  EXPECT_EQ(a->card(), nullptr);

  // Again within a minute: shown at once from the cache, without the busy bar.
  hover(a);
  clock.advance(PersonCardAnchor::kShowDelay);
  ASSERT_NE(a->card(), nullptr);
  EXPECT_FALSE(a->isLoading());
  EXPECT_EQ(a->card()->busyBar(), nullptr);
  EXPECT_EQ(cardRequests(2), 1);
}

TEST_F(PersonCardTest, MovingOntoTheCardKeepsItOpenAndLeavingBothClosesIt) {
  auto* a = anchor(2);
  showWindow();
  openCard(a);
  hover(a->card());  // leaves the anchor, enters the card
  clock.advance(1s);
  EXPECT_TRUE(a->isOpen());
  hoverNothing();
  clock.advance(PersonCardAnchor::kCloseDelay);
  EXPECT_FALSE(a->isOpen());
}

TEST_F(PersonCardTest, TapsOpenTheProfileAndInertOrCompactAnchorsNeverOpen) {
  auto* a = anchor(2);
  auto* inert = anchor(0);
  showWindow();
  QTest::mouseClick(inert, Qt::LeftButton, {}, QPoint(5, 5));
  hover(inert);
  clock.advance(1s);
  EXPECT_EQ(profiles, 0);
  EXPECT_EQ(inert->card(), nullptr);
  EXPECT_EQ(inert->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(a->cursor().shape(), Qt::PointingHandCursor);

  useMobile();  // the compact layout: no hover card
  window.resize(800, 800);
  QApplication::processEvents();
  hover(a);
  clock.advance(1s);
  EXPECT_EQ(a->card(), nullptr);
  QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(profiles, 1);
  EXPECT_EQ(cardRequests(2), 0);

  // A tap replaces the profile with the caller's tap action when given.
  int taps = 0;
  auto p = a->params();
  p.onTap = [&] { ++taps; };
  p.child = a->params().child;
  a->setParams(p);
  QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(profiles, 1);
}

TEST_F(PersonCardTest, TheCardGoesAboveAnAnchorNearTheBottomAndNowhereWithoutRoom) {
  column->addStretch();
  auto* low = anchor(2);
  showWindow(false);
  openCard(low);
  const QRect at(low->mapTo(&window, QPoint(0, 0)), low->size());
  EXPECT_EQ(low->card()->geometry().bottom() + 1, at.top() - 6);

  // A window with under 48 free on either side of the anchor shows no card.
  QWidget tiny;
  tiny.resize(400, 70);
  auto* cramped = anchor(2);
  cramped->setParent(&tiny);
  cramped->move(10, 20);  // 20 - 14 above, 70 - 44 - 14 below
  tiny.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tiny));
  cramped->showCard();
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !cramped->isLoading(); }));
  EXPECT_TRUE(cramped->isOpen());
  EXPECT_EQ(cramped->card(), nullptr);
}

TEST_F(PersonCardTest, TheSignedInUsersOwnCardHasNoMessageButton) {
  session = std::make_unique<TestPersonCardSession>(server.baseUrl().toString(), server.issueToken(2), 2, &clock);
  auto* a = anchor(2);
  showWindow();
  openCard(a);
  EXPECT_EQ(a->card()->messageButton(), nullptr);
  EXPECT_NE(a->card()->profileButton(), nullptr);
}

TEST_F(PersonCardTest, MessageOpensTheDirectConversation) {
  auto* a = anchor(2);
  showWindow();
  openCard(a);
  QTest::mouseClick(a->card()->messageButton(), Qt::LeftButton);
  EXPECT_TRUE(a->isOpening());
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !chats.isEmpty(); }));
  EXPECT_EQ(chats.first().value(QStringLiteral("id")).toInteger(), 1002);
  EXPECT_FALSE(a->isOpen());
  const auto sent = server.journal("POST", QStringLiteral("/api/v1/chat/conversations/direct"));
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent.first().json().value(QStringLiteral("user_id")).toInt(), 2);
}

TEST_F(PersonCardTest, EscapeWhileOpeningIsConsumedAndAFailureShowsInTheCard) {
  server.script("POST", QStringLiteral("/api/v1/chat/conversations/direct"),
                workspace::Reply::error(500, QStringLiteral("Conversation service down"), QStringLiteral("down")).withDelay(200));
  auto* a = anchor(2);
  showWindow();
  openCard(a);
  hover(a->card());
  QTest::mouseClick(a->card()->messageButton(), Qt::LeftButton);
  ASSERT_TRUE(a->isOpening());
  EXPECT_EQ(a->card()->messageButton()->textKey(), QStringLiteral("personCard.opening"));
  EXPECT_FALSE(a->card()->messageButton()->isEnabled());
  EXPECT_FALSE(a->card()->profileButton()->isEnabled());
  other->setFocus();
  QTest::keyClick(other, Qt::Key_Escape);
  EXPECT_EQ(other->escapes, 0);  // the pointer rests on the card: the key is the card's
  EXPECT_TRUE(a->isOpen());      // ... but the card stays while the conversation opens
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !a->isOpening(); }));
  ASSERT_NE(a->card(), nullptr);
  EXPECT_TRUE(a->card()->texts().contains(i18n::text(QStringLiteral("Conversation service down"))));
  EXPECT_TRUE(a->card()->messageButton()->isEnabled());
  EXPECT_TRUE(a->card()->profileButton()->isEnabled());
  EXPECT_TRUE(chats.isEmpty());
  QTest::keyClick(other, Qt::Key_Escape);
  EXPECT_FALSE(a->isOpen());
}

TEST_F(PersonCardTest, EscapeElsewhereIsLeftToTheFocusedField) {
  auto* a = anchor(2);
  showWindow();
  openCard(a);
  hoverNothing();  // the card closes 220 ms later; until then it shows
  other->setFocus();
  QTest::keyClick(other, Qt::Key_Escape);
  EXPECT_EQ(other->escapes, 1);
  EXPECT_TRUE(a->isOpen());
  hover(a);
  QTest::keyClick(other, Qt::Key_Escape);
  EXPECT_EQ(other->escapes, 1);
  EXPECT_FALSE(a->isOpen());
}

TEST_F(PersonCardTest, ScrollingTapsOutsideAndHiddenPagesCloseTheCard) {
  auto* scroll = new QScrollArea;
  auto* content = new QWidget;
  auto* inner = new QVBoxLayout(content);
  auto* a = anchor(2, inner);
  inner->addSpacing(2000);
  scroll->setWidget(content);
  scroll->setFixedHeight(300);
  column->addWidget(scroll);
  showWindow();
  openCard(a);
  scroll->verticalScrollBar()->setValue(10);
  EXPECT_FALSE(a->isOpen());

  scroll->verticalScrollBar()->setValue(0);
  openCard(a);
  QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(3, 3), 0);  // the anchor is not outside: a tap opens the profile
  EXPECT_EQ(profiles, 1);
  openCard(a);
  QTest::mouseClick(other, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(a->isOpen());

  // A page that stops being visible closes the card, also while opening.
  openCard(a);
  a->message();
  ASSERT_TRUE(a->isOpening());
  scroll->hide();
  EXPECT_FALSE(a->isOpen());
  EXPECT_FALSE(a->isOpening());
}

TEST_F(PersonCardTest, AnUnavailableProfileOffersToTryAgain) {
  auto* a = anchor(99);
  showWindow();
  openCard(a);
  EXPECT_FALSE(a->person().has_value());
  EXPECT_EQ(a->card()->texts(), QStringList{i18n::text(QStringLiteral("personCard.unavailable"))});
  ASSERT_NE(a->card()->retryButton(), nullptr);
  EXPECT_EQ(a->card()->retryButton()->textKey(), QStringLiteral("chat.people.tryAgain"));
  QTest::mouseClick(a->card()->retryButton(), Qt::LeftButton);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return cardRequests(99) == 2 && !a->isLoading(); }));
  EXPECT_TRUE(a->isOpen());
  // A closed session opens nothing.
  a->closeCard();
  session->closed = true;
  a->showCard();
  EXPECT_FALSE(a->isOpen());
}

}  // namespace
}  // namespace kivo::ui::test
