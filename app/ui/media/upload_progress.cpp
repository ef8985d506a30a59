#include "ui/media/upload_progress.h"

#include "core/i18n/text.h"
#include "ui/theme/icons.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

namespace kivo::ui {

using file_upload_progress::uploadBytes;

namespace upload_progress {

QString uploadStatus(const FileUploadProgress& progress, const std::optional<QString>& status) {
  if (status) return i18n::text(*status);
  switch (progress.phase) {
    case UploadPhase::waiting:
      return i18n::text(QStringLiteral("uploads.phase.waiting"));
    case UploadPhase::preparing:
      return i18n::text(QStringLiteral("uploads.status.preparing"));
    case UploadPhase::uploading:
      return i18n::text(QStringLiteral("uploads.status.uploading"));
    case UploadPhase::processing:
      return i18n::text(progress.processingLabel);
    case UploadPhase::paused:
      return i18n::text(QStringLiteral("uploads.status.paused"));
    case UploadPhase::failed:
      return i18n::text(QStringLiteral("uploads.status.failed"));
  }
  return {};
}

QString phaseText(const FileUploadProgress& progress) {
  switch (progress.phase) {
    case UploadPhase::uploading:
      return QString::number(progress.percent()) + QLatin1Char('%');
    case UploadPhase::waiting:
      return i18n::text(QStringLiteral("uploads.phase.waiting"));
    case UploadPhase::preparing:
      return i18n::text(QStringLiteral("uploads.phase.preparing"));
    case UploadPhase::processing:
      return i18n::text(QStringLiteral("uploads.phase.processing"));
    case UploadPhase::paused:
      return i18n::text(QStringLiteral("uploads.phase.paused"));
    case UploadPhase::failed:
      return i18n::text(QStringLiteral("uploads.phase.failed"));
  }
  return {};
}

QString byteCounts(const FileUploadProgress& progress) {
  return uploadBytes(progress.sent) + QStringLiteral(" / ") + uploadBytes(progress.size);
}

}  // namespace upload_progress

namespace {

QColor uploadOutline(const ColorScheme& scheme) {
  return scheme.outlineVariant.isValid() ? scheme.outlineVariant : scheme.onBackground;
}
QColor uploadSecondary(const ColorScheme& scheme) {
  return scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface;
}

// The name and the byte counts: side by side when there is room, else the
// name above the counts.
class UploadDetailsRow final : public QWidget {
 public:
  UploadDetailsRow(Label* name, Label* bytes, std::function<bool(int)> oneRow)
      : name_(name), bytes_(bytes), oneRow_(std::move(oneRow)) {
    name->setParent(this);
    bytes->setParent(this);
    QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
    p.setHeightForWidth(true);
    setSizePolicy(p);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    const int n = name_->sizeHint().height();
    const int b = bytes_->sizeHint().height();
    return oneRow_(width) ? std::max(n, b) : n + 2 + b;
  }
  QSize sizeHint() const override { return {270, heightForWidth(270)}; }
  QSize minimumSizeHint() const override { return {0, heightForWidth(270)}; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const int w = width();
    const int b = bytes_->sizeHint().width();
    if (oneRow_(w)) {
      const int h = height();
      bytes_->setGeometry(w - b, 0, b, h);
      name_->setGeometry(0, 0, std::max(0, w - b - 12), h);
    } else {
      const int n = name_->sizeHint().height();
      name_->setGeometry(0, 0, w, n);
      bytes_->setGeometry(0, n + 2, w, bytes_->sizeHint().height());
    }
  }

 private:
  Label* name_;
  Label* bytes_;
  std::function<bool(int)> oneRow_;
};

}  // namespace

// ---- UploadProgressBar ------------------------------------------------------

UploadProgressBar::UploadProgressBar(int thickness, QWidget* parent) : QWidget(parent), thickness_(thickness) {
  setFixedHeight(thickness);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void UploadProgressBar::setValue(double fraction) {
  value_ = std::clamp(fraction, 0.0, 1.0);
  update();
}

void UploadProgressBar::setColors(const QColor& track, const QColor& bar) {
  track_ = track;
  bar_ = bar;
  update();
}

void UploadProgressBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const QRectF r(rect());
  p.setBrush(track_);
  p.drawRoundedRect(r, 2, 2);
  if (value_ <= 0) return;
  p.setBrush(bar_);
  p.drawRoundedRect(QRectF(r.left(), r.top(), r.width() * value_, r.height()), 2, 2);
}

// ---- KivoUploadProgress -----------------------------------------------------

KivoUploadProgress::KivoUploadProgress(Params params, QWidget* parent)
    : KitWidget(parent),
      params_(std::move(params)),
      status_(new Label),
      percent_(new Label),
      bar_(new UploadProgressBar(4)),
      name_(new Label),
      bytes_(new Label),
      error_(new Label) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 8, 12, 10);
  column->setSpacing(0);
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  status_->setElideMode(Qt::ElideRight);
  top->addWidget(status_, 1);
  top->addWidget(percent_);
  column->addLayout(top);
  column->addSpacing(6);
  column->addWidget(bar_);
  column->addSpacing(6);
  name_->setElideMode(Qt::ElideRight);
  bytes_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  details_ = new UploadDetailsRow(name_, bytes_, [this](int) { return detailsInOneRow(); });
  column->addWidget(details_);
  error_->setWordWrap(true);
  error_->setContentsMargins(0, 6, 0, 0);
  column->addWidget(error_);
  refreshEnvironment(true);
}

void KivoUploadProgress::setParams(const Params& params) {
  params_ = params;
  apply();
}

bool KivoUploadProgress::detailsInOneRow() const { return width() >= 270 && 12 * textScale() <= 18; }

int KivoUploadProgress::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

QSize KivoUploadProgress::sizeHint() const { return {360, heightForWidth(360)}; }

void KivoUploadProgress::environmentChanged() { apply(); }

void KivoUploadProgress::apply() {
  const ColorScheme& scheme = theme().scheme;
  const FileUploadProgress& p = params_.progress;
  const QString status = upload_progress::uploadStatus(p);
  status_->setTextStyle(TextStyle{13, 600, 0, {}}, scheme.onSurface);
  status_->setText(status);
  percent_->setTextStyle(TextStyle{13, 600, 0, {}}, scheme.onSurface);
  percent_->setText(QString::number(p.percent()) + QLatin1Char('%'));
  bar_->setValue(p.fraction());
  bar_->setColors(uploadOutline(scheme), QColor::fromRgba(upload_progress::kUploadAccent));
  bar_->setAccessibleName(status + QStringLiteral(": ") + p.name);
  name_->setTextStyle(TextStyle{12, 400, 0, {}}, uploadSecondary(scheme));
  name_->setText(p.name);
  bytes_->setTextStyle(TextStyle{12, 400, 0, {}}, scheme.onSurface);
  bytes_->setText(upload_progress::byteCounts(p));
  error_->setTextStyle(TextStyle{12, 400, 0, {}}, scheme.error);
  error_->setText(p.error.isEmpty() ? QString() : i18n::text(p.error));
  error_->setVisible(!p.error.isEmpty());
  details_->updateGeometry();
  updateGeometry();
  update();
}

void KivoUploadProgress::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  details_->updateGeometry();  // one row or two follows the width
}

void KivoUploadProgress::paintEvent(QPaintEvent*) {
  const ColorScheme& scheme = theme().scheme;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(uploadOutline(scheme), 1));
  p.setBrush(scheme.surface);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

// ---- KivoUploadPill ---------------------------------------------------------

KivoUploadPill::KivoUploadPill(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  setObjectName(params_.key);
  build();
  refreshEnvironment(true);
}

int KivoUploadPill::height(const QWidget*, bool compact) {
  const double s = 12 * LayoutEnvironment::instance()->textScale();
  const double h = compact ? std::clamp(1.5 * s + 20, 40.0, 100.0) : std::clamp(1.5 * s + 54, 80.0, 140.0);
  return int(std::lround(h));
}

void KivoUploadPill::setParams(const Params& params) {
  for (QWidget* old : params_.actions)
    if (old && !params.actions.contains(old)) delete old;
  const bool rebuild = params.compact != params_.compact;
  params_ = params;
  setObjectName(params_.key);
  if (rebuild)
    build();
  else if (actionsBox_)
    for (QWidget* a : params_.actions) actionsBox_->layout()->addWidget(a);  // keeps the given order
  apply();
}

void KivoUploadPill::build() {
  // The actions survive a rebuild of the frame around them.
  for (QWidget* a : params_.actions)
    if (a) a->setParent(nullptr);
  delete layout();
  delete content_;
  content_ = new QWidget(this);
  auto* outer = new QVBoxLayout(this);
  outer->setSpacing(0);
  outer->addWidget(content_);
  icon_ = new IconView(QStringLiteral("insert_drive_file"), params_.compact ? 16 : 20);
  name_ = new Label;
  name_->setElideMode(Qt::ElideRight);
  phase_ = new Label;
  bytes_ = new Label(QString(), content_);  // owned even where the compact form leaves it out
  bytes_->setElideMode(Qt::ElideRight);
  bytes_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  bar_ = new UploadProgressBar(2);
  actionsBox_ = new QWidget;
  auto* actions = new QHBoxLayout(actionsBox_);
  actions->setContentsMargins(0, 0, 0, 0);
  actions->setSpacing(0);
  for (QWidget* a : params_.actions) actions->addWidget(a);
  if (params_.compact) {
    outer->setContentsMargins(10, 4, 4, 4);
    auto* row = new QHBoxLayout(content_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    auto* middle = new QVBoxLayout;
    middle->setSpacing(3);
    middle->addStretch();
    middle->addWidget(name_);
    middle->addWidget(bar_);
    middle->addStretch();
    row->addLayout(middle, 1);
    row->addSpacing(8);
    row->addWidget(phase_, 0, Qt::AlignVCenter);
    row->addSpacing(4);
    row->addWidget(actionsBox_, 0, Qt::AlignVCenter);
    bytes_->hide();
  } else {
    outer->setContentsMargins(12, 6, 4, 8);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* first = new QHBoxLayout;
    first->setSpacing(0);
    first->addWidget(icon_, 0, Qt::AlignVCenter);
    first->addSpacing(8);
    first->addWidget(name_, 1);
    first->addWidget(actionsBox_, 0, Qt::AlignVCenter);
    column->addLayout(first);
    column->addStretch();
    auto* barRow = new QHBoxLayout;
    barRow->setContentsMargins(0, 0, 8, 0);
    barRow->addWidget(bar_);
    column->addLayout(barRow);
    column->addStretch();
    auto* last = new QHBoxLayout;
    last->setContentsMargins(0, 0, 8, 0);
    last->setSpacing(8);
    last->addWidget(phase_);
    last->addWidget(bytes_, 1);
    column->addLayout(last);
  }
  builtCompact_ = params_.compact;
}

QString KivoUploadPill::summary() const {
  const FileUploadProgress& p = params_.progress;
  QString s = p.name + QLatin1Char('\n') + upload_progress::uploadStatus(p, params_.status) + QStringLiteral(" · ") +
              QString::number(p.percent()) + QStringLiteral("%\n") + upload_progress::byteCounts(p);
  if (!p.error.isEmpty()) s += QLatin1Char('\n') + i18n::text(p.error);
  return s;
}

QColor KivoUploadPill::borderColor() const {
  const ColorScheme& scheme = theme().scheme;
  return params_.progress.phase == UploadPhase::failed ? scheme.error : uploadOutline(scheme);
}

QSize KivoUploadPill::sizeHint() const { return {params_.compact ? 240 : 280, height(this, params_.compact)}; }

void KivoUploadPill::environmentChanged() { apply(); }

void KivoUploadPill::apply() {
  const ColorScheme& scheme = theme().scheme;
  const FileUploadProgress& p = params_.progress;
  const bool failed = p.phase == UploadPhase::failed;
  const QColor accent = QColor::fromRgba(upload_progress::kUploadAccent);
  setFixedHeight(height(this, params_.compact));
  if (params_.compact) {
    icon_->setGlyph(failed ? QStringLiteral("warning") : QStringLiteral("insert_drive_file"));
    icon_->setColor(failed ? scheme.error : accent);
    name_->setTextStyle(TextStyle{12, 400, 0, {}}, scheme.onSurface);
  } else {
    icon_->setGlyph(QStringLiteral("insert_drive_file"));
    icon_->setColor(accent);
    name_->setTextStyle(TextStyle{13, 500, 0, {}}, scheme.onSurface);
  }
  name_->setText(p.name);
  phase_->setTextStyle(TextStyle{11, 400, 0, {}}, uploadSecondary(scheme));
  phase_->setText(upload_progress::phaseText(p));
  bytes_->setTextStyle(TextStyle{11, 400, 0, {}}, scheme.onSurface);
  bytes_->setText(upload_progress::byteCounts(p));
  bar_->setValue(p.fraction());
  bar_->setColors(uploadOutline(scheme), failed ? scheme.error : accent);
  bar_->setAccessibleName(summary());
  update();
}

bool KivoUploadPill::event(QEvent* e) {
  // The summary shows as a tooltip only: the bar already carries it for
  // assistive technology.
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    QToolTip::showText(help->globalPos(), summary(), this);
    return true;
  }
  return KitWidget::event(e);
}

void KivoUploadPill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(borderColor(), 1));
  p.setBrush(theme().scheme.surface);
  const qreal radius = params_.compact ? std::min<qreal>(20, QWidget::height() / 2.0) : 8;
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

}  // namespace kivo::ui
