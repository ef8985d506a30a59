#include "ui/kit/option_list_accessible.h"

#include "ui/kit/popover_list.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>

namespace kivo::ui {

namespace option_list_accessible {

class RowAccessible;

// The popover's list view: its children are the option rows.
class ListAccessible : public QAccessibleWidget {
 public:
  explicit ListAccessible(KivoOptionListView* view) : QAccessibleWidget(view, QAccessible::List) {}
  ~ListAccessible() override {
    // The rows are the list's: they go with it (and with the view).
    for (QAccessible::Id id : std::as_const(byKey_)) QAccessible::deleteAccessibleInterface(id);
    for (QAccessible::Id id : std::as_const(byRow_)) QAccessible::deleteAccessibleInterface(id);
  }

  KivoOptionListView* view() const { return static_cast<KivoOptionListView*>(widget()); }
  const KivoOptionModel* optionModel() const {
    return view() ? qobject_cast<const KivoOptionModel*>(view()->model()) : nullptr;
  }
  // The rows as shown now.
  const KivoOptionList& options() const {
    reindex();
    return indexed_;
  }
  // The first row whose option has `key`; -1 when none has.
  int rowOfKey(const QString& key) const {
    reindex();
    return rowOfKey_.value(key, -1);
  }

  int childCount() const override {
    const KivoOptionModel* model = optionModel();
    return model ? model->rowCount() : 0;
  }
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override {
    KivoOptionListView* v = view();
    if (!v) return nullptr;
    const QModelIndex index = v->indexAt(v->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? child(index.row()) : nullptr;
  }

 private:
  // After the options changed: index their keys again.
  void reindex() const;
  // Drops the row objects whose key or position left the list. Only the
  // list's own calls do this, never a row's (which may be the one to go).
  void prune() const;

  mutable KivoOptionList indexed_;
  mutable QHash<QString, int> rowOfKey_;
  mutable bool pruneDue_ = false;
  mutable QHash<QString, QAccessible::Id> byKey_;  // rows that follow their option's key
  mutable QHash<int, QAccessible::Id> byRow_;      // rows that follow their position
};

// One option row, read as a button.
class RowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  // With a `key` the object follows the option that has it; without, it
  // stands for row `row`.
  RowAccessible(ListAccessible* list, QString key, int row) : list_(list), key_(std::move(key)), row_(row) {}

  const ListAccessible* list() const { return list_; }
  // The row this object stands for now; -1 once its option left the list.
  int row() const {
    if (!list_->isValid()) return -1;
    if (!key_.isEmpty()) return list_->rowOfKey(key_);
    return row_ < list_->options().size() ? row_ : -1;
  }

  bool isValid() const override { return row() >= 0; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return list_->window(); }
  QAccessibleInterface* parent() const override { return list_; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QString text(QAccessible::Text t) const override {
    const int r = row();
    if (r < 0) return {};
    const KivoOption& option = list_->options()[r];
    switch (t) {
      case QAccessible::Name: return option.label;
      case QAccessible::Description: return option.meta;
      case QAccessible::UserText: return option.key;
      default: return {};
    }
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    const int r = row();
    KivoOptionListView* view = list_->view();
    if (r < 0 || !view) return {};
    return view->visualRect(view->model()->index(r, 0)).translated(view->viewport()->mapToGlobal(QPoint(0, 0)));
  }
  QAccessible::Role role() const override { return QAccessible::Button; }
  QAccessible::State state() const override {
    QAccessible::State s;
    const int r = row();
    const KivoOptionModel* model = list_->optionModel();
    if (r < 0 || !model) {
      s.invalid = true;
      return s;
    }
    s.disabled = list_->options()[r].disabled;
    s.selectable = true;
    s.selected = model->isSelected(r);
    KivoOptionListView* view = list_->view();
    if (!view->isVisible()) s.invisible = true;
    else if (!view->viewport()->rect().intersects(view->visualRect(model->index(r)))) s.offscreen = true;
    return s;
  }

  void* interface_cast(QAccessible::InterfaceType t) override {
    return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override {
    const int r = row();
    return r >= 0 && !list_->options()[r].disabled ? QStringList{pressAction()} : QStringList();
  }
  void doAction(const QString& name) override {
    const int r = row();
    if (name == pressAction() && r >= 0) list_->view()->owner()->pickRow(r);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  ListAccessible* list_;
  QString key_;
  int row_;
};

void ListAccessible::reindex() const {
  const KivoOptionModel* model = optionModel();
  const KivoOptionList current = model ? model->options() : KivoOptionList();
  if (current.sharesWith(indexed_)) return;
  indexed_ = current;
  rowOfKey_.clear();
  rowOfKey_.reserve(current.size());
  for (qsizetype i = 0; i < current.size(); ++i) {
    const QString& key = current[i].key;
    if (!key.isEmpty() && !rowOfKey_.contains(key)) rowOfKey_.insert(key, int(i));
  }
  pruneDue_ = true;
}

void ListAccessible::prune() const {
  reindex();
  if (!pruneDue_) return;
  pruneDue_ = false;
  const KivoOptionList& current = indexed_;
  for (auto it = byKey_.begin(); it != byKey_.end();) {
    if (rowOfKey_.contains(it.key())) {
      ++it;
      continue;
    }
    QAccessible::deleteAccessibleInterface(it.value());
    it = byKey_.erase(it);
  }
  for (auto it = byRow_.begin(); it != byRow_.end();) {
    const int row = it.key();
    // A position whose row now has a key of its own is read through that key.
    const bool stays = row < current.size() && rowOfKey_.value(current[row].key, -1) != row;
    if (stays) {
      ++it;
      continue;
    }
    QAccessible::deleteAccessibleInterface(it.value());
    it = byRow_.erase(it);
  }
}

QAccessibleInterface* ListAccessible::child(int index) const {
  prune();
  const KivoOptionList& rows = indexed_;
  if (index < 0 || index >= rows.size()) return nullptr;
  const QString& key = rows[index].key;
  // A key met again further down cannot name two rows: the later row
  // follows its position.
  const bool keyed = !key.isEmpty() && rowOfKey_.value(key, -1) == index;
  QAccessible::Id& id = keyed ? byKey_[key] : byRow_[index];
  if (!id) {
    auto* self = const_cast<ListAccessible*>(this);
    id = QAccessible::registerAccessibleInterface(new RowAccessible(self, keyed ? key : QString(), index));
  }
  return QAccessible::accessibleInterface(id);
}

int ListAccessible::indexOfChild(const QAccessibleInterface* child) const {
  const auto* row = dynamic_cast<const RowAccessible*>(child);
  return row && row->list() == this ? row->row() : -1;
}

QAccessibleInterface* factory(const QString& className, QObject* object) {
  if (className == QLatin1String(KivoOptionListView::staticMetaObject.className()) && object && object->isWidgetType())
    return new ListAccessible(static_cast<KivoOptionListView*>(object));
  return nullptr;
}

}  // namespace option_list_accessible

void installOptionListAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(option_list_accessible::factory);
    return true;
  }();
  Q_UNUSED(installed);
}

}  // namespace kivo::ui
