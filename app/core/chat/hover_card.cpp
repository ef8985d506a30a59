#include "core/chat/hover_card.h"

#include <kivo/clock.h>

#include <algorithm>

namespace kivo::chat {

namespace {
constexpr int kHoverCardMaxWidth = 360;
constexpr int kHoverCardMaxHeight = 450;
constexpr int kHoverCardSideMargin = 12;
constexpr int kHoverCardGap = 6;
constexpr int kHoverCardEdgeRoom = 16;
constexpr int kHoverCardRoomBelow = 300;
}  // namespace

QRect HoverCardPlacement::rect(int height) const {
  const int h = std::clamp(height, 0, maxHeight);
  return above ? QRect(left, edge - h, width, h) : QRect(left, edge, width, h);
}

HoverCardPlacement placeHoverCard(const QRect& anchor, const QSize& overlay, HoverCardAlign align, int minHeight) {
  HoverCardPlacement placement;
  const int width = std::min(overlay.width() - 2 * kHoverCardSideMargin, kHoverCardMaxWidth);
  // QRect's bottom() and right() are one short of the edge.
  const int anchorBottom = anchor.y() + anchor.height();
  const int anchorRight = anchor.x() + anchor.width();
  const int below = overlay.height() - anchorBottom - kHoverCardEdgeRoom;
  const int above = anchor.y() - kHoverCardEdgeRoom;
  placement.above = below < kHoverCardRoomBelow && above > below;
  placement.maxHeight = std::min(placement.above ? above : below, kHoverCardMaxHeight);
  placement.width = std::max(width, 0);
  const int wanted = align == HoverCardAlign::AnchorRight ? anchorRight - placement.width : anchor.x();
  placement.left = std::clamp(wanted, kHoverCardSideMargin,
                              std::max(overlay.width() - placement.width - kHoverCardSideMargin, kHoverCardSideMargin));
  placement.edge = placement.above ? anchor.y() - kHoverCardGap : anchorBottom + kHoverCardGap;
  placement.drawn = placement.maxHeight >= minHeight && placement.width > 0;
  return placement;
}

HoverCardTimers::HoverCardTimers(Hooks hooks, Clock* clock, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)) {
  Clock* c = clock ? clock : Clock::instance();
  openTimer_ = c->createTimer(this);
  closeTimer_ = c->createTimer(this);
  connect(openTimer_, &Timer::timeout, this, &HoverCardTimers::open);
  connect(closeTimer_, &Timer::timeout, this, &HoverCardTimers::close);
}

HoverCardTimers::~HoverCardTimers() { stopTimers(); }

bool HoverCardTimers::openPending() const { return openTimer_ && openTimer_->isActive(); }
bool HoverCardTimers::closePending() const { return closeTimer_ && closeTimer_->isActive(); }

void HoverCardTimers::stopTimers() {
  if (openTimer_) openTimer_->stop();
  if (closeTimer_) closeTimer_->stop();
}

void HoverCardTimers::enter() {
  if (closeTimer_) closeTimer_->stop();
  if (!open_ && !openPending() && openTimer_) openTimer_->start(kOpenDelay);
}

void HoverCardTimers::leave() {
  stopTimers();
  if (closeTimer_) closeTimer_->start(kCloseDelay);
}

void HoverCardTimers::keep() {
  if (closeTimer_) closeTimer_->stop();
}

void HoverCardTimers::open() {
  if (hooks_.mayOpen && !hooks_.mayOpen()) return;
  stopTimers();
  open_ = true;
  if (auto opened = hooks_.opened) opened();
}

void HoverCardTimers::close() {
  open_ = false;
  stopTimers();
  if (auto closed = hooks_.closed) closed();
}

}  // namespace kivo::chat
