#include "ui/root/startup_splash.h"

#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "ui/kit/decorative.h"
#include "ui/kit/label.h"

#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace kivo::ui {

namespace startup_splash_detail {

constexpr int kWordGap = 10;

// The white mark, read once; null when the asset is missing.
const QImage& whiteMark() {
  static const QImage mark(QString::fromLatin1(KivoStartupSplash::kMarkPath));
  return mark;
}

// The mark with the word "Kivo" under it, painted as one picture.
class BrandView : public QWidget {
 public:
  explicit BrandView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("splash-brand"));
    presentAsImage(this, QStringLiteral("Kivo"));
  }
  void setForm(int side, const QFont& wordFont) {
    side_ = side;
    wordFont_ = wordFont;
    const QFontMetrics metrics(wordFont_);
    const int wordWidth = metrics.horizontalAdvance(QStringLiteral("Kivo"));
    setFixedSize(std::max(side_, wordWidth), side_ + kWordGap + metrics.height());
    update();
  }
  int side() const { return side_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF markRect((width() - side_) / 2.0, 0, side_, side_);
    if (!whiteMark().isNull()) {
      p.drawImage(markRect, whiteMark());
    } else {
      // Without the asset: a white tile, so the column keeps its shape.
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::white);
      p.drawRoundedRect(markRect, side_ * 0.22, side_ * 0.22);
    }
    p.setFont(wordFont_);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, side_ + kWordGap, width(), height() - side_ - kWordGap), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("Kivo"));
  }

 private:
  int side_ = KivoStartupSplash::kMark;
  QFont wordFont_;
};

// A thin white bar sweeping over a translucent track; to accessibility an
// indeterminate progress bar.
class ProgressView : public QProgressBar {
 public:
  explicit ProgressView(QWidget* parent) : QProgressBar(parent) {
    setObjectName(QStringLiteral("splash-progress"));
    setRange(0, 0);
    setTextVisible(false);
    setFixedSize(120, 3);
  }
  qreal phase = 0;

 protected:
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

using namespace startup_splash_detail;

KivoStartupSplash::KivoStartupSplash(QWidget* parent) : KitWidget(parent) {
  setObjectName(QStringLiteral("startup-splash"));
  backdrop_ = new DesktopLoginBackdrop(this);
  backdrop_->setTurnWhenTall(true);
  backdrop_->lower();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(12);
  brand_ = new BrandView(this);
  tagline_ = new Label(QString(), this);
  tagline_->setObjectName(QStringLiteral("splash-tagline"));
  tagline_->setAlignment(Qt::AlignCenter);
  tagline_->setWordWrap(true);
  auto* progress = new ProgressView(this);
  progress_ = progress;
  // Equal flexible space above the mark and below the tagline.
  column->addStretch(1);
  column->addWidget(brand_, 0, Qt::AlignHCenter);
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

int KivoStartupSplash::markSide() const { return static_cast<BrandView*>(brand_)->side(); }

void KivoStartupSplash::retranslate() {
  tagline_->setText(TranslationsScope::of(this)(QStringLiteral("splash.tagline")));
  progress_->setAccessibleName(TranslationsScope::of(this)(QStringLiteral("splash.opening")));
}

void KivoStartupSplash::environmentChanged() {
  const bool compact = compactForm();
  static_cast<BrandView*>(brand_)->setForm(compact ? kCompactMark : kMark, Theme::font(compact ? 28 : 40, 600));
  tagline_->setFont(Theme::font(compact ? 14 : 16));
  tagline_->setTextColor(QColor(255, 255, 255, 204));
  update();
}

void KivoStartupSplash::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  backdrop_->setGeometry(rect());
  if (markSide() != (compactForm() ? kCompactMark : kMark)) environmentChanged();
}

}  // namespace kivo::ui
