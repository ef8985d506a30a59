#pragma once
// The state of the calendar settings page: the calendars the server lets the
// user see and manage (`CalendarApi::calendars`), the page's one
// BusinessWrite for every calendar and feed write, the last failure, and
// the subscription feed's address. The address is fetched only when the
// user asks for it and lives only in this object (never stored or logged).
//
// Writes and feed requests are ignored while one runs (`busy`); a write
// whose outcome is uncertain keeps its request id, so only the same write
// may be sent again ("business.validate.retryFirst" for any other). Every
// successful write reloads the list; loads take a ticket so only the newest
// reply applies.
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QObject>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

namespace kivo {

class ApiClient;
class BusinessWrite;
class Translations;

// What the calendar editor starts with and offers.
struct CalendarEditorStart {
  QString name;
  QStringList colors;           // the offered colours, in the server's order
  std::optional<QString> color;  // none when nothing is offered
  bool shared = true;
  bool showShared = true;        // false for a personal calendar
};

class KIVO_APP_EXPORT CalendarSettingsState : public QObject {
  Q_OBJECT
 public:
  static inline const QString kCalendarsPath = QStringLiteral("/api/v1/meetings/calendars");
  static inline const QString kFeedPath = QStringLiteral("/api/v1/meetings/feed");
  static constexpr QRgb kFallbackColor = 0xFFD54C48;
  static constexpr int kNameLimit = 120;

  explicit CalendarSettingsState(ApiClient* client, QObject* parent = nullptr);
  ~CalendarSettingsState() override;

  const QCborMap& data() const { return data_; }
  QList<QCborMap> calendars() const;
  bool canCreate() const;
  const QString& error() const { return error_; }
  const QString& feedUrl() const { return feedUrl_; }
  bool loading() const { return loading_; }
  bool busy() const { return busy_; }
  bool uncertain() const;

  // Reads the calendars again; a failure becomes the error and keeps the list.
  QCoro::Task<> load();
  // One write through the page's BusinessWrite, then a reload; true when
  // the server accepted it. Ignored (false) while busy.
  QCoro::Task<bool> change(QString path, QCborMap body = {}, QString method = QStringLiteral("POST"));
  // {"hidden": !is_hidden} to the calendar's "/visibility".
  QCoro::Task<bool> toggleVisibility(QCborMap calendar);
  // {"is_active": !is_active}: archive an active calendar, restore another.
  QCoro::Task<bool> toggleArchived(QCborMap calendar);
  // Deletes the calendar (the page has asked first).
  QCoro::Task<bool> remove(QCborMap calendar);
  // Creates a calendar (no `calendar`) or edits `calendar` with the
  // editor's body.
  QCoro::Task<bool> save(std::optional<QCborMap> calendar, QCborMap body);
  // "GET" shows the feed's address, "POST" replaces it, "DELETE" revokes it.
  QCoro::Task<> subscription(QString method);

  // The calendar's colour in the list: "#rrggbb" read as opaque ARGB;
  // kFallbackColor when empty or unreadable.
  static QRgb listColor(const QString& color);
  // A colour choice's swatch: the text without its first "#" as RGB, opaque.
  static QRgb swatchColor(const QString& color);
  // "calendar.settings.role." + role when the translations know it, else the role.
  static QString roleLabel(const QString& role, const Translations& t);
  // The role of an active calendar, "calendar.settings.archived" for another.
  static QString roleLine(const QCborMap& calendar, const Translations& t);
  // What the editor starts with for `calendar` (none: a new calendar).
  static CalendarEditorStart editorStart(const QCborMap& data, const std::optional<QCborMap>& calendar);
  // The edit body, or none while the trimmed name is empty. "is_shared"
  // only when the tick is shown; a missing colour is sent as null.
  static std::optional<QCborMap> editBody(const QString& name, const std::optional<QString>& color, bool showShared,
                                          bool shared);
  static QString calendarPath(const QCborMap& calendar);

 Q_SIGNALS:
  void changed();

 private:
  void setBusy(bool busy);

  ApiClient* client_;
  std::unique_ptr<BusinessWrite> write_;
  QCborMap data_;
  QString error_;
  QString feedUrl_;
  bool loading_ = true;
  bool busy_ = false;
  quint64 loadTicket_ = 0;
};

}  // namespace kivo
