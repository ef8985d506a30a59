#include "ui/shell/shell_rail.h"
#include "ui/shell/shell_chrome.h"

#include "core/i18n/text.h"
#include "ui/theme/icons.h"
#include "ui/theme/product_mark.h"
#include "ui/shell/rail_label.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace kivo::ui {

namespace shell_rail_detail {

constexpr int kRailLogoBox = 60;  // the logo's band at the top
constexpr int kRailLogoSize = 36;
constexpr int kRailLogoRadius = 9;
constexpr int kRailFooterGap = 6;  // above and below the divider
constexpr int kRailBottomPad = 6;
constexpr int kRailEntryTopPad = 8;
constexpr int kRailIconBox = 22;  // holds the 19-point glyph
constexpr qreal kRailIconSize = 19;
constexpr int kRailLabelGap = 3;
constexpr int kRailEntryBottomPad = 8;
constexpr int kRailSelectionBar = 3;
constexpr int kRailAutoScrollZone = 24;
constexpr qreal kRailLabelSize = 9;
const QString kRailLogoKey = QStringLiteral("rail-logo");

// ---- Assistive technology ----

class RailAccessible;

// One entry of the rail, read as a button. It follows its entry's slot id,
// wherever the entry moves, and is invalid once the entry is gone.
class RailEntryAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  RailEntryAccessible(RailAccessible* rail, QString id) : rail_(rail), id_(std::move(id)) {}

  ShellRail* widget() const;
  const RailAccessible* rail() const { return rail_; }
  int slot() const {
    ShellRail* w = widget();
    return w ? w->slotOfId(id_) : -1;
  }

  bool isValid() const override { return slot() >= 0; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override;
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QString text(QAccessible::Text t) const override {
    const int s = slot();
    if (s < 0) return {};
    switch (t) {
      case QAccessible::Name:
        return widget()->slotTitle(s);
      case QAccessible::UserText:
        return widget()->slotKey(s);
      default:
        return {};
    }
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    const int s = slot();
    if (s < 0) return {};
    const QRect r = widget()->slotRect(s);
    return r.isEmpty() ? QRect() : r.translated(widget()->mapToGlobal(QPoint(0, 0)));
  }
  QAccessible::Role role() const override { return QAccessible::Button; }
  QAccessible::State state() const override {
    QAccessible::State st;
    const int s = slot();
    if (s < 0) {
      st.invalid = true;
      return st;
    }
    ShellRail* w = widget();
    const bool on = w->slotSelected(s);
    st.focusable = true;
    st.focused = w->focusedSlot() == s;
    st.selectable = true;
    st.selected = on;
    st.checkable = true;
    st.checked = on;
    if (!w->isVisible())
      st.invisible = true;
    else if (w->slotRect(s).isEmpty())
      st.offscreen = true;
    return st;
  }

  void* interface_cast(QAccessible::InterfaceType t) override {
    return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override { return isValid() ? QStringList{pressAction()} : QStringList(); }
  void doAction(const QString& name) override {
    const int s = slot();
    if (name == pressAction() && s >= 0) widget()->activateSlot(s);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  RailAccessible* rail_;
  QString id_;
};

// The rail: a tool bar whose children are its entries, child i being slot i.
class RailAccessible : public QAccessibleWidget {
 public:
  explicit RailAccessible(ShellRail* rail) : QAccessibleWidget(rail, QAccessible::ToolBar) {}
  ~RailAccessible() override {
    // The entries' objects are the rail's: they go with it.
    for (QAccessible::Id id : std::as_const(byId_)) QAccessible::deleteAccessibleInterface(id);
  }

  ShellRail* rail() const { return static_cast<ShellRail*>(widget()); }

  int childCount() const override { return rail() ? rail()->slotCount() : 0; }
  QAccessibleInterface* child(int index) const override {
    ShellRail* w = rail();
    if (!w || index < 0 || index >= w->slotCount()) return nullptr;
    prune();
    const QString id = w->slotId(index);
    QAccessible::Id& handle = byId_[id];
    if (!handle)
      handle = QAccessible::registerAccessibleInterface(
          new RailEntryAccessible(const_cast<RailAccessible*>(this), id));
    return QAccessible::accessibleInterface(handle);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto* entry = dynamic_cast<const RailEntryAccessible*>(child);
    return entry && entry->rail() == this ? entry->slot() : -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    ShellRail* w = rail();
    if (!w) return nullptr;
    const int s = w->slotAt(w->mapFromGlobal(QPoint(x, y)));
    return s >= 0 ? child(s) : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    ShellRail* w = rail();
    const int s = w ? w->focusedSlot() : -1;
    return s >= 0 ? child(s) : nullptr;
  }

 private:
  // Drops the objects of entries that left the rail. Only the rail's own
  // calls do this, never an entry's (which may be the one to go).
  void prune() const {
    ShellRail* w = rail();
    if (w->structureGeneration() == generation_) return;
    generation_ = w->structureGeneration();
    for (auto it = byId_.begin(); it != byId_.end();) {
      if (w->slotOfId(it.key()) >= 0) {
        ++it;
        continue;
      }
      QAccessible::deleteAccessibleInterface(it.value());
      it = byId_.erase(it);
    }
  }

  mutable QHash<QString, QAccessible::Id> byId_;
  mutable quint64 generation_ = 0;
};

ShellRail* RailEntryAccessible::widget() const {
  return rail_->isValid() ? rail_->rail() : nullptr;
}
QWindow* RailEntryAccessible::window() const {
  return rail_->window();
}
QAccessibleInterface* RailEntryAccessible::parent() const {
  return rail_;
}

QAccessibleInterface* railAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String(ShellRail::staticMetaObject.className()) && object && object->isWidgetType())
    return new RailAccessible(static_cast<ShellRail*>(object));
  return nullptr;
}

}  // namespace shell_rail_detail

using namespace shell_rail_detail;

// ---- RailItem ----

QString RailItem::key() const {
  return appId.isEmpty() ? QStringLiteral("rail-workspace") : QStringLiteral("sidebar-rail-") + appId;
}

QString RailItem::badgeKey() const {
  return QStringLiteral("rail-badge-") + (badgeLabel.isEmpty() ? appId : badgeLabel);
}

QString shell_rail::badgeText(int count) {
  if (count <= 0) return {};
  return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

// ---- ShellRail ----

ShellRail::ShellRail(QWidget* parent) : KitWidget(parent) {
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(railAccessibleFactory);
    return true;
  }();
  Q_UNUSED(factoryInstalled);
  setObjectName(QStringLiteral("shell-rail"));
  setFixedWidth(kWidth);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  setFocusPolicy(Qt::TabFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  rebuildIndex();
  refreshEnvironment(true);
}

ShellRail::~ShellRail() {
  if (drag_.active) qApp->removeEventFilter(this);
}

void ShellRail::setItems(QList<RailItem> sidebar, RailItem workspace) {
  if (sidebar == sidebar_ && workspace == workspace_) return;
  bool structural = sidebar.size() != sidebar_.size() || workspace.key() != workspace_.key();
  for (qsizetype i = 0; !structural && i < sidebar.size(); ++i)
    structural = sidebar[i].key() != sidebar_[i].key();
  if (!structural) {
    // Badges, titles, icons or the selection: repaint the entries that changed.
    for (qsizetype i = 0; i < sidebar.size(); ++i)
      if (!(sidebar[i] == sidebar_[i])) update(sidebarRect(int(i)).intersected(listRect()));
    if (!(workspace == workspace_)) update(workspaceRect());
    sidebar_ = std::move(sidebar);
    workspace_ = std::move(workspace);
    // A dragged entry's ghost shows its new badge too.
    if (drag_.active) update();
    return;
  }
  const QString focusedId = focusSlot_ >= 0 && focusSlot_ < slotCount() ? slotId(focusSlot_) : QString();
  const QString pressedId = pressSlot_ >= 0 && pressSlot_ < slotCount() ? slotId(pressSlot_) : QString();
  sidebar_ = std::move(sidebar);
  workspace_ = std::move(workspace);
  rebuildIndex();
  // Focus and a press follow their entry; a drag whose entry left ends.
  focusSlot_ = focusedId.isEmpty() ? -1 : slotOfId(focusedId);
  if (hasFocus() && focusSlot_ < 0) focusSlot_ = 0;
  pressSlot_ = pressedId.isEmpty() ? -1 : slotOfId(pressedId);
  if (drag_.active) {
    const int slot = slotOfId(drag_.key);
    if (slot >= 1 && slot <= int(sidebar_.size())) {
      drag_.from = slot - 1;
      drag_.to = dropIndex();
    } else {
      endDrag(false);
    }
  }
  hoverSlot_ = -1;
  setScroll(scroll_);
  update();
  if (QAccessible::isActive()) {
    QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
  }
}

void ShellRail::setDragEnabled(bool enabled) {
  if (dragEnabled_ == enabled) return;
  dragEnabled_ = enabled;
  if (!enabled && drag_.active) endDrag(false);
}

// ---- Slots ----

QString ShellRail::slotKey(int slot) const {
  if (slot == 0) return kRailLogoKey;
  if (slot >= 1 && slot <= int(sidebar_.size())) return sidebar_[slot - 1].key();
  if (slot == int(sidebar_.size()) + 1) return workspace_.key();
  return {};
}

QString ShellRail::slotId(int slot) const {
  const QString key = slotKey(slot);
  // A key met again further down names its position instead.
  if (key.isEmpty() || slotOfId_.value(key, -1) == slot) return key;
  return key + QLatin1Char('#') + QString::number(slot);
}

int ShellRail::slotOfId(const QString& id) const {
  return slotOfId_.value(id, -1);
}

void ShellRail::rebuildIndex() {
  slotOfId_.clear();
  slotOfId_.reserve(slotCount());
  for (int s = 0; s < slotCount(); ++s) {
    const QString key = slotKey(s);
    if (!slotOfId_.contains(key))
      slotOfId_.insert(key, s);
    else
      slotOfId_.insert(key + QLatin1Char('#') + QString::number(s), s);
  }
  ++structureGeneration_;
}

QString ShellRail::slotTitle(int slot) const {
  if (slot == 0) return i18n::text(QStringLiteral("tabs.workspace"));
  if (slot >= 1 && slot <= int(sidebar_.size())) return sidebar_[slot - 1].title;
  if (slot == int(sidebar_.size()) + 1) return workspace_.title;
  return {};
}

bool ShellRail::slotSelected(int slot) const {
  if (slot >= 1 && slot <= int(sidebar_.size())) return sidebar_[slot - 1].selected;
  if (slot == int(sidebar_.size()) + 1) return workspace_.selected;
  return false;
}

QRect ShellRail::slotRect(int slot) const {
  if (slot == 0) return logoRect();
  if (slot >= 1 && slot <= int(sidebar_.size())) {
    // The dragged entry stands where its ghost is.
    if (drag_.active && slot - 1 == drag_.from) return {};
    return sidebarRect(slot - 1).intersected(listRect());
  }
  if (slot == int(sidebar_.size()) + 1) return workspaceRect();
  return {};
}

int ShellRail::slotAt(QPoint pos) const {
  if (pos.x() < 0 || pos.x() >= width()) return -1;
  if (logoRect().contains(pos)) return 0;
  if (workspaceRect().contains(pos)) return slotCount() - 1;
  if (!listRect().contains(pos)) return -1;
  for (int i = 0; i < int(sidebar_.size()); ++i)
    if (!(drag_.active && i == drag_.from) && sidebarRect(i).contains(pos)) return i + 1;
  return -1;
}

QRect ShellRail::itemRect(const QString& key) const {
  const int slot = slotOfId(key);
  return slot >= 0 ? slotRect(slot) : QRect();
}

QString ShellRail::badgeText(const QString& badgeKey) const {
  for (const RailItem& item : sidebar_)
    if (item.badgeKey() == badgeKey) return shell_rail::badgeText(item.count);
  if (workspace_.badgeKey() == badgeKey) return shell_rail::badgeText(workspace_.count);
  return {};
}

void ShellRail::activateSlot(int slot) {
  if (slot == 0) {
    if (auto fn = onLogo) fn();
    return;
  }
  if (slot < 1 || slot >= slotCount()) return;
  // A copy: the tap may hand the rail new entries before it returns.
  const RailItem item = slot == slotCount() - 1 ? workspace_ : sidebar_[slot - 1];
  if (auto fn = onTap) fn(item);
}

// ---- Geometry ----

QRect ShellRail::logoRect() const {
  return {(kWidth - kRailLogoSize) / 2, (kRailLogoBox - kRailLogoSize) / 2, kRailLogoSize, kRailLogoSize};
}

QRect ShellRail::workspaceRect() const {
  return {0, height() - kRailBottomPad - entryHeight_, kWidth, entryHeight_};
}

int ShellRail::dividerY() const {
  return workspaceRect().top() - kRailFooterGap - 1;
}

QRect ShellRail::listRect() const {
  const int bottom = dividerY() - kRailFooterGap;
  return {0, kRailLogoBox, kWidth, std::max(0, bottom - kRailLogoBox)};
}

int ShellRail::maxScroll() const {
  return std::max(0, contentHeight() - listRect().height());
}

void ShellRail::setScroll(int scroll) {
  const int clamped = std::clamp(scroll, 0, maxScroll());
  if (clamped == scroll_) return;
  scroll_ = clamped;
  update(listRect());
}

void ShellRail::scrollToSidebar(int index) {
  const int top = index * entryHeight_;
  const int view = listRect().height();
  if (top < scroll_)
    setScroll(top);
  else if (top + entryHeight_ > scroll_ + view)
    setScroll(top + entryHeight_ - view);
}

QRect ShellRail::sidebarRect(int index) const {
  int position = index;
  if (drag_.active && index != drag_.from) {
    // The others close the dragged entry's gap and open one where it would land.
    if (index > drag_.from) --position;
    if (position >= drag_.to) ++position;
  }
  return {0, listRect().top() - scroll_ + position * entryHeight_, kWidth, entryHeight_};
}

void ShellRail::measure() {
  // Room for a caption broken onto two lines.
  labelHeight_ = 2 * QFontMetrics(Theme::font(kRailLabelSize, 600)).height();
  entryHeight_ = kRailEntryTopPad + kRailIconBox + kRailLabelGap + labelHeight_ + kRailEntryBottomPad;
}

QSize ShellRail::sizeHint() const {
  return {kWidth, kRailLogoBox + contentHeight() + 2 * kRailFooterGap + 1 + entryHeight_ + kRailBottomPad};
}

QSize ShellRail::minimumSizeHint() const {
  return {kWidth, kRailLogoBox + entryHeight_ + 2 * kRailFooterGap + 1 + entryHeight_ + kRailBottomPad};
}

void ShellRail::environmentChanged() {
  measure();
  updateGeometry();
  setScroll(scroll_);
  update();
}

void ShellRail::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  setScroll(scroll_);
}

// ---- Painting ----

QColor ShellRail::railColor() const { return shell_chrome::background(theme()); }

void ShellRail::paintFocusRing(QPainter* p, const QRectF& r) const {
  p->save();
  p->setPen(QPen(withOpacity(Qt::white, 0.85), 2));
  p->setBrush(Qt::NoBrush);
  p->drawRoundedRect(r.adjusted(3, 3, -3, -3), 6, 6);
  p->restore();
}

void ShellRail::paintBadge(QPainter* p, const QRectF& icon, int count) const {
  const QString text = shell_rail::badgeText(count);
  if (text.isEmpty()) return;
  const QFont font = Theme::font(9, 700);
  const QFontMetricsF fm(font);
  const qreal h = std::max<qreal>(15, std::ceil(fm.height()) + 2);
  const qreal w = std::max(h, std::ceil(fm.horizontalAdvance(text)) + 8);
  // Over the icon's top right corner, kept inside the rail.
  const qreal left = std::min(icon.center().x() + 2, kWidth - 2 - w);
  const QRectF pill(left, icon.top() - 4, w, h);
  const Theme& t = theme();
  p->setPen(QPen(railColor(), 2));
  p->setBrush(t.tokensOrDefault().error.isValid() ? t.tokensOrDefault().error : t.scheme.error);
  p->drawRoundedRect(pill, h / 2, h / 2);
  p->setPen(Qt::white);
  p->setFont(font);
  p->drawText(pill, Qt::AlignCenter, text);
}

void ShellRail::paintEntry(QPainter* p, const QRect& r, const RailItem& item, bool hovered,
                           bool focused) const {
  const Theme& t = theme();
  if (item.selected) {
    p->fillRect(r, withOpacity(Qt::white, 0.10));
    QPainterPath bar;
    const QRectF b(r.left(), r.top() + 8, kRailSelectionBar, r.height() - 16);
    bar.addRoundedRect(b.adjusted(-kRailSelectionBar, 0, 0, 0), kRailSelectionBar, kRailSelectionBar);
    p->save();
    p->setClipRect(b);
    p->fillPath(bar, t.scheme.primary);
    p->restore();
  } else if (hovered) {
    p->fillRect(r, withOpacity(Qt::white, 0.06));
  }
  const QColor fg = item.selected ? QColor(Qt::white) : withOpacity(Qt::white, hovered ? 0.78 : 0.60);
  const QRectF icon(r.left() + (kWidth - kRailIconBox) / 2.0, r.top() + kRailEntryTopPad, kRailIconBox,
                    kRailIconBox);
  icons::paint(p, icon, item.icon, kRailIconSize, fg);
  const QRectF label(r.left(), icon.bottom() + kRailLabelGap, kWidth, labelHeight_);
  rail_label::paint(p, label, item.title, Theme::font(kRailLabelSize, item.selected ? 600 : 500), fg);
  paintBadge(p, icon, item.count);
  if (focused) paintFocusRing(p, r);
}

void ShellRail::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setClipRegion(event->region());
  const QColor background = railColor();
  p.fillRect(rect(), background);
  const int focused = focusedSlot();

  // The logo: the product mark on a rounded tile.
  const QRect logo = logoRect();
  if (event->region().intersects(logo.adjusted(-4, -4, 4, 4))) {
    if (hoverSlot_ == 0) {
      p.setPen(Qt::NoPen);
      p.setBrush(withOpacity(Qt::white, 0.10));
      p.drawRoundedRect(QRectF(logo).adjusted(-3, -3, 3, 3), kRailLogoRadius + 2, kRailLogoRadius + 2);
    }
    QPainterPath clip;
    clip.addRoundedRect(QRectF(logo), kRailLogoRadius, kRailLogoRadius);
    p.save();
    p.setClipPath(clip, Qt::IntersectClip);
    // The mark's tile fills the square so that the rail's own corners show.
    const int inset = kRailLogoSize / 32;
    const qreal dpr = devicePixelRatioF();
    if (logoPixmap_.isNull() || logoPixmap_.devicePixelRatio() != dpr)
      logoPixmap_ = productMarkPixmap(kRailLogoSize + 2 * inset, dpr);
    p.drawPixmap(logo.adjusted(-inset, -inset, inset, inset), logoPixmap_);
    p.restore();
    if (focused == 0) paintFocusRing(&p, QRectF(logo).adjusted(-5, -5, 5, 5));
  }

  // The sidebar list, clipped to its band.
  const QRect list = listRect();
  if (event->region().intersects(list)) {
    p.save();
    p.setClipRect(list, Qt::IntersectClip);
    for (int i = 0; i < int(sidebar_.size()); ++i) {
      if (drag_.active && i == drag_.from) continue;
      const QRect r = sidebarRect(i);
      if (!r.intersects(list) || !event->region().intersects(r)) continue;
      paintEntry(&p, r, sidebar_[i], hoverSlot_ == i + 1 && !drag_.active, focused == i + 1);
    }
    // More below: the list fades out over its last tenth.
    if (scroll_ < maxScroll()) {
      const int fade = std::max(1, list.height() / 10);
      QLinearGradient g(0, list.bottom() - fade, 0, list.bottom() + 1);
      g.setColorAt(0, withOpacity(background, 0));
      g.setColorAt(1, background);
      p.fillRect(QRect(list.left(), list.bottom() + 1 - fade, list.width(), fade), g);
    }
    p.restore();
  }

  // The divider and the fixed Workspace entry.
  p.fillRect(QRect(10, dividerY(), kWidth - 20, 1), withOpacity(Qt::white, 0.14));
  const QRect ws = workspaceRect();
  if (event->region().intersects(ws))
    paintEntry(&p, ws, workspace_, hoverSlot_ == slotCount() - 1 && !drag_.active,
               focused == slotCount() - 1);

  // The dragged entry follows the pointer, over everything else.
  if (drag_.active && drag_.from >= 0 && drag_.from < int(sidebar_.size())) {
    const int top = std::clamp(drag_.pointer.y() - drag_.grabOffset, list.top() - entryHeight_ / 2,
                               list.bottom() - entryHeight_ / 2);
    const QRect ghost(0, top, kWidth, entryHeight_);
    p.save();
    p.setClipping(false);
    p.fillRect(ghost, lerpColor(background, Qt::white, 0.16));
    p.setOpacity(0.95);
    paintEntry(&p, ghost, sidebar_[drag_.from], false, false);
    p.restore();
  }
}

// ---- Pointer ----

void ShellRail::setHover(int slot) {
  if (slot == hoverSlot_) return;
  updateSlot(hoverSlot_);
  hoverSlot_ = slot;
  updateSlot(hoverSlot_);
  if (slot >= 0)
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
}

void ShellRail::updateSlot(int slot) {
  if (slot < 0 || slot >= slotCount()) return;
  // The logo's hover tile and focus ring reach past its square.
  update(slot == 0 ? logoRect().adjusted(-6, -6, 6, 6) : slotRect(slot));
}

void ShellRail::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (event->button() == Qt::RightButton) {
    showMenu(slotAt(pos), event->globalPosition().toPoint());
    event->accept();
    return;
  }
  if (event->button() != Qt::LeftButton) return KitWidget::mousePressEvent(event);
  if (drag_.active) endDrag(false);
  pressSlot_ = slotAt(pos);
  pressPos_ = pos;
  pressMoved_ = false;
  event->accept();
}

void ShellRail::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (!(event->buttons() & Qt::LeftButton) || pressSlot_ < 0) {
    setHover(slotAt(pos));
    return;
  }
  if (drag_.active) {
    moveDrag(pos);
    return;
  }
  if (pressMoved_ || (pos - pressPos_).manhattanLength() < QApplication::startDragDistance()) return;
  pressMoved_ = true;
  // A moved press is no tap; it drags a sidebar entry while dragging is on.
  const bool sidebarEntry = pressSlot_ >= 1 && pressSlot_ <= int(sidebar_.size());
  if (sidebarEntry && dragEnabled_) {
    startDrag(pressSlot_ - 1, pressPos_);
    moveDrag(pos);
  }
}

void ShellRail::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return KitWidget::mouseReleaseEvent(event);
  const QPoint pos = event->position().toPoint();
  if (drag_.active) {
    drag_.pointer = pos;
    // A drop counts over the list's band; a rail's width of slack on either
    // side forgives a pointer that drifted sideways.
    const QRect band = listRect().adjusted(-kWidth, 0, kWidth, 0);
    endDrag(band.contains(pos));
  } else if (!pressMoved_ && pressSlot_ >= 0 && slotAt(pos) == pressSlot_) {
    const int slot = pressSlot_;
    pressSlot_ = -1;
    activateSlot(slot);
  }
  pressSlot_ = -1;
  pressMoved_ = false;
  setHover(rect().contains(pos) ? slotAt(pos) : -1);
  event->accept();
}

void ShellRail::leaveEvent(QEvent* event) {
  if (!drag_.active) setHover(-1);
  KitWidget::leaveEvent(event);
}

void ShellRail::wheelEvent(QWheelEvent* event) {
  if (maxScroll() == 0) return event->ignore();
  const int dy = !event->pixelDelta().isNull()
                     ? event->pixelDelta().y()
                     : int(std::lround(event->angleDelta().y() / 120.0 * entryHeight_));
  setScroll(scroll_ - dy);
  if (drag_.active)
    moveDrag(drag_.pointer);
  else
    setHover(slotAt(event->position().toPoint()));
  event->accept();
}

// ---- Dragging ----

void ShellRail::startDrag(int index, QPoint pos) {
  drag_ = Drag{};
  drag_.active = true;
  drag_.key = slotId(index + 1);
  drag_.from = index;
  drag_.to = index;
  drag_.grabOffset = pos.y() - sidebarRect(index).top();
  drag_.pointer = pos;
  hoverSlot_ = -1;
  setCursor(Qt::ClosedHandCursor);
  // Escape ends the drag wherever the keyboard focus is.
  qApp->installEventFilter(this);
  update();
}

int ShellRail::dropIndex() const {
  // The place, among the other entries closed up, nearest to the ghost:
  // the one its gap opens at, so the drop lands where the gap shows.
  const int others = int(sidebar_.size()) - 1;
  if (others <= 0) return 0;
  const int top = drag_.pointer.y() - drag_.grabOffset - listRect().top() + scroll_;
  const int nearest = int(std::floor(double(top) / entryHeight_ + 0.5));
  return std::clamp(nearest, 0, others);
}

void ShellRail::moveDrag(QPoint pos) {
  drag_.pointer = pos;
  // Near an edge of an overflowing list, each move scrolls it on.
  const QRect list = listRect();
  if (pos.y() < list.top() + kRailAutoScrollZone)
    setScroll(scroll_ - entryHeight_ / 4);
  else if (pos.y() > list.bottom() - kRailAutoScrollZone)
    setScroll(scroll_ + entryHeight_ / 4);
  drag_.to = dropIndex();
  update();
}

void ShellRail::endDrag(bool drop) {
  if (!drag_.active) return;
  const Drag done = drag_;
  drag_ = Drag{};
  qApp->removeEventFilter(this);
  unsetCursor();
  update();
  // The rail keeps its order: the home screen hands over the new one once saved.
  if (drop && done.to != done.from) {
    if (auto fn = onReorder) fn(done.from, done.to);
  }
}

// ---- Menu and keyboard ----

void ShellRail::showMenu(int slot, QPoint globalPos) {
  // Every entry but the logo has the menu.
  if (slot < 1) return;
  if (auto fn = onMenu) fn(globalPos);
}

void ShellRail::contextMenuEvent(QContextMenuEvent* event) {
  // Pointer menus were opened by the press.
  if (event->reason() != QContextMenuEvent::Mouse && focusSlot_ >= 1)
    showMenu(focusSlot_, mapToGlobal(slotRect(focusSlot_).center()));
  event->accept();
}

void ShellRail::setFocusSlot(int slot) {
  slot = std::clamp(slot, 0, slotCount() - 1);
  if (slot == focusSlot_) return;
  updateSlot(focusSlot_);
  focusSlot_ = slot;
  if (slot >= 1 && slot <= int(sidebar_.size())) scrollToSidebar(slot - 1);
  updateSlot(focusSlot_);
  announceFocus();
}

void ShellRail::announceFocus() {
  if (!QAccessible::isActive() || !hasFocus() || focusSlot_ < 0) return;
  QAccessibleEvent focus(this, QAccessible::Focus);
  focus.setChild(focusSlot_);
  QAccessible::updateAccessibility(&focus);
}

bool ShellRail::eventFilter(QObject* watched, QEvent* event) {
  const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
  if (!drag_.active || !key || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
    return KitWidget::eventFilter(watched, event);
  // Escape belongs to the drag: no shortcut and no dialog sees it.
  event->accept();
  if (event->type() == QEvent::KeyPress) endDrag(false);
  return true;
}

void ShellRail::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up:
      setFocusSlot(focusSlot_ - 1);
      break;
    case Qt::Key_Down:
      setFocusSlot(focusSlot_ + 1);
      break;
    case Qt::Key_Home:
      setFocusSlot(0);
      break;
    case Qt::Key_End:
      setFocusSlot(slotCount() - 1);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (!event->isAutoRepeat()) activateSlot(focusSlot_);
      break;
    default:
      return KitWidget::keyPressEvent(event);
  }
  event->accept();
}

void ShellRail::focusInEvent(QFocusEvent* event) {
  KitWidget::focusInEvent(event);
  if (focusSlot_ < 0 || focusSlot_ >= slotCount()) {
    // Start at the selected entry, else at the logo.
    int start = 0;
    for (int s = 1; s < slotCount(); ++s)
      if (slotSelected(s)) {
        start = s;
        break;
      }
    focusSlot_ = start;
  }
  if (focusSlot_ >= 1 && focusSlot_ <= int(sidebar_.size())) scrollToSidebar(focusSlot_ - 1);
  updateSlot(focusSlot_);
  announceFocus();
}

void ShellRail::focusOutEvent(QFocusEvent* event) {
  KitWidget::focusOutEvent(event);
  updateSlot(focusSlot_);
}

bool ShellRail::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int slot = slotAt(help->pos());
    if (slot < 0) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), slotTitle(slot), this, slotRect(slot));
    }
    return true;
  }
  return KitWidget::event(event);
}

}  // namespace kivo::ui
