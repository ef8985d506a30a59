#pragma once
// The state of the iCalendar import page. The client never reads the
// file's events itself: the file's text goes to the server for a preview
// (the events in the chosen window, with keys, duplicate and series flags,
// warnings and a review token), then again with the chosen keys and that
// token for the import. Every change of the inputs drops the preview.
//
// The import goes through the page's BusinessWrite: after an uncertain
// outcome the page stays locked and the same body is sent again under the
// same request id. Files are read on a worker thread; at most 1 MiB of
// strict UTF-8 is accepted.
#include "app_export.h"

#include <QCborMap>
#include <QDate>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

namespace kivo {

class ApiClient;
class BusinessWrite;
class Translations;

// A picked file as the worker read it: its name and text, or the error key
// or message that refused it.
struct CalendarImportFile {
  QString name;
  QString text;
  QString error;
};

class KIVO_APP_EXPORT CalendarImportState : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kMaxBytes = 1048576;
  static inline const QString kCalendarsPath = QStringLiteral("/api/v1/meetings/calendars");
  static inline const QString kPreviewPath = QStringLiteral("/api/v1/meetings/import/preview");
  static inline const QString kImportPath = QStringLiteral("/api/v1/meetings/import");

  // `today` starts the window (through is a year later).
  CalendarImportState(ApiClient* client, QDate today, QObject* parent = nullptr);
  ~CalendarImportState() override;

  const QList<QCborMap>& calendars() const { return calendars_; }
  std::optional<qint64> calendarId() const { return calendarId_; }
  const QString& content() const { return content_; }
  const QString& fileName() const { return fileName_; }
  QDate from() const { return from_; }
  QDate through() const { return through_; }
  const QString& timezone() const { return timezone_; }
  const QCborMap& review() const { return review_; }
  bool hasReview() const { return !review_.isEmpty(); }
  const QSet<QString>& selected() const { return selected_; }
  const QString& error() const { return error_; }
  bool loading() const { return loading_; }
  bool busy() const { return busy_; }
  bool uncertain() const;
  // No input may change: loading, busy or an import of uncertain outcome.
  bool locked() const { return loading_ || busy_ || uncertain(); }

  // The preview's events, read once when the preview came.
  const QList<QCborMap>& events() const { return events_; }
  QStringList warnings() const;
  // The chosen calendar's name; empty when the id is not among the calendars.
  QString calendarName() const;
  bool canPreview() const;
  bool canImport() const;

  // The five inputs both requests send.
  QCborMap input() const;
  // The inputs, the chosen keys sorted, the review token and "expires".
  QCborMap importBody() const;

  // Reads the calendars and the default time zone.
  QCoro::Task<> load();
  // Takes the picked file (none: cancelled, nothing changes), read on a
  // worker thread.
  QCoro::Task<> pick(std::optional<QString> path);
  // Reads a file as `pick` does (on the calling thread).
  static CalendarImportFile readFile(const QString& path);

  void setCalendar(qint64 id);
  // A new from date moves through along when through would end before it.
  void setFrom(QDate date);
  // Taken as it is, even before from: the server decides.
  void setThrough(QDate date);
  void setTimezone(const QString& text);
  // Drops the preview and the selection.
  void resetReview();

  QCoro::Task<> preview();
  void toggle(const QString& key, bool on);
  // Selects every event that is no duplicate, or clears the selection when
  // all of them are already selected.
  void selectAll();
  // The server's reply when the events were imported; none otherwise.
  QCoro::Task<std::optional<QCborMap>> import();

  static bool isDuplicate(const QCborMap& event);
  // The date text of one preview event.
  static QString importDateLabel(const QCborMap& event, const Translations& t);

 Q_SIGNALS:
  void changed();

 private:
  void notify() { Q_EMIT changed(); }
  void setReview(QCborMap review);

  ApiClient* client_;
  std::unique_ptr<BusinessWrite> write_;
  QList<QCborMap> calendars_;
  std::optional<qint64> calendarId_;
  QString content_;
  QString fileName_;
  QDate from_;
  QDate through_;
  QString timezone_;
  QCborMap review_;
  QList<QCborMap> events_;
  QSet<QString> tickable_;  // the keys of the events that are no duplicates
  QSet<QString> selected_;
  QString error_;
  bool loading_ = true;
  bool busy_ = false;
  bool picking_ = false;
};

}  // namespace kivo
