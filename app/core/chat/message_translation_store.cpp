#include "core/chat/message_translation_store.h"

#include "core/api/json_values.h"
#include "core/chat/message_translation.h"

#include <utility>

namespace kivo {

MessageTranslationStore::MessageTranslationStore(QObject* parent) : QObject(parent) {}

MessageTranslationStore::~MessageTranslationStore() {
  // Deleted later: the store may go from within a translation's own signal.
  for (MessageTranslation* translation : std::as_const(byId_)) release(translation);
}

MessageTranslation* MessageTranslationStore::find(qint64 messageId) const {
  return byId_.value(messageId);
}

MessageTranslation* MessageTranslationStore::shownFor(qint64 messageId, const QString& body) const {
  MessageTranslation* translation = find(messageId);
  return translation && !body.isEmpty() && translation->sourceText() == body ? translation : nullptr;
}

MessageTranslationStore::Entries MessageTranslationStore::entries() const {
  Entries out;
  out.reserve(byId_.size());
  for (auto it = byId_.cbegin(); it != byId_.cend(); ++it) out.insert(it.key(), it.value());
  return out;
}

void MessageTranslationStore::release(MessageTranslation* translation) {
  if (!translation) return;
  translation->dispose();
  translation->setParent(nullptr);
  translation->deleteLater();
}

QCoro::Task<> MessageTranslationStore::translate(ApiClient* client, QCborMap message) {
  const qint64 id = JsonValues::number(message, QStringLiteral("id"));
  if (id == 0) co_return;
  const QString body = JsonValues::text(message, QStringLiteral("body"));
  QPointer<MessageTranslation> translation = find(id);
  if (!translation || translation->sourceText() != body) {
    if (translation)
      release(translation);
    else
      order_.append(id);
    auto* made = new MessageTranslation(client, id, body, this);
    byId_.insert(id, made);
    translation = made;
    while (order_.size() > kMostEntries) release(byId_.take(order_.takeFirst()));
    Q_EMIT changed();
  }
  // The store may drop the translation (or end) while it loads; the
  // translation then ignores its reply.
  if (translation) co_await translation->show();
}

void MessageTranslationStore::remove(qint64 messageId) {
  MessageTranslation* translation = byId_.take(messageId);
  if (!translation) return;
  order_.removeOne(messageId);
  release(translation);
  Q_EMIT changed();
}

void MessageTranslationStore::clear() {
  if (byId_.isEmpty()) return;
  for (MessageTranslation* translation : std::as_const(byId_)) release(translation);
  byId_.clear();
  order_.clear();
  Q_EMIT changed();
}

namespace chat {

bool translationAvailable(const QCborMap& me) {
  const QCborMap settings = JsonValues::obj(me, QStringLiteral("settings"));
  return JsonValues::flag(JsonValues::obj(settings, QStringLiteral("translation")),
                          QStringLiteral("available"));
}

}  // namespace chat

}  // namespace kivo
