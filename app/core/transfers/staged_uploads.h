#pragma once
// What the two chunked-upload queues (chat attachments, library uploads)
// share beyond the part arithmetic: the list of uploads stored as one JSON
// list under a session key, at most two runs at once, pause, remove, purge
// and close, and the loop that sends the parts the server does not hold
// yet. Each queue adds its own checks, finish request and failure rules.
#include "app_export.h"

#include <QCborArray>
#include <QCborMap>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>
#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/named_file/named_file.h"
#include "core/session/account_service.h"
#include "core/session/session.h"
#include "core/session/shared_completion.h"
#include "core/storage/store.h"
#include "core/transfers/file_sources_io.h"
#include "core/transfers/file_upload_progress.h"
#include "core/transfers/upload_parts.h"

namespace kivo {

// The fields every staged upload has, beside its progress record.
struct KIVO_APP_EXPORT StagedUpload : FileUploadProgress {
  QString id;    // upload id, also the staged copy's name
  QString path;  // the staged copy
  std::optional<PickedFile> source;  // the staged handle; none after a restart
  qint64 confirmed = 0;  // bytes of the parts the server holds
  bool running = false;
  bool paused = false;
  bool removed = false;
};

// `Item` is a StagedUpload with `toJson()`, `idle()` and a static
// `fromJson(QCborMap)` giving none for a record it cannot read.
template <class Item>
class StagedUploads : public AccountService {
 public:
  using Entry = std::shared_ptr<Item>;

  bool isClosed() const { return m_closed; }
  // Session scope + the queue's key name.
  QString key() const { return (m_session ? m_session->scope() : QString()) + m_keyName; }

  // A run of the upload; completes when the run ends.
  QCoro::Task<> resume(Entry item);
  QCoro::Task<> pause(Entry item);
  QCoro::Task<> remove(Entry item);

  bool hasRunningUpload() const override {
    return std::any_of(m_items.cbegin(), m_items.cend(), [](const Entry& e) { return e->running; });
  }
  QCoro::Task<> restored() override { return SharedCompletion::wait(m_restored, false); }
  QCoro::Task<> persist() override;
  // The account is removed: every upload goes, staged copies included.
  QCoro::Task<> purge() override;
  // Final: every upload paused and the list written; no notice afterwards.
  QCoro::Task<> close() override;

 protected:
  StagedUploads(AccountServiceKind kind, Session* session, file_sources_io::StagedFiles files, QString keyName,
                QObject* parent)
      : AccountService(kind, parent),
        m_session(session),
        m_files(std::move(files)),
        m_restored(std::make_shared<SharedCompletion>()),
        m_keyName(std::move(keyName)) {}

  // Called by the queue's constructor, once its own hooks exist.
  void startRestore() { SharedCompletion::run(m_restored, restore()); }

  // The queue takes no more work (closed, and whatever else the queue counts).
  virtual bool stopped() const { return m_closed; }
  virtual void notify() = 0;
  // The steps of one run, up to the end of the upload.
  virtual QCoro::Task<> runSteps(Entry item) = 0;
  // What a failed run shows; the queue may also settle the upload's state.
  virtual QString failureText(Item& item, const std::exception_ptr& failure) {
    Q_UNUSED(item);
    return api::errorText(failure);
  }
  // An upload that may not start a run now (beyond running or removed).
  virtual bool held(const Item& item) const {
    Q_UNUSED(item);
    return false;
  }
  // An upload that may not be paused, or removed, now.
  virtual bool locked(const Item& item, bool removing) const {
    Q_UNUSED(item);
    Q_UNUSED(removing);
    return false;
  }
  // The stored list could not be read whole.
  virtual void restoreFailed() {}

  // Keeps a freshly staged upload: appends it, writes the list and starts
  // its run. When the list cannot be written the upload is dropped with its
  // copy and the failure passed on; a queue stopped meanwhile drops the copy.
  QCoro::Task<> keep(Entry item);
  // Sends each part not in `stored`, reporting progress on the way; stops
  // quietly when the queue stops or the upload is paused or removed.
  QCoro::Task<> sendParts(Entry item, PickedFile source, QSet<qint64> stored, qint64 total, qint64 partBytes,
                          QString chunkPath, QString readIncompleteKey);
  QCoro::Task<> release(QString path) {
    if (path.isEmpty()) co_return;
    co_await m_files.release(std::move(path));
  }

  QPointer<Session> m_session;
  file_sources_io::StagedFiles m_files;
  QList<Entry> m_items;  // oldest first

 private:
  QCoro::Task<> restore();
  void startRun(const Entry& item) {
    [](QPointer<StagedUploads> self, Entry e) -> QCoro::Task<> {
      if (!self) co_return;
      co_await self->resume(std::move(e));
    }(this, item);
  }
  void startIdle() {
    QList<Entry> idle;
    for (const Entry& item : std::as_const(m_items)) {
      if (item->idle()) idle.append(item);
      if (idle.size() == 2) break;
    }
    for (const Entry& item : std::as_const(idle)) startRun(item);
  }

  std::shared_ptr<SharedCompletion> m_restored;
  ChainedWrites m_writes;
  QString m_keyName;
  bool m_closed = false;
};

template <class Item>
QCoro::Task<> StagedUploads<Item>::persist() {
  QCborArray list;
  for (const Entry& item : std::as_const(m_items)) list.append(item->toJson());
  if (!m_session) throw KeyedStateError(QStringLiteral("system.session.ended"));
  return m_writes.write(m_session->store(), key(), QString::fromUtf8(json::encode(list)));
}

template <class Item>
QCoro::Task<> StagedUploads<Item>::restore() {
  QPointer<StagedUploads> self(this);
  if (!m_session) co_return;
  const std::shared_ptr<Store> store = m_session->store();
  std::optional<QString> text;
  bool failed = false;
  try {
    text = co_await store->read(key());
  } catch (...) {
    // The list stays empty; nothing is written over the stored one until
    // the list changes.
    failed = true;
  }
  if (!self) co_return;
  if (text) {
    const std::optional<QCborValue> decoded = json::decode(text->toUtf8());
    if (!decoded) {
      failed = true;
    } else if (decoded->isArray()) {
      const QCborArray records = decoded->toArray();
      for (const QCborValue& record : records) {
        // A bad record is skipped alone: the records after it still come
        // back, so the next write of the list does not drop them.
        if (std::optional<Item> item = Item::fromJson(api::object(record)))
          m_items.append(std::make_shared<Item>(std::move(*item)));
        else
          failed = true;
      }
    }
  }
  if (failed) restoreFailed();
  notify();
}

template <class Item>
QCoro::Task<> StagedUploads<Item>::keep(Entry item) {
  QPointer<StagedUploads> self(this);
  if (stopped()) {
    co_await release(item->path);
    co_return;
  }
  m_items.append(item);
  std::exception_ptr writeFailure;
  try {
    co_await persist();
  } catch (...) {
    writeFailure = std::current_exception();
  }
  if (writeFailure) {
    // The list could not be stored: the upload is not kept.
    if (self) {
      m_items.removeAll(item);
      try {
        co_await release(item->path);
      } catch (...) {
      }
    }
    std::rethrow_exception(writeFailure);
  }
  if (!self || m_closed) co_return;
  notify();
  startRun(item);
}

template <class Item>
QCoro::Task<> StagedUploads<Item>::resume(Entry item) {
  if (!item || stopped() || item->running || item->removed || held(*item)) co_return;
  item->paused = false;
  const auto running = std::count_if(m_items.cbegin(), m_items.cend(), [](const Entry& e) { return e->running; });
  if (running >= 2) {
    item->phase = UploadPhase::waiting;
    notify();
    co_return;
  }
  item->running = true;
  item->error.clear();
  item->phase = UploadPhase::preparing;
  notify();

  QPointer<StagedUploads> self(this);
  std::exception_ptr failure;
  try {
    co_await runSteps(item);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    item->error = failureText(*item, failure);
    item->sent = item->confirmed;
    item->phase = UploadPhase::failed;
    item->paused = true;
  }
  item->running = false;
  if (item->paused && item->error.isEmpty()) item->phase = UploadPhase::paused;
  if (!stopped()) startIdle();
  if (item->removed) {
    try {
      co_await release(item->path);
    } catch (...) {
    }
    if (!self) co_return;
  }
  notify();
}

template <class Item>
QCoro::Task<> StagedUploads<Item>::sendParts(Entry item, PickedFile source, QSet<qint64> stored, qint64 total,
                                             qint64 partBytes, QString chunkPath, QString readIncompleteKey) {
  QPointer<StagedUploads> self(this);
  const auto halted = [&] { return !self || !m_session || stopped() || item->removed || item->paused; };
  for (qint64 index = 0; index < total; ++index) {
    if (halted()) co_return;
    if (stored.contains(index)) continue;
    const qint64 partLength = upload_parts::partLength(item->size, index, partBytes);
    QByteArray bytes = co_await file_sources_io::readRange(source, index * partBytes, partLength);
    if (halted()) co_return;
    if (bytes.size() < partLength) throw FormatError(readIncompleteKey);

    UploadProgress progress = [self, item, base = item->confirmed, partLength](qint64 written, qint64) {
      if (!self || self->stopped() || item->removed) return;
      item->update(base + std::clamp<qint64>(written, 0, partLength));
      self->notify();
    };
    const QString path = chunkPath + item->id + QStringLiteral("&index=") + QString::number(index) +
                         QStringLiteral("&total=") + QString::number(total) + QStringLiteral("&partBytes=") +
                         QString::number(partBytes);
    co_await m_session->client()->requestBytes(path, QStringLiteral("POST"), std::move(bytes),
                                               QByteArrayLiteral("application/octet-stream"), QString(),
                                               std::move(progress));
    if (!self) co_return;
    item->confirmed += partLength;
    item->sent = item->confirmed;
    notify();
  }
}

template <class Item>
QCoro::Task<> StagedUploads<Item>::pause(Entry item) {
  if (!item || locked(*item, false)) co_return;
  item->paused = true;
  if (!item->running) item->phase = UploadPhase::paused;
  notify();
  co_await persist();
}

template <class Item>
QCoro::Task<> StagedUploads<Item>::remove(Entry item) {
  if (!item || locked(*item, true)) co_return;
  QPointer<StagedUploads> self(this);
  item->removed = true;
  m_items.removeAll(item);
  std::exception_ptr failure;
  try {
    co_await persist();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (!item->running) {
    try {
      co_await release(item->path);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    if (!self) co_return;
  }
  notify();
  if (failure) std::rethrow_exception(failure);
}

template <class Item>
QCoro::Task<> StagedUploads<Item>::purge() {
  QPointer<StagedUploads> self(this);
  co_await restored();
  if (!self) co_return;
  std::exception_ptr failure;
  const QList<Entry> items = m_items;
  for (const Entry& item : items) {
    item->removed = true;
    if (item->running) continue;
    // Every copy is tried, also after one failed to go.
    try {
      co_await release(item->path);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    if (!self) co_return;
  }
  m_items.clear();
  co_await persist();
  if (!self) co_return;
  notify();
  if (failure) std::rethrow_exception(failure);
}

template <class Item>
QCoro::Task<> StagedUploads<Item>::close() {
  QPointer<StagedUploads> self(this);
  m_closed = true;
  for (const Entry& item : std::as_const(m_items)) item->paused = true;
  co_await restored();
  if (!self) co_return;
  co_await persist();
}

}  // namespace kivo
