// The call overlay over a real CallController on the test workspace: its
// forms follow the controller, and its buttons, pressed with real mouse
// events, answer, decline, minimise and leave calls on the server.
#include "ui/calls/call_overlay.h"

#include <QJsonObject>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/api/json_values.h"
#include "core/calls/call_controller.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/notices.h"
#include "ui/media/avatar.h"
#include "workspace/demo_calls.h"

namespace kivo::test::call_overlay {

using ui::CallOverlay;
using Form = CallOverlay::Form;

class CallOverlayTest : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    session = makeSession();
    window.resize(1000, 700);
    overlay = new CallOverlay(&window);
    controller = new CallController(session.get(), {}, &window);
    overlay->setController(controller);
    window.show();
  }
  void TearDown() override {
    await(controller->close());
    await(session->close());
  }

  qint64 ring(QJsonObject call = {}) {
    const qint64 id = workspace::DemoCalls::of(server)->ring(1, call).value(QStringLiteral("id")).toInteger();
    await(controller->poll());
    return id;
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
    ASSERT_TRUE(widget->isVisible());
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
  }
  QString status(qint64 id) {
    return workspace::DemoCalls::of(server)->call(id).value(QStringLiteral("status")).toString();
  }
  // The overlay's area in the window.
  QRect area() const { return QRect(overlay->mapTo(&window, QPoint(0, 0)), overlay->size()); }

  std::unique_ptr<Session> session;
  QWidget window;
  CallOverlay* overlay = nullptr;
  CallController* controller = nullptr;
};

TEST_F(CallOverlayTest, ARingingCallShowsTheCallerOverTheDimmedWindow) {
  EXPECT_EQ(overlay->form(), Form::Nothing);
  EXPECT_FALSE(overlay->isVisible());
  struct Case {
    QJsonObject call;
    QString title, avatarName, subtitleKey;
  };
  const QString brand = session->brand().isEmpty() ? QStringLiteral("Kivo") : session->brand();
  const QList<Case> cases{
      {QJsonObject{{"title", "Design review"}, {"kind", "video"}}, "Design review", "Design review",
       "calls.incomingVideoFrom"},
      {QJsonObject{{"title", ""}, {"from", QJsonObject{{"name", "Ana Lima"}}}}, "Ana Lima", "Ana Lima",
       "calls.incomingVoiceFrom"},
      // Neither title nor caller: the title line and the avatar have their own fallbacks.
      {QJsonObject{{"title", ""}}, i18n::text("calls.incoming"), i18n::text("calls.untitled"),
       "calls.incomingVoiceFrom"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    const qint64 id = ring(c.call);
    ASSERT_EQ(overlay->form(), Form::Card);
    EXPECT_EQ(area(), window.rect());
    EXPECT_EQ(find<ui::Label>("call-card-title")->fullText(), c.title);
    EXPECT_EQ(find<ui::KivoAvatar>("call-card-avatar")->params().name, c.avatarName);
    const QString subtitle = Translations::current()(c.subtitleKey, QCborMap{{QStringLiteral("workspace"), brand}});
    EXPECT_EQ(find<ui::Label>("call-card-subtitle")->fullText(), subtitle);
    EXPECT_LE(find<QWidget>("call-card")->width(), 420);
    workspace::DemoCalls::of(server)->cancel(id);
    await(controller->poll());
    // A call that stopped ringing unanswered was missed: the notice sits
    // in the corner and leaves the rest of the window to the app.
    ASSERT_EQ(overlay->form(), Form::Outcome);
    EXPECT_EQ(find<ui::Label>("call-outcome-text")->fullText(), i18n::text("calls.missed"));
    EXPECT_EQ(area().right(), window.width() - 1 - 16);
    EXPECT_EQ(area().bottom(), window.height() - 1 - 88);
    click(find<ui::KitIconButton>("call-outcome-dismiss"));
    EXPECT_EQ(overlay->form(), Form::Nothing);
    EXPECT_FALSE(overlay->isVisible());
  }
}

TEST_F(CallOverlayTest, AcceptJoinsMinimiseKeepsTheCallAndLeaveEndsIt) {
  const qint64 id = ring(QJsonObject{{"title", "Standup"}, {"peer", "Standup"}});
  ASSERT_EQ(overlay->form(), Form::Card);
  click(find<ui::KitButton>("call-accept"));
  // While answering, Accept reads "Connecting…" and neither button reacts.
  auto* accept = find<ui::KitButton>("call-accept");
  ASSERT_TRUE(controller->busy());
  ASSERT_TRUE(accept);
  EXPECT_EQ(accept->textKey(), QStringLiteral("calls.connecting"));
  EXPECT_FALSE(accept->isEnabled());
  EXPECT_FALSE(find<ui::KitButton>("call-decline")->isEnabled());
  ASSERT_TRUE(spinUntil([&] { return overlay->form() == Form::CallView; }));
  EXPECT_EQ(status(id), QStringLiteral("active"));
  EXPECT_EQ(area(), window.rect());
  EXPECT_EQ(find<ui::Label>("call-view-peer")->fullText(), QStringLiteral("Standup"));

  click(find<ui::KitIconButton>("call-minimize"));
  ASSERT_EQ(overlay->form(), Form::Minimized);
  EXPECT_TRUE(controller->activeCall());
  EXPECT_EQ(area().width(), 300);
  EXPECT_EQ(area().right(), window.width() - 1 - 16);
  EXPECT_EQ(area().bottom(), window.height() - 1 - 88);
  // Pressing the peer's name brings the call back in full.
  click(find<QWidget>("call-minimized-texts"));
  ASSERT_EQ(overlay->form(), Form::CallView);
  click(find<ui::KitIconButton>("call-minimize"));

  click(find<ui::KitIconButton>("call-minimized-leave"));
  ASSERT_TRUE(spinUntil([&] { return overlay->form() == Form::Outcome; }));
  EXPECT_EQ(status(id), QStringLiteral("ended"));
  EXPECT_EQ(find<ui::Label>("call-outcome-text")->fullText(), i18n::text("calls.ended"));
  // The next call starts in full again.
  ring();
  click(find<ui::KitButton>("call-accept"));
  ASSERT_TRUE(spinUntil([&] { return overlay->form() == Form::CallView; }));
  EXPECT_FALSE(controller->minimized());
}

TEST_F(CallOverlayTest, DeclineDeclinesOnTheServerAndTheOutcomeWaitsBehindACard) {
  const qint64 id = ring();
  click(find<ui::KitButton>("call-decline"));
  ASSERT_TRUE(spinUntil([&] { return !controller->busy(); }));
  EXPECT_EQ(status(id), QStringLiteral("declined"));
  ASSERT_EQ(overlay->form(), Form::Outcome);
  EXPECT_EQ(find<ui::Label>("call-outcome-text")->fullText(), i18n::text("calls.declined"));

  // A call answered after the caller gave up: the error card, no outcome
  // notice while it shows; OK empties the error and the outcome comes back.
  const qint64 gone = ring();
  EXPECT_EQ(overlay->form(), Form::Card);  // the earlier outcome waits while a call rings
  workspace::DemoCalls::of(server)->cancel(gone);
  click(find<ui::KitButton>("call-accept"));
  ASSERT_TRUE(spinUntil([&] { return !controller->busy(); }));
  ASSERT_FALSE(controller->error().isEmpty());
  ASSERT_EQ(overlay->form(), Form::Card);
  EXPECT_FALSE(find<ui::KitButton>("call-accept"));
  EXPECT_EQ(find<ui::Notice>("call-card-error")->params().message, i18n::text(controller->error()));
  click(find<ui::KitButton>("call-ok"));
  EXPECT_TRUE(controller->error().isEmpty());
  EXPECT_EQ(overlay->form(), Form::Nothing);
}

TEST_F(CallOverlayTest, FollowsTheControllerItIsGivenAndNoneShowsNothing) {
  ring();
  ASSERT_EQ(overlay->form(), Form::Card);
  auto other = std::make_unique<CallController>(session.get());
  overlay->setController(other.get());
  EXPECT_EQ(overlay->form(), Form::Nothing);
  overlay->setController(controller);
  EXPECT_EQ(overlay->form(), Form::Card);
  overlay->setController(nullptr);
  EXPECT_FALSE(overlay->isVisible());
  await(other->close());
}

}  // namespace kivo::test::call_overlay
