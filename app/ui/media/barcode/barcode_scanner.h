#pragma once
// A full page that reads one code, from the camera or typed or pasted by the
// user, and hands its text back to whoever opened it. The camera picture
// shows a tappable dot on every code it currently sees; a code is accepted
// only by tapping its dot or pressing "Use code", never merely because the
// camera saw it.
//
// Camera frames come from Qt Multimedia (a QCamera into a QVideoSink) where
// the machine has a camera; codes are read by ZXing-C++ off the UI thread,
// at most every 250 ms. Without a camera the page offers the typed code only.
//
// Part of kivo_barcode, the library App loads on first use (ui/barcode_scan.h):
// only that library, its tests and the kit gallery include this header.
#include "ui/media/barcode_scan.h"
#include "ui/media/barcode/barcode_detection.h"
#include "ui/media/barcode/barcode_export.h"
#include "ui/kit/kit_widget.h"

#include <QAbstractButton>
#include <QImage>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

namespace kivo {
class Clock;
class Timer;
}  // namespace kivo

namespace kivo::ui {

class KitButton;
class KitIconButton;
class KivoInput;
class Label;
class Navigator;
class TextController;

// The camera scanner: frames into a video sink, shown by the page and read
// for codes of the given formats, at most once per detection timeout.
class KIVO_BARCODE_EXPORT BarcodeScanController : public QObject {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kDetectionTimeout{250};
  static constexpr std::chrono::milliseconds kStartTimeout{10'000};

  // With a camera device, its frames feed the sink while started; without
  // one, frames come from whoever feeds videoSink().
  BarcodeScanController(QList<BarcodeFormat> formats, bool useCamera, Clock* clock = nullptr, QObject* parent = nullptr);
  ~BarcodeScanController() override;

  // The back camera when there is one, else the default camera (none
  // without any camera).
  static bool cameraAvailable();

  // Starts the camera; fails (throws) when it cannot start.
  QCoro::Task<void> start();
  // Stops the camera; never fails.
  QCoro::Task<void> stop();
  bool isStarted() const { return started_; }
  // The camera has been started once, successfully or not.
  bool initialised() const { return initialised_; }
  // The last failure was a refused camera permission (never on platforms
  // without a permission model).
  bool permissionRefused() const { return permissionRefused_; }
  bool hasCamera() const { return camera_ != nullptr; }

  QVideoSink* videoSink() const { return sink_; }
  // The latest frame, for showing.
  QImage currentImage() const { return image_; }
  int detectionsRun() const { return detectionsRun_; }

 Q_SIGNALS:
  void frameChanged();
  // A picture in which at least one code was found.
  void detected(const kivo::ui::BarcodeCapture& capture);
  // The camera reported a failure while running.
  void errorOccurred(const QString& message);

 private:
  void onFrame(const QVideoFrame& frame);
  QList<BarcodeFormat> formats_;
  Clock* clock_;
  QVideoSink* sink_;
  QCamera* camera_ = nullptr;
  QMediaCaptureSession* session_ = nullptr;
  QImage image_;
  bool started_ = false;
  bool initialised_ = false;
  bool permissionRefused_ = false;
  bool detecting_ = false;
  qint64 lastDetectionMs_ = std::numeric_limits<qint64>::min() / 2;
  int detectionsRun_ = 0;
};

// One dot: a 48 × 48 tap target around a 26 × 26 terracotta circle.
class KIVO_BARCODE_EXPORT BarcodeTargetDot : public QAbstractButton {
  Q_OBJECT
 public:
  BarcodeTargetDot(const BarcodeDot& dot, QWidget* parent = nullptr);
  const BarcodeDot& dot() const { return dot_; }
  QSize sizeHint() const override { return {48, 48}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  BarcodeDot dot_;
};

// The dots over the camera picture.
class KIVO_BARCODE_EXPORT BarcodeTargets : public QWidget {
  Q_OBJECT
 public:
  struct Params {
    std::optional<BarcodeCapture> capture;
    std::function<void(const QString& rawText)> onSelect;
  };
  explicit BarcodeTargets(Params params, QWidget* parent = nullptr);
  void setParams(const Params& params);
  QList<BarcodeTargetDot*> dots() const;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void placeDots();
  Params params_;
  QList<BarcodeTargetDot*> dots_;
};

class KIVO_BARCODE_EXPORT BarcodeScannerScreen : public KitWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kClearDelay{1500};

  // What App's scanBarcode passes (title, hint, formats, camera settings),
  // and the camera scanner.
  struct Params : BarcodeScanParams {
    // Makes the camera scanner on first use; the default makes one over the
    // machine's camera, or none when it has no camera (then the page offers
    // the typed code only).
    std::function<std::unique_ptr<BarcodeScanController>(const QList<BarcodeFormat>& formats)> scanner;
  };
  explicit BarcodeScannerScreen(Params params, QWidget* parent = nullptr, Clock* clock = nullptr);
  ~BarcodeScannerScreen() override;

  // Pushes the page on `navigator` and waits: the accepted text, trimmed, or
  // none when the user left the page another way.
  static QCoro::Task<std::optional<QString>> scan(Navigator* navigator, Params params, Clock* clock = nullptr);

  // The camera is used (a scanner was made for the page).
  bool supported() const;
  // Starts the camera unless a code was accepted; a failure shows
  // "identity.cameraError" under the camera area.
  void start();
  void stop();
  // Accepts a tapped code or the typed one: trimmed, once.
  void accept(const QString& text);
  // One report of the camera: its dots show until 1.5 s pass without another.
  void handleDetection(const BarcodeCapture& capture);

  bool accepted() const { return accepted_; }
  QString errorKey() const { return errorKey_; }
  bool cameraFailed() const { return cameraFailed_; }
  const std::optional<BarcodeCapture>& capture() const { return capture_; }
  BarcodeScanController* controller() const { return controller_.get(); }
  BarcodeTargets* targets() const { return targets_; }
  KivoInput* codeInput() const { return input_; }
  TextController* codeText() const { return codeText_; }
  KitIconButton* useButton() const { return useButton_; }
  KitIconButton* backButton() const { return backButton_; }
  QWidget* cameraArea() const { return area_; }
  QWidget* errorPanel() const { return errorPanel_; }
  KitButton* retryButton() const { return retryButton_; }
  KitButton* permissionsButton() const { return permissionsButton_; }
  Label* manualHint() const { return manualHint_; }
  Label* errorLabel() const { return errorLabel_; }

 protected:
  void environmentChanged() override;
  void showEvent(QShowEvent* event) override;

 private:
  BarcodeScanController* ensureController();
  void onApplicationState(Qt::ApplicationState state);
  void showCameraError(bool failed);
  static QCoro::Task<void> runStart(QPointer<BarcodeScannerScreen> self);
  static QCoro::Task<void> runAccept(QPointer<BarcodeScannerScreen> self, QString text);

  Params params_;
  Clock* clock_;
  std::unique_ptr<BarcodeScanController> controller_;
  bool supported_ = false;
  bool accepted_ = false;
  bool cameraFailed_ = false;
  bool firstShown_ = false;
  QString errorKey_;
  std::optional<BarcodeCapture> capture_;
  QPointer<Timer> clearTimer_;
  TextController* codeText_;
  QWidget* area_ = nullptr;
  QWidget* picture_ = nullptr;
  BarcodeTargets* targets_ = nullptr;
  QWidget* errorPanel_ = nullptr;
  KitButton* retryButton_ = nullptr;
  KitButton* permissionsButton_ = nullptr;
  Label* manualHint_ = nullptr;
  Label* hintLabel_ = nullptr;
  Label* titleLabel_ = nullptr;
  Label* errorLabel_ = nullptr;
  KivoInput* input_ = nullptr;
  KitIconButton* useButton_ = nullptr;
  KitIconButton* backButton_ = nullptr;
};

}  // namespace kivo::ui

Q_DECLARE_METATYPE(kivo::ui::BarcodeCapture)
