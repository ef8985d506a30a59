#pragma once
// The working copy of one outgoing mail: saved locally after each change,
// its pending attachments uploaded, and sent once with the draft's send key
// as the idempotency key. A send whose outcome is unknown leaves the draft
// marked uncertain, and nothing sends it again by itself. Without a
// connection the draft is queued as "waiting" for the session's mail outbox.
#include "app_export.h"

#include <QCborMap>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

namespace kivo {

class Session;

class KIVO_APP_EXPORT MailComposition : public QObject {
  Q_OBJECT
 public:
  // The status text of the object `send` gives for a mail queued on the
  // device (data, not a translation key).
  static inline const QString kWaitingStatus = QStringLiteral("Waiting for connection");

  MailComposition(Session* session, QCborMap record, QObject* parent = nullptr);
  ~MailComposition() override;

  // Sends now (no `scheduledAt`) or schedules. Gives the server's outbox
  // entry when it accepted the send; {local_id, status} when the mail was
  // queued for lack of a connection; none when nothing was sent (`error`
  // tells why). `checkedConnection` skips the sender check (the outbox
  // has done it).
  QCoro::Task<std::optional<QCborMap>> send(std::optional<QDateTime> scheduledAt = std::nullopt,
                                            bool checkedConnection = false);
  // Uploads the attachments that exist only locally, each saved at once;
  // fails with the first failure.
  QCoro::Task<> uploadPending();
  // Saves the draft locally (never after the hand-over, nor once the
  // session is closed); fails with the store's failure.
  QCoro::Task<> persist();

  // The body of a send.
  QCborMap payload() const;
  bool uncertain() const;
  const QString& localId() const { return m_localId; }
  const QCborMap& draft() const { return m_draft; }
  const QString& error() const { return m_error; }
  const QString& notice() const { return m_notice; }
  bool sending() const { return m_sending; }
  bool handedOff() const { return m_handedOff; }
  bool disposed() const { return m_disposed; }
  // Marks the composition disposed and lets its listeners go.
  void dispose();

 Q_SIGNALS:
  void changed();

 private:
  bool sessionOpen() const;
  void notify();

  QPointer<Session> m_session;
  QString m_localId;
  QCborMap m_draft;
  QString m_error;
  QString m_notice;
  bool m_sending = false;
  bool m_handedOff = false;
  bool m_disposed = false;
};

}  // namespace kivo
