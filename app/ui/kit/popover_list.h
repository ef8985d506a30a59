#pragma once
// The body of a combobox's popover: a list view over a model of
// `KivoOption` rows painted by a delegate (a list of 50,000 options costs
// only its visible rows), the empty-list message, and the optional footer
// action row. It never takes the keyboard focus: keys stay with the field.
#include "app_export.h"
#include "ui/kit/kit_widget.h"
#include "ui/kit/selection.h"

#include <QAbstractListModel>
#include <QListView>
#include <optional>

class QScrollBar;

namespace kivo::ui {

class Label;

// The options of a popover as a Qt model. Rows know whether they are the
// active (keyboard) row and the selected one (value equal to the control's).
class KIVO_APP_EXPORT KivoOptionModel : public QAbstractListModel {
  Q_OBJECT
 public:
  static constexpr int KeyRole = Qt::UserRole + 1;       // the option's key
  static constexpr int MetaRole = Qt::UserRole + 2;      // its secondary text
  static constexpr int ActiveRole = Qt::UserRole + 3;    // bool
  static constexpr int SelectedRole = Qt::UserRole + 4;  // bool
  using QAbstractListModel::QAbstractListModel;

  // New rows (a reset), unless `options` shares its data with the rows held.
  void setOptions(const KivoOptionList& options);
  void setActive(int index);
  void setValue(const QVariant& value);
  const KivoOptionList& options() const { return options_; }
  int active() const { return active_; }
  bool isSelected(int row) const;
  // The first row whose value equals the control's value; -1 when none.
  int selectedRow() const { return selected_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  void findSelected();
  KivoOptionList options_;
  int active_ = -1;
  QVariant value_;
  int selected_ = -1;
};

class KivoPopoverList;

// The popover's list view. Assistive technology reads each option row as a
// button named by its label, selected when its value equals the control's,
// disabled when the option is, and pressable; a row keeps its accessible
// object while its option's key stays in the list (the key is the row's
// QAccessible::UserText). See option_list_accessible.h.
class KIVO_APP_EXPORT KivoOptionListView : public QListView {
  Q_OBJECT
 public:
  KivoOptionListView(KivoPopoverList* owner, QWidget* parent);
  KivoPopoverList* owner() const { return owner_; }

 private:
  KivoPopoverList* owner_;
};

class KIVO_APP_EXPORT KivoPopoverList : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    KivoOptionList items;
    int activeIndex = -1;
    QVariant value;                              // the row with an equal value is the selected row
    std::function<void(int)> onHover;            // an enabled row was hovered
    std::function<void(const KivoOption&)> onPick;  // an enabled row was tapped
    QString emptyText;                           // shown instead of rows when there are none
    std::optional<KivoSelectFooter> footer;
    std::function<void()> onFooterTap;
  };
  explicit KivoPopoverList(Params params, QWidget* parent = nullptr);
  void setParams(const Params& params);
  const Params& params() const { return params_; }

  // Row height: 40 under the desktop layout, else 48.
  static int rowHeight(bool desktopLayout);
  int rowHeight() const { return rowHeight(desktopLayout()); }
  // The height the popover needs to show every row (or the message) and the footer.
  int contentHeight() const;

  QListView* listView() const { return list_; }
  QScrollBar* scrollBar() const;
  KivoOptionModel* model() const { return model_; }
  Label* emptyLabel() const { return empty_; }
  QWidget* footerRow() const { return footer_; }
  // Lays the popover out now (after a move, a resize or new rows), so that
  // its scroll range is current.
  void settle();
  // Where row `index` lies in the list's viewport; the row of an option key.
  QRect rowRect(int index) const;
  int indexOfKey(const QString& key) const;
  // Picks row `index` as a tap would (`onPick`); nothing for a disabled row
  // or an index outside the rows.
  void pickRow(int index);

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void hoverAt(const QPoint& at);
  Params params_;
  KivoOptionModel* model_;
  QListView* list_;
  QWidget* listArea_;
  Label* empty_;
  QWidget* footer_ = nullptr;
  int pressedRow_ = -1;
  bool itemsDirty_ = true;
};

}  // namespace kivo::ui
