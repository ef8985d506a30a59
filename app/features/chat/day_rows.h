#pragma once
// The pieces of the message list that deal with days and the pointer:
//
// - `DayRule`: the separator between messages of different days, a line
//   with the day's name in a pill in the middle. The pill is a menu button
//   whose menu offers the date jumps ("recent", "week", "month",
//   "beginning", "date"); the rule only reports the chosen one, the pane
//   carries it out.
// - `DayPill`: the day's name in a pill, as the pane's floating day label
//   shows it over the list.
// - `DayRow`: wraps a message row and keeps it in the pane's registry of
//   built rows for as long as it exists, so the pane can find which day is
//   at the top of the list.
// - `RowHover`: rebuilds (or updates) a row's view when the pointer enters
//   or leaves it.
#include "app_export.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_widget.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace kivo::features {

// One entry of the day rule's jump menu: the value reported, and its text
// key. The header has no value and cannot be chosen; the divider neither.
struct KIVO_APP_EXPORT DayJumpEntry {
  enum class Kind { Header, Choice, Divider };
  Kind kind = Kind::Choice;
  QString value;
  QString key;
  int height = 36;
};

namespace day_rows {
// The header, the four quick jumps, a divider and the date choice.
KIVO_APP_EXPORT QList<DayJumpEntry> jumpEntries();
// The colour of the rule's lines and the pill's border: outline-variant,
// or on-background when the theme has none.
KIVO_APP_EXPORT QColor ruleLineColor(const ui::Theme& theme);
}  // namespace day_rows

// The menu of a day rule, an entry of the window's overlay layer below its
// button. It never takes the focus.
class KIVO_APP_EXPORT DayJumpMenu : public ui::KitWidget {
  Q_OBJECT
 public:
  explicit DayJumpMenu(QWidget* parent = nullptr);
  const QList<DayJumpEntry>& entries() const { return entries_; }
  // Where entry `index` lies in the menu.
  QRect entryRect(int index) const;
  QSize sizeHint() const override;

 Q_SIGNALS:
  void chosen(const QString& value);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent*) override;

 private:
  int entryAt(const QPoint& at) const;
  QList<DayJumpEntry> entries_;
  int hovered_ = -1;
};

// The pill of a day rule: the label and a menu mark; pressing it opens the
// jump menu below it.
class KIVO_APP_EXPORT DayRuleButton : public ui::KitControl {
  Q_OBJECT
 public:
  DayRuleButton(QString label, QWidget* parent = nullptr);
  const QString& label() const { return label_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString label_;
};

class KIVO_APP_EXPORT DayRule : public ui::KitWidget {
  Q_OBJECT
 public:
  // Told the value of the chosen jump.
  using JumpHandler = std::function<void(const QString& value)>;

  DayRule(QString label, JumpHandler onJump, QWidget* parent = nullptr);
  ~DayRule() override;
  const QString& label() const { return label_; }
  DayRuleButton* button() const { return button_; }
  // The open menu, if any.
  DayJumpMenu* menu() const { return menu_; }
  void openMenu();
  void closeMenu();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void place();
  QString label_;
  JumpHandler onJump_;
  DayRuleButton* button_;
  QPointer<DayJumpMenu> menu_;
};

class KIVO_APP_EXPORT DayPill : public ui::KitWidget {
  Q_OBJECT
 public:
  // The room the floating pill's shadow takes on each side.
  static constexpr int kShadowRoom = 6;

  DayPill(QString label, bool floating, QWidget* parent = nullptr);
  void setLabel(const QString& label);
  const QString& label() const { return label_; }
  bool floating() const { return floating_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;

 private:
  QString label_;
  bool floating_;
};

class DayRow;

// The rows of a pane that exist right now (built by the message list).
class KIVO_APP_EXPORT DayRowRegistry : public QObject {
  Q_OBJECT
 public:
  explicit DayRowRegistry(QObject* parent = nullptr) : QObject(parent) {}
  const QList<DayRow*>& rows() const { return rows_; }
  bool contains(const DayRow* row) const { return rows_.contains(row); }

 private:
  friend class DayRow;
  void add(DayRow* row);
  void remove(DayRow* row);
  QList<DayRow*> rows_;
};

class KIVO_APP_EXPORT DayRow : public QWidget {
  Q_OBJECT
 public:
  // Takes `child`. `registry` may be null (nothing registers).
  DayRow(std::optional<QDateTime> day, DayRowRegistry* registry, QWidget* child, QWidget* parent = nullptr);
  ~DayRow() override;
  const std::optional<QDateTime>& day() const { return day_; }
  QWidget* child() const { return child_; }

 private:
  std::optional<QDateTime> day_;
  QPointer<DayRowRegistry> registry_;
  QWidget* child_;
};

class KIVO_APP_EXPORT RowHover : public QWidget {
  Q_OBJECT
 public:
  // Gives the row's view for the hovered flag. `current` is the view built
  // before (null the first time): returning it keeps it (the builder has
  // brought it up to date), returning another widget replaces it.
  using Builder = std::function<QWidget*(bool hovered, QWidget* current)>;

  explicit RowHover(Builder builder, QWidget* parent = nullptr);
  // New data: builds again with the hovered flag as it stands.
  void setBuilder(Builder builder);
  bool hovered() const { return hovered_; }
  QWidget* child() const { return child_; }

 protected:
  bool event(QEvent* event) override;

 private:
  void build();
  Builder builder_;
  QPointer<QWidget> child_;
  bool hovered_ = false;
};

}  // namespace kivo::features
