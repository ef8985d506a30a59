#include "ui/chat/sticky_avatar.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>
#include <algorithm>

namespace kivo::ui {

namespace sticky_avatar_detail {
// A fixed-size avatar has no size hint of its own.
QSize avatarSize(const QWidget* avatar) { return avatar->sizeHint().expandedTo(avatar->minimumSize()).expandedTo({0, 0}); }
}  // namespace sticky_avatar_detail

StickyAvatar::StickyAvatar(qreal avatarHeight, QWidget* child, QWidget* parent)
    : QWidget(parent), avatarHeight_(avatarHeight), child_(child) {
  if (child_) {
    child_->setParent(this);
    child_->resize(sticky_avatar_detail::avatarSize(child_));
    child_->move(0, 0);
  }
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  attach();
}

StickyAvatar::~StickyAvatar() { disconnect(scrolled_); }

QAbstractScrollArea* StickyAvatar::scrollView() const { return scrollView_.data(); }

QSize StickyAvatar::sizeHint() const {
  const QSize avatar = child_ ? sticky_avatar_detail::avatarSize(child_) : QSize(0, 0);
  return {avatar.width(), std::max(int(avatarHeight_), avatar.height())};
}

QSize StickyAvatar::minimumSizeHint() const { return sizeHint(); }

bool StickyAvatar::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show: attach(); break;
    case QEvent::LayoutRequest:
      if (child_) child_->resize(sticky_avatar_detail::avatarSize(child_));
      place();
      break;
    default: break;
  }
  return QWidget::event(event);
}

bool StickyAvatar::eventFilter(QObject* watched, QEvent* event) {
  // Only the object's identity is compared: it may be in its destructor.
  const bool viewport = watched == viewport_.data();
  switch (event->type()) {
    // The row was moved into another view, or one of its ancestors was.
    case QEvent::ParentChange:
      if (!viewport) attach();
      break;
    // A list may move the row, or a tile around it, rather than scroll.
    case QEvent::Move:
      if (!viewport) schedule();
      break;
    case QEvent::Resize: schedule(); break;
    default: break;
  }
  return QWidget::eventFilter(watched, event);
}

void StickyAvatar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
  schedule();
}

void StickyAvatar::attach() {
  row_ = parentWidget();
  QAbstractScrollArea* view = nullptr;
  for (QWidget* w = row_; w && !view; w = w->parentWidget()) view = qobject_cast<QAbstractScrollArea*>(w);
  // The row and its ancestors inside the viewport: any of them may move.
  QWidget* viewport = view ? view->viewport() : nullptr;
  QList<QPointer<QWidget>> chain;
  for (QWidget* w = row_; w && w != viewport && w != view; w = w->parentWidget()) chain << w;
  if (chain != watched_) {
    for (const QPointer<QWidget>& w : watched_)
      if (w) w->removeEventFilter(this);
    watched_ = chain;
    for (const QPointer<QWidget>& w : watched_) w->installEventFilter(this);
  }
  if (view != scrollView_) {
    disconnect(scrolled_);
    if (QObject* old = viewport_.data()) old->removeEventFilter(this);
    scrollView_ = view;
    viewport_ = viewport;
    if (view) {
      scrolled_ = connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &StickyAvatar::schedule);
      viewport->installEventFilter(this);
    }
  }
  schedule();
}

void StickyAvatar::schedule() {
  if (scheduled_ || !isVisible()) return;
  scheduled_ = true;
  // After the pending layout; dropped with this widget.
  QMetaObject::invokeMethod(
      this,
      [this] {
        scheduled_ = false;
        if (isVisible()) follow();
      },
      Qt::QueuedConnection);
}

void StickyAvatar::follow() {
  if (!child_ || !row_ || !scrollView_) return;
  QWidget* viewport = scrollView_->viewport();
  if (!row_->isVisible() || !isVisible() || viewport->size().isEmpty()) return;
  QWidget* window = row_->window();
  if (viewport->window() != window) return;
  // Negative when the row's top has scrolled above the viewport's top edge.
  const qreal top = row_->mapTo(window, QPoint(0, 0)).y() - viewport->mapTo(window, QPoint(0, 0)).y();
  const qreal room = row_->height() - avatarHeight_;
  const qreal next = room > 0 ? std::clamp(-top, 0.0, room) : 0.0;
  if (next == offset_) return;
  offset_ = next;
  place();
  Q_EMIT offsetChanged(offset_);
}

void StickyAvatar::place() {
  if (!child_) return;
  // Never below this widget's own bottom, wherever it sits in the row.
  const int lowest = std::max(0, height() - child_->height());
  child_->move(0, std::min(int(qRound(offset_)), lowest));
}

}  // namespace kivo::ui
