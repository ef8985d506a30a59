#pragma once
// The state of one calendar's members page: the members reply ("owner",
// "can_manage", "members"), the people found by the last search, the role
// given to people added from it, the last failure and the page's one
// BusinessWrite. Adding a person and changing a member's role are the same
// POST; removing names the membership's id, never the user's.
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

namespace kivo {

class ApiClient;
class BusinessWrite;

class KIVO_APP_EXPORT CalendarMembersState : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMinimumSearch = 2;

  // `calendar` is the calendar's map from the settings list ("id", "name").
  CalendarMembersState(ApiClient* client, QCborMap calendar, QObject* parent = nullptr);
  ~CalendarMembersState() override;

  // "/api/v1/meetings/calendars/<id>/members".
  QString base() const;
  const QCborMap& calendar() const { return calendar_; }
  const QCborMap& data() const { return data_; }
  QList<QCborMap> members() const;
  bool canManage() const;
  const QList<QCborMap>& results() const { return results_; }
  const QString& search() const { return search_; }
  const QString& role() const { return role_; }
  const QString& error() const { return error_; }
  bool busy() const { return busyCount_ > 0; }
  bool uncertain() const;

  // The search field's text (no request).
  void setSearch(const QString& text);
  void setRole(const QString& role);

  // Reads the members; a failure becomes the error and keeps the last reply.
  QCoro::Task<> load();
  // Finds people for the trimmed search text (2 characters at least);
  // leaves `busy` and the error line alone unless it fails.
  QCoro::Task<> find();
  // Adds `userId` (or changes its role) with `role` (the selected role when
  // none), or with `remove` removes that membership. On success the search
  // and its results are cleared and the members read again.
  QCoro::Task<bool> share(qint64 userId, std::optional<QString> role = std::nullopt,
                          std::optional<qint64> remove = std::nullopt);

 Q_SIGNALS:
  void changed();
  // The search text was cleared by the state (after a successful write).
  void searchCleared();

 private:
  ApiClient* client_;
  QCborMap calendar_;
  std::unique_ptr<BusinessWrite> write_;
  QCborMap data_;
  QList<QCborMap> results_;
  QString search_;
  QString role_ = QStringLiteral("viewer");
  QString error_;
  // Shares in flight: a second one, refused by the write, must not end the
  // busy state of the first.
  int busyCount_ = 0;
  quint64 loadTicket_ = 0;
  quint64 findTicket_ = 0;
};

}  // namespace kivo
