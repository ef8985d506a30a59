#pragma once
// A session's queue of chat attachments on their way to the server. Each
// file is copied into the upload folder, sent in parts of 6,291,456 bytes
// under an upload id the client chooses, finished into a stored attachment
// and handed to the chat draft of its conversation (and thread), where it
// waits for the next message. The queue spans every conversation, runs at
// most two jobs at once and is stored under the session scope + "uploads",
// so jobs survive restarts and resume from the parts the server holds.
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

#include "core/named_file/named_file.h"
#include "core/transfers/file_sources_io.h"
#include "core/transfers/staged_uploads.h"
#include "core/transfers/upload_parts.h"

namespace kivo {

class Session;
class SharedCompletion;

struct KIVO_APP_EXPORT UploadJob : StagedUpload {
  static constexpr qint64 kPartBytes = 6'291'456;

  qint64 conversation = 0;
  std::optional<qint64> parent;  // the thread's parent message
  bool voice = false;
  std::optional<qint64> durationMs;
  std::optional<QCborMap> attachment;  // the finish reply's attachment: only the hand-over remains

  UploadJob();
  qint64 total() const { return upload_parts::partCount(size, kPartBytes); }
  bool idle() const { return !running && !paused && !removed; }

  QCborMap toJson() const;
  // A job rebuilt paused from a stored object; none when "parent" or
  // "duration" is neither a whole number nor null.
  static std::optional<UploadJob> fromJson(const QCborMap& record);
};

class KIVO_APP_EXPORT UploadQueue : public StagedUploads<UploadJob> {
  Q_OBJECT
 public:
  using Job = Entry;
  static inline const QString kRestoreFailed = QStringLiteral("uploads.chat.restoreFailed");

  explicit UploadQueue(Session* session,
                       file_sources_io::StagedFiles files = file_sources_io::StagedFiles::inFolder(),
                       QObject* parent = nullptr);
  ~UploadQueue() override;

  // The session's queue (made on first use); null when the session's
  // service factory handed in another class.
  static UploadQueue* of(Session* session);

  // Oldest first, across all conversations.
  const QList<Job>& jobs() const { return m_items; }
  // The jobs of one conversation and thread (both none, or equal), in order.
  QList<Job> forChat(qint64 conversation, std::optional<qint64> parent = std::nullopt) const;
  // "uploads.chat.restoreFailed" when stored jobs could not all be read.
  const QString& notice() const { return m_notice; }

  QCoro::Task<> add(QList<NamedFile> files, qint64 conversation, std::optional<qint64> parent = std::nullopt,
                    bool voice = false, std::optional<qint64> durationMs = std::nullopt);

 Q_SIGNALS:
  void changed();

 protected:
  void notify() override;
  QCoro::Task<> runSteps(Job job) override;
  void restoreFailed() override { m_notice = kRestoreFailed; }

 private:
  QCoro::Task<> handOver(Job job);

  QString m_notice;
};

}  // namespace kivo
