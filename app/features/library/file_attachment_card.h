#pragma once
// A chat attachment without a preview: its icon and name, a download button
// that saves the file through the app's downloads controller (the save also
// shows in the downloads tray) and an expand button that opens it. The
// progress and the outcome of a save started here show under the row.
#include "app_export.h"
#include "core/transfers/download_types.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QProgressBar;

namespace kivo {
class ManagedDownload;
class Session;
}  // namespace kivo

namespace kivo::ui {

class KitIconButton;
class KivoFileIcon;
class Label;

class KIVO_APP_EXPORT FileAttachmentCard : public KitWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxWidth = 440;

  struct State {
    std::optional<DownloadCancellation> cancellation;  // set while a save runs
    DownloadProgress progress;
    bool saving = false;  // the transfer ended; the user chooses where to store it
    QString message;      // outcome of the last save: a key or keyed text
    bool failed = false;
  };

  FileAttachmentCard(Session* session, QCborMap file, std::function<void()> onOpen, QWidget* parent = nullptr);
  // "<account scope>:<id or null>:<file name>": a card under another key
  // starts afresh.
  static QString cardKey(const Session* session, const QCborMap& file);

  // Saves the file (nothing when a save from this card runs already).
  QCoro::Task<> download();
  const State& state() const { return state_; }
  KitIconButton* downloadButton() const { return download_; }
  KitIconButton* expandButton() const { return expand_; }
  QProgressBar* progressBar() const { return progress_; }
  Label* statusLabel() const { return status_; }

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;

 private:
  static QCoro::Task<> runSave(QPointer<FileAttachmentCard> card, QPointer<Session> session, QCborMap file,
                               DownloadCancellation cancellation);
  void onDownloadClicked();
  void refresh();
  QPointer<Session> session_;
  QCborMap file_;
  std::function<void()> onOpen_;
  State state_;
  KivoFileIcon* icon_;
  Label* name_;
  KitIconButton* download_;
  KitIconButton* expand_;
  QWidget* below_;
  QProgressBar* progress_;
  Label* status_;
};

}  // namespace kivo::ui
