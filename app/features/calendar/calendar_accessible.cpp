#include "features/calendar/calendar_accessible.h"

#include "core/i18n/text.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace kivo::features {

namespace calendar_accessible_detail {

class ItemAccessible;

// A painted view: its children are its items.
class ViewAccessible : public QAccessibleWidget {
 public:
  ViewAccessible(QWidget* widget, CalendarAccessibleView* view)
      : QAccessibleWidget(widget, view->accessibleViewRole()), view_(view) {}
  ~ViewAccessible() override {
    // The items' objects are the view's: they go with it.
    for (QAccessible::Id id : std::as_const(byKey_)) QAccessible::deleteAccessibleInterface(id);
  }

  QWidget* viewWidget() const { return widget(); }
  // The items as laid out now.
  const QList<CalendarAccessibleItem>& items() const {
    refresh();
    return items_;
  }
  int indexOfKey(const QString& key) const {
    refresh();
    return indexOfKey_.value(key, -1);
  }
  void activate(const QString& key, bool join) {
    if (isValid() && indexOfKey(key) >= 0) view_->activateAccessibleItem(key, join);
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && isValid()) {
      const QString name = view_->accessibleViewName();
      if (!name.isEmpty()) return name;
    }
    return QAccessibleWidget::text(t);
  }
  int childCount() const override { return isValid() ? int(items().size()) : 0; }
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override {
    if (!isValid()) return nullptr;
    const QPoint at = widget()->mapFromGlobal(QPoint(x, y));
    const QList<CalendarAccessibleItem>& list = items();
    // The last painted (topmost) item wins.
    for (int i = int(list.size()) - 1; i >= 0; --i)
      if (list.at(i).rect.contains(at)) return child(i);
    return nullptr;
  }

 private:
  // Reads the items again after a new layout.
  void refresh() const {
    if (!isValid()) return;
    const quint64 generation = view_->accessibleGeneration();
    const QSize size = widget()->size();
    if (read_ && generation == generation_ && size == size_) return;
    read_ = true;
    generation_ = generation;
    size_ = size;
    items_ = view_->accessibleItems();
    indexOfKey_.clear();
    indexOfKey_.reserve(items_.size());
    for (int i = 0; i < items_.size(); ++i) {
      // A key met again names the later item by its place as well.
      QString& key = items_[i].key;
      if (indexOfKey_.contains(key)) key += QStringLiteral("#") + QString::number(i);
      indexOfKey_.insert(key, i);
    }
    pruneDue_ = true;
  }
  // Drops the objects of items that left. Only the view's own `child` does
  // this, never an item reading itself (which may be the one to go).
  void prune() const {
    refresh();
    if (!pruneDue_) return;
    pruneDue_ = false;
    for (auto it = byKey_.begin(); it != byKey_.end();) {
      if (indexOfKey_.contains(it.key())) {
        ++it;
        continue;
      }
      QAccessible::deleteAccessibleInterface(it.value());
      it = byKey_.erase(it);
    }
  }

  CalendarAccessibleView* view_;
  mutable bool read_ = false;
  mutable bool pruneDue_ = false;
  mutable quint64 generation_ = 0;
  mutable QSize size_;
  mutable QList<CalendarAccessibleItem> items_;
  mutable QHash<QString, int> indexOfKey_;
  mutable QHash<QString, QAccessible::Id> byKey_;
};

// One painted chip, link, row or day header.
class ItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  ItemAccessible(ViewAccessible* view, QString key) : view_(view), key_(std::move(key)) {}

  const ViewAccessible* view() const { return view_; }
  const QString& key() const { return key_; }
  // The item this object stands for now; null once it left the view.
  const CalendarAccessibleItem* item() const {
    if (!view_->isValid()) return nullptr;
    const int i = view_->indexOfKey(key_);
    return i >= 0 ? &view_->items().at(i) : nullptr;
  }

  bool isValid() const override { return item() != nullptr; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return view_->window(); }
  QAccessibleInterface* parent() const override { return view_; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QString text(QAccessible::Text t) const override {
    const CalendarAccessibleItem* it = item();
    if (!it) return {};
    switch (t) {
      case QAccessible::Name: return it->name;
      case QAccessible::Description: return it->description;
      case QAccessible::UserText: return it->key;
      default: return {};
    }
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    const CalendarAccessibleItem* it = item();
    if (!it) return {};
    const QWidget* w = view_->viewWidget();
    return QRect(w->mapToGlobal(it->rect.topLeft()), it->rect.size());
  }
  QAccessible::Role role() const override {
    const CalendarAccessibleItem* it = item();
    return it ? it->role : QAccessible::NoRole;
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    const CalendarAccessibleItem* it = item();
    if (!it) {
      s.invalid = true;
      return s;
    }
    const QWidget* w = view_->viewWidget();
    if (!w->isVisible()) s.invisible = true;
    else if (!w->visibleRegion().intersects(it->rect)) s.offscreen = true;
    return s;
  }

  void* interface_cast(QAccessible::InterfaceType t) override {
    return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override {
    const CalendarAccessibleItem* it = item();
    QStringList names;
    if (it && it->pressable) names.append(pressAction());
    if (it && it->joinable) names.append(calendar_accessible::joinAction());
    return names;
  }
  void doAction(const QString& name) override {
    const CalendarAccessibleItem* it = item();
    if (!it) return;
    // A copy: the view may lay itself out anew while it acts.
    const QString key = key_;
    if (name == pressAction() && it->pressable) view_->activate(key, false);
    else if (name == calendar_accessible::joinAction() && it->joinable) view_->activate(key, true);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  ViewAccessible* view_;
  QString key_;
};

QAccessibleInterface* ViewAccessible::child(int index) const {
  prune();
  const QList<CalendarAccessibleItem>& list = items_;
  if (index < 0 || index >= list.size()) return nullptr;
  QAccessible::Id& id = byKey_[list.at(index).key];
  if (!id) id = QAccessible::registerAccessibleInterface(new ItemAccessible(const_cast<ViewAccessible*>(this), list.at(index).key));
  return QAccessible::accessibleInterface(id);
}

int ViewAccessible::indexOfChild(const QAccessibleInterface* child) const {
  const auto* item = dynamic_cast<const ItemAccessible*>(child);
  return item && item->view() == this ? indexOfKey(item->key()) : -1;
}

// Asked for every class of an object's chain, most derived first: answers
// for the calendar's painted views only.
QAccessibleInterface* factory(const QString&, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  auto* view = dynamic_cast<CalendarAccessibleView*>(object);
  return view ? new ViewAccessible(static_cast<QWidget*>(object), view) : nullptr;
}

}  // namespace calendar_accessible_detail

namespace calendar_accessible {

void install() {
  static const bool installed = [] {
    QAccessible::installFactory(calendar_accessible_detail::factory);
    return true;
  }();
  Q_UNUSED(installed);
}

QString joinAction() { return i18n::text(QStringLiteral("calendar.joinMeeting")); }

}  // namespace calendar_accessible

}  // namespace kivo::features
