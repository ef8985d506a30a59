#include "core/session/standin_chat_outbox.h"

#include <QCborArray>
#include <QJsonArray>
#include <QJsonDocument>

#include "core/refresh/refresh.h"

namespace kivo::standin {

ChatOutbox::ChatOutbox(SessionStore* store, QString key) : m_store(store), m_key(std::move(key)) {}
ChatOutbox::~ChatOutbox() = default;

QCoro::Task<> ChatOutbox::flush() { co_return; }

QCoro::Task<> ChatOutbox::enqueue(QCborMap record) {
  if (m_closed) co_return;
  QCborArray queue;
  if (const std::optional<QString> stored = co_await m_store->read(m_key)) {
    if (const auto decoded = refresh::parseJson(stored->toUtf8()); decoded && decoded->isArray())
      queue = decoded->toArray();
  }
  const QString ref = record.value(QLatin1String("ref")).toString();
  for (const QCborValue& queued : queue)
    if (queued.toMap().value(QLatin1String("ref")).toString() == ref) co_return;
  queue.append(record);
  co_await m_store->write(m_key, QString::fromUtf8(QJsonDocument(queue.toJsonArray()).toJson(QJsonDocument::Compact)));
}

QCoro::Task<> ChatOutbox::close() {
  m_closed = true;
  co_return;
}

}  // namespace kivo::standin
