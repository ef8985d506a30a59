#include "core/mail/mail_composition.h"

#include <QByteArray>
#include <QCborArray>
#include <QCborValue>
#include <QList>
#include <QStringList>
#include <QUuid>
#include <chrono>
#include <exception>
#include <kivo/clock.h>
#include <utility>

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/api_transfers.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/mail/mail_draft_store.h"
#include "core/mail/mail_errors.h"
#include "core/session/session.h"

namespace kivo {

namespace mail_composition_detail {

const QString kRailPath = QStringLiteral("/api/v1/mail/rail");
const QString kSendPath = QStringLiteral("/api/v1/mail/send");
const QString kAttachmentsPath = QStringLiteral("/api/v1/mail/attachments");
constexpr std::chrono::seconds kSenderCheckTimeout{10};

QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Recipients as one line: a list joined with ", ", else the value's text.
QString recipients(const QCborMap& draft, const QString& key) {
  const QCborValue value = draft.value(key);
  if (value.isArray()) {
    QStringList parts;
    for (const QCborValue& item : value.toArray())
      if (!item.isNull() && !item.isUndefined()) parts.append(JsonValues::textOf(item));
    return parts.join(QStringLiteral(", "));
  }
  return JsonValues::text(draft, key);
}

QCborValue utcText(const std::optional<QDateTime>& time) {
  if (!time) return QCborValue(QCborValue::Null);
  return time->toUTC().toString(Qt::ISODateWithMs);
}

// A failure of the send whose moment is known: before the request went out
// (nothing can have been sent) or after.
struct SendFailure {
  std::exception_ptr error;
  bool beforeRequest = false;
};

}  // namespace mail_composition_detail

MailComposition::MailComposition(Session* session, QCborMap record, QObject* parent)
    : QObject(parent), m_session(session), m_draft(std::move(record)) {
  // A server draft opened for editing always maps to the same local record.
  m_localId = JsonValues::text(m_draft, QStringLiteral("local_id"));
  if (m_localId.isEmpty()) {
    const qint64 serverId = JsonValues::number(m_draft, QStringLiteral("id"));
    m_localId = serverId < 1 ? mail_composition_detail::newUuid() : QStringLiteral("server-") + QString::number(serverId);
  }
}

MailComposition::~MailComposition() = default;

bool MailComposition::sessionOpen() const { return m_session && !m_session->isClosed(); }

void MailComposition::notify() {
  if (m_disposed || !sessionOpen()) return;
  Q_EMIT changed();
}

void MailComposition::dispose() {
  m_disposed = true;
  disconnect(this, &MailComposition::changed, nullptr, nullptr);
}

bool MailComposition::uncertain() const { return JsonValues::flag(m_draft, QStringLiteral("send_uncertain")); }

QCborMap MailComposition::payload() const {
  using mail_composition_detail::recipients;
  QCborMap body;
  body.insert(QStringLiteral("mailbox_id"), JsonValues::number(m_draft, QStringLiteral("mailbox_id")));
  for (const char* key : {"to", "cc", "bcc"}) {
    const QString name = QString::fromLatin1(key);
    body.insert(name, recipients(m_draft, name));
  }
  for (const char* key : {"subject", "body", "body_html"}) {
    const QString name = QString::fromLatin1(key);
    body.insert(name, JsonValues::text(m_draft, name));
  }
  const QCborValue replyTo = m_draft.value(QStringLiteral("in_reply_to_message_id"));
  body.insert(QStringLiteral("in_reply_to_message_id"),
              replyTo.isUndefined() ? QCborValue(QCborValue::Null) : replyTo);
  QCborArray attachments;
  for (const QCborMap& attachment : JsonValues::list(m_draft, QStringLiteral("attachments")))
    attachments.append(attachment);
  body.insert(QStringLiteral("attachments"), attachments);
  return body;
}

QCoro::Task<> MailComposition::persist() {
  if (m_handedOff || !sessionOpen()) co_return;
  MailDraftStore* store = m_session->mailDrafts();
  if (!store) throw KeyedStateError(QStringLiteral("mail.compose.accountClosed"));
  QCborMap record = m_draft;
  record.insert(QStringLiteral("local_id"), m_localId);
  // Local time without zone, as the records have always carried it.
  record.insert(QStringLiteral("updated_at"),
                m_session->clock()->now().toLocalTime().toString(Qt::ISODateWithMs));
  auto saving = store->save(m_localId, std::move(record));
  co_await std::move(saving);
}

QCoro::Task<> MailComposition::uploadPending() {
  QPointer<MailComposition> self(this);
  const QString localBytes = QStringLiteral("local_bytes");
  const QString attachmentsKey = QStringLiteral("attachments");
  for (qsizetype index = 0;; ++index) {
    if (!self) co_return;
    QCborArray attachments = m_draft.value(attachmentsKey).toArray();
    if (index >= attachments.size()) break;
    const QCborMap pending = attachments.at(index).toMap();
    if (!pending.contains(localBytes)) continue;
    if (!sessionOpen()) throw FormatError(QStringLiteral("mail.compose.accountClosed"));

    const auto decoded = QByteArray::fromBase64Encoding(JsonValues::text(pending, localBytes).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // Bytes that were stored damaged are not sent as something else.
    if (!decoded) throw FormatError(QStringLiteral("system.storage.readFailed"));
    QList<UploadFile> files{UploadFile{JsonValues::text(pending, QStringLiteral("filename")), *decoded}};
    UploadOptions options;
    options.fields.append({QStringLiteral("mailbox_id"),
                           QString::number(JsonValues::number(m_draft, QStringLiteral("mailbox_id")))});
    ApiClient* client = m_session->client();
    auto upload = client->uploadFiles(mail_composition_detail::kAttachmentsPath, QStringLiteral("file"),
                                      std::move(files), std::move(options));
    const QCborMap reply = co_await std::move(upload);
    if (!self) co_return;
    const QCborMap attachment = JsonValues::obj(reply, QStringLiteral("attachment"));
    if (JsonValues::text(attachment, QStringLiteral("path")).isEmpty())
      throw FormatError(QStringLiteral("mail.compose.attachmentUnconfirmed"));

    // The list read again: the draft may have changed during the upload.
    attachments = m_draft.value(attachmentsKey).toArray();
    qsizetype at = index < attachments.size() && attachments.at(index).toMap() == pending ? index : -1;
    for (qsizetype i = 0; at < 0 && i < attachments.size(); ++i)
      if (attachments.at(i).toMap() == pending) at = i;
    if (at < 0) continue;  // removed meanwhile: nothing to keep
    attachments[at] = attachment;
    m_draft.insert(attachmentsKey, attachments);
    // Saved at once, so a retried send never uploads it again.
    co_await persist();
  }
}

QCoro::Task<std::optional<QCborMap>> MailComposition::send(std::optional<QDateTime> scheduledAt,
                                                            bool checkedConnection) {
  using namespace mail_composition_detail;
  if (m_disposed || !sessionOpen() || m_sending || uncertain() || m_handedOff) co_return std::nullopt;
  if (payload().value(QStringLiteral("to")).toString().trimmed().isEmpty()) {
    m_error = QStringLiteral("mail.compose.recipientRequired");
    notify();
    co_return std::nullopt;
  }
  if (scheduledAt && *scheduledAt <= m_session->clock()->now()) {
    m_error = QStringLiteral("mail.compose.futureTime");
    notify();
    co_return std::nullopt;
  }
  m_sending = true;
  m_error.clear();
  notify();

  QPointer<MailComposition> self(this);
  SendFailure failure;
  try {
    // The sender must still be allowed to send from its mailbox.
    if (!checkedConnection) {
      std::optional<QCborMap> rail;
      std::exception_ptr railFailure;
      try {
        auto request = m_session->client()->request(kRailPath, QStringLiteral("GET"), QCborValue(), QString(),
                                                    kSenderCheckTimeout);
        rail = co_await std::move(request);
      } catch (...) {
        railFailure = std::current_exception();
      }
      if (!self) co_return std::nullopt;
      if (railFailure && mail::isConnectionFailure(railFailure)) {
        // No connection: queued on the device for the mail outbox.
        const QCborMap before = m_draft;
        m_draft.insert(QStringLiteral("queue_state"), QStringLiteral("waiting"));
        m_draft.insert(QStringLiteral("scheduled_at"), utcText(scheduledAt));
        m_draft.insert(QStringLiteral("send_key"), newUuid());
        m_draft.remove(QStringLiteral("queue_error"));
        try {
          co_await persist();
        } catch (...) {
          // Not queued after all: the draft stays as it was.
          if (self) m_draft = before;
          throw;
        }
        if (!self) co_return std::nullopt;
        m_handedOff = true;
        m_sending = false;
        notify();
        QCborMap queued;
        queued.insert(QStringLiteral("local_id"), m_localId);
        queued.insert(QStringLiteral("status"), kWaitingStatus);
        co_return queued;
      }
      if (railFailure) std::rethrow_exception(railFailure);
      const qint64 mailboxId = JsonValues::number(m_draft, QStringLiteral("mailbox_id"));
      bool allowed = false;
      for (const QCborMap& mailbox : JsonValues::list(*rail, QStringLiteral("mailboxes"))) {
        if (JsonValues::number(mailbox, QStringLiteral("id")) != mailboxId) continue;
        allowed = JsonValues::flag(mailbox, QStringLiteral("can_send"));
        break;
      }
      if (!allowed) throw FormatError(QStringLiteral("mail.compose.cannotSend"));
    }

    co_await uploadPending();
    if (!self) co_return std::nullopt;
    const QCborValue key = m_draft.value(QStringLiteral("send_key"));
    if (!key.isString() || key.toString().isEmpty()) m_draft.insert(QStringLiteral("send_key"), newUuid());
    // Marked before the request: from here on a lost answer may hide a sent mail.
    m_draft.insert(QStringLiteral("send_uncertain"), true);
    co_await persist();
    if (!self) co_return std::nullopt;
    // Closed meanwhile: the request never goes out.
    if (!sessionOpen()) throw FormatError(QStringLiteral("mail.compose.accountClosed"));
  } catch (...) {
    failure = {std::current_exception(), true};
  }

  if (!failure.error) {
    try {
      QCborMap body = payload();
      body.insert(QStringLiteral("send_at"), utcText(scheduledAt));
      const qint64 draftId = JsonValues::number(m_draft, QStringLiteral("id"));
      if (draftId >= 1) body.insert(QStringLiteral("draft_id"), draftId);
      auto request = m_session->client()->request(kSendPath, QStringLiteral("POST"), body,
                                                  JsonValues::text(m_draft, QStringLiteral("send_key")));
      const QCborMap reply = co_await std::move(request);
      if (!self) co_return std::nullopt;
      const QCborMap outbox = JsonValues::obj(reply, QStringLiteral("outbox"));
      // A reply without an entry id does not tell whether the mail went.
      if (JsonValues::number(outbox, QStringLiteral("id")) < 1)
        throw FormatError(QStringLiteral("mail.compose.uncertain"));
      m_handedOff = true;
      MailDraftStore* store = m_session ? m_session->mailDrafts() : nullptr;
      if (store) {
        auto removing = store->remove(m_localId);
        co_await std::move(removing);
      }
      if (!self) co_return std::nullopt;
      m_sending = false;
      notify();
      co_return outbox;
    } catch (...) {
      failure = {std::current_exception(), false};
    }
  }
  if (!self) co_return std::nullopt;

  if (m_handedOff) {
    // Accepted by the server, but the local record could not be removed.
    m_error = QStringLiteral("mail.compose.queuedNotCleared");
  } else {
    bool refused = failure.beforeRequest;
    if (!refused) {
      try {
        std::rethrow_exception(failure.error);
      } catch (const ApiException& e) {
        refused = e.status() >= 400 && e.status() <= 499 && e.status() != 408;
      } catch (...) {
      }
    }
    if (refused) {
      // Certainly not sent: the draft may be sent again.
      const QString text = api::errorText(failure.error);
      m_draft.insert(QStringLiteral("send_uncertain"), false);
      m_error = text;
      if (m_draft.contains(QStringLiteral("queue_state"))) {
        m_draft.insert(QStringLiteral("queue_state"), QStringLiteral("blocked"));
        m_draft.insert(QStringLiteral("queue_error"), text);
      }
      try {
        co_await persist();
      } catch (...) {
      }
      if (!self) co_return std::nullopt;
    } else {
      m_error = QStringLiteral("mail.compose.uncertain");
    }
  }
  m_sending = false;
  notify();
  co_return std::nullopt;
}

}  // namespace kivo
