#pragma once
// The filter row of list pages and the heading row of pages.
//
// `KivoFilterWrap` takes a page's filter controls (search field, chips,
// tabs, selects, toggles), commands and add button. On a window at least
// 640 wide they simply flow in a wrap. On a narrower window it recognises
// what each control is (`filter_wrap::kind`): it keeps the search and the
// choice controls in view, folds the other filters behind a "Filters"
// toggle and, under the shell, moves the add action (and, for page
// headings, icon commands) up into the shell's top bar through a
// `ShellPageActions`. `KivoHeadingWrap` does the same for a page heading
// whose first child is the page title, which it hands to the shell's bar.
//
// Controls are recognised by class and by their key (object name): a
// labelled `KitButton` whose key holds "create", "new" or "add" as a
// dash-separated word is an add action; a plain line edit whose key holds
// "search" is the search. Wrappers are looked through: a plain QWidget whose
// layout holds exactly one widget and is not a row (a horizontal box) or a
// wrap (a FlowLayout) stands for that widget. A plain QWidget laid out as a
// row or a wrap whose children are all choices is a choice group.
#include "app_export.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/kit_widget.h"
#include "ui/kit/page_actions.h"

#include <QPointer>
#include <QScrollArea>
#include <optional>

class QAbstractButton;
class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace kivo::ui {

class KitIconButton;

enum class FilterKind { add, choice, command, search, field };

namespace filter_wrap {
// The view a control stands for, wrappers looked through.
KIVO_APP_EXPORT QWidget* inner(QWidget* view);
// True for keys of add actions: "(^|-)(create|new|add)(-|$)".
KIVO_APP_EXPORT bool isAddKey(const QString& key);
// The add action a control stands for, or none.
KIVO_APP_EXPORT std::optional<ShellAction> asAdd(QWidget* view);
KIVO_APP_EXPORT FilterKind kind(QWidget* view);
// A row or wrap of at least one child, all of them choices.
KIVO_APP_EXPORT bool choiceGroup(QWidget* view);
// A choice group's children, each flattened again; else the view itself.
KIVO_APP_EXPORT QList<QWidget*> flatten(QWidget* view);
// An icon button of any sort or a menu button.
KIVO_APP_EXPORT bool barIcon(QWidget* view);
// Tabs or a segmented control.
KIVO_APP_EXPORT bool isTrack(QWidget* view);
// A line edit whose key holds "search".
KIVO_APP_EXPORT bool keyed(QWidget* view);
// The bar action standing for an icon command, with its badge and enabled
// state as they are now.
KIVO_APP_EXPORT ShellAction iconAction(QWidget* view);
}  // namespace filter_wrap

// Widgets moved out of their layout for a while and put back exactly where
// they were. Loans are returned in the reverse order of taking.
class KIVO_APP_EXPORT LayoutLoans {
 public:
  ~LayoutLoans() = default;
  // Takes `widget` out of its parent's layout (remembering the place).
  void take(QWidget* widget);
  // Puts every taken widget back.
  void restoreAll();
  bool isEmpty() const { return loans_.isEmpty(); }

 private:
  struct Loan {
    QPointer<QWidget> widget;
    QPointer<QWidget> parent;
    int index = -1;
    int stretch = 0;
    Qt::Alignment alignment;
  };
  QList<Loan> loans_;
};

// A row of widgets `spacing` apart, only as wide as they need, that scrolls
// sideways when its place is narrower; the row sits at the start (or end)
// of a wider place.
class KIVO_APP_EXPORT KivoScrollRow : public QScrollArea {
  Q_OBJECT
 public:
  explicit KivoScrollRow(int spacing, bool alignEnd = false, QWidget* parent = nullptr);
  void add(QWidget* widget);
  QList<QWidget*> widgets() const;
  QWidget* row() const { return row_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fit();
  QWidget* row_;
  QHBoxLayout* rowLayout_;
  bool alignEnd_;
};

class KIVO_APP_EXPORT KivoFilterWrap : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QList<QWidget*> children;  // owned by the wrap
    int spacing = 0;
    int runSpacing = 0;
    FlowLayout::RunAlignment crossAxisAlignment = FlowLayout::RunAlignment::Start;
    bool headingIcons = false;  // icon and menu buttons may go up into the shell's bar
  };
  explicit KivoFilterWrap(Params params, QWidget* parent = nullptr);
  ~KivoFilterWrap() override;
  // Children passed again are kept, children left out are deleted; the
  // expanded state is kept.
  void setParams(const Params& params);
  const Params& params() const { return params_; }
  // Gives the children back to the caller, restored as they came.
  QList<QWidget*> takeChildren();

  // The filter kind of a control, or none for a plain field.
  static std::optional<FilterKind> kindOf(QWidget* view);
  // Whether a wrap of these children would show anything in the page.
  static bool showsInline(const QWidget* context, const QList<QWidget*>& children, bool headingIcons = false);

  bool isNarrow() const { return narrow_; }
  bool isHoisting() const { return hoisting_; }
  bool expanded() const { return expanded_; }
  // The filters toggle (narrow form with a search and folded fields).
  QAbstractButton* filtersToggle() const;
  // The carrier of the hoisted actions, when any.
  ShellPageActions* shellActions() const { return shellActions_; }
  // The lines of the narrow form, top to bottom (the wrap itself in the wide form).
  QList<QWidget*> lines() const;
  // The container of the folded fields (narrow form), when any.
  QWidget* foldedFields() const { return folded_; }

 protected:
  void environmentChanged() override;
  bool event(QEvent* event) override;

 private:
  void arrange(bool force);
  void dismantle();
  void buildWide();
  void buildNarrow();
  Params params_;
  bool expanded_ = false;
  bool built_ = false;
  bool narrow_ = false;
  bool hoisting_ = false;
  QWidget* content_ = nullptr;  // everything laid out; rebuilt on each arrangement
  QWidget* folded_ = nullptr;
  QPointer<KitIconButton> toggle_;
  ShellPageActions* shellActions_ = nullptr;
  QList<QWidget*> lines_;
  QList<QWidget*> hidden_;  // hoisted children, kept but not shown
  LayoutLoans loans_;
  // Controls stretched to the full line in the narrow form (their own width
  // limits come back with the wide form).
  struct Widened {
    QPointer<QWidget> widget;
    int minimumWidth;
    int maximumWidth;
    QSizePolicy policy;
  };
  void widen(QWidget* widget);
  QList<Widened> widened_;
};

// A page heading: on a narrow window under the shell, its first child (a
// text label) becomes the shell bar's title and the rest go into a filter
// wrap with heading icons; otherwise a wrap of all children, centred across
// each line.
class KIVO_APP_EXPORT KivoHeadingWrap : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QList<QWidget*> children;  // owned
    int spacing = 0;
    int runSpacing = 0;
    FlowLayout::RunAlignment alignment = FlowLayout::RunAlignment::Start;
  };
  explicit KivoHeadingWrap(Params params, QWidget* parent = nullptr);
  ~KivoHeadingWrap() override;
  void setParams(const Params& params);
  const Params& params() const { return params_; }
  // Gives the children back to the caller without a parent (to be shown
  // again where they go), as KivoFilterWrap::takeChildren does.
  QList<QWidget*> takeChildren();

  bool hoistsTitle() const { return hoistsTitle_; }
  ShellPageTitle* pageTitle() const { return pageTitle_; }
  KivoFilterWrap* filterWrap() const { return filterWrap_; }

 protected:
  void environmentChanged() override;
  bool event(QEvent* event) override;

 private:
  void arrange(bool force);
  void dismantle();
  Params params_;
  bool built_ = false;
  bool hoistsTitle_ = false;
  QWidget* content_ = nullptr;
  ShellPageTitle* pageTitle_ = nullptr;
  KivoFilterWrap* filterWrap_ = nullptr;
};

}  // namespace kivo::ui
