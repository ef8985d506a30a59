#include "core/mail/offline_mail_store.h"

#include <QCborArray>
#include <QCborValue>
#include <QDateTime>
#include <QHash>
#include <QLoggingCategory>
#include <QStringList>
#include <algorithm>
#include <exception>
#include <utility>

#include "core/api/api_exception.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/session/shared_completion.h"
#include "core/storage/store.h"

Q_LOGGING_CATEGORY(lcKivoOfflineMail, "kivo.mail.offline")

namespace kivo {

namespace omstore {

const QString kTooLarge = QStringLiteral("mail.tooLargeOffline");
const QString kUnreadable = QStringLiteral("system.storage.readFailed");
const QString kAttachmentPrefix = QStringLiteral("attachment:");

[[noreturn]] void unreadable(const QString& key) {
  throw StoreException(StoreException::Kind::Format, kUnreadable, key);
}

// The object stored under `key`; none when the key is absent. Text that is
// not a JSON object fails: the caller must not overwrite what it cannot read.
std::optional<QCborMap> decodeObject(const std::optional<QString>& text, const QString& key) {
  if (!text) return std::nullopt;
  const std::optional<QCborValue> value = json::decode(text->toUtf8());
  if (!value || !value->isMap()) unreadable(key);
  return value->toMap();
}

// The copy of a reply that is kept: no offline marks, and no body addresses
// of the open message, which are only valid online.
QCborMap cleaned(QCborMap data) {
  data.remove(QStringLiteral("_offline"));
  data.remove(QStringLiteral("_saved_at"));
  const QCborValue message = data.value(QStringLiteral("message"));
  if (message.isMap() && !message.toMap().isEmpty()) {
    QCborMap copy = message.toMap();
    copy.remove(QStringLiteral("body_url"));
    copy.remove(QStringLiteral("body_url_with_images"));
    data.insert(QStringLiteral("message"), copy);
  }
  return data;
}

qint64 totalSize(const QCborMap& index) {
  qint64 sum = 0;
  for (auto it = index.cbegin(); it != index.cend(); ++it) sum += JsonValues::wholeOf(it.value()).value_or(0);
  return sum;
}

QString indexText(const QCborMap& index) { return QString::fromUtf8(json::encode(index)); }

QString signatureOf(const QSet<qint64>& ids) {
  QList<qint64> sorted(ids.begin(), ids.end());
  std::sort(sorted.begin(), sorted.end());
  QStringList parts;
  parts.reserve(sorted.size());
  for (qint64 id : sorted) parts.append(QString::number(id));
  return parts.join(QLatin1Char(','));
}

}  // namespace omstore

struct OfflineMailStore::State {
  std::shared_ptr<Store> store;
  QString prefix;
  Clock* clock = nullptr;
  // The last queued step; each new step starts once it has finished.
  std::shared_ptr<SharedCompletion> queue;
  // The one-time start-up; null until the first operation needs it.
  std::shared_ptr<SharedCompletion> readiness;
  bool closed = false;
  std::optional<QString> retainedSignature;

  QString indexKey() const { return prefix + QStringLiteral(":index"); }
  QString entryKey(const QString& path) const {
    return prefix + QStringLiteral(":entry:") +
           QString::fromLatin1(path.toUtf8().toBase64(QByteArray::Base64UrlEncoding));
  }
  QString olderKey() const {
    QString key = prefix;
    const qsizetype at = key.indexOf(QStringLiteral("offline-mail:v2"));
    if (at >= 0) key.replace(at, 15, QStringLiteral("offline-mail:v1"));
    return key;
  }
};

namespace omstore {

using StatePtr = std::shared_ptr<OfflineMailStore::State>;

QCoro::Task<QCborMap> readIndex(OfflineMailStore::State* state) {
  const QString key = state->indexKey();
  const std::optional<QString> text = co_await state->store->read(key);
  co_return decodeObject(text, key).value_or(QCborMap());
}

// Moves the older single-key copy into entries and an index, reading each
// write back before the older key goes.
QCoro::Task<> startUp(StatePtr state) {
  const QString olderKey = state->olderKey();
  const std::optional<QString> older = co_await state->store->read(olderKey);
  if (!older) co_return;
  const QString indexKey = state->indexKey();
  const std::optional<QString> existingIndex = co_await state->store->read(indexKey);
  if (!existingIndex) {
    const std::optional<QCborValue> decoded = json::decode(older->toUtf8());
    if (!decoded || !decoded->isMap()) {
      // Damage is kept, never deleted; the store works on without it.
      qCWarning(lcKivoOfflineMail) << "the older offline mail copy is unreadable and was left as it is";
      co_return;
    }
    const QCborMap entries = decoded->toMap();
    QCborMap index;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
      const QString path = it.key().toString();
      const QString key = state->entryKey(path);
      const QString text = QString::fromUtf8(json::encode(it.value()));
      co_await state->store->write(key, text);
      const std::optional<QString> back = co_await state->store->read(key);
      if (back != text)
        throw StoreException(StoreException::Kind::Format, QStringLiteral("Unable to verify downloaded mail migration."),
                             key);
      index.insert(path, qint64(text.toUtf8().size()));
    }
    const QString text = indexText(index);
    co_await state->store->write(indexKey, text);
    const std::optional<QString> back = co_await state->store->read(indexKey);
    if (back != text)
      throw StoreException(StoreException::Kind::Format, QStringLiteral("Unable to verify downloaded mail index."),
                           indexKey);
  }
  co_await state->store->remove(olderKey);
}

// Waits for the start-up, starting it on first need; fails with its failure.
QCoro::Task<> ready(StatePtr state) {
  if (!state->readiness) {
    state->readiness = std::make_shared<SharedCompletion>();
    SharedCompletion::run(state->readiness, startUp(state));
  }
  const std::shared_ptr<SharedCompletion> readiness = state->readiness;
  co_await SharedCompletion::wait(readiness, true);
}

// Start-up, then every step queued so far (their failures are their callers').
QCoro::Task<> settled(StatePtr state) {
  co_await ready(state);
  const std::shared_ptr<SharedCompletion> queue = state->queue;
  if (queue) co_await SharedCompletion::wait(queue, false);
}

using Step = QCoro::Task<> (*)(StatePtr, QCborMap);

QCoro::Task<> runStep(StatePtr state, std::shared_ptr<SharedCompletion> previous, Step step, QCborMap args) {
  if (previous) co_await SharedCompletion::wait(previous, false);
  co_await ready(state);
  co_await step(std::move(state), std::move(args));
}

// Appends one step to the queue and waits for its own outcome.
QCoro::Task<> enqueue(StatePtr state, Step step, QCborMap args) {
  auto done = std::make_shared<SharedCompletion>();
  std::shared_ptr<SharedCompletion> previous = std::exchange(state->queue, done);
  SharedCompletion::run(done, runStep(state, std::move(previous), step, std::move(args)));
  co_await SharedCompletion::wait(done, true);
}

QCoro::Task<> saveStep(StatePtr state, QCborMap args) {
  const QString path = args.value(QStringLiteral("path")).toString();
  const QString dataText = args.value(QStringLiteral("text")).toString();
  const QString key = state->entryKey(path);
  QCborMap index = co_await readIndex(state.get());
  if (index.contains(path)) {
    const std::optional<QString> stored = co_await state->store->read(key);
    if (stored) {
      // A damaged entry is replaced by the new reply rather than failing
      // every later save of its path.
      const std::optional<QCborValue> entry = json::decode(stored->toUtf8());
      if (entry && entry->isMap()) {
        std::optional<QString> storedData;
        try {
          storedData = QString::fromUtf8(json::encode(entry->toMap().value(QStringLiteral("data"))));
        } catch (const std::exception&) {
        }
        if (storedData == dataText) co_return;
      }
    }
  }
  const QString savedAt = state->clock->now().toUTC().toString(Qt::ISODateWithMs);
  // The data text was encoded when save was called; the entry is built
  // around it so later changes of the caller's object cannot slip in.
  const QString text = QStringLiteral("{\"saved_at\":") + QString::fromUtf8(json::encode(QCborValue(savedAt))) +
                       QStringLiteral(",\"data\":") + dataText + QLatin1Char('}');
  const qint64 size = text.toUtf8().size();
  if (size > OfflineMailStore::kMaxBytes) throw FormatError(kTooLarge);
  index.remove(path);
  index.insert(path, size);
  qint64 sum = totalSize(index);
  QStringList evicted;
  while (index.size() > OfflineMailStore::kMaxEntries || sum > OfflineMailStore::kMaxBytes) {
    std::optional<QString> victim;
    for (auto it = index.cbegin(); it != index.cend(); ++it) {
      const QString candidate = it.key().toString();
      if (candidate != OfflineMailStore::kRailPath && candidate != path) {
        victim = candidate;
        break;
      }
    }
    if (!victim) throw FormatError(kTooLarge);
    sum -= JsonValues::wholeOf(index.value(*victim)).value_or(0);
    index.remove(*victim);
    evicted.append(*victim);
  }
  const QString indexKey = state->indexKey();
  const QString newIndex = indexText(index);
  co_await state->store->write(key, text);
  co_await state->store->write(indexKey, newIndex);
  for (const QString& gone : evicted) {
    const QString goneKey = state->entryKey(gone);
    co_await state->store->remove(goneKey);
  }
}

QCoro::Task<> removeStep(StatePtr state, QCborMap args) {
  const QString path = args.value(QStringLiteral("path")).toString();
  QCborMap index = co_await readIndex(state.get());
  if (index.contains(path)) {
    index.remove(path);
    const QString indexKey = state->indexKey();
    const QString newIndex = indexText(index);
    co_await state->store->write(indexKey, newIndex);
  }
  const QString key = state->entryKey(path);
  co_await state->store->remove(key);
}

QCoro::Task<> clearStep(StatePtr state, QCborMap) {
  const QString scope = state->prefix + QLatin1Char(':');
  co_await state->store->clearScope(scope);
  state->retainedSignature.reset();
}

bool keepsRow(const QCborMap& row, const QSet<qint64>& ids) {
  return ids.contains(JsonValues::number(row, QStringLiteral("mailbox_id")));
}

QCoro::Task<> retainStep(StatePtr state, QCborMap args) {
  QSet<qint64> ids;
  const QCborArray idList = args.value(QStringLiteral("ids")).toArray();
  for (const QCborValue& id : idList) ids.insert(id.toInteger());
  const QString signature = signatureOf(ids);
  if (state->retainedSignature == signature) co_return;

  QCborMap index = co_await readIndex(state.get());
  bool indexChanged = false;
  const QList<QCborValue> paths = index.keys();
  for (const QCborValue& pathValue : paths) {
    const QString path = pathValue.toString();
    const QString key = state->entryKey(path);
    const std::optional<QString> stored = co_await state->store->read(key);
    if (!stored) {
      index.remove(path);
      indexChanged = true;
      continue;
    }
    const std::optional<QCborValue> decoded = json::decode(stored->toUtf8());
    if (!decoded || !decoded->isMap()) {
      // One damaged entry must not make every refresh fail; it is left as
      // it is (a later save of its path replaces it).
      qCWarning(lcKivoOfflineMail) << "an unreadable offline mail entry was left as it is";
      continue;
    }
    QCborMap entry = decoded->toMap();
    QCborMap data = JsonValues::obj(entry, QStringLiteral("data"));
    const QCborMap message = JsonValues::obj(data, QStringLiteral("message"));
    const qint64 dataMailbox = JsonValues::number(data, QStringLiteral("mailbox_id"));
    const bool dropped = (dataMailbox > 0 && !ids.contains(dataMailbox)) ||
                         (!message.isEmpty() && !ids.contains(JsonValues::number(message, QStringLiteral("mailbox_id"))));
    if (dropped) {
      index.remove(path);
      indexChanged = true;
      co_await state->store->remove(key);
      continue;
    }
    bool lost = false;
    for (const QString& list : {QStringLiteral("messages"), QStringLiteral("drafts"), QStringLiteral("outbox")}) {
      const QCborValue value = data.value(list);
      if (!value.isArray()) continue;
      const QCborArray rows = value.toArray();
      QCborArray kept;
      for (const QCborValue& row : rows)
        if (keepsRow(api::object(row), ids)) kept.append(row);
      if (kept.size() != rows.size()) {
        data.insert(list, kept);
        lost = true;
      }
    }
    if (!lost) continue;
    entry.insert(QStringLiteral("data"), data);
    const QString text = QString::fromUtf8(json::encode(entry));
    index.insert(path, qint64(text.toUtf8().size()));
    indexChanged = true;
    co_await state->store->write(key, text);
  }
  if (indexChanged) {
    const QString indexKey = state->indexKey();
    const QString newIndex = indexText(index);
    co_await state->store->write(indexKey, newIndex);
  }
  state->retainedSignature = signature;
}

}  // namespace omstore

OfflineMailStore::OfflineMailStore(std::shared_ptr<Store> store, QString scope, Clock* clock, QObject* parent)
    : AccountService(AccountServiceKind::OfflineMail, parent), d(std::make_shared<State>()) {
  d->store = std::move(store);
  d->prefix = scope + QStringLiteral("offline-mail:v2");
  d->clock = clock ? clock : Clock::instance();
}

OfflineMailStore::~OfflineMailStore() = default;

QCoro::Task<std::optional<QCborMap>> OfflineMailStore::read(QString path) {
  const omstore::StatePtr state = d;
  // A closed store serves nothing: no need to start it up or wait.
  if (state->closed) co_return std::nullopt;
  co_await omstore::settled(state);
  if (state->closed) co_return std::nullopt;
  const QCborMap index = co_await omstore::readIndex(state.get());
  if (!index.contains(path)) co_return std::nullopt;
  const QString key = state->entryKey(path);
  const std::optional<QString> text = co_await state->store->read(key);
  const std::optional<QCborMap> entry = omstore::decodeObject(text, key);
  if (!entry) co_return std::nullopt;
  QCborMap data = JsonValues::obj(*entry, QStringLiteral("data"));
  data.insert(QStringLiteral("_offline"), true);
  data.insert(QStringLiteral("_saved_at"), entry->value(QStringLiteral("saved_at")));
  co_return data;
}

QCoro::Task<> OfflineMailStore::save(QString path, QCborMap data) {
  if (d->closed) co_return;
  // Encoded now: later changes of the caller's object are not saved. Data
  // JSON cannot hold (an infinite number) fails here, before anything queues.
  const QString text = QString::fromUtf8(json::encode(omstore::cleaned(std::move(data))));
  QCborMap args;
  args.insert(QStringLiteral("path"), path);
  args.insert(QStringLiteral("text"), text);
  co_await omstore::enqueue(d, &omstore::saveStep, std::move(args));
}

QCoro::Task<> OfflineMailStore::remove(QString path) {
  QCborMap args;
  args.insert(QStringLiteral("path"), path);
  co_await omstore::enqueue(d, &omstore::removeStep, std::move(args));
}

QCoro::Task<> OfflineMailStore::clear() {
  QCborMap none;
  co_await omstore::enqueue(d, &omstore::clearStep, std::move(none));
}

QCoro::Task<QList<QCborMap>> OfflineMailStore::messages() {
  const omstore::StatePtr state = d;
  QList<QCborMap> merged;
  if (state->closed) co_return merged;
  co_await omstore::settled(state);
  if (state->closed) co_return merged;
  const QCborMap index = co_await omstore::readIndex(state.get());
  QHash<qint64, qsizetype> at;  // id → place in `merged`
  QList<QCborMap> full;
  for (auto it = index.cbegin(); it != index.cend(); ++it) {
    const QString path = it.key().toString();
    if (path.startsWith(omstore::kAttachmentPrefix)) continue;
    const QString key = state->entryKey(path);
    const std::optional<QString> text = co_await state->store->read(key);
    if (!text) continue;
    const std::optional<QCborValue> entry = json::decode(text->toUtf8());
    if (!entry || !entry->isMap()) {
      // The other saved mail stays readable.
      qCWarning(lcKivoOfflineMail) << "an unreadable offline mail entry was skipped";
      continue;
    }
    const QCborMap data = JsonValues::obj(entry->toMap(), QStringLiteral("data"));
    for (const QCborMap& row : JsonValues::list(data, QStringLiteral("messages"))) {
      const qint64 id = JsonValues::number(row, QStringLiteral("id"));
      const auto found = at.constFind(id);
      if (found != at.cend()) {
        merged[*found] = row;
      } else {
        at.insert(id, merged.size());
        merged.append(row);
      }
    }
    const QCborMap message = JsonValues::obj(data, QStringLiteral("message"));
    if (!message.isEmpty()) full.append(message);
  }
  for (const QCborMap& message : full) {
    const qint64 id = JsonValues::number(message, QStringLiteral("id"));
    const auto found = at.constFind(id);
    if (found == at.cend()) {
      at.insert(id, merged.size());
      merged.append(message);
      continue;
    }
    QCborMap& row = merged[*found];
    for (auto it = message.cbegin(); it != message.cend(); ++it) row.insert(it.key(), it.value());
  }
  std::stable_sort(merged.begin(), merged.end(), [](const QCborMap& a, const QCborMap& b) {
    return JsonValues::text(a, QStringLiteral("date")) > JsonValues::text(b, QStringLiteral("date"));
  });
  co_return merged;
}

QCoro::Task<std::optional<QByteArray>> OfflineMailStore::attachment(qint64 messageId, std::optional<QString> partId) {
  const QString path = attachmentKey(messageId, partId);
  const std::optional<QCborMap> saved = co_await read(path);
  if (!saved) co_return std::nullopt;
  const QCborValue content = saved->value(QStringLiteral("content"));
  if (!content.isString()) co_return std::nullopt;
  auto decoded = QByteArray::fromBase64Encoding(content.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) co_return std::nullopt;
  co_return *decoded;
}

QCoro::Task<> OfflineMailStore::saveAttachment(qint64 messageId, qint64 mailboxId, std::optional<QString> partId,
                                               QByteArray bytes) {
  QCborMap data;
  data.insert(QStringLiteral("content"), QString::fromLatin1(bytes.toBase64()));
  data.insert(QStringLiteral("mailbox_id"), mailboxId);
  const QString path = attachmentKey(messageId, partId);
  co_await save(path, std::move(data));
}

QCoro::Task<> OfflineMailStore::retainMailboxes(QSet<qint64> ids) {
  QCborArray list;
  for (qint64 id : ids) list.append(id);
  QCborMap args;
  args.insert(QStringLiteral("ids"), list);
  co_await omstore::enqueue(d, &omstore::retainStep, std::move(args));
}

QCoro::Task<> OfflineMailStore::close() {
  const omstore::StatePtr state = d;
  state->closed = true;
  if (const std::shared_ptr<SharedCompletion> readiness = state->readiness)
    co_await SharedCompletion::wait(readiness, false);
  if (const std::shared_ptr<SharedCompletion> queue = state->queue) co_await SharedCompletion::wait(queue, false);
}

QString OfflineMailStore::indexKey() const { return d->indexKey(); }

QString OfflineMailStore::entryKey(const QString& path) const { return d->entryKey(path); }

QString OfflineMailStore::attachmentKey(qint64 messageId, const std::optional<QString>& partId) {
  return omstore::kAttachmentPrefix + QString::number(messageId) + QLatin1Char(':') +
         (partId ? *partId : QStringLiteral("original"));
}

}  // namespace kivo
