#pragma once
// How assistive technology reads the calendar's painted views. The time
// grid's day columns and all-day row, the month grid and the agenda rows
// paint their chips and rows (no widget per item), so each of those widgets
// is a `CalendarAccessibleView` and gets its own accessible object from an
// installed factory:
//
// - the view: its role and name (a day column is named by its date), its
//   children the painted items in paint order, nothing else;
// - an item: its role (a chip a button, an agenda row a list item, a day
//   header a heading, a "more" link a link), its name (the title and the
//   times), a description (the day, the calendar, the place), its box; the
//   press action opens the event as a tap would, and a meeting that may be
//   joined has a join action too.
//
// An item keeps its accessible object while an item with its key stays in
// the view. Items are read from the view only when assistive technology
// asks, again only after the view laid itself out anew.
#include "app_export.h"

#include <QAccessible>
#include <QList>
#include <QRect>
#include <QString>

namespace kivo::features {

struct CalendarAccessibleItem {
  QString key;  // unique in its view
  QString name;
  QString description;
  QRect rect;  // in the view's coordinates
  QAccessible::Role role = QAccessible::Button;
  bool pressable = true;
  bool joinable = false;
};

class CalendarAccessibleView {
 public:
  virtual ~CalendarAccessibleView() = default;
  virtual QAccessible::Role accessibleViewRole() const { return QAccessible::Grouping; }
  virtual QString accessibleViewName() const { return {}; }
  // Changes whenever the items may have changed (a new layout); the size of
  // the widget is checked besides.
  virtual quint64 accessibleGeneration() const = 0;
  virtual QList<CalendarAccessibleItem> accessibleItems() const = 0;
  // Presses the item with `key` (opens its event), or joins its meeting.
  virtual void activateAccessibleItem(const QString& key, bool join) = 0;
};

namespace calendar_accessible {
// Installs the factory of the views' accessible objects (once; later calls
// do nothing). The views call it when made.
KIVO_APP_EXPORT void install();
// The name of the join action of an item that may be joined.
KIVO_APP_EXPORT QString joinAction();
}  // namespace calendar_accessible

}  // namespace kivo::features
