#pragma once
// The details of one calendar event or occurrence, as the calendar screen
// shows them in its side panel or in a modal page (the host adds the
// heading or page bar): time, recurrence, organiser, calendar, place, room,
// description, the join button, the answer chips, the attendees, the
// external guests' page, and edit, cancel and delete. Edit is handed back
// to the host with a scope; an answer is written here and shown at once;
// a cancellation or deletion is written here and then reported to the
// host, which reloads. The view never reads the event itself.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <QList>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace kivo {
class CalendarEventDetailsState;
class Session;
}  // namespace kivo

namespace kivo::ui {
class KitButton;
class KitChip;
class Label;
class SizedImageLoader;
}  // namespace kivo::ui

namespace kivo::features {

struct CalendarDetailsCallbacks {
  // The host closes the details and opens the editor with this scope.
  std::function<void(QString scope)> onEdit;
  // The event was cancelled or deleted: the host closes or clears the
  // details and reloads.
  std::function<void()> onChanged;
  // The host joins the event's online meeting.
  std::function<void()> onJoin;
};

// The attendees, painted in one widget (no widget per row): a 26-px avatar,
// the name taking the width, the answer at the end.
class KIVO_APP_EXPORT CalendarAttendeeList : public ui::KitWidget {
  Q_OBJECT
 public:
  struct Row {
    QString name;
    QString avatarUrl;
    QString answer;  // the answer's label
  };
  static constexpr int kAvatar = 26;
  static constexpr int kGap = 8;

  explicit CalendarAttendeeList(QList<Row> rows, QWidget* parent = nullptr);
  const QList<Row>& rows() const { return rows_; }
  int rowHeight() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void environmentChanged() override;

 private:
  QList<Row> rows_;
  ui::SizedImageLoader* pictures_;
};

class KIVO_APP_EXPORT CalendarEventDetails : public ui::KitWidget {
  Q_OBJECT
 public:
  CalendarEventDetails(Session* session, QCborMap event, QList<QCborMap> calendars, CalendarDetailsCallbacks callbacks,
                       QWidget* parent = nullptr);
  ~CalendarEventDetails() override;

  CalendarEventDetailsState* state() const { return state_; }
  QScrollArea* scrollArea() const { return scroll_; }

  // The actions, as the buttons run them.
  QCoro::Task<> edit();
  QCoro::Task<> remove(bool cancel);
  QCoro::Task<> rsvp(QString answer);
  QCoro::Task<> openGuests();

 protected:
  void environmentChanged() override;

 private:
  void rebuild();
  void sync();
  QWidget* detail(const QString& icon, const QString& text, const QString& key);

  CalendarEventDetailsState* state_;
  CalendarDetailsCallbacks callbacks_;
  QScrollArea* scroll_;
  QPointer<QWidget> content_;
  QPointer<ui::Label> error_;
  QPointer<ui::Label> saved_;
  QList<QPointer<ui::KitChip>> chips_;
  QList<QPointer<ui::KitButton>> busyButtons_;
};

namespace calendar_details {
// Asks, for a recurring event, whether `action` ("edit", "cancel",
// "delete") applies to this occurrence or the whole series: "occurrence",
// "series", or none when the dialog is cancelled or dismissed. "series" at
// once, with no dialog, for a single event.
KIVO_APP_EXPORT QCoro::Task<std::optional<QString>> askScope(QWidget* context, QCborMap event, QString action);
// The confirmation before cancelling or deleting; true only from its
// confirm button.
KIVO_APP_EXPORT QCoro::Task<bool> confirmRemoval(QWidget* context, QCborMap event, QString scope, bool cancel);
}  // namespace calendar_details

}  // namespace kivo::features
