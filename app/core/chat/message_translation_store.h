#pragma once
// The translations one conversation pane holds: one MessageTranslation per
// message id, in the order they were made, at most 64. The pane owns one
// store, hands `entries()` to its rows and builds them again on `changed`
// (a translation made, replaced, evicted or removed); each translation
// reports its own progress to the view that draws it.
//
// A translation belongs to the text it was made for: translating a message
// whose body changed since makes a new one, and the rows show a translation
// only while its source text is the message's body (`shownFor`).
#include "app_export.h"

#include <QCborMap>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace kivo {

class ApiClient;
class MessageTranslation;

class KIVO_APP_EXPORT MessageTranslationStore : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMostEntries = 64;
  using Entries = QHash<qint64, QPointer<MessageTranslation>>;

  explicit MessageTranslationStore(QObject* parent = nullptr);
  // Disposes every translation it still holds.
  ~MessageTranslationStore() override;

  // The translation held for the message, whatever text it was made for;
  // null when none.
  MessageTranslation* find(qint64 messageId) const;
  // The translation to draw under a message with this body: the one held
  // for the id when it was made for exactly this text; else null.
  MessageTranslation* shownFor(qint64 messageId, const QString& body) const;
  // Every translation held, by message id (for the pane's rows).
  Entries entries() const;
  // Message ids, oldest first.
  QList<qint64> order() const { return order_; }
  int size() const { return int(order_.size()); }

  // The "translate" action on `message` (its "id" and "body"): reuses the
  // translation of this very text, else replaces the one held for the id
  // (disposing it) with a new one on `client`, evicting the oldest entry
  // beyond 64 (announced once as `changed`); then shows it and completes
  // when its request ended. A message without an id does nothing.
  QCoro::Task<> translate(ApiClient* client, QCborMap message);
  // Drops and disposes the message's translation (a deleted message).
  void remove(qint64 messageId);
  // Drops and disposes every translation (the pane ends). Idempotent.
  void clear();

 Q_SIGNALS:
  // The set of translations changed: the rows are to be built again.
  void changed();

 private:
  // Disposes the translation and lets it go (deleted once control returns
  // to the event loop, so a caller still on its stack is safe).
  static void release(MessageTranslation* translation);

  QHash<qint64, MessageTranslation*> byId_;
  QList<qint64> order_;  // ids in insertion order; a replaced entry keeps its place
};

namespace chat {
// The workspace offers message translation: the "available" flag of the
// "translation" object of the me record's "settings".
KIVO_APP_EXPORT bool translationAvailable(const QCborMap& me);
}  // namespace chat

}  // namespace kivo
