#pragma once
// The local draft of one composer: the text being written, the urgent and
// broadcast switches, the quoted message, the finished uploads, the people
// picked from mention suggestions and the client reference of the next
// send. It restores itself from the session's store when made, writes every
// change back (each write carries the state of the moment of its change, in
// the order of the changes) and clears itself after a send unless the user
// changed it meanwhile. Owned by the `DraftStore`; composers borrow it.
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

namespace kivo {

class SharedCompletion;
class Store;

class KIVO_APP_EXPORT ChatDraft : public QObject {
  Q_OBJECT
 public:
  static inline const QString kRestoreFailed = QStringLiteral("chat.draftModel.restoreFailed");
  static inline const QString kSaveFailed = QStringLiteral("chat.draftModel.saveFailed");

  // Starts the restore of `key` from `store` at once.
  ChatDraft(std::shared_ptr<Store> store, QString key, QObject* parent = nullptr);
  ~ChatDraft() override;

  const QString& key() const { return key_; }
  const QString& text() const { return text_; }
  bool urgent() const { return urgent_; }
  bool broadcast() const { return broadcast_; }
  const std::optional<QCborMap>& quote() const { return quote_; }
  const QList<QCborMap>& attachments() const { return attachments_; }
  // The picked user ids in the order they were picked.
  const QList<qint64>& picked() const { return picked_; }
  const QString& ref() const { return ref_; }
  // The translation key of the last restore or save failure, or empty.
  const QString& error() const { return error_; }
  int revision() const { return revision_; }
  bool loaded() const { return loaded_; }
  bool disposed() const { return disposed_; }
  // Names of the fields changed since the draft was made.
  const QSet<QString>& touched() const { return touched_; }
  // Whether nothing worth keeping is in it (picked ids do not count).
  bool isEmpty() const;

  // Completes once the restore has finished, successfully or not.
  QCoro::Task<> restored();
  // Completes once the restore and every write queued so far have finished.
  QCoro::Task<> flush();

  // An equal text changes nothing; the other setters always count as a
  // change (a new revision and reference, and a write).
  void setText(const QString& text);
  void setUrgent(bool urgent);
  void setBroadcast(bool broadcast);
  void setQuote(std::optional<QCborMap> quote);
  void setAttachments(const QList<QCborMap>& attachments);
  // Duplicates are dropped, the first place kept.
  void setPicked(const QList<qint64>& picked);

  // After a send queued at `revision`: empties the draft unless it changed
  // since.
  void clearIfUnchanged(int revision);

  // The stored form, keys in their stored order.
  QCborMap snapshot() const;

  // No later change, write report or notice.
  void dispose();

 Q_SIGNALS:
  void changed();

 private:
  static QCoro::Task<> restore(QPointer<ChatDraft> self, std::shared_ptr<Store> store, QString key);
  static QCoro::Task<> write(QPointer<ChatDraft> self, std::shared_ptr<Store> store,
                             std::shared_ptr<SharedCompletion> previous, QString key, std::optional<QString> json);
  // Takes the stored fields the user has not touched; false when the stored
  // form turned out unreadable part of the way.
  bool mergeStored(const QString& stored);
  void record(const QString& field);
  void save();
  void notify();

  std::shared_ptr<Store> store_;
  QString key_;
  QString text_;
  bool urgent_ = false;
  bool broadcast_ = false;
  std::optional<QCborMap> quote_;
  QList<QCborMap> attachments_;
  QList<qint64> picked_;
  QString ref_;
  QString error_;
  int revision_ = 0;
  bool loaded_ = false;
  bool disposed_ = false;
  QSet<QString> touched_;
  std::shared_ptr<SharedCompletion> restored_;
  std::shared_ptr<SharedCompletion> lastWrite_;
};

}  // namespace kivo
