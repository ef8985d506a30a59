#include "core/transfers/library_uploads.h"

#include <QCborArray>
#include <QPointer>
#include <algorithm>
#include <exception>

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/session/session.h"
#include "core/session/shared_completion.h"
#include "core/storage/store.h"

namespace kivo {

namespace detail_library_uploads {

const QString kPreflightPath = QStringLiteral("/api/v1/files/upload/preflight");
const QString kStatusPath = QStringLiteral("/api/v1/files/upload/status?uploadId=");
const QString kChunkPath = QStringLiteral("/api/v1/files/upload/chunk?uploadId=");
const QString kFinishPath = QStringLiteral("/api/v1/files/upload/finish");
constexpr std::chrono::milliseconds kFinishTimeout{3'600'000};

QCborValue folderValue(const std::optional<qint64>& folderId) {
  return folderId ? QCborValue(*folderId) : QCborValue(nullptr);
}

QCborMap preflightBody(const QString& name, qint64 size, const std::optional<qint64>& folderId) {
  QCborMap body;
  body.insert(QStringLiteral("filename"), name);
  body.insert(QStringLiteral("size"), size);
  body.insert(QStringLiteral("folder_id"), folderValue(folderId));
  return body;
}

bool isRefusal(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const ApiException& e) {
    return e.status() >= 400 && e.status() <= 499;
  } catch (...) {
  }
  return false;
}

// The failure was raised by the finish request itself (not by a local step
// before it went out).
struct FinishNotSent {
  std::exception_ptr failure;
};

}  // namespace detail_library_uploads

using namespace detail_library_uploads;

LibraryUpload::LibraryUpload() { processingLabel = QStringLiteral("uploads.status.processing"); }

QCborMap LibraryUpload::toJson() const {
  QCborMap record;
  record.insert(QStringLiteral("id"), id);
  record.insert(QStringLiteral("path"), path);
  record.insert(QStringLiteral("name"), name);
  record.insert(QStringLiteral("size"), size);
  record.insert(QStringLiteral("folder_id"), folderValue(folderId));
  record.insert(QStringLiteral("destination"), destination);
  record.insert(QStringLiteral("document"), document ? QCborValue(*document) : QCborValue(nullptr));
  record.insert(QStringLiteral("finalizing"), finalizing);
  return record;
}

std::optional<LibraryUpload> LibraryUpload::restore(const QCborMap& record) {
  LibraryUpload upload;
  upload.id = JsonValues::text(record, QStringLiteral("id"));
  upload.path = JsonValues::text(record, QStringLiteral("path"));
  upload.name = JsonValues::text(record, QStringLiteral("name"));
  upload.destination = JsonValues::text(record, QStringLiteral("destination"));
  upload.size = JsonValues::number(record, QStringLiteral("size"));
  const QCborValue folder = record.value(QStringLiteral("folder_id"));
  if (!folder.isNull() && !folder.isUndefined()) {
    if (!folder.isInteger()) return std::nullopt;
    upload.folderId = folder.toInteger();
  }
  const QCborValue document = record.value(QStringLiteral("document"));
  if (document.isMap()) upload.document = document.toMap();
  upload.finalizing = JsonValues::flag(record, QStringLiteral("finalizing"));
  upload.paused = true;
  if (upload.finalizing) {
    upload.phase = UploadPhase::failed;
    upload.error = QStringLiteral("files.upload.uncertain");
  } else {
    upload.phase = UploadPhase::paused;
  }
  return upload;
}

LibraryUploads::LibraryUploads(Session* session, file_sources_io::StagedFiles files, QObject* parent)
    : AccountService(AccountServiceKind::LibraryUploads, parent),
      m_session(session),
      m_files(std::move(files)),
      m_restored(std::make_shared<SharedCompletion>()) {
  SharedCompletion::run(m_restored, restore());
}

LibraryUploads::~LibraryUploads() = default;

LibraryUploads* LibraryUploads::of(Session* session) {
  return session ? qobject_cast<LibraryUploads*>(session->libraryUploads()) : nullptr;
}

QString LibraryUploads::key() const {
  return (m_session ? m_session->scope() : QString()) + QStringLiteral("library-uploads");
}

bool LibraryUploads::stopped() const { return m_closed || !m_session || m_session->isClosed(); }

void LibraryUploads::notify() {
  if (!stopped()) Q_EMIT changed();
}

bool LibraryUploads::hasRunningUpload() const {
  return std::any_of(m_uploads.cbegin(), m_uploads.cend(), [](const Upload& u) { return u->running; });
}

QCoro::Task<> LibraryUploads::restored() { return SharedCompletion::wait(m_restored, false); }

QCoro::Task<> LibraryUploads::persist() {
  QCborArray list;
  for (const Upload& upload : std::as_const(m_uploads)) list.append(upload->toJson());
  if (!m_session) throw KeyedStateError(QStringLiteral("system.session.ended"));
  return m_writes.write(m_session->store(), key(), QString::fromUtf8(json::encode(list)));
}

QCoro::Task<> LibraryUploads::restore() {
  QPointer<LibraryUploads> self(this);
  if (!m_session) co_return;
  const std::shared_ptr<Store> store = m_session->store();
  std::optional<QString> text;
  try {
    text = co_await store->read(key());
  } catch (...) {
    // An unreadable store leaves the list empty; nothing is written over it
    // until the list changes.
  }
  if (!self) co_return;
  if (text) {
    const std::optional<QCborValue> decoded = json::decode(text->toUtf8());
    if (decoded && decoded->isArray()) {
      for (const QCborValue& item : decoded->toArray()) {
        // A bad record is skipped alone: the records after it still come
        // back, so the next write of the list does not drop them.
        if (std::optional<LibraryUpload> upload = LibraryUpload::restore(api::object(item)))
          m_uploads.append(std::make_shared<LibraryUpload>(std::move(*upload)));
      }
    }
  }
  notify();
}

QCoro::Task<> LibraryUploads::release(QString path) {
  if (path.isEmpty()) co_return;
  co_await m_files.release(std::move(path));
}

void LibraryUploads::startRun(const Upload& upload) {
  [](QPointer<LibraryUploads> self, Upload u) -> QCoro::Task<> {
    if (!self) co_return;
    co_await self->resume(std::move(u));
  }(this, upload);
}

void LibraryUploads::startIdle() {
  QList<Upload> idle;
  for (const Upload& upload : std::as_const(m_uploads)) {
    if (upload->idle()) idle.append(upload);
    if (idle.size() == 2) break;
  }
  for (const Upload& upload : std::as_const(idle)) startRun(upload);
}

QCoro::Task<> LibraryUploads::add(QList<NamedFile> files, std::optional<qint64> folderId, QString destination) {
  QPointer<LibraryUploads> self(this);
  co_await restored();
  if (!self) co_return;
  for (const NamedFile& file : std::as_const(files)) {
    if (!self || stopped()) co_return;
    const qint64 length = co_await file.length();
    if (!self) co_return;
    if (length < 1 || length > LibraryUpload::kMaxSize) throw FormatError(QStringLiteral("files.upload.invalidSize"));
    if (stopped()) co_return;
    QCborMap preflight = preflightBody(file.name(), length, folderId);
    co_await m_session->client()->request(kPreflightPath, QStringLiteral("POST"), preflight);
    if (!self || stopped()) co_return;

    const QString id = upload_parts::newUploadId();
    const PickedFile staged = co_await m_files.retain(file.file(), id);
    if (!self) co_return;
    auto upload = std::make_shared<LibraryUpload>();
    upload->id = id;
    upload->path = staged.path();
    upload->source = staged;
    upload->name = file.name();
    upload->size = length;
    upload->folderId = folderId;
    upload->destination = destination;
    if (stopped()) {
      co_await release(upload->path);
      co_return;
    }
    m_uploads.append(upload);
    std::exception_ptr writeFailure;
    try {
      co_await persist();
    } catch (...) {
      writeFailure = std::current_exception();
    }
    if (writeFailure) {
      // The list could not be stored: the upload is not kept.
      if (self) {
        m_uploads.removeAll(upload);
        try {
          co_await release(upload->path);
        } catch (...) {
        }
      }
      std::rethrow_exception(writeFailure);
    }
    if (!self || m_closed) co_return;
    notify();
    startRun(upload);
  }
}

QCoro::Task<> LibraryUploads::resume(Upload upload) {
  if (!upload || stopped() || upload->running || upload->removed || upload->done() || upload->finalizing) co_return;
  upload->paused = false;
  const auto running = std::count_if(m_uploads.cbegin(), m_uploads.cend(), [](const Upload& u) { return u->running; });
  if (running >= 2) {
    upload->phase = UploadPhase::waiting;
    notify();
    co_return;
  }
  upload->running = true;
  upload->error.clear();
  upload->phase = UploadPhase::preparing;
  notify();

  QPointer<LibraryUploads> self(this);
  std::exception_ptr failure;
  try {
    co_await runSteps(upload);
  } catch (const FinishNotSent& local) {
    // Writing the list before the finish failed: the finish never went out,
    // so the outcome is not open.
    upload->finalizing = false;
    failure = local.failure;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    if (upload->finalizing && isRefusal(failure)) {
      // The server refused the finish for good.
      upload->finalizing = false;
      upload->error = api::errorText(failure);
    } else if (upload->finalizing) {
      upload->error = QStringLiteral("files.upload.uncertain");
    } else {
      upload->error = api::errorText(failure);
    }
    upload->sent = upload->confirmed;
    upload->phase = UploadPhase::failed;
    upload->paused = true;
  }
  upload->running = false;
  if (upload->paused && upload->error.isEmpty()) upload->phase = UploadPhase::paused;
  if (!stopped()) startIdle();
  if (upload->removed) {
    try {
      co_await release(upload->path);
    } catch (...) {
    }
    if (!self) co_return;
  }
  notify();
}

QCoro::Task<> LibraryUploads::runSteps(Upload u) {
  QPointer<LibraryUploads> self(this);
  const auto halted = [&] { return !self || stopped() || u->removed || u->paused; };

  const PickedFile source = u->source ? *u->source : PickedFile(u->path);
  const qint64 length = co_await source.length();
  if (!self) co_return;
  if (length != u->size) throw FormatError(QStringLiteral("files.upload.fileChanged"));
  if (stopped()) co_return;

  QCborMap preflight = preflightBody(u->name, u->size, u->folderId);
  co_await m_session->client()->request(kPreflightPath, QStringLiteral("POST"), preflight);
  if (!self || stopped()) co_return;
  const QCborMap status = co_await m_session->client()->request(detail_library_uploads::kStatusPath + u->id);
  if (!self) co_return;

  const qint64 total = u->total();
  const QSet<qint64> stored = upload_parts::storedParts(status, total);
  qint64 confirmed = 0;
  for (qint64 index : stored) confirmed += upload_parts::partLength(u->size, index, LibraryUpload::kPartBytes);
  u->confirmed = confirmed;
  u->sent = confirmed;
  notify();

  for (qint64 index = 0; index < total; ++index) {
    if (halted()) co_return;
    if (stored.contains(index)) continue;
    const qint64 partLength = upload_parts::partLength(u->size, index, LibraryUpload::kPartBytes);
    QByteArray bytes = co_await file_sources_io::readRange(source, index * LibraryUpload::kPartBytes, partLength);
    if (!self) co_return;
    if (bytes.size() < partLength) throw FormatError(QStringLiteral("files.upload.readIncomplete"));
    if (halted()) co_return;

    UploadProgress progress = [self, u, base = u->confirmed, partLength](qint64 written, qint64) {
      if (!self || self->stopped() || u->removed) return;
      u->update(base + std::clamp<qint64>(written, 0, partLength));
      self->notify();
    };
    const QString path = detail_library_uploads::kChunkPath + u->id + QStringLiteral("&index=") + QString::number(index) +
                         QStringLiteral("&total=") + QString::number(total) + QStringLiteral("&partBytes=") +
                         QString::number(LibraryUpload::kPartBytes);
    co_await m_session->client()->requestBytes(path, QStringLiteral("POST"), std::move(bytes),
                                               QByteArrayLiteral("application/octet-stream"), QString(),
                                               std::move(progress));
    if (!self) co_return;
    u->confirmed += partLength;
    u->sent = u->confirmed;
    notify();
  }
  if (halted()) co_return;

  u->finalizing = true;
  u->phase = UploadPhase::processing;
  try {
    co_await persist();
  } catch (...) {
    throw FinishNotSent{std::current_exception()};
  }
  if (!self) co_return;
  notify();
  QCborMap finish;
  finish.insert(QStringLiteral("uploadId"), u->id);
  finish.insert(QStringLiteral("total"), total);
  finish.insert(QStringLiteral("filename"), u->name);
  finish.insert(QStringLiteral("folder_id"), folderValue(u->folderId));
  // The upload id doubles as the idempotency key: a finish sent again after
  // a lost answer makes no second document.
  const QCborMap reply =
      co_await m_session->client()->request(detail_library_uploads::kFinishPath, QStringLiteral("POST"), finish, u->id, detail_library_uploads::kFinishTimeout);
  if (!self) co_return;
  if (JsonValues::number(reply, QStringLiteral("id")) == 0) throw FormatError(QStringLiteral("files.upload.uncertain"));
  u->document = reply;
  u->finalizing = false;
  u->sent = u->size;
  co_await persist();
  if (!self) co_return;
  if (m_session && !m_session->isClosed()) m_session->refresh();
  try {
    co_await release(u->path);
  } catch (...) {
    // The document exists; a copy left behind is no failure of the upload.
  }
}

QCoro::Task<> LibraryUploads::pause(Upload upload) {
  if (!upload || upload->finalizing) co_return;
  upload->paused = true;
  if (!upload->running) upload->phase = UploadPhase::paused;
  notify();
  co_await persist();
}

QCoro::Task<> LibraryUploads::remove(Upload upload) {
  if (!upload || (upload->running && upload->finalizing)) co_return;
  QPointer<LibraryUploads> self(this);
  upload->removed = true;
  m_uploads.removeAll(upload);
  std::exception_ptr failure;
  try {
    co_await persist();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (!upload->running) {
    try {
      co_await release(upload->path);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    if (!self) co_return;
  }
  notify();
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> LibraryUploads::purge() {
  QPointer<LibraryUploads> self(this);
  co_await restored();
  if (!self) co_return;
  std::exception_ptr failure;
  const QList<Upload> uploads = m_uploads;
  for (const Upload& upload : uploads) {
    upload->removed = true;
    if (upload->running) continue;
    // Every copy is tried, also after one failed to go.
    try {
      co_await release(upload->path);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    if (!self) co_return;
  }
  m_uploads.clear();
  co_await persist();
  if (!self) co_return;
  notify();
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> LibraryUploads::close() {
  QPointer<LibraryUploads> self(this);
  m_closed = true;
  for (const Upload& upload : std::as_const(m_uploads)) upload->paused = true;
  co_await restored();
  if (!self) co_return;
  co_await persist();
}

}  // namespace kivo
