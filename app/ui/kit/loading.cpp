#include "ui/kit/loading.h"

#include "core/i18n/text.h"
#include "ui/kit/card.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <kivo/clock.h>

namespace kivo::ui {

// ---- SkeletonBar ----

SkeletonBar::SkeletonBar(std::optional<qreal> width, qreal height, QWidget* parent)
    : KitWidget(parent), width_(width), height_(height) {
  setSizePolicy(width_ ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(int(height_));
  if (width_) setFixedWidth(int(*width_));
  refreshEnvironment(true);
}

QSize SkeletonBar::sizeHint() const { return {int(width_.value_or(100)), int(height_)}; }

void SkeletonBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(tokens().fill);
  p.drawRoundedRect(QRectF(rect()), 4, 4);
}

// ---- KivoLoading ----

namespace {

// The skeleton's bars, painted with the moving shine over them only.
class SkeletonColumn : public QWidget {
 public:
  SkeletonColumn(KivoLoading* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override { return {200, contentHeight()}; }
  QSize minimumSizeHint() const override { return {0, contentHeight()}; }
  int contentHeight() const {
    const auto& p = owner_->params();
    return (p.card ? 32 : 0) + p.rowCount * (p.card ? 24 : 54);
  }
  QList<QRectF> bars() const {
    const auto& p = owner_->params();
    QList<QRectF> out;
    qreal y = 0;
    if (p.card) {
      out.append(QRectF(0, 0, 160, 16));
      y = 32;
    }
    const qreal rowH = p.card ? 24 : 54;
    const int cols = std::max(1, p.columnCount);
    const qreal cell = (width() - 16.0 * (cols - 1)) / cols;
    for (int r = 0; r < p.rowCount; ++r) {
      for (int c = 0; c < cols; ++c) {
        const qreal x = c * (cell + 16);
        const qreal w = cell * (r % 2 == 0 ? 0.9 : 0.7);
        out.append(QRectF(x, y + (rowH - 12) / 2, w, 12));
      }
      y += rowH;
    }
    return out;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const KivoTokens& k = KivoTokens::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    for (const QRectF& r : bars()) path.addRoundedRect(r, 4, 4);
    // Gradient from 6t-3 to 6t-1 in the -1..1 space of the column's width.
    const qreal t = owner_->shinePhase();
    auto toX = [this](qreal a) { return (a + 1) / 2 * width(); };
    QLinearGradient g(QPointF(toX(6 * t - 3), height() / 2.0), QPointF(toX(6 * t - 1), height() / 2.0));
    g.setColorAt(0, k.fill);
    g.setColorAt(0.5, k.subtleFill);
    g.setColorAt(1, k.fill);
    p.fillPath(path, owner_->isShining() || t > 0 ? QBrush(g) : QBrush(k.fill));
  }

 private:
  KivoLoading* owner_;
};

}  // namespace

KivoLoading::KivoLoading(Params params, QWidget* parent, Clock* clock)
    : KitWidget(parent), params_(params), clock_(clock ? clock : Clock::instance()) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Announced even while still transparent.
  setAccessibleName(i18n::text(QStringLiteral("common.state.loading")));
  rebuild();
  showTimer_ = clock_->createTimer(this);
  connect(showTimer_, &Timer::timeout, this, [this] {
    visible_ = true;
    if (shown_) shown_->show();
    update();
    updateAnimation();
  });
  showTimer_->start(kShowDelay);
  refreshEnvironment(true);
}

KivoLoading::~KivoLoading() {
  if (showTimer_) showTimer_->stop();
}

void KivoLoading::rebuild() {
  delete shown_;
  skeleton_ = new SkeletonColumn(this, nullptr);
  if (params_.card) {
    shown_ = new KivoCard({skeleton_, QMargins(16, 16, 16, 16)}, this);
  } else {
    skeleton_->setParent(this);
    shown_ = skeleton_;
  }
  // Fully transparent until shown, keeping its size.
  QSizePolicy sp = shown_->sizePolicy();
  sp.setRetainSizeWhenHidden(true);
  shown_->setSizePolicy(sp);
  layout()->addWidget(shown_);
  shown_->setVisible(visible_);
}

void KivoLoading::setParams(const Params& params) {
  const bool cardChanged = params.card != params_.card;
  params_ = params;
  if (cardChanged) rebuild();
  skeleton_->updateGeometry();
  skeleton_->update();
}

QList<QRectF> KivoLoading::barRects() const { return static_cast<SkeletonColumn*>(skeleton_)->bars(); }

bool KivoLoading::isShining() const { return animation_ && animation_->state() == QAbstractAnimation::Running; }

void KivoLoading::environmentChanged() {
  updateAnimation();
  update();
  if (skeleton_) skeleton_->update();
}

void KivoLoading::updateAnimation() {
  if (!visible_) return;
  if (reducedMotion()) {
    if (animation_) animation_->stop();
    phase_ = 0;
    if (skeleton_) skeleton_->update();
    return;
  }
  if (!animation_) {
    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(kShineMs);
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      phase_ = v.toReal();
      if (skeleton_) skeleton_->update();
    });
  }
  if (animation_->state() != QAbstractAnimation::Running) animation_->start();
}

KivoPageLoading::KivoPageLoading(QWidget* parent, Clock* clock) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  loading_ = new KivoLoading({6, 1, false}, this, clock);
  layout->addWidget(loading_, 0, Qt::AlignTop);
  layout->addStretch(1);
}

// ---- KivoBusyBar ----

KivoBusyBar::KivoBusyBar(QWidget* parent, Clock* clock) : KitWidget(parent) {
  setFixedHeight(2);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleName(i18n::text(QStringLiteral("common.state.loading")));
  showTimer_ = (clock ? clock : Clock::instance())->createTimer(this);
  connect(showTimer_, &Timer::timeout, this, [this] {
    visible_ = true;
    fade_ = new QVariantAnimation(this);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    fade_->setDuration(150);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      opacity_ = v.toReal();
      update();
    });
    if (reducedMotion()) {
      opacity_ = 1;
      update();
    } else {
      fade_->start();
    }
  });
  showTimer_->start(kShowDelay);
  sweep_ = new QVariantAnimation(this);
  sweep_->setStartValue(0.0);
  sweep_->setEndValue(1.0);
  sweep_->setDuration(1800);
  sweep_->setLoopCount(-1);
  connect(sweep_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    phase_ = v.toReal();
    if (opacity_ > 0) update();
  });
  refreshEnvironment(true);
}

KivoBusyBar::~KivoBusyBar() {
  if (showTimer_) showTimer_->stop();
}

void KivoBusyBar::environmentChanged() {
  if (reducedMotion()) sweep_->stop();
  else if (sweep_->state() != QAbstractAnimation::Running) sweep_->start();
  update();
}

void KivoBusyBar::paintEvent(QPaintEvent*) {
  if (opacity_ <= 0) return;
  const QColor c = theme().scheme.primary;
  QPainter p(this);
  p.setOpacity(opacity_);
  p.fillRect(rect(), withOpacity(c, 0.24));
  // The indeterminate segment sweeps across; a third of the width.
  const qreal w = width() / 3.0;
  const qreal x = -w + phase_ * (width() + w);
  p.fillRect(QRectF(x, 0, w, height()), c);
}

// ---- KivoKeepContent ----

KivoKeepContent::KivoKeepContent(Params params, QWidget* parent, Clock* clock)
    : KitWidget(parent), clock_(clock ? clock : Clock::instance()) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  setParams(params);
  refreshEnvironment(true);
}

void KivoKeepContent::setParams(const Params& params) {
  params_ = params;
  if (params_.loading && !shown_) {
    if (!pageLoading_) {
      pageLoading_ = new KivoPageLoading(this, clock_);
      layout()->addWidget(pageLoading_);
    }
    return;
  }
  if (!shown_) {
    shown_ = true;
    delete pageLoading_;
    pageLoading_ = nullptr;
    content_ = params_.builder ? params_.builder() : new QWidget;
    layout()->addWidget(content_);
  }
  if (params_.loading) {
    // A reload: the content stays, a busy bar lies over its top edge. Every
    // reload starts a new (hidden) bar.
    if (!busyBar_) {
      busyBar_ = new KivoBusyBar(this, clock_);
      busyBar_->setGeometry(0, 0, width(), 2);
      busyBar_->show();
      busyBar_->raise();
    }
  } else {
    delete busyBar_;
    busyBar_ = nullptr;
  }
}

void KivoKeepContent::resizeEvent(QResizeEvent* e) {
  KitWidget::resizeEvent(e);
  if (busyBar_) busyBar_->setGeometry(0, 0, width(), 2);
}

}  // namespace kivo::ui
