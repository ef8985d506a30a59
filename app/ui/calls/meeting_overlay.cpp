#include "ui/calls/meeting_overlay.h"

#include "core/api/json_values.h"
#include "core/calls/call_desk.h"
#include "core/calls/meeting_room_controller.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/notices.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace kivo::ui {

namespace meeting_overlay_detail {

QString meetingTitle(const QCborMap& meeting) {
  const QString title = JsonValues::text(meeting, QStringLiteral("title"));
  return title.isEmpty() ? i18n::text(QStringLiteral("meetings.room.untitled")) : title;
}

// The room's status, first match wins: its error, connected, connecting,
// else disconnected.
QString roomStatus(const MeetingRoomController* room) {
  if (!room) return i18n::text(QStringLiteral("meetings.room.disconnectedStatus"));
  if (!room->error().isEmpty()) return i18n::text(room->error());
  switch (room->state()) {
    case MeetingRoomController::State::Connected:
      // No media here: the user is the one participant known.
      return Translations::current()(QStringLiteral("meetings.room.inRoom"), QCborMap{{QStringLiteral("count"), 1}});
    case MeetingRoomController::State::Connecting:
      return i18n::text(QStringLiteral("calls.connecting"));
    default:
      return i18n::text(QStringLiteral("meetings.room.disconnectedStatus"));
  }
}

Label* meetingLabel(const QString& text, qreal size, int weight, const QColor& color) {
  auto* label = new Label(text);
  label->setTextStyle(TextStyle{size, weight, 0, {}}, color);
  label->setElideMode(Qt::ElideRight);
  return label;
}

// Leaves the room, then ends the presentation; the leave button stays
// disabled while this runs (and for good when leaving fails).
QCoro::Task<> leaveAndDismiss(QPointer<CallDesk> desk, QPointer<MeetingRoomController> room) {
  if (room) {
    MeetingRoomController* controller = room.data();
    co_await controller->leave();
  }
  if (desk) {
    CallDesk* d = desk.data();
    co_await d->dismissMeeting();
  }
}

void runLeave(QPointer<CallDesk> desk, QPointer<MeetingRoomController> room) {
  [](QPointer<CallDesk> d, QPointer<MeetingRoomController> r) -> QCoro::Task<> {
    try {
      co_await leaveAndDismiss(d, r);
    } catch (const std::exception&) {
      // The room keeps its error; the meeting stays presented.
    }
  }(std::move(desk), std::move(room));
}

}  // namespace meeting_overlay_detail

using namespace meeting_overlay_detail;

// ---- MiniMeeting ---------------------------------------------------------------

MiniMeeting::MiniMeeting(CallDesk* desk, MeetingRoomController* controller, QString title, QWidget* parent)
    : KitWidget(parent), desk_(desk), controller_(controller), title_(std::move(title)) {
  setObjectName(QStringLiteral("meeting-mini"));
  setFixedSize(kWidth, kHeight);
  setCursor(Qt::OpenHandCursor);
  const QColor white(Qt::white);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 14, 14, 12);
  column->setSpacing(6);
  // The stage: no media, so the camera placeholder.
  auto* stage = new IconView(QStringLiteral("videocam_off"), 40, QColor(255, 255, 255, 110));
  stage->setMinimumHeight(110);
  stage->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(stage, 1);
  auto* titleLabel = meetingLabel(title_, 14, 600, white);
  titleLabel->setObjectName(QStringLiteral("meeting-mini-title"));
  titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(titleLabel);
  status_ = meetingLabel({}, 12, 400, QColor(255, 255, 255, 180));
  status_->setObjectName(QStringLiteral("meeting-mini-status"));
  status_->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(status_);
  auto* controls = new QHBoxLayout;
  controls->setSpacing(10);
  controls->addStretch(1);
  mic_ = new KitIconButton({QStringLiteral("mic_off"), QStringLiteral("meetings.room.unmute"), white, 18});
  mic_->setObjectName(QStringLiteral("meeting-mini-mic"));
  controls->addWidget(mic_);
  auto* expand = new KitIconButton(
      {QStringLiteral("open_in_full"), QStringLiteral("meetings.room.returnToMeeting"), white, 18});
  expand->setObjectName(QStringLiteral("meeting-mini-expand"));
  connect(expand, &KitIconButton::clicked, this, [this] {
    if (desk_) desk_->minimizeMeeting(false);
  });
  controls->addWidget(expand);
  auto* leave = new KitIconButton({QStringLiteral("call_end"), QStringLiteral("meetings.room.leave"),
                                   QColor::fromRgba(kDanger), 18});
  leave->setObjectName(QStringLiteral("meeting-mini-leave"));
  connect(leave, &KitIconButton::clicked, this, &MiniMeeting::leave);
  controls->addWidget(leave);
  controls->addStretch(1);
  column->addLayout(controls);
  if (controller_) connect(controller_, &MeetingRoomController::changed, this, &MiniMeeting::sync);
  sync();
  refreshEnvironment(true);
}

QPoint MiniMeeting::clampedOffset(QPoint offset, const QSize& area) {
  const int right = std::clamp(offset.x(), kEdge, std::max(kEdge, area.width() - kWidth - kEdge));
  const int bottom = std::clamp(offset.y(), kEdge, std::max(kEdge, area.height() - kHeight - kEdge));
  return {right, bottom};
}

QRect MiniMeeting::placeIn(const QSize& area) const {
  const QPoint at = clampedOffset(offset_, area);
  return {area.width() - at.x() - kWidth, area.height() - at.y() - kHeight, kWidth, kHeight};
}

QString MiniMeeting::status() const { return status_->fullText(); }

void MiniMeeting::sync() {
  status_->setText(roomStatus(controller_));
  // No local participant without media: the microphone cannot be switched.
  mic_->setEnabled(false);
  if (auto* leave = findChild<KitIconButton*>(QStringLiteral("meeting-mini-leave"))) leave->setEnabled(!leaving_);
}

void MiniMeeting::leave() {
  if (leaving_) return;
  leaving_ = true;
  sync();
  runLeave(desk_, controller_);
}

void MiniMeeting::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(kBackground));
  p.drawRoundedRect(QRectF(rect()), 12, 12);
}

void MiniMeeting::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return KitWidget::mousePressEvent(event);
  dragFrom_ = event->globalPosition().toPoint();
  // The drag starts from the clamped place, so the window follows the pointer at once.
  dragOffset_ = area ? clampedOffset(offset_, area()) : offset_;
  setCursor(Qt::ClosedHandCursor);
}

void MiniMeeting::mouseMoveEvent(QMouseEvent* event) {
  if (!dragFrom_) return KitWidget::mouseMoveEvent(event);
  const QPoint delta = event->globalPosition().toPoint() - *dragFrom_;
  offset_ = dragOffset_ - delta;
  if (area) offset_ = clampedOffset(offset_, area());
  Q_EMIT moved();
}

void MiniMeeting::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragFrom_) return KitWidget::mouseReleaseEvent(event);
  dragFrom_.reset();
  setCursor(Qt::OpenHandCursor);
}

// ---- MeetingOverlay ------------------------------------------------------------

MeetingOverlay::MeetingOverlay(QWidget* parent) : KitWidget(parent) {
  setObjectName(QStringLiteral("meeting-overlay"));
  hide();
  if (parentWidget()) {
    parent_ = parentWidget();
    parent_->installEventFilter(this);
  }
  refreshEnvironment(true);
}

CallDesk* MeetingOverlay::desk() const { return desk_.data(); }

void MeetingOverlay::setDesk(CallDesk* desk) {
  if (desk_ == desk) return;
  if (desk_) disconnect(desk_, nullptr, this, nullptr);
  desk_ = desk;
  if (desk_) connect(desk_, &CallDesk::changed, this, &MeetingOverlay::sync);
  sync();
}

bool MeetingOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent_ && event->type() == QEvent::Resize) place();
  return KitWidget::eventFilter(watched, event);
}

void MeetingOverlay::sync() {
  const std::optional<MeetingPresentation> presentation =
      desk_ ? desk_->presentation() : std::optional<MeetingPresentation>();
  auto* room = presentation ? qobject_cast<MeetingRoomController*>(presentation->controller.data()) : nullptr;
  const bool shown = room != nullptr;
  const bool minimized = shown && presentation->minimized;
  if (shown == shown_ && room == shownController_.data() && minimized == shownMinimized_) return;
  shown_ = shown;
  shownController_ = room;
  shownMinimized_ = minimized;
  // Each form starts fresh: the old one goes once its own handlers returned.
  for (QWidget* old : {static_cast<QWidget*>(mini_.data()), room_.data()}) {
    if (!old) continue;
    old->hide();
    old->deleteLater();
  }
  mini_ = nullptr;
  room_ = nullptr;
  if (shown) {
    const QString title = meetingTitle(presentation->meeting);
    if (minimized) {
      mini_ = new MiniMeeting(desk_, room, title, this);
      mini_->area = [self = QPointer<MeetingOverlay>(this)] {
        return self && self->parent_ ? self->parent_->size() : QSize();
      };
      connect(mini_, &MiniMeeting::moved, this, &MeetingOverlay::place);
      mini_->show();
    } else {
      room_ = buildRoom(room, title);
      room_->setParent(this);
      room_->show();
    }
  }
  setVisible(shown);
  place();
  update();
}

void MeetingOverlay::place() {
  if (!parent_) return;
  const QRect area = parent_->rect();
  if (mini_) {
    // Only the floating window takes presses: the app beneath stays usable.
    setGeometry(mini_->placeIn(area.size()));
    mini_->setGeometry(rect());
    return;
  }
  setGeometry(area);
  if (room_) room_->setGeometry(rect().adjusted(20, 20, -20, -20));
}

void MeetingOverlay::paintEvent(QPaintEvent*) {
  if (!room_) return;
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, qRound(0.54 * 255)));
}

QWidget* MeetingOverlay::buildRoom(MeetingRoomController* controller, const QString& title) {
  const QPointer<CallDesk> desk = desk_;
  const QPointer<MeetingRoomController> room = controller;
  auto* panel = new KitWidget;
  panel->setObjectName(QStringLiteral("meeting-room"));
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, theme().scheme.surface);
  panel->setPalette(palette);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(20, 16, 12, 20);
  column->setSpacing(12);
  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  auto* name = meetingLabel(title, 17, 600, theme().scheme.onSurface);
  name->setObjectName(QStringLiteral("meeting-room-title"));
  header->addWidget(name, 1);
  auto* minimize = new KitIconButton({QStringLiteral("minimize"), QStringLiteral("calls.minimize")});
  minimize->setObjectName(QStringLiteral("meeting-room-minimize"));
  connect(minimize, &KitIconButton::clicked, this, [desk] {
    if (desk) desk->minimizeMeeting(true);
  });
  header->addWidget(minimize);
  column->addLayout(header);
  column->addStretch(1);
  auto* status = meetingLabel(roomStatus(controller), 15, 400, theme().scheme.onSurfaceVariant);
  status->setObjectName(QStringLiteral("meeting-room-status"));
  status->setAlignment(Qt::AlignHCenter);
  column->addWidget(status);
  column->addStretch(1);
  KitButton::Params leave;
  leave.variant = KitButton::Variant::Filled;
  leave.labelKey = QStringLiteral("meetings.room.leave");
  leave.icon = QStringLiteral("call_end");
  leave.destructive = true;
  auto* leaveButton = new KitButton(leave);
  leaveButton->setObjectName(QStringLiteral("meeting-room-leave"));
  auto* controls = new QHBoxLayout;
  controls->addStretch(1);
  controls->addWidget(leaveButton);
  controls->addStretch(1);
  column->addLayout(controls);
  connect(leaveButton, &KitButton::clicked, this, [desk, room, leaveButton] {
    leaveButton->setEnabled(false);
    runLeave(desk, room);
  });
  if (controller) {
    connect(controller, &MeetingRoomController::changed, status,
            [status, room] { status->setText(roomStatus(room)); });
  }
  return panel;
}

}  // namespace kivo::ui
