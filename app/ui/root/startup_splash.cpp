#include "ui/root/startup_splash.h"

#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "ui/kit/label.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace kivo::ui {

namespace startup_splash_detail {

// The product mark: a white rounded tile with the terracotta "K".
class MarkView : public QWidget {
 public:
  using QWidget::QWidget;
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    const QRectF r((width() - side) / 2, (height() - side) / 2, side, side);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, side * 0.22, side * 0.22);
    QFont f = font();
    f.setPixelSize(int(side * 0.62));
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(QColor(0xC1, 0x5B, 0x47));
    p.drawText(r, Qt::AlignCenter, QStringLiteral("K"));
  }
};

// A thin white bar sweeping over a translucent track.
class ProgressView : public QWidget {
 public:
  explicit ProgressView(QWidget* parent) : QWidget(parent) { setFixedSize(120, 3); }
  qreal phase = 0;
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 70));
    p.drawRoundedRect(rect(), 1.5, 1.5);
    const qreal w = width() * 0.35;
    const qreal x = -w + (width() + w) * phase;
    p.setClipRect(rect());
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(x, 0, w, height()), 1.5, 1.5);
  }
};

}  // namespace startup_splash_detail

void paintLoginBackdrop(QPainter* painter, const QRect& rect, bool dark) {
  painter->fillRect(rect, dark ? QColor(0x67, 0x31, 0x26) : QColor(0xC1, 0x5B, 0x47));
  // Two faint circles give the plain fill some depth.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(Qt::NoPen);
  painter->setBrush(QColor(255, 255, 255, dark ? 10 : 18));
  const qreal r = std::max(rect.width(), rect.height()) * 0.45;
  painter->drawEllipse(QPointF(rect.left() + rect.width() * 0.1, rect.top() + rect.height() * 0.05), r, r);
  painter->drawEllipse(QPointF(rect.right() - rect.width() * 0.05, rect.bottom()), r * 0.8, r * 0.8);
  painter->restore();
}

KivoStartupSplash::KivoStartupSplash(QWidget* parent) : KitWidget(parent) {
  setObjectName(QStringLiteral("startup-splash"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(12);
  mark_ = new startup_splash_detail::MarkView(this);
  mark_->setAccessibleName(QStringLiteral("Kivo"));
  word_ = new Label(QStringLiteral("Kivo"), this);
  word_->setAlignment(Qt::AlignCenter);
  tagline_ = new Label(QString(), this);
  tagline_->setObjectName(QStringLiteral("splash-tagline"));
  tagline_->setAlignment(Qt::AlignCenter);
  tagline_->setWordWrap(true);
  auto* progress = new startup_splash_detail::ProgressView(this);
  progress_ = progress;
  column->addStretch(1);
  column->addWidget(mark_, 0, Qt::AlignHCenter);
  column->addWidget(word_);
  column->addWidget(tagline_);
  column->addStretch(1);
  column->addWidget(progress_, 0, Qt::AlignHCenter);
  column->addSpacing(32);

  sweep_ = new QVariantAnimation(this);
  sweep_->setStartValue(0.0);
  sweep_->setEndValue(1.0);
  sweep_->setDuration(1400);
  sweep_->setLoopCount(-1);
  connect(sweep_, &QVariantAnimation::valueChanged, this, [progress](const QVariant& v) {
    progress->phase = v.toReal();
    progress->update();
  });
  sweep_->start();
  TranslationsScope::watch(this, [this] { retranslate(); });
  refreshEnvironment(true);
}

bool KivoStartupSplash::progressRunning() const { return sweep_->state() == QAbstractAnimation::Running; }

void KivoStartupSplash::retranslate() {
  tagline_->setText(TranslationsScope::of(this)(QStringLiteral("splash.tagline")));
  progress_->setAccessibleName(TranslationsScope::of(this)(QStringLiteral("splash.opening")));
}

void KivoStartupSplash::environmentChanged() {
  const bool compact = compactForm();
  const int side = compact ? 112 : 184;
  mark_->setFixedSize(side, side);
  word_->setFont(Theme::font(compact ? 28 : 40, 600));
  word_->setTextColor(Qt::white);
  tagline_->setFont(Theme::font(compact ? 14 : 16));
  tagline_->setTextColor(QColor(255, 255, 255, 204));
  update();
}

void KivoStartupSplash::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  environmentChanged();
}

void KivoStartupSplash::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintLoginBackdrop(&p, rect(), theme().isDark());
}

}  // namespace kivo::ui
