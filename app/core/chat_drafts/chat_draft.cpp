#include "core/chat_drafts/chat_draft.h"

#include <QCborArray>
#include <QUuid>
#include <exception>

#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/session/shared_completion.h"
#include "core/storage/store.h"

namespace kivo {

namespace chat_draft_detail {

QString newRef() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QList<qint64> uniqueIds(const QList<qint64>& ids) {
  QList<qint64> out;
  QSet<qint64> seen;
  for (qint64 id : ids)
    if (!seen.contains(id)) {
      seen.insert(id);
      out.append(id);
    }
  return out;
}

}  // namespace chat_draft_detail

ChatDraft::ChatDraft(std::shared_ptr<Store> store, QString key, QObject* parent)
    : QObject(parent),
      store_(std::move(store)),
      key_(std::move(key)),
      ref_(chat_draft_detail::newRef()),
      restored_(std::make_shared<SharedCompletion>()),
      lastWrite_(std::make_shared<SharedCompletion>()) {
  lastWrite_->finish();
  SharedCompletion::run(restored_, restore(QPointer<ChatDraft>(this), store_, key_));
}

ChatDraft::~ChatDraft() = default;

bool ChatDraft::isEmpty() const {
  return text_.isEmpty() && !quote_ && attachments_.isEmpty() && !urgent_ && !broadcast_;
}

QCoro::Task<> ChatDraft::restored() { return SharedCompletion::wait(restored_, false); }

QCoro::Task<> ChatDraft::flush() {
  // The draft may be gone when the restore ends.
  QPointer<ChatDraft> self(this);
  const std::shared_ptr<SharedCompletion> restoring = restored_;
  co_await SharedCompletion::wait(restoring, false);
  if (!self) co_return;
  const std::shared_ptr<SharedCompletion> last = self->lastWrite_;
  co_await SharedCompletion::wait(last, false);
}

void ChatDraft::setText(const QString& text) {
  if (disposed_ || text == text_) return;
  text_ = text;
  record(QStringLiteral("text"));
}

void ChatDraft::setUrgent(bool urgent) {
  if (disposed_) return;
  urgent_ = urgent;
  record(QStringLiteral("urgent"));
}

void ChatDraft::setBroadcast(bool broadcast) {
  if (disposed_) return;
  broadcast_ = broadcast;
  record(QStringLiteral("broadcast"));
}

void ChatDraft::setQuote(std::optional<QCborMap> quote) {
  if (disposed_) return;
  quote_ = std::move(quote);
  record(QStringLiteral("quote"));
}

void ChatDraft::setAttachments(const QList<QCborMap>& attachments) {
  if (disposed_) return;
  attachments_ = attachments;
  record(QStringLiteral("attachments"));
}

void ChatDraft::setPicked(const QList<qint64>& picked) {
  if (disposed_) return;
  picked_ = chat_draft_detail::uniqueIds(picked);
  record(QStringLiteral("picked"));
}

void ChatDraft::clearIfUnchanged(int revision) {
  if (disposed_ || revision != revision_) return;
  text_.clear();
  urgent_ = false;
  broadcast_ = false;
  quote_.reset();
  attachments_.clear();
  picked_.clear();
  for (const char* field : {"text", "urgent", "broadcast", "quote", "attachments", "picked"})
    touched_.insert(QString::fromLatin1(field));
  record(QStringLiteral("text"));
}

QCborMap ChatDraft::snapshot() const {
  QCborArray attachments;
  for (const QCborMap& attachment : attachments_) attachments.append(attachment);
  QCborArray picked;
  for (qint64 id : picked_) picked.append(id);
  QCborMap out;
  out.insert(QStringLiteral("text"), text_);
  out.insert(QStringLiteral("urgent"), urgent_);
  out.insert(QStringLiteral("broadcast"), broadcast_);
  out.insert(QStringLiteral("quote"), quote_ ? QCborValue(*quote_) : QCborValue(nullptr));
  out.insert(QStringLiteral("attachments"), attachments);
  out.insert(QStringLiteral("picked"), picked);
  out.insert(QStringLiteral("ref"), ref_);
  return out;
}

void ChatDraft::dispose() {
  disposed_ = true;
  disconnect(this, &ChatDraft::changed, nullptr, nullptr);
}

void ChatDraft::record(const QString& field) {
  if (disposed_) return;
  ++revision_;
  // A send repeated without edits keeps travelling under the same reference.
  ref_ = chat_draft_detail::newRef();
  touched_.insert(field);
  // Until the restore ends the change stays in memory; the restore stores
  // the merged state once.
  if (loaded_) save();
  notify();
}

void ChatDraft::save() {
  // The state of this moment, not of when the write runs.
  std::optional<QString> json;
  if (!isEmpty()) {
    try {
      json = QString::fromUtf8(json::encode(snapshot()));
    } catch (const std::exception&) {
      // A quoted message or attachment holding a number JSON cannot carry:
      // nothing is written, the draft stays in memory.
      error_ = kSaveFailed;
      return;
    }
  }
  auto step = std::make_shared<SharedCompletion>();
  SharedCompletion::run(step, write(QPointer<ChatDraft>(this), store_, lastWrite_, key_, std::move(json)));
  lastWrite_ = step;
}

QCoro::Task<> ChatDraft::write(QPointer<ChatDraft> self, std::shared_ptr<Store> store,
                               std::shared_ptr<SharedCompletion> previous, QString key, std::optional<QString> json) {
  co_await SharedCompletion::wait(previous, false);
  bool ok = true;
  try {
    if (json)
      co_await store->write(key, *json);
    else
      co_await store->remove(key);
  } catch (...) {
    ok = false;
  }
  if (!self || self->disposed_) co_return;
  if (ok && !self->error_.isEmpty()) {
    self->error_.clear();
    self->notify();
  } else if (!ok) {
    self->error_ = kSaveFailed;
    self->notify();
  }
}

QCoro::Task<> ChatDraft::restore(QPointer<ChatDraft> self, std::shared_ptr<Store> store, QString key) {
  std::optional<QString> stored;
  bool failed = false;
  try {
    stored = co_await store->read(key);
  } catch (...) {
    failed = true;
  }
  if (!self) co_return;
  if (self->disposed_) {
    self->loaded_ = true;
    co_return;
  }
  if (!failed && stored && !self->mergeStored(*stored)) failed = true;
  if (failed) self->error_ = kRestoreFailed;
  self->loaded_ = true;
  // What the user changed meanwhile is merged with what was stored: store
  // that once. An unreadable stored draft is left as it is until then.
  if (!self->touched_.isEmpty()) self->save();
  self->notify();
}

bool ChatDraft::mergeStored(const QString& stored) {
  const std::optional<QCborValue> decoded = json::decode(stored.toUtf8());
  if (!decoded) return false;
  const QCborMap map = api::object(*decoded);
  const auto untouched = [this](const char* field) { return !touched_.contains(QString::fromLatin1(field)); };
  if (untouched("text")) text_ = JsonValues::text(map, QStringLiteral("text"));
  if (untouched("urgent")) urgent_ = JsonValues::flag(map, QStringLiteral("urgent"));
  if (untouched("broadcast")) broadcast_ = JsonValues::flag(map, QStringLiteral("broadcast"));
  if (untouched("quote")) {
    const QCborMap quote = JsonValues::obj(map, QStringLiteral("quote"));
    quote_ = quote.isEmpty() ? std::nullopt : std::optional<QCborMap>(quote);
  }
  if (untouched("attachments")) attachments_ = JsonValues::list(map, QStringLiteral("attachments"));
  if (untouched("picked")) {
    const QCborValue value = map.value(QStringLiteral("picked"));
    if (!value.isUndefined() && !value.isNull() && !value.isArray()) return false;
    QList<qint64> ids;
    for (const QCborValue& item : value.toArray())
      if (item.isInteger()) ids.append(item.toInteger());
    picked_ = chat_draft_detail::uniqueIds(ids);
  }
  const QString ref = map.value(QStringLiteral("ref")).isString() ? map.value(QStringLiteral("ref")).toString() : QString();
  if (touched_.isEmpty() && !ref.isEmpty()) ref_ = ref;
  return true;
}

void ChatDraft::notify() {
  if (!disposed_) Q_EMIT changed();
}

}  // namespace kivo
