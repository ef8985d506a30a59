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

std::optional<LibraryUpload> LibraryUpload::fromJson(const QCborMap& record) {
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
    : StagedUploads(AccountServiceKind::LibraryUploads, session, std::move(files), QStringLiteral("library-uploads"),
                    parent) {
  startRestore();
}

LibraryUploads::~LibraryUploads() = default;

LibraryUploads* LibraryUploads::of(Session* session) {
  return session ? qobject_cast<LibraryUploads*>(session->libraryUploads()) : nullptr;
}

bool LibraryUploads::stopped() const { return isClosed() || !m_session || m_session->isClosed(); }

void LibraryUploads::notify() {
  if (!stopped()) Q_EMIT changed();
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
    co_await keep(upload);
  }
}

QString LibraryUploads::failureText(LibraryUpload& upload, const std::exception_ptr& failure) {
  std::exception_ptr cause = failure;
  try {
    std::rethrow_exception(failure);
  } catch (const FinishNotSent& local) {
    // Writing the list before the finish failed: the finish never went out,
    // so the outcome is not open.
    upload.finalizing = false;
    cause = local.failure;
  } catch (...) {
  }
  if (upload.finalizing && isRefusal(cause)) {
    // The server refused the finish for good.
    upload.finalizing = false;
    return api::errorText(cause);
  }
  if (upload.finalizing) return QStringLiteral("files.upload.uncertain");
  return api::errorText(cause);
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

  co_await sendParts(u, source, stored, total, LibraryUpload::kPartBytes, detail_library_uploads::kChunkPath,
                     QStringLiteral("files.upload.readIncomplete"));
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

}  // namespace kivo
