#include "ui/media/barcode/barcode_scanner.h"

#include "core/api/json.h"
#include "core/i18n/text.h"
#include "ui/media/barcode/barcode_scanner_wakeup.h"
#include "ui/theme/icons.h"
#include "ui/kit/input.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/navigator.h"

#include <QCamera>
#include <QCameraDevice>
#include <QCborMap>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroSignal>
#include <kivo/clock.h>

namespace kivo::ui {

using barcode_scanner_detail::BarcodeScannerWakeup;

namespace {

constexpr QRgb kBarcodeTerracotta = 0xFFC15B47;

QCameraDevice barcodeCameraDevice() {
  const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
  for (const QCameraDevice& d : inputs)
    if (d.position() == QCameraDevice::BackFace) return d;
  return QMediaDevices::defaultVideoInput();
}

// The camera picture, scaled to cover its area and cut off evenly.
class BarcodeCameraPicture final : public QWidget {
 public:
  explicit BarcodeCameraPicture(QWidget* parent) : QWidget(parent) {}
  void setController(BarcodeScanController* controller) {
    controller_ = controller;
    if (controller) connect(controller, &BarcodeScanController::frameChanged, this, qOverload<>(&QWidget::update));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!controller_) return;
    const QImage image = controller_->currentImage();
    if (image.isNull()) return;
    const QSizeF shown = QSizeF(image.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
    QRectF target(QPointF(), shown);
    target.moveCenter(QRectF(rect()).center());
    p.setClipRect(rect());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, image);
  }

 private:
  QPointer<BarcodeScanController> controller_;
};

}  // namespace

// ---- BarcodeScanController --------------------------------------------------

BarcodeScanController::BarcodeScanController(QList<BarcodeFormat> formats, bool useCamera, Clock* clock, QObject* parent)
    : QObject(parent), formats_(std::move(formats)), clock_(clock ? clock : Clock::instance()), sink_(new QVideoSink(this)) {
  qRegisterMetaType<kivo::ui::BarcodeCapture>();
  connect(sink_, &QVideoSink::videoFrameChanged, this, &BarcodeScanController::onFrame);
  if (!useCamera) return;
  const QCameraDevice device = barcodeCameraDevice();
  if (device.isNull()) return;
  camera_ = new QCamera(device, this);
  session_ = new QMediaCaptureSession(this);
  session_->setCamera(camera_);
  session_->setVideoSink(sink_);
  connect(camera_, &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString& message) {
    if (error != QCamera::NoError && started_) Q_EMIT errorOccurred(message);
  });
}

BarcodeScanController::~BarcodeScanController() {
  if (camera_) camera_->stop();
}

bool BarcodeScanController::cameraAvailable() { return !QMediaDevices::videoInputs().isEmpty(); }

QCoro::Task<void> BarcodeScanController::start() {
  QPointer<BarcodeScanController> self(this);
  initialised_ = true;
  if (!camera_) {
    started_ = true;
    co_return;
  }
  QPointer<QCamera> camera(camera_);
  if (!camera->isActive()) {
    // Wait for the camera to run, fail or take too long.
    auto wakeup = std::make_shared<BarcodeScannerWakeup>();
    auto* raw = wakeup.get();
    const auto a = connect(camera, &QCamera::activeChanged, raw, [raw](bool on) {
      if (on) raw->fire();
    });
    const auto e = connect(camera, &QCamera::errorOccurred, raw, [raw](QCamera::Error error, const QString&) {
      if (error != QCamera::NoError) raw->fire();
    });
    Timer* limit = clock_->createTimer(raw);
    connect(limit, &Timer::timeout, raw, &BarcodeScannerWakeup::fire);
    limit->start(kStartTimeout);
    camera->start();
    if (!camera->isActive() && camera->error() == QCamera::NoError) co_await qCoro(raw, &BarcodeScannerWakeup::woke);
    disconnect(a);
    disconnect(e);
  }
  if (!self || !camera || !camera->isActive()) throw std::runtime_error("identity.cameraError");
  self->started_ = true;
}

QCoro::Task<void> BarcodeScanController::stop() {
  started_ = false;
  if (camera_) camera_->stop();
  co_return;
}

void BarcodeScanController::onFrame(const QVideoFrame& frame) {
  if (!frame.isValid()) return;
  image_ = frame.toImage();
  Q_EMIT frameChanged();
  const qint64 now = clock_->monotonicMs();
  if (detecting_ || image_.isNull() || now - lastDetectionMs_ < kDetectionTimeout.count()) return;
  detecting_ = true;
  lastDetectionMs_ = now;
  ++detectionsRun_;
  auto* watcher = new QFutureWatcher<BarcodeCapture>(this);
  connect(watcher, &QFutureWatcher<BarcodeCapture>::finished, this, [this, watcher] {
    const BarcodeCapture capture = watcher->result();
    watcher->deleteLater();
    detecting_ = false;
    if (!capture.codes.isEmpty()) Q_EMIT detected(capture);
  });
  watcher->setFuture(QtConcurrent::run(
      [image = image_, formats = formats_] { return barcode_detection::detect(image, formats); }));
}

// ---- dots -------------------------------------------------------------------

BarcodeTargetDot::BarcodeTargetDot(const BarcodeDot& dot, QWidget* parent) : QAbstractButton(parent), dot_(dot) {
  setFixedSize(48, 48);
  setCursor(Qt::PointingHandCursor);
  QCborMap arguments{{QStringLiteral("number"), dot.number}};
  setAccessibleName(i18n::text(QStringLiteral("identity.selectQr") + QChar(0x1F) +
                               QString::fromUtf8(json::encode(arguments))));
}

void BarcodeTargetDot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c = QRectF(rect()).center();
  // A soft shadow (black at 38 %, blurred over 6 px) under the dot.
  QRadialGradient shadow(c + QPointF(0, 1), 13 + 6);
  shadow.setColorAt(13.0 / 19.0, QColor::fromRgba(0x61000000));
  shadow.setColorAt(1, QColor(0, 0, 0, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(shadow);
  p.drawEllipse(c + QPointF(0, 1), 19, 19);
  p.setBrush(QColor::fromRgba(kBarcodeTerracotta));
  p.setPen(QPen(Qt::white, 3));
  p.drawEllipse(c, 13 - 1.5, 13 - 1.5);
}

BarcodeTargets::BarcodeTargets(Params params, QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_NoSystemBackground);
  setParams(params);
}

void BarcodeTargets::setParams(const Params& params) {
  params_ = params;
  placeDots();
}

QList<BarcodeTargetDot*> BarcodeTargets::dots() const { return dots_; }

void BarcodeTargets::resizeEvent(QResizeEvent*) { placeDots(); }

void BarcodeTargets::placeDots() {
  qDeleteAll(dots_);
  dots_.clear();
  for (const BarcodeDot& d : barcode_detection::placeDots(params_.capture, size())) {
    auto* dot = new BarcodeTargetDot(d, this);
    dot->move((d.centre - QPointF(24, 24)).toPoint());
    const QString text = d.rawText;
    connect(dot, &QAbstractButton::clicked, this, [this, text] {
      if (params_.onSelect) params_.onSelect(text);
    });
    dot->show();
    dots_.append(dot);
  }
}

// ---- BarcodeScannerScreen ---------------------------------------------------

BarcodeScannerScreen::BarcodeScannerScreen(Params params, QWidget* parent, Clock* clock)
    : KitWidget(parent), params_(std::move(params)), clock_(clock ? clock : Clock::instance()),
      codeText_(new TextController({}, this)) {
  setObjectName(QStringLiteral("barcode-scanner"));
  supported_ = params_.scanner ? true : BarcodeScanController::cameraAvailable();
  clearTimer_ = clock_->createTimer(this);
  connect(clearTimer_, &Timer::timeout, this, [this] {
    if (!isVisible()) return;
    capture_.reset();
    if (targets_) targets_->setParams({capture_, [this](const QString& t) { accept(t); }});
  });

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The page bar.
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(8, 8, 16, 8);
  bar->setSpacing(8);
  backButton_ = new KitIconButton({QStringLiteral("close"), QStringLiteral("common.close"), {}});
  connect(backButton_, &QAbstractButton::clicked, this, [this] {
    if (Navigator* nav = Navigator::of(this)) nav->maybePop();
  });
  titleLabel_ = new Label(params_.title);
  titleLabel_->setElideMode(Qt::ElideRight);
  bar->addWidget(backButton_);
  bar->addWidget(titleLabel_, 1);
  column->addLayout(bar);

  auto* body = new QVBoxLayout;
  body->setContentsMargins(16, 8, 16, 16);
  body->setSpacing(12);
  hintLabel_ = new Label(params_.hint);
  hintLabel_->setWordWrap(true);
  body->addWidget(hintLabel_);

  area_ = new QWidget;
  area_->setObjectName(QStringLiteral("barcode-camera-area"));
  area_->setMinimumHeight(160);
  auto* stack = new QGridLayout(area_);
  stack->setContentsMargins(0, 0, 0, 0);
  if (supported_) {
    picture_ = new BarcodeCameraPicture(area_);
    targets_ = new BarcodeTargets({std::nullopt, [this](const QString& t) { accept(t); }}, area_);
    errorPanel_ = new QWidget(area_);
    auto* panel = new QVBoxLayout(errorPanel_);
    panel->setAlignment(Qt::AlignCenter);
    panel->setSpacing(8);
    auto* glyph = new IconView(QStringLiteral("photo_camera"), 40);
    panel->addWidget(glyph, 0, Qt::AlignHCenter);
    auto* unavailable = new Label(i18n::text(QStringLiteral("identity.cameraUnavailable")));
    unavailable->setAlignment(Qt::AlignCenter);
    panel->addWidget(unavailable, 0, Qt::AlignHCenter);
    retryButton_ = new KitButton(QStringLiteral("identity.retryCamera"), KitButton::Variant::Text);
    connect(retryButton_, &QAbstractButton::clicked, this, &BarcodeScannerScreen::start);
    panel->addWidget(retryButton_, 0, Qt::AlignHCenter);
    permissionsButton_ = new KitButton(QStringLiteral("identity.cameraPermissions"), KitButton::Variant::Text);
    connect(permissionsButton_, &QAbstractButton::clicked, this, [this] {
      if (params_.openCameraSettings) params_.openCameraSettings();
    });
    panel->addWidget(permissionsButton_, 0, Qt::AlignHCenter);
    errorPanel_->hide();
    stack->addWidget(picture_, 0, 0);
    stack->addWidget(targets_, 0, 0);
    stack->addWidget(errorPanel_, 0, 0);
  } else {
    manualHint_ = new Label(i18n::text(QStringLiteral("identity.manualCodeHint")));
    manualHint_->setAlignment(Qt::AlignCenter);
    manualHint_->setWordWrap(true);
    stack->addWidget(manualHint_, 0, 0, Qt::AlignCenter);
  }
  body->addWidget(area_, 1);

  errorLabel_ = new Label;
  errorLabel_->setWordWrap(true);
  errorLabel_->hide();
  body->addWidget(errorLabel_);

  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  KivoInput::Params input;
  input.controller = codeText_;
  input.label = i18n::text(QStringLiteral("identity.enterCode"));
  input.capitalization = TextCapitalization::none;
  input.showCounter = false;
  input.key = QStringLiteral("barcode-code-input");
  input_ = new KivoInput(input);
  useButton_ = new KitIconButton({QStringLiteral("arrow_forward"), QStringLiteral("identity.useCode"), {}});
  connect(useButton_, &QAbstractButton::clicked, this, [this] { accept(codeText_->text()); });
  row->addWidget(input_, 1);
  row->addWidget(useButton_, 0, Qt::AlignBottom);
  body->addLayout(row);
  column->addLayout(body, 1);

  connect(qApp, &QGuiApplication::applicationStateChanged, this, &BarcodeScannerScreen::onApplicationState);
  refreshEnvironment(true);
}

BarcodeScannerScreen::~BarcodeScannerScreen() {
  if (clearTimer_) clearTimer_->stop();
}

QCoro::Task<std::optional<QString>> BarcodeScannerScreen::scan(Navigator* navigator, Params params, Clock* clock) {
  auto* page = new BarcodeScannerScreen(std::move(params), nullptr, clock);
  const QVariant result = co_await navigator->pushForResult(new Route(Route::Kind::Page, page, QString::fromLatin1("barcode-scanner")));
  if (result.typeId() == QMetaType::QString) co_return result.toString();
  co_return std::nullopt;
}

bool BarcodeScannerScreen::supported() const { return supported_; }

void BarcodeScannerScreen::environmentChanged() {
  const Theme& t = theme();
  titleLabel_->setTextStyle(TextStyle{16, 600, 0, {}}, t.scheme.onSurface);
  hintLabel_->setTextStyle(TextStyle{14, 400, 0, {}}, t.scheme.onSurfaceVariant);
  errorLabel_->setTextStyle(TextStyle{13, 400, 0, {}}, t.scheme.error);
  if (manualHint_) manualHint_->setTextStyle(TextStyle{14, 400, 0, {}}, t.scheme.onSurfaceVariant);
}

void BarcodeScannerScreen::showEvent(QShowEvent* event) {
  KitWidget::showEvent(event);
  if (firstShown_) return;
  firstShown_ = true;
  // After the first frame has been drawn.
  QMetaObject::invokeMethod(
      this,
      [self = QPointer<BarcodeScannerScreen>(this)] {
        if (self && self->isVisible() && self->supported_) self->start();
      },
      Qt::QueuedConnection);
}

BarcodeScanController* BarcodeScannerScreen::ensureController() {
  if (controller_ || !supported_) return controller_.get();
  controller_ = params_.scanner ? params_.scanner(params_.formats)
                                : std::make_unique<BarcodeScanController>(params_.formats, true, clock_);
  if (!controller_) return nullptr;
  static_cast<BarcodeCameraPicture*>(picture_)->setController(controller_.get());
  connect(controller_.get(), &BarcodeScanController::detected, this, &BarcodeScannerScreen::handleDetection);
  connect(controller_.get(), &BarcodeScanController::errorOccurred, this, [this] { showCameraError(true); });
  return controller_.get();
}

void BarcodeScannerScreen::start() {
  if (!isVisible() || accepted_ || !supported_) return;
  runStart(QPointer<BarcodeScannerScreen>(this));
}

QCoro::Task<void> BarcodeScannerScreen::runStart(QPointer<BarcodeScannerScreen> self) {
  BarcodeScanController* controller = self->ensureController();
  bool ok = controller != nullptr;
  if (controller) {
    try {
      co_await controller->start();
    } catch (...) {
      ok = false;
    }
  }
  if (!self || !self->isVisible()) co_return;
  self->errorKey_ = ok ? QString() : QString::fromLatin1("identity.cameraError");
  if (ok) self->showCameraError(false);
  self->errorLabel_->setText(self->errorKey_.isEmpty() ? QString() : i18n::text(self->errorKey_));
  self->errorLabel_->setVisible(!self->errorKey_.isEmpty());
}

void BarcodeScannerScreen::stop() {
  // Failures while stopping never reach the user.
  if (controller_) controller_->stop();
}

void BarcodeScannerScreen::showCameraError(bool failed) {
  cameraFailed_ = failed;
  if (!errorPanel_) return;
  errorPanel_->setVisible(failed);
  picture_->setVisible(!failed);
  targets_->setVisible(!failed);
}

void BarcodeScannerScreen::accept(const QString& text) {
  const QString trimmed = text.trimmed();
  if (accepted_ || trimmed.isEmpty()) return;
  accepted_ = true;  // before anything is awaited: a second tap is ignored
  runAccept(QPointer<BarcodeScannerScreen>(this), trimmed);
}

QCoro::Task<void> BarcodeScannerScreen::runAccept(QPointer<BarcodeScannerScreen> self, QString text) {
  if (self->supported_ && self->controller_) co_await self->controller_->stop();
  if (!self || !self->isVisible()) co_return;
  Navigator* navigator = Navigator::of(self);
  if (!navigator) co_return;
  for (Route* route : navigator->routes()) {
    if (route->content() == self.data()) {
      navigator->removeRoute(route, QVariant(text));
      co_return;
    }
  }
}

void BarcodeScannerScreen::handleDetection(const BarcodeCapture& capture) {
  clearTimer_->stop();
  capture_ = capture;
  if (targets_) targets_->setParams({capture_, [this](const QString& t) { accept(t); }});
  clearTimer_->start(kClearDelay);
}

void BarcodeScannerScreen::onApplicationState(Qt::ApplicationState state) {
  if (!supported_ || accepted_ || !controller_ || !controller_->initialised() || controller_->permissionRefused()) return;
  if (state == Qt::ApplicationActive)
    start();
  else
    stop();
}

}  // namespace kivo::ui
