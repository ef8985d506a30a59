#pragma once
// The external guests of an event's online meeting, without a window: the
// list read from the server, and the invitations and revocations sent
// through this state's own BusinessWrite (a write that may have reached the
// server is only ever sent again as itself). Nothing is reported back to
// the event's details.
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

namespace kivo {

class BusinessWrite;
class Session;

class KIVO_APP_EXPORT CalendarGuestsState : public QObject {
  Q_OBJECT
 public:
  CalendarGuestsState(Session* session, QCborMap event, QObject* parent = nullptr);
  ~CalendarGuestsState() override;

  // "/api/v1/meetings/{event id}/guests".
  Session* session() const;
  QString path() const;
  const QList<QCborMap>& guests() const { return guests_; }
  // A message key or text (shown through Translations::orRaw); empty: none.
  const QString& error() const { return error_; }
  bool busy() const { return busy_; }
  bool writeUncertain() const;

  // Reads the list; a failure keeps the guests shown and sets the error.
  QCoro::Task<> load();
  // Invites `name` (trimmed; nothing happens when it is blank) with `email`
  // (trimmed, null when blank). True when the server took it; `invited` is
  // emitted then, before the list is read again.
  QCoro::Task<bool> invite(QString name, QString email);
  // Revokes the guest `guestId`, then reads the list again.
  QCoro::Task<bool> revoke(qint64 guestId);

 signals:
  void changed();
  // An invitation went through: the view empties its inputs.
  void invited();

 private:
  QCoro::Task<bool> act(QString path, QString method, QCborMap body, bool invitation);

  QPointer<Session> session_;
  qint64 eventId_ = 0;
  std::shared_ptr<BusinessWrite> write_;
  QList<QCborMap> guests_;
  QString error_;
  bool busy_ = false;
  quint64 loads_ = 0;
};

}  // namespace kivo
