#include "core/transfers/downloads_controller.h"

#include "core/api/api_exception.h"
#include "core/session/shared_completion.h"
#include "core/transfers/disk_download_target.h"

#include <kivo/clock.h>

namespace kivo {

ManagedDownload::~ManagedDownload() = default;

QCoro::Task<ManagedDownload*> ManagedDownload::done() {
  const std::shared_ptr<SharedCompletion> completion = done_;
  const QPointer<ManagedDownload> self(this);
  co_await SharedCompletion::wait(completion, false);
  co_return self.data();
}

DownloadsController& DownloadsController::shared() {
  static DownloadsController* controller = new DownloadsController();
  return *controller;
}

DownloadsController::DownloadsController(Clock* clock, QObject* parent)
    : QObject(parent), clock_(clock ? clock : Clock::instance()) {}

DownloadsController::~DownloadsController() { dispose(); }

QList<ManagedDownload*> DownloadsController::entries() const { return entries_; }

void DownloadsController::notify() {
  if (!disposed_) Q_EMIT changed();
}

void DownloadsController::remove(ManagedDownload* entry) {
  entries_.removeOne(entry);
  if (entry->removal_) entry->removal_->stop();
  // A run still going on deletes its entry when it ends.
  if (entry->done_->done()) entry->deleteLater();
}

ManagedDownload* DownloadsController::start(const QString& accountScope, const QString& accountLabel,
                                            std::function<bool()> isActive, const QString& mimeType,
                                            const QString& name, DownloadRun run, DownloadStartOptions options) {
  auto* entry = new ManagedDownload(this);
  entry->accountScope_ = accountScope;
  entry->accountLabel_ = accountLabel;
  entry->name_ = name;
  entry->mimeType_ = mimeType;
  entry->batch_ = std::move(options.batch);
  entry->run_ = std::move(run);
  entry->targetBuilder_ = options.targetBuilder ? std::move(options.targetBuilder)
                                                : DownloadTargetBuilder([] {
                                                    return download_target_io::createDownloadTarget();
                                                  });
  entry->isActive_ = isActive ? std::move(isActive) : std::function<bool()>([] { return true; });
  if (options.cancellation) entry->cancellation_ = *options.cancellation;
  entry->done_ = std::make_shared<SharedCompletion>();
  entries_.append(entry);
  notify();
  runEntry(entry, std::move(options.onChanged));
  return entry;
}

QCoro::Task<ManagedDownload*> DownloadsController::retry(ManagedDownload* entry) {
  if (!entry || !entries_.contains(entry) || entry->state_ != DownloadState::failed) {
    if (!entry) co_return nullptr;
    QCoro::Task<ManagedDownload*> current = entry->done();
    co_return co_await std::move(current);
  }
  if (entry->removal_) entry->removal_->stop();
  entry->cancellation_ = DownloadCancellation();
  entry->state_ = DownloadState::running;
  entry->error_.clear();
  entry->progress_ = DownloadProgress();
  entry->savedPath_.reset();
  entry->done_ = std::make_shared<SharedCompletion>();
  Q_EMIT entry->changed();
  notify();
  runEntry(entry, {});
  QCoro::Task<ManagedDownload*> next = entry->done();
  co_return co_await std::move(next);
}

void DownloadsController::cancelAccount(const QString& accountScope) {
  bool any = false;
  for (ManagedDownload* entry : entries()) {
    if (entry->accountScope_ != accountScope) continue;
    entry->cancellation_.cancel();
    remove(entry);
    any = true;
  }
  if (any) notify();
}

void DownloadsController::clearAll() {
  bool any = false;
  for (ManagedDownload* entry : entries()) {
    if (entry->state_ == DownloadState::running) continue;
    remove(entry);
    any = true;
  }
  if (any) notify();
}

void DownloadsController::dispose() {
  if (disposed_) return;
  disposed_ = true;
  for (ManagedDownload* entry : entries()) {
    entry->cancellation_.cancel();
    remove(entry);
  }
  disconnect(this, &DownloadsController::changed, nullptr, nullptr);
}

QCoro::Task<> DownloadsController::runEntry(QPointer<ManagedDownload> entry,
                                           std::function<void(ManagedDownload*)> onChanged) {
  // Only `self` and `entry` (both checked) reach the objects after a suspension.
  const QPointer<DownloadsController> self(this);
  Clock* clock = clock_;
  const DownloadCancellation cancellation = entry->cancellation_;
  const std::function<bool()> isActive = entry->isActive_;
  const DownloadRun run = entry->run_;
  const DownloadTargetBuilder builder = entry->targetBuilder_;
  const QString name = entry->name_;
  const std::shared_ptr<SharedCompletion> done = entry->done_;
  const auto lastPass = std::make_shared<qint64>(clock->monotonicMs());

  const auto passOn = [self, entry, onChanged, clock, lastPass] {
    if (!entry) return;
    if (onChanged) onChanged(entry);
    if (!entry) return;
    Q_EMIT entry->changed();
    if (self) self->notify();
    *lastPass = clock->monotonicMs();
  };

  DownloadState state = DownloadState::running;
  std::optional<QString> savedPath;
  QString error;
  std::shared_ptr<DownloadTarget> target;
  try {
    if (cancellation.cancelled() || !isActive()) throw DownloadCancelled();
    QCoro::Task<std::shared_ptr<DownloadTarget>> building = builder();
    target = co_await std::move(building);
    cancellation.check();
    // At most about ten repaints a second, but always the start, a restart
    // from zero and the end.
    const std::function<void(DownloadProgress)> progress = [entry, clock, lastPass, passOn](DownloadProgress p) {
      if (!entry) return;
      const DownloadProgress before = entry->progress_;
      entry->progress_ = p;
      if (before.received == 0 || clock->monotonicMs() - *lastPass >= kProgressSpacing.count() || p.received == 0 ||
          (p.total && p.received == *p.total))
        passOn();
    };
    QCoro::Task<> running = run(target, cancellation, progress);
    co_await std::move(running);
    cancellation.check();
    if (!isActive()) throw DownloadCancelled();
    if (entry) {
      entry->saving_ = true;
      passOn();
    }
    QCoro::Task<std::optional<DownloadSave>> saving = target->save(name, cancellation);
    const std::optional<DownloadSave> saved = co_await std::move(saving);
    if (saved) {
      state = DownloadState::saved;
      savedPath = saved->path;
    } else {
      state = DownloadState::cancelled;
    }
  } catch (const DownloadCancelled&) {
    state = DownloadState::cancelled;
  } catch (const DownloadFailure& failure) {
    state = cancellation.cancelled() ? DownloadState::cancelled : DownloadState::failed;
    error = failure.message();
  } catch (const ApiException& failure) {
    state = cancellation.cancelled() ? DownloadState::cancelled : DownloadState::failed;
    error = failure.message();
  } catch (...) {
    state = cancellation.cancelled() ? DownloadState::cancelled : DownloadState::failed;
    error = QStringLiteral("media.saveFailed");
  }
  if (state != DownloadState::failed) error.clear();
  if (target) {
    bool disposeFailed = false;
    try {
      QCoro::Task<> disposing = target->dispose();
      co_await std::move(disposing);
    } catch (...) {
      disposeFailed = true;
    }
    if (disposeFailed) {
      state = DownloadState::failed;
      error = QStringLiteral("media.saveFailed");
    }
  }
  if (entry) {
    entry->state_ = state;
    entry->savedPath_ = state == DownloadState::saved ? savedPath : std::nullopt;
    entry->error_ = error;
    entry->saving_ = false;
    passOn();
  }
  if (entry && self && !self->disposed_ && self->entries_.contains(entry.data()) && state != DownloadState::failed) {
    entry->removal_.reset(clock->createTimer());
    const QPointer<ManagedDownload> removing = entry;
    connect(entry->removal_.get(), &Timer::timeout, self.data(), [self, removing] {
      if (!self || !removing || !self->entries_.contains(removing.data())) return;
      self->remove(removing);
      self->notify();
    });
    entry->removal_->start(kFinishedLifetime);
  }
  done->finish();
  if (entry && (!self || !self->entries_.contains(entry.data()))) entry->deleteLater();
}

}  // namespace kivo
