// Who has seen a message: the list, the receipt label's card (hover timing
// on the fake clock, press, Escape, tap outside, scroll, placement) and the
// read-status dialog over its own polled read state, against the test
// workspace. DISABLED_Screenshots saves PNGs to $KIVO_SHOT_DIR.
#include "features/chat/read_receipts_view.h"

#include <QApplication>
#include <QCborArray>
#include <QEnterEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/async/detached_task.h"
#include "core/i18n/translations.h"
#include "core/refresh/resource.h"
#include "features/chat/chat_hover_card.h"
#include "features/chat/message_body.h"
#include "features/chat/message_tile.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "ui/kit/navigator.h"
#include "ui/kit/table_lazy.h"
#include "ui/theme/theme.h"

namespace kivo::test::read_receipts_view_test {
namespace {

using features::ChatHoverCard;
using features::MessageTile;
using features::MessageTileInputs;
using features::ReadReceiptAnchor;
using features::ReadStatusContent;
using features::ReadStatusPanel;
using namespace std::chrono_literals;

QString tr(const QString& key, const QCborMap& arguments = {}) { return Translations::current()(key, arguments); }

QCborMap reader(qint64 id, const char* name, qint64 lastRead, qint64 lastReply = 0) {
  return QCborMap{{QStringLiteral("user_id"), id},
                  {QStringLiteral("name"), QString::fromUtf8(name)},
                  {QStringLiteral("avatar_url"), QCborValue(QCborValue::Null)},
                  {QStringLiteral("last_read_message_id"), lastRead},
                  {QStringLiteral("last_read_reply_id"), lastReply}};
}

void hover(QWidget* w) {
  QEnterEvent enter(QPointF(2, 2), w->mapTo(w->window(), QPointF(2, 2)), w->mapToGlobal(QPointF(2, 2)));
  QApplication::sendEvent(w, &enter);
}
void unhover(QWidget* w) {
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(w, &leave);
}

class ReadReceiptsViewTest : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    auto* env = ui::LayoutEnvironment::instance();
    env->setPlatformOverride(ui::LayoutEnvironment::Platform::Desktop);
    env->setTextScale(1.0);
    ui::ThemeController::instance()->setThemeMode(ui::ThemeMode::Light);
    session = makeSession();
    window.resize(900, 700);
    column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
  }
  void TearDown() override {
    window.hide();
    QApplication::processEvents();
    if (session) await(session->close());
    SessionFixture::TearDown();
  }

  QList<QCborMap> readers() const {
    return {reader(1, "Me", 50), reader(2, "Ana Ruiz", 40), reader(3, "Bo Li", 39), reader(4, "Cy Park", 0)};
  }
  // The viewer's own message 40 with its receipt, compact unless told.
  MessageTileInputs ownMessage(bool compact = true) {
    MessageTileInputs in;
    in.message = QCborMap{{QStringLiteral("id"), 40},
                          {QStringLiteral("author"), QCborMap{{QStringLiteral("id"), 1}, {QStringLiteral("name"), QStringLiteral("Me")}}},
                          {QStringLiteral("type"), QStringLiteral("text")},
                          {QStringLiteral("created_at"), QStringLiteral("2026-01-05T08:00:00Z")},
                          {QStringLiteral("body"), QStringLiteral("Plan is in the folder")}};
    in.session = session.get();
    in.conversationId = 12;
    in.compact = compact;
    in.readStates = readers();
    in.showReceipt = true;
    return in;
  }
  void showWindow() {
    window.show();
    QApplication::processEvents();
  }
  // The card shown now (a closed one may wait for its deletion).
  ChatHoverCard* card() const {
    for (ChatHoverCard* c : window.findChildren<ChatHoverCard*>(QStringLiteral("read-status-hover")))
      if (c->isVisible()) return c;
    return nullptr;
  }
  bool cardShown() const { return card() != nullptr; }
  QStringList rowNames(const ReadStatusContent* content) const {
    QStringList out;
    if (!content || !content->list()) return out;
    for (int i : content->list()->liveIndexes()) out << content->list()->widgetAt(i)->objectName();
    return out;
  }

  std::unique_ptr<Session> session;
  QWidget window;
  QVBoxLayout* column = nullptr;
};

TEST_F(ReadReceiptsViewTest, ContentListsSeenThenNotYetWithoutTheExcludedPerson) {
  bool closed = false;
  auto* content = new ReadStatusContent({session.get(), readers(), 40, 1, false, [&] { closed = true; }});
  column->addWidget(content);
  showWindow();
  EXPECT_EQ(content->summary()->fullText(), tr(QStringLiteral("chat.readReceipts.summary"),
                                               QCborMap{{QStringLiteral("seen"), 1}, {QStringLiteral("total"), 3}}));
  EXPECT_EQ(rowNames(content), (QStringList{"read-status-heading-seen", "read-status-row-2",
                                            "read-status-heading-not-yet", "read-status-row-3", "read-status-row-4"}));
  // Only those who have seen it carry the check.
  EXPECT_NE(content->list()->widgetAt(1)->findChild<QWidget*>(QStringLiteral("read-status-seen")), nullptr);
  EXPECT_EQ(content->list()->widgetAt(3)->findChild<QWidget*>(QStringLiteral("read-status-seen")), nullptr);
  QTest::mouseClick(content->closeButton(), Qt::LeftButton);
  EXPECT_TRUE(closed);

  // Nobody left after the exclusion: 0 of 0 and the empty text.
  auto* alone = new ReadStatusContent({session.get(), {reader(1, "Me", 50)}, 40, 1, false, {}});
  column->addWidget(alone);
  QApplication::processEvents();
  EXPECT_EQ(alone->list(), nullptr);
  ASSERT_NE(alone->emptyText(), nullptr);
  EXPECT_EQ(alone->emptyText()->fullText(), tr(QStringLiteral("chat.readReceipts.empty")));
  EXPECT_EQ(alone->summary()->fullText(), tr(QStringLiteral("chat.readReceipts.summary"),
                                             QCborMap{{QStringLiteral("seen"), 0}, {QStringLiteral("total"), 0}}));
}

TEST_F(ReadReceiptsViewTest, TheReceiptOpensItsCardOnRestPressAndClosesOnLeaveEscapeAndOutside) {
  for (const bool compact : {true, false}) {
    SCOPED_TRACE(compact ? "compact" : "expanded");
    auto* tile = new MessageTile(ownMessage(compact));
    column->addWidget(tile);
    auto* outside = new QWidget;
    outside->setMinimumHeight(300);
    column->addWidget(outside);
    showWindow();
    QWidget* label = tile->receipt();
    ASSERT_NE(label, nullptr);
    ASSERT_NE(ReadReceiptAnchor::of(label), nullptr);

    // Resting 250 ms opens; leaving for 220 ms closes.
    hover(label);
    clock.advance(249ms);
    EXPECT_FALSE(cardShown());
    clock.advance(1ms);
    ASSERT_TRUE(cardShown());
    // The card lists the readers the tile has, the viewer left out.
    auto* content = card()->findChild<ReadStatusContent*>();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->total(), 3);
    EXPECT_EQ(content->seenCount(), 1);
    // Its right edge lines up with the label's.
    const QRect labelRect(label->mapTo(&window, QPoint(0, 0)), label->size());
    EXPECT_EQ(card()->geometry().right(), labelRect.right());
    EXPECT_EQ(card()->geometry().top(), labelRect.bottom() + 1 + 6);
    unhover(label);
    clock.advance(100ms);
    hover(card());  // reaching the card in time keeps it
    clock.advance(1s);
    EXPECT_TRUE(cardShown());
    unhover(card());
    clock.advance(220ms);
    QApplication::processEvents();
    EXPECT_FALSE(cardShown());

    // A press opens at once, a second press closes.
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_TRUE(cardShown());
    QTest::mouseClick(label, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(cardShown());

    // Escape closes only an open card, else it goes on.
    QTest::mouseClick(label, Qt::LeftButton);
    ASSERT_TRUE(cardShown());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(outside, &escape);
    EXPECT_TRUE(escape.isAccepted());
    QApplication::processEvents();
    EXPECT_FALSE(cardShown());
    QKeyEvent later(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    later.ignore();
    QApplication::sendEvent(outside, &later);
    EXPECT_FALSE(later.isAccepted());

    // A press outside label and card closes it.
    QTest::mouseClick(label, Qt::LeftButton);
    ASSERT_TRUE(cardShown());
    QTest::mouseClick(outside, Qt::LeftButton, {}, QPoint(10, 200));
    QApplication::processEvents();
    EXPECT_FALSE(cardShown());
    delete tile;
    delete outside;
  }
}

TEST_F(ReadReceiptsViewTest, AScrollOrTooLittleRoomHidesTheCard) {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  auto* inner = new QWidget;
  auto* innerColumn = new QVBoxLayout(inner);
  auto* tile = new MessageTile(ownMessage());
  innerColumn->addWidget(tile);
  auto* filler = new QWidget;
  filler->setMinimumHeight(2000);
  innerColumn->addWidget(filler);
  scroll->setWidget(inner);
  column->addWidget(scroll);
  showWindow();
  QTest::mouseClick(tile->receipt(), Qt::LeftButton);
  ASSERT_TRUE(cardShown());
  scroll->verticalScrollBar()->setValue(30);
  QApplication::processEvents();
  EXPECT_FALSE(cardShown());
  EXPECT_FALSE(ReadReceiptAnchor::of(tile->receipt())->host()->isOpen());

  // A window too low for 100 above or below: open but not drawn.
  scroll->verticalScrollBar()->setValue(0);
  window.resize(900, 120);
  QApplication::processEvents();
  QTest::mouseClick(tile->receipt(), Qt::LeftButton);
  EXPECT_TRUE(ReadReceiptAnchor::of(tile->receipt())->host()->isOpen());
  EXPECT_FALSE(cardShown());
}

class ReadStatusDialogTest : public ReadReceiptsViewTest {
 protected:
  void SetUp() override {
    ReadReceiptsViewTest::SetUp();
    nav = new ui::Navigator;
    column->addWidget(nav);
    page = new QWidget;
    nav->push(new ui::Route(ui::Route::Kind::Page, page));
    showWindow();
    chat().setLastRead(12, 2, 8);  // user 2 has read message 8
  }
  void open(std::optional<qint64> thread, std::optional<qint64> sender) {
    async::runDetached(features::read_receipts::showReadStatus(page, session.get(), 12, 8, thread, sender));
    QApplication::processEvents();
  }
  // The dialog's panel shown now (a closed one may wait for its deletion).
  ReadStatusPanel* panel() const {
    for (ReadStatusPanel* p : window.findChildren<ReadStatusPanel*>())
      if (p->isVisible()) return p;
    return nullptr;
  }
  ui::Navigator* nav = nullptr;
  QWidget* page = nullptr;
};

TEST_F(ReadStatusDialogTest, LoadsTheMembersLeavesOutTheSenderAndCloses) {
  open(std::nullopt, 2);  // the author of the message is user 2
  ASSERT_NE(panel(), nullptr);
  EXPECT_EQ(panel()->resource()->path(), QStringLiteral("/api/v1/chat/conversations/12/read-status"));
  ASSERT_TRUE(spinUntil([&] { return panel()->content() != nullptr; }));
  // Members 1 and 2; 2 is left out; the viewer (1) has not read 8 here.
  EXPECT_EQ(panel()->content()->total(), 1);
  auto* frame = window.findChild<features::ChatDialogFrame*>(QStringLiteral("read-status-dialog"));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->width(), 380);
  EXPECT_LE(frame->height(), 520);
  QTest::mouseClick(panel()->content()->closeButton(), Qt::LeftButton);
  EXPECT_EQ(nav->routes().size(), 1);
  EXPECT_FALSE(frame->isVisible());
}

TEST_F(ReadStatusDialogTest, ByDefaultTheViewerIsLeftOut) {
  open(std::nullopt, std::nullopt);
  ASSERT_TRUE(spinUntil([&] { return panel() && panel()->content(); }));
  EXPECT_EQ(panel()->content()->total(), 1);
  EXPECT_EQ(panel()->content()->seenCount(), 1);  // user 2 read up to 8
}

TEST_F(ReadStatusDialogTest, AThreadReadsItsReadersByReply) {
  const qint64 parent = chat().addMessage(12, 2, QStringLiteral("Thread start"));
  const qint64 reply = chat().addMessage(12, 1, QStringLiteral("A reply"),
                                         QJsonObject{{QStringLiteral("parent_message_id"), parent}});
  chat().setLastReadReply(parent, 2, reply);
  async::runDetached(features::read_receipts::showReadStatus(page, session.get(), 12, reply, parent, std::nullopt));
  ASSERT_TRUE(spinUntil([&] { return panel() && panel()->content(); }));
  EXPECT_EQ(panel()->resource()->path(), QStringLiteral("/api/v1/chat/messages/%1/thread").arg(parent));
  EXPECT_EQ(panel()->content()->total(), 1);
  EXPECT_EQ(panel()->content()->seenCount(), 1);
}

TEST_F(ReadStatusDialogTest, AFailedLoadShowsUnavailableAndTryAgainReloads) {
  chat().failNext("GET", QStringLiteral("/api/v1/chat/conversations/12/read-status"));
  open(std::nullopt, std::nullopt);
  ASSERT_NE(panel(), nullptr);
  EXPECT_TRUE(panel()->showsLoading());
  ASSERT_TRUE(spinUntil([&] { return panel()->showsUnavailable(); }));
  auto* retry = panel()->findChild<ui::KitButton*>(QStringLiteral("read-status-retry"));
  ASSERT_NE(retry, nullptr);
  // Pressed once laid out: a press outside the dialog's box closes it.
  ASSERT_TRUE(spinUntil([&] {
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return retry->isVisible() && panel()->rect().contains(retry->mapTo(panel(), retry->rect().center()));
  }));
  QTest::mouseClick(retry, Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return panel() && panel()->content() != nullptr; }));
  EXPECT_EQ(server.journal("GET", QStringLiteral("/api/v1/chat/conversations/12/read-status")).size(), 2);
}

TEST_F(ReadReceiptsViewTest, DISABLED_Screenshots) {
  const QString dir = qEnvironmentVariable("KIVO_SHOT_DIR", QStringLiteral("/tmp"));
  for (const qreal scale : {1.0, 1.5}) {
    ui::LayoutEnvironment::instance()->setTextScale(scale);
    const QString suffix = scale > 1 ? QStringLiteral("150") : QStringLiteral("100");
    QWidget shot;
    shot.resize(760, 640);
    shot.setAutoFillBackground(true);
    QPalette palette = shot.palette();
    palette.setColor(QPalette::Window, ui::Theme::of(&shot).scheme.surfaceContainerLow);
    shot.setPalette(palette);
    auto* box = new QVBoxLayout(&shot);
    MessageTileInputs in = ownMessage(false);
    in.readStates << reader(5, "Dolores Fernández-Whitmore de la Cruz y Alvarado", 45) << reader(6, "Eli Stone", 2);
    auto* tile = new MessageTile(in);
    box->addWidget(tile);
    box->addStretch(1);
    shot.show();
    QApplication::processEvents();
    QTest::mouseClick(tile->receipt(), Qt::LeftButton);
    QApplication::processEvents();
    QApplication::processEvents();
    shot.grab().save(dir + QStringLiteral("/receipt-card-%1.png").arg(suffix));
  }
  ui::LayoutEnvironment::instance()->setTextScale(1.0);
}

TEST_F(ReadStatusDialogTest, DISABLED_Screenshots) {
  const QString dir = qEnvironmentVariable("KIVO_SHOT_DIR", QStringLiteral("/tmp"));
  const char* names[] = {"Me", "Ana Ruiz", "Bo Li", "Cy Park", "Dolores Fernández-Whitmore de la Cruz y Alvarado",
                         "Eli Stone", "Farah Haddad", "Gus Moreno"};
  QJsonArray members;
  for (int i = 0; i < 8; ++i)
    members.append(QJsonObject{{QStringLiteral("user_id"), i + 1},
                               {QStringLiteral("name"), QString::fromUtf8(names[i])},
                               {QStringLiteral("avatar_url"), QJsonValue::Null},
                               {QStringLiteral("last_read_message_id"), i % 3 == 0 ? 2 : 9}});
  window.resize(900, 700);
  for (const qreal scale : {1.0, 1.5}) {
    ui::LayoutEnvironment::instance()->setTextScale(scale);
    server.script("GET", QStringLiteral("/api/v1/chat/conversations/12/read-status"),
                  workspace::Reply::json(QJsonObject{{QStringLiteral("members"), members}}), 20);
    open(std::nullopt, std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return panel() && panel()->content(); }));
    QApplication::processEvents();
    QApplication::processEvents();
    window.grab().save(dir + QStringLiteral("/read-status-dialog-%1.png").arg(scale > 1 ? "150" : "100"));
    QTest::mouseClick(panel()->content()->closeButton(), Qt::LeftButton);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  ui::LayoutEnvironment::instance()->setTextScale(1.0);
}

}  // namespace
}  // namespace kivo::test::read_receipts_view_test
