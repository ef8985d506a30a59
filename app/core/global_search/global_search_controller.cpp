#include "core/global_search/global_search_controller.h"

#include <QCborArray>
#include <QStringDecoder>
#include <QUrl>
#include <kivo/clock.h>

#include "core/api/abort_signal.h"
#include "core/api/api_client.h"
#include "core/api/json.h"
#include "core/business/business_write.h"
#include "core/session/session.h"
#include "core/session/shared_completion.h"
#include "core/storage/store.h"

namespace kivo {

namespace global_search_controller_detail {

// Writes `text` once every earlier save is done, while `alive` holds.
QCoro::Task<> writeRecents(std::shared_ptr<SharedCompletion> previous, QPointer<GlobalSearchController> owner,
                           QString key, QString text) {
  co_await SharedCompletion::wait(previous, false);
  if (!owner || !owner->alive()) co_return;
  Session* session = owner->session();
  try {
    co_await session->trackLocalWrite(session->store()->write(key, text));
  } catch (...) {
    // The list stays in memory; the next save tries again.
  }
}

// The charset parameter of a Content-Type value, lower-cased; empty when none.
QByteArray charsetOf(const QByteArray& contentType) {
  for (const QByteArray& part : contentType.split(';')) {
    const QByteArray trimmed = part.trimmed();
    if (!trimmed.toLower().startsWith("charset=")) continue;
    QByteArray value = trimmed.mid(8).trimmed();
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.mid(1, value.size() - 2);
    return value.toLower();
  }
  return {};
}

// The body as a JSON object, decoded by its charset (UTF-8 when none); none
// when the charset is unknown or the bytes do not decode. Anything but an
// object reads as an empty object.
std::optional<QCborMap> searchReplyObject(const QByteArray& contentType, const QByteArray& body) {
  const QByteArray charset = charsetOf(contentType);
  QByteArray utf8;
  if (charset.isEmpty() || charset == "utf-8" || charset == "utf8") {
    if (!json::isValidUtf8(body)) return std::nullopt;
    utf8 = body;
  } else {
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid()) return std::nullopt;
    const QString text = decoder.decode(body);
    if (decoder.hasError()) return std::nullopt;
    utf8 = text.toUtf8();
  }
  const std::optional<QCborValue> decoded = json::decode(utf8);
  if (!decoded || !decoded->isMap()) return QCborMap();
  return decoded->toMap();
}

QList<QCborMap> objectsOf(const QCborArray& array) {
  QList<QCborMap> out;
  out.reserve(array.size());
  for (const QCborValue& entry : array) out.append(entry.isMap() ? entry.toMap() : QCborMap());
  return out;
}

QStringList textsOf(const QCborArray& array) {
  QStringList out;
  for (const QCborValue& entry : array)
    if (entry.isString()) out.append(entry.toString());
  return out;
}

QCborArray keysArray(const QStringList& keys) {
  QCborArray out;
  for (const QString& key : keys) out.append(key);
  return out;
}

bool absent(const QCborValue& value) { return value.isUndefined() || value.isNull(); }

}  // namespace global_search_controller_detail

using namespace global_search_controller_detail;

GlobalSearchController::GlobalSearchController(Session* session, QObject* parent)
    : QObject(parent),
      session_(session),
      storageKey_(session ? session->scope() + kRecentsKey : kRecentsKey),
      ready_(std::make_shared<SharedCompletion>()),
      saveChain_(std::make_shared<SharedCompletion>()) {
  saveChain_->finish();
  SharedCompletion::run(ready_, restore());
}

GlobalSearchController::~GlobalSearchController() { cancel(); }

Session* GlobalSearchController::session() const { return session_; }

QString GlobalSearchController::storageKey() const { return storageKey_; }

QCoro::Task<> GlobalSearchController::ready() { return SharedCompletion::wait(ready_, false); }

bool GlobalSearchController::alive() const { return !disposed_ && session_ && !session_->isClosed(); }

void GlobalSearchController::notify() {
  if (alive()) Q_EMIT changed();
}

QCoro::Task<> GlobalSearchController::restore() {
  if (!session_) co_return;
  QPointer<GlobalSearchController> self(this);
  const std::shared_ptr<Store> store = session_->store();
  const QString key = storageKey_;
  try {
    const std::optional<QString> stored = co_await store->read(key);
    if (!self) co_return;
    const std::optional<QCborValue> decoded = stored ? json::decode(stored->toUtf8()) : std::nullopt;
    if (self->alive() && decoded && decoded->isArray()) {
      QStringList recents = textsOf(decoded->toArray());
      if (recents.size() > kMaxRecents) recents.resize(kMaxRecents);
      self->recents_ = recents;
    }
  } catch (...) {
    // An unreadable list restores as empty.
  }
  if (self) self->notify();
}

QCoro::Task<> GlobalSearchController::remember(QString pageKey) {
  QPointer<GlobalSearchController> self(this);
  co_await ready();
  if (!self) co_return;
  if (self->alive()) {
    self->recents_.removeAll(pageKey);
    self->recents_.prepend(pageKey);
    while (self->recents_.size() > kMaxRecents) self->recents_.removeLast();
  }
  co_await self->save();
}

QCoro::Task<> GlobalSearchController::clearRecents() {
  QPointer<GlobalSearchController> self(this);
  co_await ready();
  if (!self) co_return;
  if (self->alive()) self->recents_.clear();
  co_await self->save();
}

QCoro::Task<> GlobalSearchController::save() {
  // The text written is the list as it is now.
  const QString text = QString::fromUtf8(json::encode(keysArray(recents_)));
  notify();
  auto step = std::make_shared<SharedCompletion>();
  SharedCompletion::run(step, writeRecents(saveChain_, this, storageKey_, text));
  saveChain_ = step;
  return SharedCompletion::wait(step, false);
}

void GlobalSearchController::setQuery(const QString& text) {
  cancel();
  query_ = text;
  records_.clear();
  links_.clear();
  recordsError_.clear();
  const QString trimmed = text.trimmed();
  searching_ = trimmed.size() >= kMinQuery && alive();
  notify();
  if (!searching_) return;
  const qint64 generation = generation_;
  debounce_.reset(session_->clock()->createTimer());
  debounce_->setSingleShot(true);
  connect(debounce_.get(), &Timer::timeout, this, [this, trimmed, generation] {
    if (current(generation)) search(trimmed, generation);
  });
  debounce_->start(kDebounce);
}

void GlobalSearchController::cancel() {
  ++generation_;
  if (debounce_) {
    debounce_->stop();
    debounce_.release()->deleteLater();
  }
  if (std::shared_ptr<AbortSignal> abort = std::move(abort_)) abort->abort();
  searching_ = false;
}

QCoro::Task<> GlobalSearchController::search(QString trimmed, qint64 generation) {
  QPointer<GlobalSearchController> self(this);
  auto abort = std::make_shared<AbortSignal>();
  abort_ = abort;
  bool failed = false;
  try {
    const QString path = kSearchPath + QStringLiteral("?q=") + QString::fromLatin1(QUrl::toPercentEncoding(trimmed));
    auto request = session_->client()->abortableGet(path, abort, kBodyTimeout);
    const ApiClient::RawReply reply = co_await std::move(request);
    if (!self || !self->current(generation)) {
      // A reply for a query that is gone: dropped silently.
    } else if (reply.status < 200 || reply.status >= 300) {
      failed = true;
    } else {
      const std::optional<QCborMap> object = searchReplyObject(reply.contentType, reply.body);
      const QCborValue records = object ? object->value(QLatin1String("records")) : QCborValue();
      const QCborValue links = object ? object->value(QLatin1String("links")) : QCborValue();
      if (records.isArray() && links.isArray()) {
        self->records_ = objectsOf(records.toArray());
        self->links_ = objectsOf(links.toArray());
      } else {
        failed = true;
      }
    }
  } catch (...) {
    // A status the server refused, a time-out, a transport failure or the abort.
    failed = true;
  }
  abort->abort();
  if (!self || !self->current(generation)) co_return;
  if (self->abort_ == abort) self->abort_.reset();
  if (failed) self->recordsError_ = QStringLiteral("shell_nav.palette.records_failed");
  self->searching_ = false;
  self->notify();
}

QCoro::Task<> GlobalSearchController::loadPins() {
  if (pinBusy_ || !alive()) co_return;
  QPointer<GlobalSearchController> self(this);
  try {
    auto request = session_->client()->request(kPinsPath);
    const QCborMap reply = co_await std::move(request);
    if (!self || !self->alive()) co_return;
    const QCborValue keys = reply.value(QLatin1String("keys"));
    if (!absent(keys) && !keys.isArray()) throw FormatError(QStringLiteral("shell_nav.palette.pins_load_failed"));
    // An optimistic list of a write that started meanwhile stays.
    if (self->pinBusy_) co_return;
    self->pins_ = keys.isArray() ? textsOf(keys.toArray()) : QStringList();
    self->pinsLoaded_ = true;
    self->pinsError_.clear();
    self->notify();
  } catch (...) {
    if (!self || !self->alive()) co_return;
    self->pinsError_ = QStringLiteral("shell_nav.palette.pins_load_failed");
    self->notify();
  }
}

QCoro::Task<> GlobalSearchController::togglePin(QString pageKey) {
  if (!alive() || pinBusy_ || !pinsLoaded_) co_return;
  QPointer<GlobalSearchController> self(this);
  const QStringList before = pins_;
  QStringList next = before;
  if (next.contains(pageKey)) {
    next.removeAll(pageKey);
  } else {
    next.append(pageKey);
  }
  if (next.size() > kMaxPins) {
    pinsError_ = QStringLiteral("shell_nav.palette.pins_full");
    notify();
    co_return;
  }
  pins_ = next;
  pinBusy_ = true;
  pinsError_.clear();
  notify();
  try {
    auto request = session_->client()->request(kPinsPath, QStringLiteral("PUT"),
                                               QCborMap{{QStringLiteral("keys"), keysArray(next)}}, business::secureUuidV4());
    const QCborMap reply = co_await std::move(request);
    if (!self) co_return;
    const QCborValue keys = reply.value(QLatin1String("keys"));
    if (!absent(keys) && !keys.isArray()) throw FormatError(QStringLiteral("shell_nav.palette.pin_failed"));
    if (self->alive()) self->pins_ = keys.isArray() ? textsOf(keys.toArray()) : next;
  } catch (...) {
    if (!self) co_return;
    if (self->alive()) {
      self->pins_ = before;
      self->pinsError_ = QStringLiteral("shell_nav.palette.pin_failed");
    }
  }
  self->pinBusy_ = false;
  self->notify();
}

void GlobalSearchController::dispose() {
  cancel();
  disposed_ = true;
  disconnect(this, &GlobalSearchController::changed, nullptr, nullptr);
}

}  // namespace kivo
