#include "ui/chat/stable_message_list.h"

#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace kivo::ui {

StableMessageList::StableMessageList(QWidget* parent) : MessageColumn(parent) {
  QScrollBar* bar = verticalScrollBar();
  connect(bar, &QScrollBar::sliderPressed, this, &StableMessageList::beginUserScroll);
  connect(bar, &QScrollBar::sliderReleased, this, &StableMessageList::endUserScroll);
  // Track clicks, arrow and paging keys and wheel steps without phases: a
  // scroll that ends once the bar has moved.
  connect(bar, &QScrollBar::actionTriggered, this, [this, bar](int) {
    if (bar->isSliderDown() || wheelGesture_) return;
    beginUserScroll();
    QMetaObject::invokeMethod(
        this, [self = QPointer<StableMessageList>(this)] { if (self) self->endUserScroll(); }, Qt::QueuedConnection);
  });
}

StableMessageList::~StableMessageList() = default;

double StableMessageList::zeroTop() const { return -double(viewport()->height()); }

double StableMessageList::distanceFromNewest() const { return std::max(0.0, offset() - minExtent()); }

void StableMessageList::setEndSpacing(int spacing) {
  endSpacing_ = std::max(0, spacing);
  applyKeys();
}

void StableMessageList::setKeys(const QStringList& keys) {
  const std::optional<QString> newestBefore = keys_.isEmpty() ? std::nullopt : std::optional<QString>(keys_.last());
  keys_ = keys;
  if (!anchorKey_ || !keys_.contains(*anchorKey_))
    anchorKey_ = keys_.isEmpty() ? std::nullopt : std::optional<QString>(keys_.last());
  applyKeys();
  const std::optional<QString> newest = keys_.isEmpty() ? std::nullopt : std::optional<QString>(keys_.last());
  if (newest != newestBefore) settle();
}

void StableMessageList::applyKeys() {
  const int anchor = anchorKey_ ? int(keys_.indexOf(*anchorKey_)) : -1;
  setRows(keys_, anchor + 1, endSpacing_, endSpacing_);
}

void StableMessageList::positionChanged() {
  if (!userDragging_) following_ = distanceFromNewest() < kFollowDistance;
}

void StableMessageList::metricsChanged() { settle(); }

void StableMessageList::settle() {
  if (!following_ || settleScheduled_) return;
  settleScheduled_ = true;
  QMetaObject::invokeMethod(
      this,
      [self = QPointer<StableMessageList>(this)] {
        if (!self) return;
        self->settleScheduled_ = false;
        if (!self->isVisible() || !self->following_ || self->userDragging_ || self->scrolling_) return;
        self->jumpTo(self->minExtent());
      },
      Qt::QueuedConnection);
}

void StableMessageList::beginUserScroll() {
  if (!userDragging_) Q_EMIT userScrollStarted();
  userDragging_ = true;
  scrolling_ = true;
  following_ = false;
}

void StableMessageList::endUserScroll() {
  userDragging_ = false;
  scrolling_ = false;
  following_ = distanceFromNewest() <= kEndTolerance;
}

void StableMessageList::wheelEvent(QWheelEvent* event) {
  switch (event->phase()) {
    case Qt::NoScrollPhase: MessageColumn::wheelEvent(event); return;
    case Qt::ScrollBegin:
      wheelGesture_ = true;
      beginUserScroll();
      break;
    case Qt::ScrollUpdate:
      if (!wheelGesture_) {
        wheelGesture_ = true;
        beginUserScroll();
      }
      break;
    case Qt::ScrollMomentum:
      // The fingers left: the drag ended and the fling coasts on its own.
      if (userDragging_) {
        userDragging_ = false;
        following_ = distanceFromNewest() <= kEndTolerance;
      }
      break;
    case Qt::ScrollEnd:
      break;
  }
  const QPoint pixels = event->pixelDelta();
  const double step = !pixels.isNull() ? pixels.y() : event->angleDelta().y() / 120.0 * verticalScrollBar()->singleStep() * 3;
  // Content follows the fingers: a positive delta shows older messages.
  if (step != 0) scrollViewBy(-step);
  if (event->phase() == Qt::ScrollEnd) {
    wheelGesture_ = false;
    endUserScroll();
  }
  event->accept();
}

}  // namespace kivo::ui
