#pragma once
// The author's avatar beside the first message of a block, kept in view:
// when the message row is taller than what the list shows and its top has
// scrolled away, the avatar slides down to the top edge of the viewport,
// but never below its own row. It works in any vertical scroll view (the
// nearest enclosing QAbstractScrollArea) and needs nothing from it.
//
// Place it in the message row's layout without a vertical alignment, so it
// gets the row's height; the avatar (its child) moves inside it. A move
// repaints only the avatar; neither it nor the row is rebuilt, and the
// position is worked out at most once per frame.
#include "app_export.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QAbstractScrollArea;

namespace kivo::ui {

class KIVO_APP_EXPORT StickyAvatar : public QWidget {
  Q_OBJECT
 public:
  // `avatarHeight`: 26 in the desktop layout, 30 in the compact one. Takes
  // `child` (the avatar).
  StickyAvatar(qreal avatarHeight, QWidget* child, QWidget* parent = nullptr);
  ~StickyAvatar() override;

  // How far the avatar is moved down, in pixels.
  qreal offset() const { return offset_; }
  QWidget* child() const { return child_; }
  // The scroll view whose position is followed (none outside one).
  QAbstractScrollArea* scrollView() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 Q_SIGNALS:
  void offsetChanged(qreal offset);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Finds the row and the nearest scroll view again; a new one is listened to.
  void attach();
  // Runs `follow` once after the pending events (the next frame's layout).
  void schedule();
  void follow();
  void place();

  qreal avatarHeight_;
  QPointer<QWidget> child_;
  QPointer<QWidget> row_;
  // The row and its ancestors up to the viewport, whose moves are heard.
  QList<QPointer<QWidget>> watched_;
  QPointer<QAbstractScrollArea> scrollView_;
  QPointer<QObject> viewport_;
  QMetaObject::Connection scrolled_;
  qreal offset_ = 0;
  bool scheduled_ = false;
};

}  // namespace kivo::ui
