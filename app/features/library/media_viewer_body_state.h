#pragma once
// What the media viewer shows and does for one file: loading its content
// (bytes, a text payload, the office editor's description, a resolved
// streaming address), paging through a gallery of pictures, saving through
// the downloads controller, and making an editable library copy of a
// read-only chat office attachment.
//
// Every load takes a new generation; results of an older one are dropped,
// so paging fast or retrying never shows a stale file. Results that arrive
// after the state is gone change nothing. A save that runs when the state
// goes is not cancelled: it belongs to the downloads controller and its tray.
#include "app_export.h"
#include "core/business/business_write.h"
#include "core/library/media_sources.h"
#include "core/transfers/download_types.h"

#include <QByteArray>
#include <QCborMap>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

namespace kivo {

class Session;

class KIVO_APP_EXPORT MediaViewerBodyState : public QObject {
  Q_OBJECT
 public:
  struct Params {
    Session* session = nullptr;
    QCborMap file;
    QList<QCborMap> gallery;
    std::optional<qint64> conversation;
    std::optional<qint64> parent;
    bool canPost = false;
    bool editCopyOnOpen = false;
    bool docked = false;
    std::optional<QCborMap> initialEditor;
  };
  // Shows a made copy elsewhere (a docked window); true when it did. Given
  // the copy's descriptor and its notice.
  using DockCopy = std::function<bool(const QCborMap& copy, const QString& notice)>;

  explicit MediaViewerBodyState(Params params, QObject* parent = nullptr);
  ~MediaViewerBodyState() override;

  const Params& params() const { return params_; }
  Session* session() const { return session_.data(); }
  bool docked() const { return params_.docked; }
  void setDockCopy(DockCopy dock) { dockCopy_ = std::move(dock); }

  // The file shown now, and its kind.
  const QCborMap& file() const { return file_; }
  QString kind() const;
  // The gallery's pictures, and the index of the file among them (-1 when absent).
  QList<QCborMap> gallery() const;
  int index() const;

  const QByteArray& bytes() const { return bytes_; }
  bool hasBytes() const { return hasBytes_; }
  const std::optional<QCborMap>& textPayload() const { return textPayload_; }
  const QCborMap& editor() const { return editor_; }
  // The resolved streaming address of audio and video, once loaded.
  const std::optional<media_viewer::ResolvedMedia>& playback() const { return playback_; }
  const QString& error() const { return error_; }
  const QString& editorError() const { return editorError_; }
  bool loading() const { return loading_; }
  quint64 generation() const { return generation_; }

  bool saving() const { return saving_; }
  bool waitingForLocation() const { return waitingForLocation_; }
  const std::optional<DownloadProgress>& progress() const { return progress_; }
  const QString& saveError() const { return saveError_; }
  const QString& saveMessage() const { return saveMessage_; }
  const std::optional<QString>& savedPath() const { return savedPath_; }

  bool copying() const { return copying_; }
  bool copyRequested() const { return copyRequested_; }
  const QString& copyError() const { return copyError_; }
  const QString& copyNotice() const { return copyNotice_; }
  // The edit-a-copy offer applies to the file shown now.
  bool canEditCopy() const;
  bool confidential() const;

  // (Re)loads everything the current file needs.
  QCoro::Task<> load();
  // Moves through the gallery by `delta` (-1 or +1).
  void navigate(int delta);
  // Saves the file through the downloads controller.
  QCoro::Task<> save();
  // Cancels the running save.
  void cancelDownload();
  // Makes an editable library copy of a read-only chat office attachment.
  QCoro::Task<> editCopy();
  // editCopy now, or once the running load has finished.
  void requestEditCopy();
  // Shows `notice` above the content (a docked window's notice).
  void setCopyNotice(const QString& notice);
  // The content failed after loading (the office page): shown with a retry.
  void setError(const QString& keyOrText);

 Q_SIGNALS:
  void changed();
  // The viewer should close (a copy went to a docked window).
  void closeRequested();

 private:
  void notify() { Q_EMIT changed(); }
  void clearContent();

  Params params_;
  QPointer<Session> session_;
  DockCopy dockCopy_;
  QCborMap file_;
  QByteArray bytes_;
  bool hasBytes_ = false;
  std::optional<QCborMap> textPayload_;
  QCborMap editor_;
  std::optional<media_viewer::ResolvedMedia> playback_;
  QString error_;
  QString editorError_;
  bool loading_ = false;
  quint64 generation_ = 0;
  bool initialEditorUsed_ = false;

  bool saving_ = false;
  bool waitingForLocation_ = false;
  std::optional<DownloadProgress> progress_;
  std::optional<DownloadCancellation> cancellation_;
  QString saveError_;
  QString saveMessage_;
  std::optional<QString> savedPath_;

  BusinessWrite copyWrite_;
  bool copying_ = false;
  bool copyRequested_ = false;
  QString copyError_;
  QString copyNotice_;
};

}  // namespace kivo
