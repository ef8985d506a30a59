#include "core/mail/mail_outbox.h"

#include <QDateTime>
#include <QList>
#include <chrono>
#include <exception>
#include <kivo/clock.h>
#include <utility>

#include "core/api/api_client.h"
#include "core/api/json_values.h"
#include "core/mail/mail_composition.h"
#include "core/mail/mail_draft_store.h"
#include "core/session/session.h"
#include "core/session/shared_completion.h"

namespace kivo {

namespace mail_outbox_detail {

const QString kOutboxRailPath = QStringLiteral("/api/v1/mail/rail");
constexpr std::chrono::seconds kOutboxRailTimeout{10};

// The rail's mailbox with that id, or none.
std::optional<QCborMap> railMailbox(const QCborMap& rail, qint64 id) {
  for (const QCborMap& mailbox : JsonValues::list(rail, QStringLiteral("mailboxes")))
    if (JsonValues::number(mailbox, QStringLiteral("id")) == id) return mailbox;
  return std::nullopt;
}

QCborMap blocked(QCborMap record, const QString& reason) {
  record.insert(QStringLiteral("queue_state"), QStringLiteral("blocked"));
  record.insert(QStringLiteral("queue_error"), reason);
  return record;
}

}  // namespace mail_outbox_detail

MailOutbox::MailOutbox(Session* session, QObject* parent)
    : AccountService(AccountServiceKind::MailOutbox, parent), m_session(session) {}

MailOutbox::~MailOutbox() = default;

bool MailOutbox::flushing() const { return m_running && !m_running->done(); }

QCoro::Task<> MailOutbox::send() { return flush(); }

QCoro::Task<> MailOutbox::flush(std::optional<QCborMap> rail) {
  // One flush at a time: a second caller shares the running one.
  if (flushing()) return SharedCompletion::wait(m_running, true);
  auto completion = std::make_shared<SharedCompletion>();
  m_running = completion;
  SharedCompletion::run(completion, run(std::move(rail)));
  return SharedCompletion::wait(completion, true);
}

QCoro::Task<> MailOutbox::run(std::optional<QCborMap> rail) {
  using namespace mail_outbox_detail;
  QPointer<MailOutbox> self(this);
  QPointer<Session> session = m_session;
  if (!session || session->isClosed()) co_return;
  MailDraftStore* drafts = session->mailDrafts();
  if (!drafts) co_return;

  const QList<QCborMap> records = co_await drafts->list();
  if (!self || !session || session->isClosed()) co_return;
  QList<QCborMap> waiting;
  for (const QCborMap& record : records) {
    if (JsonValues::text(record, QStringLiteral("queue_state")) != QStringLiteral("waiting")) continue;
    // An uncertain send may have gone out: only the user may repeat it.
    if (JsonValues::flag(record, QStringLiteral("send_uncertain"))) continue;
    waiting.append(record);
  }
  if (waiting.isEmpty()) co_return;

  QCborMap current;
  if (rail) {
    current = *rail;
  } else {
    auto request = session->client()->request(kOutboxRailPath, QStringLiteral("GET"), QCborValue(), QString(),
                                              kOutboxRailTimeout);
    current = co_await std::move(request);
    if (!self || !session) co_return;
  }

  for (const QCborMap& record : waiting) {
    if (!self || !session || session->isClosed()) break;
    const std::optional<QCborMap> mailbox =
        railMailbox(current, JsonValues::number(record, QStringLiteral("mailbox_id")));
    if (!mailbox || !JsonValues::flag(*mailbox, QStringLiteral("can_send"))) {
      MailComposition composition(session, blocked(record, QStringLiteral("mail.queue.senderBlocked")));
      co_await composition.persist();
      composition.dispose();
      continue;
    }
    const QDateTime scheduled =
        QDateTime::fromString(JsonValues::text(record, QStringLiteral("scheduled_at")), Qt::ISODateWithMs);
    // A send scheduled while offline is never sent late.
    if (scheduled.isValid() && scheduled <= session->clock()->now()) {
      MailComposition composition(session, blocked(record, QStringLiteral("mail.queue.scheduleMissed")));
      co_await composition.persist();
      composition.dispose();
      continue;
    }
    // The send records its own outcome in the record (gone, blocked or
    // uncertain).
    MailComposition composition(session, record);
    std::optional<QDateTime> at;
    if (scheduled.isValid()) at = scheduled;
    auto sending = composition.send(at, true);
    co_await std::move(sending);
    composition.dispose();
  }
}

QCoro::Task<> MailOutbox::moveToDrafts(QString localId) {
  QPointer<MailOutbox> self(this);
  if (std::shared_ptr<SharedCompletion> running = m_running) co_await SharedCompletion::wait(running, false);
  if (!self || !m_session) co_return;
  MailDraftStore* drafts = m_session->mailDrafts();
  if (!drafts) co_return;
  const QList<QCborMap> records = co_await drafts->list();
  if (!self || !m_session) co_return;
  for (QCborMap record : records) {
    if (JsonValues::text(record, QStringLiteral("local_id")) != localId) continue;
    record.remove(QStringLiteral("queue_state"));
    record.remove(QStringLiteral("queue_error"));
    auto saving = drafts->save(localId, std::move(record));
    co_await std::move(saving);
    co_return;
  }
}

}  // namespace kivo
