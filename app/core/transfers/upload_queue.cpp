#include "core/transfers/upload_queue.h"

#include <QCborArray>
#include <QPointer>
#include <algorithm>
#include <exception>

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/chat_drafts/chat_draft.h"
#include "core/chat_drafts/draft_store.h"
#include "core/i18n/translations.h"
#include "core/session/session.h"
#include "core/session/shared_completion.h"
#include "core/storage/store.h"

namespace kivo {

namespace detail_upload_queue {

const QString kStatusPath = QStringLiteral("/api/v1/chat/upload/status?uploadId=");
const QString kChunkPath = QStringLiteral("/api/v1/chat/upload/chunk?uploadId=");
const QString kFinishPath = QStringLiteral("/api/v1/chat/upload/finish");
constexpr std::chrono::milliseconds kFinishTimeout{3'600'000};
constexpr qint64 kMebibyte = 1'048'576;

QCborValue optionalValue(const std::optional<qint64>& value) {
  return value ? QCborValue(*value) : QCborValue(nullptr);
}

// A whole number or null/absent; false for anything else.
bool readOptional(const QCborMap& record, const QString& key, std::optional<qint64>* out) {
  const QCborValue value = record.value(key);
  if (value.isNull() || value.isUndefined()) {
    out->reset();
    return true;
  }
  if (!value.isInteger()) return false;
  *out = value.toInteger();
  return true;
}

// The server's per-file limit in mebibytes; none when absent, unreadable,
// zero or negative.
std::optional<qint64> uploadLimitMb(const QCborMap& me) {
  const QCborMap files = JsonValues::obj(JsonValues::obj(me, QStringLiteral("settings")), QStringLiteral("files"));
  const QString text = JsonValues::text(files, QStringLiteral("max_upload_mb"));
  bool ok = false;
  const qint64 limit = text.trimmed().toLongLong(&ok);
  if (!ok || limit <= 0) return std::nullopt;
  return limit;
}

}  // namespace detail_upload_queue

using namespace detail_upload_queue;

UploadJob::UploadJob() { processingLabel = QStringLiteral("uploads.status.processing"); }

QCborMap UploadJob::toJson() const {
  QCborMap record;
  record.insert(QStringLiteral("id"), id);
  record.insert(QStringLiteral("name"), name);
  record.insert(QStringLiteral("path"), path);
  record.insert(QStringLiteral("size"), size);
  record.insert(QStringLiteral("conversation"), conversation);
  record.insert(QStringLiteral("parent"), optionalValue(parent));
  record.insert(QStringLiteral("voice"), voice);
  record.insert(QStringLiteral("duration"), optionalValue(durationMs));
  record.insert(QStringLiteral("attachment"), attachment ? QCborValue(*attachment) : QCborValue(nullptr));
  return record;
}

std::optional<UploadJob> UploadJob::fromJson(const QCborMap& record) {
  UploadJob job;
  job.id = JsonValues::text(record, QStringLiteral("id"));
  job.name = JsonValues::text(record, QStringLiteral("name"));
  job.path = JsonValues::text(record, QStringLiteral("path"));
  job.size = JsonValues::number(record, QStringLiteral("size"));
  job.conversation = JsonValues::number(record, QStringLiteral("conversation"));
  if (!readOptional(record, QStringLiteral("parent"), &job.parent)) return std::nullopt;
  if (!readOptional(record, QStringLiteral("duration"), &job.durationMs)) return std::nullopt;
  job.voice = JsonValues::flag(record, QStringLiteral("voice"));
  const QCborMap attachment = JsonValues::obj(record, QStringLiteral("attachment"));
  if (!attachment.isEmpty()) job.attachment = attachment;
  job.paused = true;
  job.phase = UploadPhase::paused;
  return job;
}

UploadQueue::UploadQueue(Session* session, file_sources_io::StagedFiles files, QObject* parent)
    : StagedUploads(AccountServiceKind::Uploads, session, std::move(files), QStringLiteral("uploads"), parent) {
  startRestore();
}

UploadQueue::~UploadQueue() = default;

UploadQueue* UploadQueue::of(Session* session) {
  return session ? qobject_cast<UploadQueue*>(session->uploads()) : nullptr;
}

QList<UploadQueue::Job> UploadQueue::forChat(qint64 conversation, std::optional<qint64> parent) const {
  QList<Job> jobs;
  for (const Job& job : m_items)
    if (job->conversation == conversation && job->parent == parent) jobs.append(job);
  return jobs;
}

void UploadQueue::notify() {
  if (!isClosed()) Q_EMIT changed();
}

QCoro::Task<> UploadQueue::add(QList<NamedFile> files, qint64 conversation, std::optional<qint64> parent, bool voice,
                               std::optional<qint64> durationMs) {
  QPointer<UploadQueue> self(this);
  co_await restored();
  if (!self) co_return;
  for (const NamedFile& file : std::as_const(files)) {
    if (!self || isClosed() || !m_session) co_return;
    const qint64 length = co_await file.length();
    if (!self || !m_session) co_return;
    if (length == 0) throw FormatError(QStringLiteral("uploads.chat.emptyFile"));
    if (const std::optional<qint64> limit = uploadLimitMb(m_session->me()); limit && length > *limit * kMebibyte) {
      QCborMap arguments;
      arguments.insert(QStringLiteral("name"), file.name());
      arguments.insert(QStringLiteral("size"), *limit);
      throw FormatError(Translations::keyed(QStringLiteral("uploads.chat.limit"), arguments));
    }
    if (length / UploadJob::kPartBytes + (length % UploadJob::kPartBytes ? 1 : 0) > upload_parts::kMaxParts)
      throw FormatError(QStringLiteral("uploads.chat.tooLarge"));

    const QString id = upload_parts::newUploadId();
    const PickedFile staged = co_await m_files.retain(file.file(), id);
    if (!self) co_return;
    auto job = std::make_shared<UploadJob>();
    job->id = id;
    job->path = staged.path();
    job->source = staged;
    job->name = file.name();
    job->size = length;
    job->conversation = conversation;
    job->parent = parent;
    job->voice = voice;
    job->durationMs = durationMs;
    co_await keep(job);
  }
}

QCoro::Task<> UploadQueue::runSteps(Job job) {
  QPointer<UploadQueue> self(this);
  if (job->attachment) {
    co_await handOver(job);
    co_return;
  }
  if (!m_session) throw KeyedStateError(QStringLiteral("system.session.ended"));
  const PickedFile source = job->source ? *job->source : PickedFile(job->path);
  const qint64 length = co_await source.length();
  if (!self || !m_session) co_return;
  if (length != job->size) throw FormatError(QStringLiteral("uploads.chat.sourceChanged"));

  const QCborMap status = co_await m_session->client()->request(detail_upload_queue::kStatusPath + job->id);
  if (!self || !m_session) co_return;
  const qint64 total = job->total();
  const QSet<qint64> stored = upload_parts::storedParts(status, total);
  qint64 confirmed = 0;
  for (qint64 index : stored) confirmed += upload_parts::partLength(job->size, index, UploadJob::kPartBytes);
  job->confirmed = confirmed;
  job->sent = confirmed;
  job->phase = UploadPhase::uploading;
  notify();
  co_await sendParts(job, source, stored, total, UploadJob::kPartBytes, detail_upload_queue::kChunkPath,
                     QStringLiteral("uploads.chat.readIncomplete"));
  if (!self) co_return;
  if (isClosed() || job->removed || job->paused || !m_session) co_return;

  job->phase = UploadPhase::processing;
  notify();
  QCborMap finish;
  finish.insert(QStringLiteral("uploadId"), job->id);
  finish.insert(QStringLiteral("total"), total);
  finish.insert(QStringLiteral("filename"), job->name);
  finish.insert(QStringLiteral("conversationId"), job->conversation);
  finish.insert(QStringLiteral("is_voice"), job->voice);
  if (job->durationMs) finish.insert(QStringLiteral("duration_ms"), *job->durationMs);
  // The upload id doubles as the idempotency key: the finish is sent again
  // after a failed one, and must not make a second attachment.
  const QCborMap reply =
      co_await m_session->client()->request(detail_upload_queue::kFinishPath, QStringLiteral("POST"), finish, job->id, detail_upload_queue::kFinishTimeout);
  if (!self) co_return;
  const QCborMap attachment = JsonValues::obj(reply, QStringLiteral("attachment"));
  if (JsonValues::text(attachment, QStringLiteral("path")).isEmpty())
    throw FormatError(QStringLiteral("uploads.chat.noAttachment"));
  job->attachment = attachment;
  co_await persist();
  if (!self) co_return;
  co_await handOver(job);
}

QCoro::Task<> UploadQueue::handOver(Job job) {
  QPointer<UploadQueue> self(this);
  if (isClosed() || job->removed) co_return;
  job->sent = job->size;
  job->phase = UploadPhase::processing;
  notify();
  DraftStore* drafts = m_session ? m_session->drafts() : nullptr;
  if (!drafts) throw KeyedStateError(QStringLiteral("system.session.ended"));
  QPointer<ChatDraft> draft = drafts->forChat(job->conversation, job->parent);
  co_await draft->restored();
  if (!self || !draft) co_return;
  const QString path = JsonValues::text(*job->attachment, QStringLiteral("path"));
  QList<QCborMap> attachments = draft->attachments();
  const bool present = std::any_of(attachments.cbegin(), attachments.cend(), [&](const QCborMap& a) {
    return JsonValues::text(a, QStringLiteral("path")) == path;
  });
  if (!present) {
    attachments.append(*job->attachment);
    draft->setAttachments(attachments);
  }
  co_await draft->flush();
  if (!self) co_return;
  // The job goes only once the draft holding its attachment is on disk; a
  // resume repeats the hand-over, which adds nothing twice.
  if (draft && draft->error() == ChatDraft::kSaveFailed) throw KeyedStateError(ChatDraft::kSaveFailed);
  co_await remove(job);
}

}  // namespace kivo
