#include "core/outbox/outbox.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/storage/store.h"

#include <QCborArray>
#include <QSet>
#include <QCoreApplication>
#include <coroutine>
#include <exception>
#include <vector>

namespace kivo {

namespace detail_outbox {

// A one-shot completion that any number of coroutines can await. Waiters are
// resumed from queued calls, never inside `set`, so a long chain of edits
// does not nest. A failure given to `set` is rethrown to every waiter.
class Latch {
 public:
  bool isSet() const { return set_; }

  void set(std::exception_ptr failure = nullptr) {
    if (set_) return;
    set_ = true;
    failure_ = std::move(failure);
    std::vector<std::coroutine_handle<>> waiters;
    waiters.swap(waiters_);
    for (std::coroutine_handle<> handle : waiters) {
      if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [handle] { handle.resume(); }, Qt::QueuedConnection);
      else
        handle.resume();
    }
  }

  class Awaiter {
   public:
    explicit Awaiter(Latch& latch) : latch_(latch) {}
    bool await_ready() const noexcept { return latch_.set_; }
    void await_suspend(std::coroutine_handle<> handle) { latch_.waiters_.push_back(handle); }
    void await_resume() const {
      if (latch_.failure_) std::rethrow_exception(latch_.failure_);
    }

   private:
    Latch& latch_;
  };

  Awaiter operator co_await() { return Awaiter(*this); }

 private:
  bool set_ = false;
  std::exception_ptr failure_;
  std::vector<std::coroutine_handle<>> waiters_;
};

QString outboxRef(const QCborMap& record) { return JsonValues::text(record, QStringLiteral("ref")); }

bool outboxHas(const QCborMap& record, const QString& key) {
  const QCborValue value = record.value(key);
  return !value.isUndefined() && !value.isNull();
}

QList<QCborMap> decodeOutboxQueue(const std::optional<QString>& text) {
  if (!text || text->trimmed().isEmpty()) return {};
  const std::optional<QCborValue> decoded = json::decode(text->toUtf8());
  if (!decoded || !decoded->isArray()) throw FormatError(QStringLiteral("chat.outboxModel.unreadable"));
  QList<QCborMap> records;
  for (const QCborValue& value : decoded->toArray()) {
    if (!value.isMap()) throw FormatError(QStringLiteral("chat.outboxModel.unreadable"));
    records.append(value.toMap());
  }
  return records;
}

// The first record not marked failed, in queue order.
std::optional<QCborMap> firstCandidate(const QList<QCborMap>& records) {
  for (const QCborMap& record : records)
    if (!record.contains(QStringLiteral("failed"))) return record;
  return std::nullopt;
}

// The run's edits: drop the sent record, or mark it refused for good.
std::function<QList<QCborMap>(QList<QCborMap>)> dropRecord(const QString& ref) {
  return [ref](QList<QCborMap> records) {
    records.removeIf([&](const QCborMap& queued) { return outboxRef(queued) == ref; });
    return records;
  };
}

std::function<QList<QCborMap>(QList<QCborMap>)> markFailed(const QString& ref, const QString& reason) {
  return [ref, reason](QList<QCborMap> records) {
    for (QCborMap& queued : records)
      if (outboxRef(queued) == ref) queued.insert(QStringLiteral("failed"), reason);
    return records;
  };
}

QString encodeOutboxQueue(const QList<QCborMap>& records) {
  QCborArray list;
  for (const QCborMap& record : records) list.append(record);
  return QString::fromUtf8(json::encode(list));
}

}  // namespace detail_outbox

using detail_outbox::Latch;

Outbox::Outbox(ApiClient* client, std::shared_ptr<Store> store, QString key, QObject* parent)
    : QObject(parent), client_(client), store_(std::move(store)), key_(std::move(key)), tail_(std::make_shared<Latch>()) {
  tail_->set();
}

Outbox::~Outbox() = default;

bool Outbox::holdsBack(const ApiException& failure) {
  const int status = failure.status();
  if (status <= 0 || status >= 500) return true;
  if (status >= 200 && status < 300) return true;  // an unreadable 2xx reply
  return status == 401 || status == 408 || status == 429;
}

// ---- Queue edits -------------------------------------------------------------

QCoro::Task<QList<QCborMap>> Outbox::list() {
  const std::optional<QString> text = co_await store_->read(key_);
  co_return detail_outbox::decodeOutboxQueue(text);
}

QCoro::Task<> Outbox::edit(Transform transform) {
  const QPointer<Outbox> self(this);
  const std::shared_ptr<Latch> previous = tail_;
  const std::shared_ptr<Latch> mine = std::make_shared<Latch>();
  tail_ = mine;
  co_await *previous;

  std::exception_ptr failure;
  try {
    if (self && !closed_) {
      QList<QCborMap> records = co_await list();
      if (self && !closed_) {
        const QList<QCborMap> next = transform(std::move(records));
        co_await store_->write(key_, detail_outbox::encodeOutboxQueue(next));
        if (self && !closed_) Q_EMIT changes();
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // Later edits go on whatever happened to this one.
  mine->set();
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> Outbox::enqueue(QCborMap record) {
  return edit([record = std::move(record)](QList<QCborMap> records) {
    const QString ref = detail_outbox::outboxRef(record);
    for (const QCborMap& queued : std::as_const(records))
      if (detail_outbox::outboxRef(queued) == ref) return records;
    records.append(record);
    return records;
  });
}

QCoro::Task<> Outbox::remove(QString ref) {
  return edit([this, ref = std::move(ref)](QList<QCborMap> records) {
    if (sending_ == ref) throw KeyedStateError(QStringLiteral("chat.outboxModel.sending"));
    records.removeIf([&](const QCborMap& record) { return detail_outbox::outboxRef(record) == ref; });
    return records;
  });
}

QCoro::Task<> Outbox::retry(QString ref) {
  return edit([ref = std::move(ref)](QList<QCborMap> records) {
    for (QCborMap& record : records)
      if (detail_outbox::outboxRef(record) == ref) record.remove(QStringLiteral("failed"));
    return records;
  });
}

// ---- Sending -------------------------------------------------------------------

QCoro::Task<> Outbox::flush() {
  std::shared_ptr<Latch> done = running_;
  if (!done) {
    done = std::make_shared<Latch>();
    running_ = done;
    run(done);  // runs on by itself; `done` tells how it ended
  }
  co_await *done;
}

QCoro::Task<> Outbox::run(std::shared_ptr<Latch> done) {
  const QPointer<Outbox> self(this);
  std::exception_ptr failure;
  try {
    co_await sendAll();
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) sending_.reset();
  if (self && running_ == done) running_.reset();
  done->set(failure);
}

QCoro::Task<> Outbox::sendAll() {
  const QPointer<Outbox> self(this);
  for (;;) {
    {
      const std::shared_ptr<Latch> tail = tail_;
      co_await *tail;
    }
    if (!self || closed_) co_return;
    const QList<QCborMap> records = co_await list();
    if (!self) co_return;
    const std::optional<QCborMap> candidate = detail_outbox::firstCandidate(records);
    if (!candidate || closed_) co_return;
    const QCborMap record = *candidate;
    const QString ref = detail_outbox::outboxRef(record);
    sending_ = ref;

    const qint64 parent = JsonValues::number(record, QStringLiteral("parent_id"));
    const QString path =
        parent < 1 ? QStringLiteral("/api/v1/chat/conversations/%1/messages")
                         .arg(JsonValues::number(record, QStringLiteral("conversation_id")))
                   : QStringLiteral("/api/v1/chat/messages/%1/replies").arg(parent);
    QCborMap body;
    body.insert(QStringLiteral("client_ref"), ref);
    body.insert(QStringLiteral("body"), JsonValues::text(record, QStringLiteral("body")));
    body.insert(QStringLiteral("picked"), detail_outbox::outboxHas(record, QStringLiteral("picked"))
                                              ? record.value(QStringLiteral("picked"))
                                              : QCborValue(QCborArray()));
    if (detail_outbox::outboxHas(record, QStringLiteral("quoted_id")))
      body.insert(QStringLiteral("quoted_id"), record.value(QStringLiteral("quoted_id")));
    if (detail_outbox::outboxHas(record, QStringLiteral("attachments")))
      body.insert(QStringLiteral("attachments"), record.value(QStringLiteral("attachments")));
    if (parent >= 1) body.insert(QStringLiteral("broadcast"), JsonValues::flag(record, QStringLiteral("broadcast")));
    if (parent == 0) body.insert(QStringLiteral("urgent"), JsonValues::flag(record, QStringLiteral("urgent")));

    QCborMap reply;
    std::optional<ApiException> refusal;
    try {
      reply = co_await client_->request(path, QStringLiteral("POST"), body, ref);
    } catch (const ApiException& e) {
      refusal = e;
    }
    if (!self) co_return;

    if (refusal) {
      if (holdsBack(*refusal)) {
        // Tried again, with the same request id, at the next flush.
        sending_.reset();
        co_return;
      }
      // Refused for good: marked, and the next records still go out.
      co_await edit(detail_outbox::markFailed(ref, refusal->message()));
      if (!self) co_return;
      sending_.reset();
      continue;
    }

    const QCborMap message = api::object(reply.value(QStringLiteral("message")));
    std::optional<QCborMap> delivered;
    if (!closed_ && JsonValues::number(message, QStringLiteral("id")) >= 1) {
      delivered = deliveredRecord(record, message, parent);
      rememberDelivered(ref, *delivered);
    }
    co_await edit(detail_outbox::dropRecord(ref));
    if (!self) co_return;
    if (!closed_ && delivered) Q_EMIT deliveries(*delivered);
    sending_.reset();
  }
}

void Outbox::rememberDelivered(const QString& ref, const QCborMap& record) {
  for (auto& [known, kept] : delivered_) {
    if (known == ref) {
      kept = record;
      return;
    }
  }
  delivered_.append({ref, record});
}

QCborMap Outbox::deliveredRecord(const QCborMap& record, const QCborMap& message, qint64 parent) {
  QCborMap out = message;
  out.insert(QStringLiteral("client_ref"), JsonValues::text(record, QStringLiteral("ref")));
  out.insert(QStringLiteral("conversation_id"), JsonValues::number(record, QStringLiteral("conversation_id")));
  const bool reply = parent >= 1;
  out.insert(QStringLiteral("parent_message_id"), reply ? QCborValue(parent) : QCborValue(QCborValue::Null));
  if (!detail_outbox::outboxHas(message, QStringLiteral("broadcast")))
    out.insert(QStringLiteral("broadcast"), reply && JsonValues::flag(record, QStringLiteral("broadcast")));
  return out;
}

// ---- Delivered records and closing ---------------------------------------------

QList<QCborMap> Outbox::deliveredFor(qint64 conversationId, std::optional<qint64> threadId) const {
  QList<QCborMap> out;
  const qint64 thread = threadId.value_or(0);
  for (const auto& [ref, record] : delivered_) {
    if (JsonValues::number(record, QStringLiteral("conversation_id")) != conversationId) continue;
    const bool inView = JsonValues::number(record, QStringLiteral("parent_message_id")) == thread ||
                        (!threadId && JsonValues::flag(record, QStringLiteral("broadcast")));
    if (inView) out.append(record);
  }
  return out;
}

void Outbox::acknowledge(const QList<QCborMap>& messages) {
  QSet<qint64> ids;
  for (const QCborMap& message : messages) ids.insert(JsonValues::number(message, QStringLiteral("id")));
  ids.remove(0);
  delivered_.removeIf([&](const auto& entry) {
    return ids.contains(JsonValues::number(entry.second, QStringLiteral("id")));
  });
}

QCoro::Task<> Outbox::close() {
  const QPointer<Outbox> self(this);
  closed_ = true;
  const std::shared_ptr<Latch> tail = tail_;
  co_await *tail;
  if (!self) co_return;
  delivered_.clear();
}

}  // namespace kivo
