#include "ui/root/call_layer.h"

#include "core/calls/call_desk.h"
#include "ui/calls/call_overlay.h"
#include "ui/calls/call_scope.h"
#include "ui/calls/meeting_overlay.h"

#include <QResizeEvent>
#include <QVBoxLayout>

namespace kivo::ui {

CallLayer::CallLayer(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("call-layer"));
  // The content is laid out (its size limits reach the window); the
  // overlays and the watermark place themselves over it.
  auto* layer = new QVBoxLayout(this);
  layer->setContentsMargins(0, 0, 0, 0);
  content_ = new QWidget(this);
  content_->setObjectName(QStringLiteral("call-layer-content"));
  layer->addWidget(content_);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  scope_ = new CallScope(this, nullptr);
  callOverlay_ = new CallOverlay(this);
  meetingOverlay_ = new MeetingOverlay(this);
}

void CallLayer::setContentChild(QWidget* child) {
  if (child_ == child) return;
  if (child_) child_->deleteLater();
  child_ = child;
  if (child_) content_->layout()->addWidget(child_);
}

CallDesk* CallLayer::desk() const { return desk_.data(); }

void CallLayer::setDesk(CallDesk* desk) {
  if (desk_ == desk) return;
  if (desk_) disconnect(desk_, nullptr, this, nullptr);
  desk_ = desk;
  if (desk_) connect(desk_, &CallDesk::changed, this, &CallLayer::sync);
  meetingOverlay_->setDesk(desk_);
  sync();
}

void CallLayer::sync() {
  scope_->setController(desk_ ? desk_->active() : nullptr);
  callOverlay_->setController(desk_ ? desk_->overlay() : nullptr);
  // The stacking order is the order of creation (content, call, meeting);
  // the watermark stays above them all.
  if (watermark_) watermark_->raise();
}

void CallLayer::setWatermark(QWidget* watermark) {
  watermark_ = watermark;
  if (!watermark) return;
  if (watermark->parentWidget() != this) watermark->setParent(this);
  watermark->setGeometry(rect());
  watermark->show();
  watermark->raise();
}

void CallLayer::resizeEvent(QResizeEvent* event) {
  if (watermark_) watermark_->setGeometry(rect());
  QWidget::resizeEvent(event);
}

}  // namespace kivo::ui
