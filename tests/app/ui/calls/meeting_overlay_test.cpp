// The meeting overlay over a real CallDesk and meeting room on the test
// workspace: full and minimised forms, the floating window's placement and
// drag, and leaving with real mouse events.
#include "ui/calls/meeting_overlay.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/calls/call_controller.h"
#include "core/calls/call_desk.h"
#include "core/calls/meeting_room_controller.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"

namespace kivo::test::meeting_overlay {

using ui::MeetingOverlay;
using ui::MiniMeeting;

class MeetingOverlayTest : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    session = makeSession();
    CallDesk::Environment env;
    env.accounts = [this] { return QList<CallAccount>{CallAccount{QStringLiteral("a1"), session.get(), nullptr}}; };
    desk = std::make_unique<CallDesk>(env);
    window.resize(1000, 700);
    behind = new ui::KitButton(QStringLiteral("common.retry"), ui::KitButton::Variant::Filled, &window);
    behind->setGeometry(10, 10, 120, 36);
    overlay = new MeetingOverlay(&window);
    overlay->setDesk(desk.get());
    window.show();
  }
  void TearDown() override {
    await(desk->close());
    await(session->close());
  }

  MeetingRoomController* present(const QString& title, bool minimized) {
    MeetingRoomController* room = desk->reserveMeeting(session.get(), QCborMap{{QStringLiteral("event_id"), 7}});
    await(room->join());
    MeetingPresentation shown;
    shown.session = session.get();
    shown.meeting = QCborMap{{QStringLiteral("id"), 7}, {QStringLiteral("title"), title}};
    shown.controller = room;
    shown.minimized = minimized;
    desk->presentMeeting(shown);
    return room;
  }
  // The shown widget of that name: a replaced form lingers, hidden, until
  // the event loop deletes it.
  template <typename T>
  T* find(const char* name) const {
    for (T* widget : overlay->findChildren<T*>(QString::fromLatin1(name)))
      if (widget->isVisibleTo(overlay)) return widget;
    return nullptr;
  }
  void click(QWidget* widget) {
    ASSERT_TRUE(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
  }
  QRect area() const { return overlay->geometry(); }

  std::unique_ptr<Session> session;
  std::unique_ptr<CallDesk> desk;
  QWidget window;
  ui::KitButton* behind = nullptr;
  MeetingOverlay* overlay = nullptr;
};

TEST_F(MeetingOverlayTest, TheFullFormBlocksTheAppAndTheMinimisedOneLeavesItUsable) {
  EXPECT_FALSE(overlay->isVisible());
  present(QStringLiteral("Weekly sync"), false);
  ASSERT_TRUE(overlay->room());
  EXPECT_EQ(area(), window.rect());
  EXPECT_EQ(overlay->room()->geometry(), window.rect().adjusted(20, 20, -20, -20));
  // The backdrop takes the presses meant for the app beneath.
  QWidget* hit = window.childAt(behind->geometry().center());
  EXPECT_TRUE(hit == overlay || overlay->isAncestorOf(hit));

  click(find<ui::KitIconButton>("meeting-room-minimize"));
  ASSERT_TRUE(overlay->mini());
  EXPECT_FALSE(overlay->room());
  EXPECT_EQ(area(), QRect(1000 - 16 - 320, 700 - 88 - 252, 320, 252));
  EXPECT_EQ(find<ui::Label>("meeting-mini-title")->fullText(), QStringLiteral("Weekly sync"));
  EXPECT_EQ(overlay->mini()->status(),
            Translations::current()(QStringLiteral("meetings.room.inRoom"), QCborMap{{QStringLiteral("count"), 1}}));
  // No local participant without media: the microphone stays off.
  EXPECT_FALSE(find<ui::KitIconButton>("meeting-mini-mic")->isEnabled());
  // Presses outside the floating window reach the app.
  int pressed = 0;
  QObject::connect(behind, &ui::KitButton::clicked, [&] { ++pressed; });
  click(behind);
  EXPECT_EQ(pressed, 1);

  click(find<ui::KitIconButton>("meeting-mini-expand"));
  EXPECT_TRUE(overlay->room());
  EXPECT_FALSE(desk->presentation()->minimized);
}

TEST_F(MeetingOverlayTest, TheFloatingWindowIsDraggedWithinSixteenOfEveryEdgeAndStartsOverWhenMinimisedAgain) {
  present(QString(), true);
  ASSERT_TRUE(overlay->mini());
  EXPECT_EQ(find<ui::Label>("meeting-mini-title")->fullText(), i18n::text(QStringLiteral("meetings.room.untitled")));
  MiniMeeting* mini = overlay->mini();
  // A drag far past the top left corner stops 16 from both edges.
  const QPoint start = mini->rect().center();
  QTest::mousePress(mini, Qt::LeftButton, {}, start);
  QTest::mouseMove(mini, start - QPoint(3000, 3000));
  QTest::mouseRelease(mini, Qt::LeftButton, {}, start - QPoint(3000, 3000));
  EXPECT_EQ(area().topLeft(), QPoint(16, 16));

  // Minimising again starts at 16 from the right and 88 from the bottom.
  desk->minimizeMeeting(false);
  desk->minimizeMeeting(true);
  EXPECT_EQ(area(), QRect(1000 - 16 - 320, 700 - 88 - 252, 320, 252));

  // In an overlay narrower than 352 the window keeps 16 from the right edge.
  const struct {
    QPoint offset;
    QSize area;
    QPoint clamped;
  } cases[] = {
      {{16, 88}, {1000, 700}, {16, 88}},
      {{5000, -40}, {1000, 700}, {1000 - 320 - 16, 16}},
      {{200, 88}, {300, 200}, {16, 16}},
  };
  for (const auto& c : cases) EXPECT_EQ(MiniMeeting::clampedOffset(c.offset, c.area), c.clamped);
}

TEST_F(MeetingOverlayTest, LeaveLeavesTheRoomOnceAndEndsThePresentation) {
  MeetingRoomController* room = present(QStringLiteral("Retro"), true);
  const QPointer<MeetingRoomController> watched(room);
  const QPointer<MiniMeeting> mini = overlay->mini();
  const QPointer<ui::KitIconButton> leave = find<ui::KitIconButton>("meeting-mini-leave");
  click(leave);
  // The window goes once the handler returned; until then a second press
  // starts nothing.
  ASSERT_TRUE(mini && leave);
  EXPECT_TRUE(mini->leaving());
  EXPECT_FALSE(leave->isEnabled());
  ASSERT_TRUE(spinUntil([&] { return !desk->presentation() && !desk->meeting(); }));
  EXPECT_FALSE(overlay->isVisible());
  // The desk released the room and the calendar is free again.
  EXPECT_TRUE(desk->reserveMeeting(session.get(), QCborMap{{QStringLiteral("event_id"), 8}}));
}

}  // namespace kivo::test::meeting_overlay
