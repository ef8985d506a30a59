#pragma once
// The running upload, shown from its progress record: `KivoUploadProgress`,
// a full-width block under a form's attachment list, and `KivoUploadPill`,
// the compact pill of the chat composer's upload strip (with room for the
// caller's pause, resume and remove buttons). Neither listens to the record:
// the owner of the upload calls setParams whenever it updates it.
#include "app_export.h"
#include "core/transfers/file_upload_progress.h"
#include "ui/kit/kit_widget.h"

#include <QList>
#include <QPointer>
#include <optional>

namespace kivo::ui {

class Label;
class IconView;

namespace upload_progress {

// Fixed upload accent for bars and file icons (both brightnesses).
inline constexpr QRgb kUploadAccent = 0xFFC15B47;

// The status text: `status` translated (or as it stands when it is no key)
// when given; else the phase's text ("Queued", "Preparing upload…",
// "Uploading", the processing label, "Upload paused", "Upload failed").
KIVO_APP_EXPORT QString uploadStatus(const FileUploadProgress& progress,
                                     const std::optional<QString>& status = std::nullopt);
// The pill's short phase text: the percentage while uploading, else
// "Queued", "Preparing", "Processing", "Paused" or "Failed".
KIVO_APP_EXPORT QString phaseText(const FileUploadProgress& progress);
// "sent / total" in decimal units.
KIVO_APP_EXPORT QString byteCounts(const FileUploadProgress& progress);

}  // namespace upload_progress

// A thin determinate bar with rounded ends.
class KIVO_APP_EXPORT UploadProgressBar : public QWidget {
  Q_OBJECT
 public:
  explicit UploadProgressBar(int thickness, QWidget* parent = nullptr);
  void setValue(double fraction);
  void setColors(const QColor& track, const QColor& bar);
  double value() const { return value_; }
  QColor barColor() const { return bar_; }
  QColor trackColor() const { return track_; }
  QSize sizeHint() const override { return {100, thickness_}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int thickness_;
  double value_ = 0;
  QColor track_, bar_;
};

class KIVO_APP_EXPORT KivoUploadProgress : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    FileUploadProgress progress;
  };
  explicit KivoUploadProgress(Params params, QWidget* parent = nullptr);
  void setParams(const Params& params);
  const Params& params() const { return params_; }

  Label* statusLabel() const { return status_; }
  Label* percentLabel() const { return percent_; }
  UploadProgressBar* bar() const { return bar_; }
  Label* nameLabel() const { return name_; }
  Label* bytesLabel() const { return bytes_; }
  Label* errorLabel() const { return error_; }
  // Name and byte counts stand in one row (else the name above the counts).
  bool detailsInOneRow() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void apply();
  void placeDetails(int width);
  Params params_;
  Label* status_;
  Label* percent_;
  UploadProgressBar* bar_;
  QWidget* details_;
  Label* name_;
  Label* bytes_;
  Label* error_;
};

class KIVO_APP_EXPORT KivoUploadPill : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    FileUploadProgress progress;
    bool compact = true;
    std::optional<QString> status;  // replaces the status of the tooltip
    QList<QWidget*> actions;        // owned by the pill; ones left out of a later setParams are deleted
    QString key;                    // the pill's object name (one per upload)
  };
  explicit KivoUploadPill(Params params, QWidget* parent = nullptr);
  void setParams(const Params& params);
  const Params& params() const { return params_; }

  // The pill's height where `context` stands.
  static int height(const QWidget* context, bool compact);
  using QWidget::height;

  QString summary() const;
  Label* nameLabel() const { return name_; }
  Label* phaseLabel() const { return phase_; }
  Label* bytesLabel() const { return bytes_; }
  IconView* icon() const { return icon_; }
  UploadProgressBar* bar() const { return bar_; }
  QColor borderColor() const;
  QSize sizeHint() const override;

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* event) override;

 private:
  void build();
  void apply();
  Params params_;
  QWidget* content_ = nullptr;
  IconView* icon_ = nullptr;
  Label* name_ = nullptr;
  Label* phase_ = nullptr;
  Label* bytes_ = nullptr;
  UploadProgressBar* bar_ = nullptr;
  QWidget* actionsBox_ = nullptr;
  bool builtCompact_ = false;
};

}  // namespace kivo::ui
