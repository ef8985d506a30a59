#pragma once
// The wide shell's navigation rail: the product logo, the user's sidebar
// apps and the fixed Workspace entry, painted by one widget (no widget per
// entry). The home screen owns every piece of state and hands the rail its
// entries again with `setItems` whenever a badge, the selection or the order
// changes; the rail never reorders them itself. A press on a sidebar entry
// that moves beyond the start-drag distance drags it at once (no long
// press); the drop only reports `onReorder(from, to)`, and the rail keeps
// painting the order it was given until the next `setItems`.
//
// Assistive technology reads the rail as a tool bar whose children are its
// entries (logo, sidebar entries, Workspace), each a button named by its
// title with its selected state and a press action that taps it. The rail
// takes focus with Tab; Up and Down move between entries, Enter or Space
// taps, the menu key opens the entry's menu.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <functional>

namespace kivo::ui {

struct KIVO_APP_EXPORT RailItem {
  QString appId;       // empty: a home-page entry (the fixed Workspace entry)
  int page = 1;        // the home page an entry without app id stands for
  QString icon;        // icon name
  QString title;       // already translated
  int count = 0;       // badge count; 0 hides the badge
  QString badgeLabel;  // fixed badge label ("Messages", "Workspace") or empty
  bool selected = false;
  // "sidebar-rail-" + app id; "rail-workspace" for the fixed entry.
  QString key() const;
  // "rail-badge-" + the badge label, else the app id.
  QString badgeKey() const;
  friend bool operator==(const RailItem&, const RailItem&) = default;
};

namespace shell_rail {
// The badge's text of `count`: "" when hidden (0 or less), "99+" above 99.
KIVO_APP_EXPORT QString badgeText(int count);
}  // namespace shell_rail

class KIVO_APP_EXPORT ShellRail : public KitWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 60;

  explicit ShellRail(QWidget* parent = nullptr);
  ~ShellRail() override;

  // Equal entries cost a comparison: no relayout and no repaint. Entries
  // that changed only in badge or selection repaint only themselves.
  void setItems(QList<RailItem> sidebar, RailItem workspace);
  // Off while the order saves or its outcome is uncertain; turning it off
  // cancels a drag under way.
  void setDragEnabled(bool enabled);
  bool dragEnabled() const { return dragEnabled_; }

  std::function<void()> onLogo;                     // logo tapped
  std::function<void(const RailItem&)> onTap;       // an entry (sidebar or Workspace) tapped
  std::function<void(QPoint globalPos)> onMenu;     // secondary click on any entry, Workspace included
  std::function<void(int from, int to)> onReorder;  // drop: `to` counts positions without the dragged entry

  // For tests and assistive technology. Keys: "sidebar-rail-<id>",
  // "rail-workspace", "rail-logo". The visible part of the entry in the
  // rail's coordinates; empty when unknown or scrolled out.
  QRect itemRect(const QString& key) const;
  // "" when the badge is hidden; "99+" above 99.
  QString badgeText(const QString& badgeKey) const;
  QList<RailItem> sidebarItems() const { return sidebar_; }
  RailItem workspaceItem() const { return workspace_; }
  bool dragging() const { return drag_.active; }

  // The entries as assistive technology and the keyboard count them:
  // 0 the logo, then the sidebar entries, then the Workspace entry.
  int slotCount() const { return int(sidebar_.size()) + 2; }
  QString slotKey(int slot) const;
  // A key that names one slot even when two sidebar entries share an app id.
  QString slotId(int slot) const;
  int slotOfId(const QString& id) const;
  QString slotTitle(int slot) const;
  bool slotSelected(int slot) const;
  QRect slotRect(int slot) const;  // visible part, rail coordinates
  int slotAt(QPoint pos) const;    // -1 over no entry
  int focusedSlot() const { return hasFocus() ? focusSlot_ : -1; }
  // Taps the entry as a click would.
  void activateSlot(int slot);
  // Bumped whenever the entries' keys or their order change.
  quint64 structureGeneration() const { return structureGeneration_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void environmentChanged() override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  struct Drag {
    bool active = false;
    QString key;         // the dragged entry's slot id
    int from = -1;       // its sidebar index
    int to = -1;         // where it would land, counted without it
    int grabOffset = 0;  // pointer's distance below the entry's top
    QPoint pointer;      // last pointer position
  };

  // Geometry; content y counts from the list's top at scroll 0.
  int entryHeight() const { return entryHeight_; }
  QRect logoRect() const;
  QRect listRect() const;
  QRect workspaceRect() const;
  int dividerY() const;
  int contentHeight() const { return int(sidebar_.size()) * entryHeight_; }
  int maxScroll() const;
  void setScroll(int scroll);
  void scrollToSidebar(int index);
  // The full (unclipped) rect of sidebar entry `index` as painted now,
  // making room for a drag under way.
  QRect sidebarRect(int index) const;
  void measure();
  void rebuildIndex();

  void paintEntry(QPainter* p, const QRect& r, const RailItem& item, bool hovered, bool focused) const;
  void paintBadge(QPainter* p, const QRectF& icon, int count) const;
  void paintFocusRing(QPainter* p, const QRectF& r) const;
  QColor railColor() const;

  void setHover(int slot);
  void setFocusSlot(int slot);
  void updateSlot(int slot);
  void startDrag(int index, QPoint pos);
  void moveDrag(QPoint pos);
  void endDrag(bool drop);
  int dropIndex() const;
  void showMenu(int slot, QPoint globalPos);
  void announceFocus();

  QList<RailItem> sidebar_;
  RailItem workspace_;
  QHash<QString, int> slotOfId_;
  quint64 structureGeneration_ = 0;
  bool dragEnabled_ = true;
  int entryHeight_ = 52;
  int labelHeight_ = 12;
  int scroll_ = 0;
  int hoverSlot_ = -1;
  int focusSlot_ = -1;
  int pressSlot_ = -1;
  QPoint pressPos_;
  bool pressMoved_ = false;
  Drag drag_;
  QPixmap logoPixmap_;  // the product mark at the last device pixel ratio
};

}  // namespace kivo::ui
