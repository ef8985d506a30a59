#include "core/mail/mail_threads.h"

#include <QByteArray>
#include <QHash>
#include <QUrl>
#include <exception>
#include <utility>

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/json_values.h"
#include "core/session/session.h"
#include "core/session/shared_completion.h"

namespace kivo {

namespace mail_threads_detail {

// One fetch on its way, shared by every caller of its key.
struct PendingThread {
  std::shared_ptr<SharedCompletion> done = std::make_shared<SharedCompletion>();
  QList<QCborMap> messages;
};

}  // namespace mail_threads_detail

// Shared with the fetches, which may end after the cache is gone.
struct MailThreads::State {
  QHash<QString, QList<QCborMap>> threads;
  QHash<QString, std::shared_ptr<mail_threads_detail::PendingThread>> pending;
};

namespace mail_threads_detail {

QCoro::Task<> fetchThread(std::shared_ptr<MailThreads::State> state, std::shared_ptr<PendingThread> pending,
                          QPointer<Session> session, QString key, QString path) {
  try {
    if (!session) throw ApiException::closedClient();
    auto request = session->client()->request(path);
    const QCborMap reply = co_await std::move(request);
    pending->messages = JsonValues::list(reply, QStringLiteral("messages"));
    state->threads.insert(key, pending->messages);
  } catch (...) {
    if (state->pending.value(key) == pending) state->pending.remove(key);
    throw;
  }
  if (state->pending.value(key) == pending) state->pending.remove(key);
}

}  // namespace mail_threads_detail

MailThreads::MailThreads(Session* session) : m_session(session), m_state(std::make_shared<State>()) {}

MailThreads::~MailThreads() = default;

QString MailThreads::key(qint64 mailboxId, const QString& threadId) {
  return QString::number(mailboxId) + QLatin1Char(':') + threadId;
}

std::optional<QList<QCborMap>> MailThreads::cached(qint64 mailboxId, const QString& threadId) const {
  const auto it = m_state->threads.constFind(key(mailboxId, threadId));
  if (it == m_state->threads.constEnd()) return std::nullopt;
  return *it;
}

QCoro::Task<QList<QCborMap>> MailThreads::load(qint64 mailboxId, QString threadId) {
  using mail_threads_detail::PendingThread;
  const QString threadKey = key(mailboxId, threadId);
  if (const std::optional<QList<QCborMap>> known = cached(mailboxId, threadId)) co_return *known;
  std::shared_ptr<PendingThread> pending = m_state->pending.value(threadKey);
  if (!pending) {
    pending = std::make_shared<PendingThread>();
    m_state->pending.insert(threadKey, pending);
    // The thread id travels as one query component ("&", spaces and all).
    const QString path = QStringLiteral("/api/v1/mail/mailboxes/") + QString::number(mailboxId) +
                         QStringLiteral("/thread?thread_id=") + QString::fromLatin1(QUrl::toPercentEncoding(threadId));
    SharedCompletion::run(pending->done,
                          mail_threads_detail::fetchThread(m_state, pending, m_session, threadKey, path));
  }
  const std::shared_ptr<SharedCompletion> done = pending->done;
  co_await SharedCompletion::wait(done, true);
  // A copy: co_return moves from what it is given, and others share it.
  QList<QCborMap> messages = pending->messages;
  co_return messages;
}

void MailThreads::clear() { m_state->threads.clear(); }

}  // namespace kivo
