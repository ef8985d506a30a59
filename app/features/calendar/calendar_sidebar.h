#pragma once
// The calendar page's sidebar: the user's calendars, each a check row in
// the calendar's colour that shows or hides its events, the manage button,
// and the next events ("up next", at most five), each opening its details.
// It follows the page state and rebuilds its rows only when the calendars,
// the hidden calendars or the next events change.
#include "app_export.h"

#include <QCborMap>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QSet>
#include <functional>

#include "ui/kit/controls.h"
#include "ui/kit/kit_widget.h"

class QVBoxLayout;

namespace kivo {
class CalendarScreenState;
}

namespace kivo::ui {
class Label;
}

namespace kivo::features {

// A calendar's colour: the text of "display_color" when the key is there,
// else of "color", read as "#" and hexadecimal digits; #D54C48 when it does
// not read.
KIVO_APP_EXPORT QColor calendarColor(const QCborMap& calendar);

// A calendar's check row: a box in the calendar's colour and its name on at
// most two lines. A press asks for the other value (`toggleRequested`); the
// box shows the state's value, never its own guess.
class KIVO_APP_EXPORT CalendarCheckRow : public ui::KitControl {
  Q_OBJECT
 public:
  CalendarCheckRow(const QString& name, const QColor& color, bool checked, QWidget* parent = nullptr);
  QColor color() const { return color_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 Q_SIGNALS:
  void toggleRequested(bool visible);

 protected:
  void nextCheckState() override;
  void paintEvent(QPaintEvent*) override;

 private:
  QString name_;
  QColor color_;
};

// An "up next" row: the title on at most two lines over its start.
class KIVO_APP_EXPORT CalendarUpNextRow : public ui::KitControl {
  Q_OBJECT
 public:
  CalendarUpNextRow(const QString& title, const QString& when, QWidget* parent = nullptr);
  QString when() const { return when_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString title_;
  QString when_;
};

class KIVO_APP_EXPORT CalendarSidebar : public ui::KitWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 190;
  CalendarSidebar(CalendarScreenState* state, std::function<void()> onManage, QWidget* parent = nullptr);

  QList<CalendarCheckRow*> calendarRows() const { return calendarRows_; }
  QList<CalendarUpNextRow*> upNextRows() const { return upNextRows_; }

 protected:
  void environmentChanged() override;

 private:
  void follow();
  void rebuild();

  QPointer<CalendarScreenState> state_;
  std::function<void()> onManage_;
  QVBoxLayout* column_;
  QList<ui::Label*> headings_;
  QList<CalendarCheckRow*> calendarRows_;
  QList<CalendarUpNextRow*> upNextRows_;
  // What the rows were built from.
  QList<QCborMap> builtCalendars_;
  QSet<qint64> builtHidden_;
  QList<QCborMap> builtUpNext_;
  bool built_ = false;
};

}  // namespace kivo::features
