#pragma once
// Editing a library document in a desktop application: the service
// downloads the server's current version into a local copy, opens it
// through the host, watches its folder and sends every settled save back
// as a new version on top of the version it was based on. A refused base
// stops the edit in conflict until the user chooses. Edits survive
// restarts (the store key scope + "files.openLocal"); an upload keeps its
// Idempotency-Key across retries and restarts, so a save is never lost and
// never sent twice.
#include "app_export.h"
#include "core/library/local_edit_files.h"
#include "core/library/local_edit_watcher.h"
#include "core/session/account_service.h"
#include "core/transfers/download_types.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kivo {

class ApiClient;
class Clock;
class Session;
class SharedCompletion;
class Store;
class Timer;

// In this order; the names are stored.
enum class LocalEditState { downloading, watching, uploading, saved, conflict, failed };

KIVO_APP_EXPORT QString localEditStateName(LocalEditState state);
KIVO_APP_EXPORT std::optional<LocalEditState> localEditStateFromName(const QString& name);

// One document being edited locally.
struct KIVO_APP_EXPORT LocalEdit {
  qint64 document = 0;
  QString name;  // the safe file name, also the name of every upload
  QString path;
  qint64 baseVersion = 1;
  std::optional<LocalSnapshot> uploaded;  // as last downloaded or uploaded
  std::optional<LocalSnapshot> pending;   // the capture waiting in pendingPath()
  LocalEditState state = LocalEditState::downloading;
  QString error;  // a key or a plain text; empty for none
  bool uncertain = false;
  bool stopped = false;
  bool needsOpen = false;
  std::optional<QString> requestId;  // Idempotency-Key of the pending upload

  // While the service runs.
  std::unique_ptr<LocalEditWatch> watch;
  Timer* debounce = nullptr;
  std::shared_ptr<SharedCompletion> work;
  DownloadCancellation cancellation;

  QString pendingPath() const { return path + QStringLiteral(".kivo-upload.tmp"); }
  bool busy() const;
};

class KIVO_APP_EXPORT LocalEditService : public AccountService {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kDebounce{900};
  static constexpr std::chrono::milliseconds kStillness{250};
  static constexpr int kStillnessAttempts = 10;

  // Files and watcher default to "open-cache" and the platform's folder
  // watch; `clock` to the client's.
  LocalEditService(ApiClient* client, std::shared_ptr<Store> store, QString scope, std::function<void()> refresh,
                   std::unique_ptr<LocalEditFiles> files = nullptr, std::unique_ptr<LocalEditWatcher> watcher = nullptr,
                   Clock* clock = nullptr);
  ~LocalEditService() override;

  QString key() const { return scope_ + QStringLiteral("files.openLocal"); }
  // The edits in the order they were opened or restored.
  QList<const LocalEdit*> edits() const;
  const LocalEdit* edit(qint64 document) const;

  // Downloads and opens a document (or opens its copy again). Unsafe paths
  // and names that may not be edited fail here; later failures go into the
  // edit.
  QCoro::Task<> open(qint64 document, QString name, bool canEdit);
  QCoro::Task<> check(qint64 document, bool retry = false);
  QCoro::Task<> retry(qint64 document) { return check(document, true); }
  QCoro::Task<> downloadAgain(qint64 document);
  QCoro::Task<> stop(qint64 document, bool discard = false);
  QCoro::Task<> persist() override;
  QCoro::Task<> restored() override;
  void startRestore() override;
  QCoro::Task<> close() override;

  // The message key or text a failure is kept as.
  static QString errorOf(const std::exception_ptr& failure);

 Q_SIGNALS:
  void changed();

 private:
  enum class Step { open, download, check, retry };
  std::shared_ptr<LocalEdit> find(qint64 document) const;
  bool ending() const { return closing_ || closed_; }
  bool gone(const LocalEdit& edit) const { return ending() || edit.stopped; }
  bool automatic(const LocalEdit& edit) const;
  void notify();
  QCoro::Task<> work(std::shared_ptr<LocalEdit> edit, Step step);
  QCoro::Task<> runStep(std::shared_ptr<LocalEdit> edit, Step step);
  QCoro::Task<> openCopy(std::shared_ptr<LocalEdit> edit);
  QCoro::Task<> download(std::shared_ptr<LocalEdit> edit);
  QCoro::Task<> upload(std::shared_ptr<LocalEdit> edit);
  QCoro::Task<> arm(std::shared_ptr<LocalEdit> edit);
  void schedule(const std::shared_ptr<LocalEdit>& edit);
  void dropWatch(LocalEdit& edit);
  void watchBroke(const std::shared_ptr<LocalEdit>& edit, const QString& error);
  QCoro::Task<> restore();
  QCoro::Task<> closeRun();
  QCoro::Task<> persistAfter(std::shared_ptr<SharedCompletion> previous, QString text);

  ApiClient* client_;  // the session's; the session closes this service first
  std::shared_ptr<Store> store_;
  QString scope_;
  std::function<void()> refresh_;
  std::unique_ptr<LocalEditFiles> files_;
  std::unique_ptr<LocalEditWatcher> watcher_;
  Clock* clock_;
  QList<std::shared_ptr<LocalEdit>> edits_;
  std::shared_ptr<SharedCompletion> persistChain_;
  std::shared_ptr<SharedCompletion> restored_;
  std::shared_ptr<SharedCompletion> closed_done_;
  bool closing_ = false;
  bool closed_ = false;
  bool stored_ = false;
};

// The session's service; null where local editing does not exist.
KIVO_APP_EXPORT LocalEditService* localEditsOf(Session& session);

}  // namespace kivo
