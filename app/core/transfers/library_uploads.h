#pragma once
// A session's uploads into the documents library. Each picked file is
// checked with the server (preflight), copied into the upload folder and
// sent in parts of 4,194,304 bytes under an upload id the client chooses;
// a finish request turns the parts into a document of the target folder.
// Uploads pause, resume and go away on request, survive restarts (stored
// under the session scope + "library-uploads") and resume from the parts
// the server reports it holds. At most two run at once.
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

// One library upload: the progress record plus what the queue keeps of it.
struct KIVO_APP_EXPORT LibraryUpload : StagedUpload {
  static constexpr qint64 kPartBytes = 4'194'304;
  static constexpr qint64 kMaxSize = kPartBytes * upload_parts::kMaxParts;

  std::optional<qint64> folderId;  // none: the top of the user's own files
  QString destination;             // the target folder's display name
  std::optional<QCborMap> document;  // the finish reply: set means done
  bool finalizing = false;  // the finish request went out, its outcome is open

  LibraryUpload();
  // The number of parts.
  qint64 total() const { return upload_parts::partCount(size, kPartBytes); }
  bool done() const { return document.has_value(); }
  // Waits for a free slot, nothing else holds it back.
  bool idle() const { return !running && !paused && !removed && !done() && !finalizing; }

  // The stored object, keys in stored order.
  QCborMap toJson() const;
  // An upload rebuilt paused (or uncertain, when it was finalizing) from a
  // stored object; none when "folder_id" is neither a whole number nor null.
  static std::optional<LibraryUpload> fromJson(const QCborMap& record);
};

class KIVO_APP_EXPORT LibraryUploads : public StagedUploads<LibraryUpload> {
  Q_OBJECT
 public:
  using Upload = Entry;

  // Starts restoring the stored list at once. `session` owns the manager.
  explicit LibraryUploads(Session* session,
                          file_sources_io::StagedFiles files = file_sources_io::StagedFiles::inFolder(),
                          QObject* parent = nullptr);
  ~LibraryUploads() override;

  // The session's manager (made on first use); null when the session's
  // service factory handed in another class.
  static LibraryUploads* of(Session* session);

  // Oldest first.
  const QList<Upload>& uploads() const { return m_items; }

  // Checks (size 1..kMaxSize, preflight), stages and queues each file and
  // starts its run; completes when every file is queued. Fails with the
  // first failure; files queued before it stay.
  QCoro::Task<> add(QList<NamedFile> files, std::optional<qint64> folderId, QString destination);

 Q_SIGNALS:
  void changed();

 protected:
  // Closed, or the session gone or closed.
  bool stopped() const override;
  void notify() override;
  QCoro::Task<> runSteps(Upload upload) override;
  QString failureText(LibraryUpload& upload, const std::exception_ptr& failure) override;
  // Done, or waiting for the outcome of its finish.
  bool held(const LibraryUpload& upload) const override { return upload.done() || upload.finalizing; }
  // An open finish can be neither paused nor, while it runs, removed.
  bool locked(const LibraryUpload& upload, bool removing) const override {
    return removing ? upload.running && upload.finalizing : upload.finalizing;
  }
};

}  // namespace kivo
