#pragma once
// The global search state of one session's home screen: the query as
// typed, the record and link hits the server finds for it
// ("/api/v1/search"), the pages pinned on the server ("/api/v1/me/nav-pins")
// and the recently opened pages (page keys, newest first, at most 8, stored
// under the session's scope + "nav.recent.v1" as a JSON array of texts).
// The home shell creates one, calls `remember` for every app and page it
// opens and hands it to the palette host; the palette rebuilds from
// `changed()`.
//
// The controller is alive while it is not disposed and its session is not
// closed; nothing changes or is written once it is not. A search runs under
// a generation that every `cancel` (and so every `setQuery`) raises: a reply
// of an older generation changes nothing, and the request it answers is
// aborted.
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <chrono>
#include <memory>

namespace kivo {

class AbortSignal;
class Session;
class SharedCompletion;
class Timer;

class KIVO_APP_EXPORT GlobalSearchController : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxRecents = 8;
  static constexpr int kMaxPins = 24;
  static constexpr int kMinQuery = 2;
  static constexpr std::chrono::milliseconds kDebounce{200};
  static constexpr std::chrono::milliseconds kBodyTimeout{30'000};
  static inline const QString kRecentsKey = QStringLiteral("nav.recent.v1");
  static inline const QString kSearchPath = QStringLiteral("/api/v1/search");
  static inline const QString kPinsPath = QStringLiteral("/api/v1/me/nav-pins");

  // Starts reading the stored recent pages.
  explicit GlobalSearchController(Session* session, QObject* parent = nullptr);
  ~GlobalSearchController() override;

  Session* session() const;
  // The store key of the recent pages: the session's scope + "nav.recent.v1".
  QString storageKey() const;
  // Completes when the stored recent pages have been read (or failed to be).
  QCoro::Task<> ready();
  bool alive() const;
  bool disposed() const { return disposed_; }

  const QString& query() const { return query_; }
  // The record groups ({"group", "key", "items"}) and link hits of the last
  // search reply, as received.
  const QList<QCborMap>& records() const { return records_; }
  const QList<QCborMap>& links() const { return links_; }
  // Translation key of the last search failure; empty when none.
  const QString& recordsError() const { return recordsError_; }
  const QStringList& pins() const { return pins_; }
  const QString& pinsError() const { return pinsError_; }
  // Recently opened page keys, newest first.
  const QStringList& recents() const { return recents_; }
  bool searching() const { return searching_; }
  bool pinBusy() const { return pinBusy_; }
  bool pinsLoaded() const { return pinsLoaded_; }
  qint64 generation() const { return generation_; }

  // Takes a new query: clears the hits and, for 2 or more trimmed
  // characters, searches after 200 ms of the session's clock without a
  // further query.
  void setQuery(const QString& text);
  // Forgets any scheduled or running search (aborting its request); does
  // not notify.
  void cancel();
  // Reads the pins from the server (nothing while a pin write runs).
  QCoro::Task<> loadPins();
  // Pins or unpins a page key on the server (optimistic, rolled back on a
  // failure). Nothing unless alive, the pins are loaded and no pin write
  // runs; more than 24 pins is refused with "shell_nav.palette.pins_full".
  QCoro::Task<> togglePin(QString pageKey);
  // Puts `pageKey` first (once) and saves; completes when written. Waits for
  // the restore first, so a page opened at once is kept. A failed write is
  // ignored; writes reach the store in the order of the calls.
  QCoro::Task<> remember(QString pageKey);
  // Empties the recent pages and saves.
  QCoro::Task<> clearRecents();
  // Final: cancels, and nothing changes, is written or notified afterwards.
  void dispose();

 Q_SIGNALS:
  void changed();

 private:
  QCoro::Task<> restore();
  QCoro::Task<> save();
  QCoro::Task<> search(QString trimmed, qint64 generation);
  bool current(qint64 generation) const { return alive() && generation_ == generation; }
  void notify();

  QPointer<Session> session_;
  QString storageKey_;
  QString query_;
  QList<QCborMap> records_;
  QList<QCborMap> links_;
  QString recordsError_;
  QStringList pins_;
  QString pinsError_;
  QStringList recents_;
  bool searching_ = false;
  bool pinBusy_ = false;
  bool pinsLoaded_ = false;
  bool disposed_ = false;
  qint64 generation_ = 0;
  std::unique_ptr<Timer> debounce_;
  std::shared_ptr<AbortSignal> abort_;
  std::shared_ptr<SharedCompletion> ready_;
  std::shared_ptr<SharedCompletion> saveChain_;
};

}  // namespace kivo
