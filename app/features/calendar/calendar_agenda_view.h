#pragma once
// The agenda view of the calendar page: the days of the 30-day window that
// have events, each under a header with its date, one row per event. The
// rows are painted by one list widget (no widget per row), which the
// compact month shares for the selected day's events.
#include "app_export.h"
#include "core/calendar/calendar_layout.h"
#include "features/calendar/calendar_accessible.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <functional>
#include <optional>

class QScrollArea;

namespace kivo {
class CalendarScreenState;
}
namespace kivo::ui {
class EmptyState;
}

namespace kivo::features {

// Event rows under optional day headers: a 19-px icon in the event's colour
// (a video icon for a meeting), the title over the times, the calendar and
// the place, and a join button for a meeting that may be joined (else a
// chevron). Only the rows in view are painted. Assistive technology reads
// the day headers as headings and the rows as list items named by title and
// times, which open (and join) as taps do.
class KIVO_APP_EXPORT CalendarAgendaList : public ui::KitWidget, public CalendarAccessibleView {
  Q_OBJECT
 public:
  struct Item {
    QDate day;        // a header when `event` is -1
    int event = -1;   // index into the events
  };
  struct Params {
    QList<QCborMap> events;
    // What the page read of each event when it loaded (in the order of
    // `events`); when empty, rows read the maps themselves.
    QList<calendar::EventFacts> facts;
    QList<Item> items;
    std::function<void(const QCborMap&)> onOpen;
    std::function<void(const QCborMap&)> onJoin;
  };
  explicit CalendarAgendaList(Params params, QWidget* parent = nullptr);
  // Rows whose taps open and join through the page's state.
  static Params paramsFor(CalendarScreenState* state);
  void setParams(Params params);
  const Params& params() const { return params_; }

  int count() const { return int(params_.items.size()); }
  QRectF itemBox(int item) const;
  // The join button of an event row (empty when it has none).
  QRectF joinBox(int item) const;
  std::optional<int> itemAt(QPointF at) const;
  // "HH:mm – HH:mm · calendar · place", or "calendar.allDay" for an
  // all-day event; a start alone when the end does not read.
  static QString subtitle(const QCborMap& event);
  static QString subtitle(const QCborMap& event, const std::optional<calendar::EventTimes>& times);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  QAccessible::Role accessibleViewRole() const override { return QAccessible::List; }
  quint64 accessibleGeneration() const override { return generation_; }
  QList<CalendarAccessibleItem> accessibleItems() const override;
  void activateAccessibleItem(const QString& key, bool join) override;

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void measure();
  qreal rowHeight() const;
  qreal headerHeight() const;

  Params params_;
  QList<qreal> tops_;  // the top of each item, and the end
  quint64 generation_ = 0;
  std::optional<int> hovered_;
  std::optional<int> pressed_;
  bool pressedJoin_ = false;
};

class KIVO_APP_EXPORT CalendarAgendaView : public ui::KitWidget {
  Q_OBJECT
 public:
  static constexpr int kDays = 30;

  explicit CalendarAgendaView(CalendarScreenState* state, QWidget* parent = nullptr);
  ~CalendarAgendaView() override;

  CalendarAgendaList* list() const { return list_; }
  QScrollArea* scroll() const { return scroll_; }
  // Shown when no day of the window has events and nothing is loading.
  ui::EmptyState* emptyState() const { return empty_; }

  void rebuild();

 private:
  QPointer<CalendarScreenState> state_;
  calendar::CalendarDayIndexCache index_;
  QScrollArea* scroll_;
  CalendarAgendaList* list_;
  ui::EmptyState* empty_;
};

}  // namespace kivo::features
