#pragma once
// The overlay layer of a top-level window: popovers, message bars, dialogs
// and their barriers are child widgets of the window stacked above its
// content (never separate popup windows), so the field that opened a popover
// keeps the keyboard focus. A press outside an entry is reported to it.
#include "app_export.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace kivo::ui {

class ModalBarrier;

class KIVO_APP_EXPORT OverlayLayer : public QObject {
  Q_OBJECT
 public:
  struct EntryOptions {
    // Scope lookups from inside the entry continue at the opener.
    QWidget* opener = nullptr;
    // A barrier under the entry covering `barrierArea` (the window when empty).
    bool barrier = false;
    QColor barrierColor = QColor(0, 0, 0, 0);
    QRect barrierArea;
    // Called on a mouse press outside the entry (on the barrier, when any).
    std::function<void()> onTapOutside;
    // Widgets whose presses count as inside the entry (the field that opened
    // a popover shares its tap group).
    QList<QPointer<QWidget>> tapGroup;
  };

  // The layer of `widget`'s window (created on first use).
  static OverlayLayer* of(const QWidget* widget);

  QWidget* window() const { return window_; }
  // Shows `entry` above everything inserted before it. The entry becomes a
  // child of the window; its owner positions it (see windowResized).
  void insert(QWidget* entry, EntryOptions options);
  // Hides the entry and its barrier and gives it back to the caller (who may
  // delete it); nothing happens for an unknown entry.
  void remove(QWidget* entry);
  bool contains(const QWidget* entry) const;
  QList<QWidget*> entries() const;
  ModalBarrier* barrierOf(const QWidget* entry) const;
  void setBarrierArea(const QWidget* entry, const QRect& area);

 Q_SIGNALS:
  void windowResized();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit OverlayLayer(QWidget* window);
  struct Entry {
    QPointer<QWidget> widget;
    QPointer<ModalBarrier> barrier;
    EntryOptions options;
  };
  void prune();
  QPointer<QWidget> window_;
  QList<Entry> entries_;
  quint64 lastPressTime_ = 0;
  QPoint lastPressAt_{-1, -1};
};

// The barrier drawn under a modal entry; it swallows pointer input.
class KIVO_APP_EXPORT ModalBarrier : public QWidget {
  Q_OBJECT
 public:
  ModalBarrier(const QColor& color, QWidget* window);
  QColor color() const { return color_; }

 Q_SIGNALS:
  void tapped();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;

 private:
  QColor color_;
};

}  // namespace kivo::ui
