#include "core/library/local_edit_service.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/api_transfers.h"
#include "core/api/error_text.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/business/business_write.h"
#include "core/session/session.h"
#include "core/session/shared_completion.h"
#include "core/storage/store.h"
#include "core/transfers/download.h"

#include <kivo/clock.h>

#include <QCborArray>
#include <QCborMap>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QUrl>

namespace kivo {

namespace local_edit_service_detail {

// Starts `task` and lets it run on its own; its failure is dropped.
void runDetached(QCoro::Task<> task) {
  [](QCoro::Task<> t) -> QCoro::Task<> {
    try {
      co_await std::move(t);
    } catch (...) {
    }
  }(std::move(task));
}

QCoro::Task<> writeAfter(std::shared_ptr<SharedCompletion> previous, std::shared_ptr<Store> store, QString key,
                         QString text) {
  co_await SharedCompletion::wait(previous, false);
  co_await store->write(key, text);
}

QCoro::Task<QCborMap> sendVersion(ApiClient* client, qint64 document, QString name, QByteArray bytes,
                                  qint64 base, QString requestId) {
  if (!client) throw ApiException::closedClient();
  UploadOptions options;
  options.fields = {{QStringLiteral("base_version"), QString::number(base)}};
  options.requestId = requestId;
  QList<UploadFile> files{UploadFile{name, bytes}};
  co_return co_await client->uploadFiles(QStringLiteral("/api/v1/files/%1/versions").arg(document),
                                         QStringLiteral("file"), files, options);
}

QCborValue snapshotSize(const std::optional<LocalSnapshot>& s) { return s ? QCborValue(s->size) : QCborValue(nullptr); }
QCborValue snapshotTime(const std::optional<LocalSnapshot>& s) {
  return s ? QCborValue(s->modified) : QCborValue(nullptr);
}

bool storedFlag(const QCborValue& value) {
  return value.isTrue() || (value.isInteger() && value.toInteger() == 1) ||
         (value.isDouble() && value.toDouble() == 1.0);
}

qint64 storedWhole(const QCborValue& value) { return JsonValues::wholeOf(value).value_or(0); }

}  // namespace local_edit_service_detail

using local_edit_service_detail::runDetached;

QString localEditStateName(LocalEditState state) {
  switch (state) {
    case LocalEditState::downloading: return QStringLiteral("downloading");
    case LocalEditState::watching: return QStringLiteral("watching");
    case LocalEditState::uploading: return QStringLiteral("uploading");
    case LocalEditState::saved: return QStringLiteral("saved");
    case LocalEditState::conflict: return QStringLiteral("conflict");
    case LocalEditState::failed: return QStringLiteral("failed");
  }
  return QStringLiteral("failed");
}

std::optional<LocalEditState> localEditStateFromName(const QString& name) {
  for (LocalEditState s : {LocalEditState::downloading, LocalEditState::watching, LocalEditState::uploading,
                           LocalEditState::saved, LocalEditState::conflict, LocalEditState::failed})
    if (localEditStateName(s) == name) return s;
  return std::nullopt;
}

bool LocalEdit::busy() const { return work && !work->done(); }

LocalEditService::LocalEditService(ApiClient* client, std::shared_ptr<Store> store, QString scope,
                                   std::function<void()> refresh, std::unique_ptr<LocalEditFiles> files,
                                   std::unique_ptr<LocalEditWatcher> watcher, Clock* clock)
    : AccountService(AccountServiceKind::LocalEdits),
      client_(client),
      store_(std::move(store)),
      scope_(std::move(scope)),
      refresh_(std::move(refresh)),
      files_(files ? std::move(files) : local_edit_io::createLocalEditFiles()),
      watcher_(watcher ? std::move(watcher) : local_edit_io::createLocalEditWatcher()),
      clock_(clock ? clock : (client ? client->clock() : Clock::instance())),
      persistChain_(std::make_shared<SharedCompletion>()) {
  persistChain_->finish();
}

LocalEditService::~LocalEditService() {
  closed_ = true;
  for (const auto& edit : edits_) {
    edit->cancellation.cancel();
    dropWatch(*edit);
  }
}

void LocalEditService::startRestore() {
  if (restored_) return;
  restored_ = std::make_shared<SharedCompletion>();
  runDetached(SharedCompletion::run(restored_, restore()));
}

QCoro::Task<> LocalEditService::restored() {
  startRestore();
  co_await SharedCompletion::wait(restored_, false);
}

QList<const LocalEdit*> LocalEditService::edits() const {
  QList<const LocalEdit*> list;
  for (const auto& edit : edits_)
    if (!edit->stopped) list.append(edit.get());
  return list;
}

const LocalEdit* LocalEditService::edit(qint64 document) const { return find(document).get(); }

std::shared_ptr<LocalEdit> LocalEditService::find(qint64 document) const {
  for (const auto& edit : edits_)
    if (edit->document == document && !edit->stopped) return edit;
  return nullptr;
}

bool LocalEditService::automatic(const LocalEdit& edit) const {
  return !ending() && !edit.stopped &&
         (edit.state == LocalEditState::watching || edit.state == LocalEditState::saved);
}

void LocalEditService::notify() {
  if (!closed_) Q_EMIT changed();
}

QString LocalEditService::errorOf(const std::exception_ptr& failure) {
  if (!failure) return {};
  try {
    std::rethrow_exception(failure);
  } catch (const DownloadFailure& e) {
    return e.message();
  } catch (const std::exception& e) {
    return api::errorText(e);
  } catch (...) {
    return QStringLiteral("localEdit.unreadable");
  }
}

// One piece of work per edit at a time: a second caller joins the running
// one; failures land in the edit, never with the caller.
QCoro::Task<> LocalEditService::work(std::shared_ptr<LocalEdit> edit, Step step) {
  if (edit->busy()) {
    co_await SharedCompletion::wait(edit->work, false);
    co_return;
  }
  if (gone(*edit)) co_return;
  auto completion = std::make_shared<SharedCompletion>();
  edit->work = completion;
  QPointer<LocalEditService> self(this);
  std::exception_ptr failure;
  try {
    co_await runStep(edit, step);
  } catch (...) {
    failure = std::current_exception();
  }
  if (self && !gone(*edit)) {
    if (failure && edit->state != LocalEditState::conflict) {
      const std::optional<ApiException> api = ApiException::of(failure);
      const bool conflict = api && api->status() == 409 && api->code() == QStringLiteral("version_conflict");
      edit->state = conflict ? LocalEditState::conflict : LocalEditState::failed;
      edit->error = errorOf(failure);
    }
    try {
      co_await persist();
    } catch (...) {
      if (self && !gone(*edit)) {
        edit->state = LocalEditState::failed;
        edit->error = errorOf(std::current_exception());
      }
    }
    if (self && !gone(*edit)) notify();
  }
  completion->finish();
}

QCoro::Task<> LocalEditService::runStep(std::shared_ptr<LocalEdit> edit, Step step) {
  switch (step) {
    case Step::open: {
      edit->needsOpen = true;
      co_await openCopy(edit);
      co_return;
    }
    case Step::download: co_await download(edit); co_return;
    case Step::check:
    case Step::retry: {
      if (!edit->uploaded) {
        co_await download(edit);
        co_return;
      }
      if (edit->needsOpen) co_await openCopy(edit);
      if (gone(*edit)) co_return;
      co_await arm(edit);
      co_await upload(edit);
      co_return;
    }
  }
}

QCoro::Task<> LocalEditService::openCopy(std::shared_ptr<LocalEdit> edit) {
  if (!local_edit::isLocalEditNameAllowed(QFileInfo(edit->path).fileName()))
    throw FormatError(QStringLiteral("localEdit.unsupportedType"));
  co_await files_->open(edit->path);
  edit->needsOpen = false;
}

QCoro::Task<> LocalEditService::open(qint64 document, QString name, bool canEdit) {
  if (!canEdit || ending()) co_return;
  QPointer<LocalEditService> self(this);
  co_await restored();
  if (!self || ending()) co_return;
  if (std::shared_ptr<LocalEdit> existing = find(document)) {
    if (!existing->busy()) co_await work(existing, Step::open);
    co_return;
  }
  const QString path = co_await files_->path(scope_, document, name);
  if (!self || ending()) co_return;
  if (!local_edit::isLocalEditNameAllowed(QFileInfo(path).fileName()))
    throw FormatError(QStringLiteral("localEdit.unsupportedType"));
  if (find(document)) co_return;
  auto edit = std::make_shared<LocalEdit>();
  edit->document = document;
  edit->name = local_edit_files::localBasename(name);
  edit->path = path;
  edits_.append(edit);
  notify();
  co_await work(edit, Step::download);
}

QCoro::Task<> LocalEditService::download(std::shared_ptr<LocalEdit> edit) {
  if (!local_edit::isLocalEditNameAllowed(QFileInfo(edit->path).fileName()))
    throw FormatError(QStringLiteral("localEdit.unsupportedType"));
  edit->state = LocalEditState::downloading;
  edit->error.clear();
  edit->uncertain = false;
  edit->requestId.reset();
  edit->uploaded.reset();
  edit->pending.reset();
  notify();
  QPointer<LocalEditService> self(this);
  if (!client_) throw ApiException::closedClient();
  const QCborMap versions =
      co_await client_->request(QStringLiteral("/api/v1/files/%1/versions").arg(edit->document));
  if (!self || gone(*edit)) co_return;
  const qint64 current = JsonValues::number(versions, QStringLiteral("current_version"));
  std::optional<QUrl> address;
  qint64 number = 0;
  for (const QCborMap& entry : JsonValues::list(versions, QStringLiteral("versions"))) {
    if (JsonValues::number(entry, QStringLiteral("version_no")) != current) continue;
    number = current;
    if (client_)
      address = api::attachmentUri(JsonValues::text(entry, QStringLiteral("download_url")), client_->workspace());
    break;
  }
  if (number < 1 || !address) throw FormatError(QStringLiteral("localEdit.unreadable"));

  std::shared_ptr<DownloadTarget> target = co_await files_->target(edit->path);
  if (!self || gone(*edit)) {
    co_await target->dispose();
    co_return;
  }
  std::exception_ptr failure;
  try {
    download::DownloadHttp http(client_ ? client_->network() : nullptr, clock_);
    co_await download::downloadTo(http, *address, target, edit->cancellation, {});
  } catch (...) {
    failure = std::current_exception();
  }
  co_await target->dispose();
  if (failure) std::rethrow_exception(failure);
  if (!self || gone(*edit)) co_return;

  const LocalSnapshot snapshot = co_await files_->stat(edit->path);
  if (!self || gone(*edit)) co_return;
  edit->baseVersion = number;
  edit->uploaded = snapshot;
  edit->state = LocalEditState::watching;
  edit->needsOpen = true;
  co_await persist();
  if (!self || gone(*edit)) co_return;
  co_await arm(edit);
  if (!self || gone(*edit)) co_return;
  co_await openCopy(edit);
}

// Captures a settled copy (or takes the pending capture) and sends it as a
// new version on top of the base version.
QCoro::Task<> LocalEditService::upload(std::shared_ptr<LocalEdit> edit) {
  QPointer<LocalEditService> self(this);
  QByteArray bytes;
  std::optional<LocalSnapshot> capture;
  if (edit->pending) {
    bytes = co_await files_->read(edit->pendingPath());
    if (!self || gone(*edit)) co_return;
    if (bytes.size() != edit->pending->size) throw FormatError(QStringLiteral("localEdit.unreadable"));
    capture = edit->pending;
  } else {
    bool failedAttempt = false;
    for (int attempt = 0; attempt < kStillnessAttempts && !capture; ++attempt) {
      if (!self || gone(*edit)) co_return;
      try {
        const LocalSnapshot first = co_await files_->stat(edit->path);
        co_await clock_->sleep(kStillness);
        if (!self || gone(*edit)) co_return;
        const LocalSnapshot second = co_await files_->stat(edit->path);
        if (!(first == second)) continue;
        if (edit->uploaded && second == *edit->uploaded) {
          if (edit->state != LocalEditState::saved) edit->state = LocalEditState::watching;
          edit->error.clear();
          co_return;
        }
        QByteArray read = co_await files_->read(edit->path);
        if (!self || gone(*edit)) co_return;
        const LocalSnapshot third = co_await files_->stat(edit->path);
        if (!(third == second) || read.size() != third.size) continue;
        bytes = std::move(read);
        capture = third;
      } catch (...) {
        failedAttempt = true;
      }
      if (failedAttempt) {
        // A missing copy or a read error: wait and try again.
        failedAttempt = false;
        if (!self || gone(*edit)) co_return;
        co_await clock_->sleep(kStillness);
      }
    }
    if (!self || gone(*edit)) co_return;
    if (!capture) throw FormatError(QStringLiteral("localEdit.unreadable"));
    std::shared_ptr<DownloadTarget> target = co_await files_->target(edit->pendingPath());
    std::exception_ptr failure;
    try {
      co_await target->write(bytes);
    } catch (...) {
      failure = std::current_exception();
    }
    co_await target->dispose();
    if (failure) std::rethrow_exception(failure);
    if (!self || gone(*edit)) co_return;
    edit->pending = capture;
  }

  edit->state = LocalEditState::uploading;
  if (!edit->requestId) edit->requestId = business::secureUuidV4();
  // The state is stored before the request goes out: a restart during the
  // upload finds it uploading and marks it uncertain.
  co_await persist();
  if (!self || gone(*edit)) co_return;
  notify();

  BusinessWrite write;
  BusinessWriteOptions options;
  options.requestId = edit->requestId;
  ApiClient* const client = client_;
  const qint64 document = edit->document;
  const QString name = edit->name;
  const qint64 base = edit->baseVersion;
  options.send = [client, document, name, bytes, base](QString requestId) {
    return local_edit_service_detail::sendVersion(client, document, name, bytes, base, requestId);
  };
  QCborMap reply;
  try {
    if (!client_) throw ApiException::closedClient();
    const QString path = QStringLiteral("/api/v1/files/%1/versions").arg(document);
    reply = co_await write.run(*client_, path, options);
    const qint64 version = JsonValues::number(reply, QStringLiteral("version"));
    if (version <= base) throw FormatError(QStringLiteral("localEdit.unreadable"));
    if (!self || edit->stopped) co_return;
    edit->baseVersion = version;
    edit->uploaded = capture;
    edit->pending.reset();
    edit->requestId.reset();
    edit->uncertain = false;
    edit->error.clear();
    edit->state = LocalEditState::saved;
  } catch (const FormatError&) {
    // A reply whose version is not newer may still have stored the upload.
    if (self) edit->uncertain = true;
    throw;
  } catch (...) {
    if (self) edit->uncertain = business::isUncertainBusinessWrite(std::current_exception());
    throw;
  }
  if (refresh_) refresh_();
  if (!self || gone(*edit)) co_return;
  schedule(edit);
}

QCoro::Task<> LocalEditService::check(qint64 document, bool retry) {
  std::shared_ptr<LocalEdit> edit = find(document);
  if (!edit || gone(*edit) || edit->busy() || edit->state == LocalEditState::conflict) co_return;
  if (!retry && !automatic(*edit)) co_return;
  co_await work(edit, retry ? Step::retry : Step::check);
}

QCoro::Task<> LocalEditService::arm(std::shared_ptr<LocalEdit> edit) {
  if (edit->watch || gone(*edit)) co_return;
  const QString folder = QFileInfo(edit->path).path();
  QPointer<LocalEditService> self(this);
  co_await files_->guard(folder + QStringLiteral("/."));
  if (!self || gone(*edit) || edit->watch) co_return;
  edit->watch = watcher_->watch(folder);
  LocalEditWatch* watch = edit->watch.get();
  const std::weak_ptr<LocalEdit> weak = edit;
  connect(watch, &LocalEditWatch::path, this, [this, weak](const QString& path) {
    const std::shared_ptr<LocalEdit> e = weak.lock();
    if (!e || local_edit_files::ignoredLocalEditEvent(path) || !automatic(*e)) return;
    schedule(e);
  });
  connect(watch, &LocalEditWatch::failed, this, [this, weak](const QString& error) {
    if (const std::shared_ptr<LocalEdit> e = weak.lock()) watchBroke(e, error);
  });
  connect(watch, &LocalEditWatch::ended, this, [this, weak] {
    const std::shared_ptr<LocalEdit> e = weak.lock();
    if (!e) return;
    if (gone(*e)) {
      dropWatch(*e);
      return;
    }
    watchBroke(e, QStringLiteral("localEdit.watchFailed"));
  });
}

void LocalEditService::dropWatch(LocalEdit& edit) {
  if (!edit.watch) return;
  edit.watch->cancel();
  edit.watch->disconnect(this);
  // The watch may be reporting right now: delete it once it returned.
  edit.watch.release()->deleteLater();
}

void LocalEditService::watchBroke(const std::shared_ptr<LocalEdit>& edit, const QString& error) {
  dropWatch(*edit);
  if (gone(*edit)) return;
  if (edit->state != LocalEditState::conflict) {
    edit->state = LocalEditState::failed;
    edit->error = error;
  }
  notify();
  runDetached(persist());
}

void LocalEditService::schedule(const std::shared_ptr<LocalEdit>& edit) {
  if (!edit->debounce) {
    edit->debounce = clock_->createTimer(this);
    edit->debounce->setSingleShot(true);
    const std::weak_ptr<LocalEdit> weak = edit;
    connect(edit->debounce, &Timer::timeout, this, [this, weak] {
      const std::shared_ptr<LocalEdit> e = weak.lock();
      if (e && automatic(*e)) runDetached(check(e->document));
    });
  }
  edit->debounce->stop();
  edit->debounce->start(kDebounce);
}

QCoro::Task<> LocalEditService::stop(qint64 document, bool discard) {
  QPointer<LocalEditService> self(this);
  co_await restored();
  if (!self) co_return;
  std::shared_ptr<LocalEdit> edit = find(document);
  if (!edit) co_return;
  edit->stopped = true;
  edit->cancellation.cancel();
  if (edit->debounce) edit->debounce->stop();
  dropWatch(*edit);
  if (edit->work) co_await SharedCompletion::wait(edit->work, false);
  if (!self) co_return;
  if (discard) co_await files_->discard(edit->path);
  if (!self) co_return;
  if (edit->debounce) {
    edit->debounce->deleteLater();
    edit->debounce = nullptr;
  }
  edits_.removeAll(edit);
  co_await persist();
  if (self) notify();
}

QCoro::Task<> LocalEditService::downloadAgain(qint64 document) {
  std::shared_ptr<LocalEdit> edit = find(document);
  if (!edit || edit->busy()) co_return;
  const QString name = edit->name;
  QPointer<LocalEditService> self(this);
  co_await stop(document, true);
  if (!self) co_return;
  co_await open(document, name, true);
}

QCoro::Task<> LocalEditService::persist() {
  QCborArray list;
  for (const auto& edit : edits_) {
    if (edit->stopped) continue;
    QCborMap record;
    record.insert(QStringLiteral("document"), edit->document);
    record.insert(QStringLiteral("name"), edit->name);
    record.insert(QStringLiteral("base_version"), edit->baseVersion);
    record.insert(QStringLiteral("size"), local_edit_service_detail::snapshotSize(edit->uploaded));
    record.insert(QStringLiteral("modified"), local_edit_service_detail::snapshotTime(edit->uploaded));
    record.insert(QStringLiteral("pending_size"), local_edit_service_detail::snapshotSize(edit->pending));
    record.insert(QStringLiteral("pending_modified"), local_edit_service_detail::snapshotTime(edit->pending));
    record.insert(QStringLiteral("state"), localEditStateName(edit->state));
    record.insert(QStringLiteral("error"), edit->error);
    record.insert(QStringLiteral("uncertain"), edit->uncertain);
    record.insert(QStringLiteral("request_id"), edit->requestId ? QCborValue(*edit->requestId) : QCborValue(nullptr));
    record.insert(QStringLiteral("needs_open"), edit->needsOpen);
    list.append(record);
  }
  const QString text = QString::fromUtf8(json::encode(list));
  stored_ = true;
  auto completion = std::make_shared<SharedCompletion>();
  std::shared_ptr<SharedCompletion> previous = persistChain_;
  persistChain_ = completion;
  runDetached(SharedCompletion::run(completion, local_edit_service_detail::writeAfter(previous, store_, key(), text)));
  co_await SharedCompletion::wait(completion);
}

QCoro::Task<> LocalEditService::restore() {
  QPointer<LocalEditService> self(this);
  try {
    const std::optional<QString> text = co_await store_->read(key());
    if (!self || !text || closed_) co_return;
    stored_ = true;
    const std::optional<QCborValue> decoded = json::decode(text->toUtf8());
    const QCborArray list = decoded && decoded->isArray() ? decoded->toArray() : QCborArray();
    bool rewrite = false;
    for (const QCborValue& value : list) {
      if (!self || closed_) co_return;
      if (!value.isMap()) continue;
      const QCborMap object = value.toMap();
      try {
        const qint64 document = local_edit_service_detail::storedWhole(object.value(QStringLiteral("document")));
        const std::optional<qint64> base = JsonValues::wholeOf(object.value(QStringLiteral("base_version")));
        if (document < 1 || !base || *base < 1) continue;
        const QCborValue requestId = object.value(QStringLiteral("request_id"));
        if (!requestId.isString() && !requestId.isNull() && !requestId.isUndefined()) continue;
        const QString name = JsonValues::text(object, QStringLiteral("name"));
        const QString path = co_await files_->path(scope_, document, name);
        if (!self || closed_) co_return;
        if (!local_edit::isLocalEditNameAllowed(QFileInfo(path).fileName())) {
          rewrite = true;
          continue;
        }
        if (find(document)) continue;
        auto edit = std::make_shared<LocalEdit>();
        edit->document = document;
        edit->name = local_edit_files::localBasename(name);
        edit->path = path;
        edit->baseVersion = *base;
        if (object.contains(QStringLiteral("size")))
          edit->uploaded = LocalSnapshot(local_edit_service_detail::storedWhole(object.value(QStringLiteral("size"))),
                                         local_edit_service_detail::storedWhole(object.value(QStringLiteral("modified"))));
        edit->state = localEditStateFromName(JsonValues::text(object, QStringLiteral("state")))
                          .value_or(LocalEditState::failed);
        if (object.contains(QStringLiteral("pending_size")) && !object.value(QStringLiteral("pending_size")).isNull())
          edit->pending = LocalSnapshot(
              local_edit_service_detail::storedWhole(object.value(QStringLiteral("pending_size"))),
              local_edit_service_detail::storedWhole(object.value(QStringLiteral("pending_modified"))));
        if (object.value(QStringLiteral("size")).isNull()) edit->uploaded.reset();
        edit->error = JsonValues::text(object, QStringLiteral("error"));
        edit->uncertain = local_edit_service_detail::storedFlag(object.value(QStringLiteral("uncertain")));
        edit->needsOpen = local_edit_service_detail::storedFlag(object.value(QStringLiteral("needs_open")));
        if (requestId.isString()) edit->requestId = requestId.toString();
        if (edit->state == LocalEditState::uploading) {
          // The upload may or may not have reached the server.
          edit->state = LocalEditState::failed;
          edit->uncertain = true;
        } else if (edit->state == LocalEditState::downloading) {
          edit->state = LocalEditState::failed;
        }
        edits_.append(edit);
        try {
          co_await files_->stat(path);
        } catch (...) {
          if (self && edit->state != LocalEditState::conflict) {
            edit->state = LocalEditState::failed;
            edit->error = errorOf(std::current_exception());
          }
        }
        if (!self) co_return;
      } catch (...) {
        if (!self) co_return;
      }
    }
    if (rewrite) co_await persist();
    if (!self) co_return;
    const QList<std::shared_ptr<LocalEdit>> restoredEdits = edits_;
    for (const auto& edit : restoredEdits) {
      if (ending() || edit->stopped) continue;
      try {
        co_await arm(edit);
      } catch (...) {
        if (!self) co_return;
        if (edit->state != LocalEditState::conflict) {
          edit->state = LocalEditState::failed;
          edit->error = errorOf(std::current_exception());
        }
      }
      if (!self) co_return;
      // Changes made while the app was closed are found by a check.
      if (edit->state == LocalEditState::watching || edit->state == LocalEditState::saved) schedule(edit);
    }
    notify();
  } catch (...) {
    // An unreadable record: the service starts empty.
  }
}

QCoro::Task<> LocalEditService::close() {
  if (!closed_done_) {
    closed_done_ = std::make_shared<SharedCompletion>();
    runDetached(SharedCompletion::run(closed_done_, closeRun()));
  }
  co_await SharedCompletion::wait(closed_done_);
}

QCoro::Task<> LocalEditService::closeRun() {
  QPointer<LocalEditService> self(this);
  closing_ = true;
  co_await restored();
  if (!self) co_return;
  closed_ = true;
  const QList<std::shared_ptr<LocalEdit>> open = edits_;
  for (const auto& edit : open) {
    edit->cancellation.cancel();
    if (edit->debounce) edit->debounce->stop();
    dropWatch(*edit);
    if (edit->work) co_await SharedCompletion::wait(edit->work, false);
    if (!self) co_return;
  }
  // An account that never edited locally gets no record.
  if (stored_ || !edits_.isEmpty()) co_await persist();
}

}  // namespace kivo

namespace kivo {
LocalEditService* localEditsOf(Session& session) {
  return qobject_cast<LocalEditService*>(session.service(AccountServiceKind::LocalEdits));
}
}  // namespace kivo
