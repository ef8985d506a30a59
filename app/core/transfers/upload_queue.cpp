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
    : AccountService(AccountServiceKind::Uploads, parent),
      m_session(session),
      m_files(std::move(files)),
      m_restored(std::make_shared<SharedCompletion>()) {
  SharedCompletion::run(m_restored, restore());
}

UploadQueue::~UploadQueue() = default;

UploadQueue* UploadQueue::of(Session* session) {
  return session ? qobject_cast<UploadQueue*>(session->uploads()) : nullptr;
}

QString UploadQueue::key() const { return (m_session ? m_session->scope() : QString()) + QStringLiteral("uploads"); }

QList<UploadQueue::Job> UploadQueue::forChat(qint64 conversation, std::optional<qint64> parent) const {
  QList<Job> jobs;
  for (const Job& job : m_jobs)
    if (job->conversation == conversation && job->parent == parent) jobs.append(job);
  return jobs;
}

void UploadQueue::notify() {
  if (!m_closed) Q_EMIT changed();
}

bool UploadQueue::hasRunningUpload() const {
  return std::any_of(m_jobs.cbegin(), m_jobs.cend(), [](const Job& j) { return j->running; });
}

QCoro::Task<> UploadQueue::restored() { return SharedCompletion::wait(m_restored, false); }

QCoro::Task<> UploadQueue::persist() {
  QCborArray list;
  for (const Job& job : std::as_const(m_jobs)) list.append(job->toJson());
  if (!m_session) throw KeyedStateError(QStringLiteral("system.session.ended"));
  return m_writes.write(m_session->store(), key(), QString::fromUtf8(json::encode(list)));
}

QCoro::Task<> UploadQueue::restore() {
  QPointer<UploadQueue> self(this);
  if (!m_session) co_return;
  const std::shared_ptr<Store> store = m_session->store();
  std::optional<QString> text;
  bool failed = false;
  try {
    text = co_await store->read(key());
  } catch (...) {
    failed = true;
  }
  if (!self) co_return;
  if (text) {
    const std::optional<QCborValue> decoded = json::decode(text->toUtf8());
    if (!decoded) {
      failed = true;
    } else if (decoded->isArray()) {
      for (const QCborValue& item : decoded->toArray()) {
        // A bad record is skipped alone (and told): the jobs after it still
        // come back, so the next write of the list does not drop them.
        if (std::optional<UploadJob> job = UploadJob::fromJson(api::object(item)))
          m_jobs.append(std::make_shared<UploadJob>(std::move(*job)));
        else
          failed = true;
      }
    }
  }
  if (failed) m_notice = kRestoreFailed;
  notify();
}

QCoro::Task<> UploadQueue::release(QString path) {
  if (path.isEmpty()) co_return;
  co_await m_files.release(std::move(path));
}

void UploadQueue::startRun(const Job& job) {
  [](QPointer<UploadQueue> self, Job j) -> QCoro::Task<> {
    if (!self) co_return;
    co_await self->resume(std::move(j));
  }(this, job);
}

void UploadQueue::startIdle() {
  QList<Job> idle;
  for (const Job& job : std::as_const(m_jobs)) {
    if (job->idle()) idle.append(job);
    if (idle.size() == 2) break;
  }
  for (const Job& job : std::as_const(idle)) startRun(job);
}

QCoro::Task<> UploadQueue::add(QList<NamedFile> files, qint64 conversation, std::optional<qint64> parent, bool voice,
                               std::optional<qint64> durationMs) {
  QPointer<UploadQueue> self(this);
  co_await restored();
  if (!self) co_return;
  for (const NamedFile& file : std::as_const(files)) {
    if (!self || m_closed || !m_session) co_return;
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
    m_jobs.append(job);
    std::exception_ptr writeFailure;
    try {
      co_await persist();
    } catch (...) {
      writeFailure = std::current_exception();
    }
    if (writeFailure) {
      // The list could not be stored: the upload is not kept.
      if (self) {
        m_jobs.removeAll(job);
        try {
          co_await release(job->path);
        } catch (...) {
        }
      }
      std::rethrow_exception(writeFailure);
    }
    if (!self || m_closed) co_return;
    notify();
    startRun(job);
  }
}

QCoro::Task<> UploadQueue::resume(Job job) {
  if (!job || m_closed || job->running || job->removed) co_return;
  job->paused = false;
  const auto running = std::count_if(m_jobs.cbegin(), m_jobs.cend(), [](const Job& j) { return j->running; });
  if (running >= 2) {
    job->phase = UploadPhase::waiting;
    notify();
    co_return;
  }
  job->running = true;
  job->error.clear();
  job->phase = UploadPhase::preparing;
  notify();

  QPointer<UploadQueue> self(this);
  std::exception_ptr failure;
  try {
    co_await runSteps(job);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    job->error = api::errorText(failure);
    job->sent = job->confirmed;
    job->phase = UploadPhase::failed;
    job->paused = true;
  }
  job->running = false;
  if (job->paused && job->error.isEmpty()) job->phase = UploadPhase::paused;
  if (!m_closed) startIdle();
  if (job->removed) {
    try {
      co_await release(job->path);
    } catch (...) {
    }
    if (!self) co_return;
  }
  notify();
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

  for (qint64 index = 0; index < total; ++index) {
    if (m_closed || job->removed || job->paused) co_return;
    if (stored.contains(index)) continue;
    const qint64 partLength = upload_parts::partLength(job->size, index, UploadJob::kPartBytes);
    QByteArray bytes = co_await file_sources_io::readRange(source, index * UploadJob::kPartBytes, partLength);
    if (!self || !m_session) co_return;
    if (bytes.size() < partLength) throw FormatError(QStringLiteral("uploads.chat.readIncomplete"));
    UploadProgress progress = [self, job, base = job->confirmed, partLength](qint64 written, qint64) {
      if (!self || self->m_closed || job->removed) return;
      job->update(base + std::clamp<qint64>(written, 0, partLength));
      self->notify();
    };
    const QString path = detail_upload_queue::kChunkPath + job->id + QStringLiteral("&index=") + QString::number(index) +
                         QStringLiteral("&total=") + QString::number(total) + QStringLiteral("&partBytes=") +
                         QString::number(UploadJob::kPartBytes);
    co_await m_session->client()->requestBytes(path, QStringLiteral("POST"), std::move(bytes),
                                               QByteArrayLiteral("application/octet-stream"), QString(),
                                               std::move(progress));
    if (!self) co_return;
    job->confirmed += partLength;
    job->sent = job->confirmed;
    notify();
  }
  if (m_closed || job->removed || job->paused || !m_session) co_return;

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
  if (m_closed || job->removed) co_return;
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

QCoro::Task<> UploadQueue::pause(Job job) {
  if (!job) co_return;
  job->paused = true;
  if (!job->running) job->phase = UploadPhase::paused;
  notify();
  co_await persist();
}

QCoro::Task<> UploadQueue::remove(Job job) {
  if (!job) co_return;
  QPointer<UploadQueue> self(this);
  job->removed = true;
  m_jobs.removeAll(job);
  std::exception_ptr failure;
  try {
    co_await persist();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (!job->running) {
    try {
      co_await release(job->path);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    if (!self) co_return;
  }
  notify();
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> UploadQueue::purge() {
  QPointer<UploadQueue> self(this);
  co_await restored();
  if (!self) co_return;
  std::exception_ptr failure;
  const QList<Job> jobs = m_jobs;
  for (const Job& job : jobs) {
    job->removed = true;
    if (job->running) continue;
    try {
      co_await release(job->path);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    if (!self) co_return;
  }
  m_jobs.clear();
  co_await persist();
  if (!self) co_return;
  notify();
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> UploadQueue::close() {
  QPointer<UploadQueue> self(this);
  m_closed = true;
  for (const Job& job : std::as_const(m_jobs)) job->paused = true;
  co_await restored();
  if (!self) co_return;
  co_await persist();
}

}  // namespace kivo
