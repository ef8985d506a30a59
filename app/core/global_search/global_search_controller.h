#pragma once
// The global search state of one session's home screen. So far it keeps
// the recently opened pages: page keys, newest first, at most 8, stored
// under the session's scope + "nav.recent.v1" as a JSON array of texts.
// The home shell calls `remember` for every app and page it opens; the
// query, the server's record hits and the pins come with the search palette.
//
// The controller is alive while it is not disposed and its session is not
// closed; nothing changes or is written once it is not.
#include "app_export.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <memory>

namespace kivo {

class Session;
class SharedCompletion;

class KIVO_APP_EXPORT GlobalSearchController : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxRecents = 8;
  static inline const QString kRecentsKey = QStringLiteral("nav.recent.v1");

  // Starts reading the stored recent pages.
  explicit GlobalSearchController(Session* session, QObject* parent = nullptr);
  ~GlobalSearchController() override;

  Session* session() const;
  // The store key of the recent pages: the session's scope + "nav.recent.v1".
  QString storageKey() const;
  // Completes when the stored recent pages have been read (or failed to be).
  QCoro::Task<> ready();
  // Recently opened page keys, newest first.
  const QStringList& recents() const { return recents_; }
  bool alive() const;
  bool disposed() const { return disposed_; }

  // Puts `pageKey` first (once) and saves; completes when written. Waits for
  // the restore first, so a page opened at once is kept. A failed write is
  // ignored; writes reach the store in the order of the calls.
  QCoro::Task<> remember(QString pageKey);
  // Empties the recent pages and saves.
  QCoro::Task<> clearRecents();
  // Final: nothing changes, is written or notified afterwards.
  void dispose();

 Q_SIGNALS:
  void changed();

 private:
  QCoro::Task<> restore();
  QCoro::Task<> save();
  void notify();

  QPointer<Session> session_;
  QString storageKey_;
  QStringList recents_;
  bool disposed_ = false;
  std::shared_ptr<SharedCompletion> ready_;
  std::shared_ptr<SharedCompletion> saveChain_;
};

}  // namespace kivo
