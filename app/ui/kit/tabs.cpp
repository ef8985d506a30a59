#include "ui/kit/tabs.h"

#include "ui/kit/segmented.h"

#include <QAccessibleWidget>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

namespace kivo::ui {

namespace {

// The usual "ease" curve: cubic Bézier (0.25, 0.1, 0.25, 1).
QEasingCurve trackEaseCurve() {
  QEasingCurve c(QEasingCurve::BezierSpline);
  c.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
  return c;
}

constexpr int kTrackCountGap = 6;

// Assistive technology reads an item as a button with its selected state.
class SelectionTrackItemAccessible : public QAccessibleWidget {
 public:
  explicit SelectionTrackItemAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Button) {}
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    const bool on = static_cast<SelectionTrackItem*>(widget())->isSelected();
    s.checkable = true;
    s.checked = on;
    s.selectable = true;
    s.selected = on;
    return s;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction()) static_cast<QAbstractButton*>(widget())->click();
  }
};

QAccessibleInterface* selectionTrackItemAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("kivo::ui::SelectionTrackItem") && object && object->isWidgetType())
    return new SelectionTrackItemAccessible(static_cast<QWidget*>(object));
  return nullptr;
}

}  // namespace

// ---- SelectionTrackItem ----

SelectionTrackItem::SelectionTrackItem(SelectionTrack* track, QWidget* parent) : KitControl(parent), track_(track) {
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(selectionTrackItemAccessibleFactory);
    return true;
  }();
  Q_UNUSED(factoryInstalled);
  setCheckable(true);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, [this] { track_->tapped(this); });
}

void SelectionTrackItem::apply(const KivoSegment& segment, bool selected, bool animate) {
  const bool sizeChanged = segment.label != segment_.label || segment.count != segment_.count || selected != selected_;
  segment_ = segment;
  setObjectName(segment.key);
  setText(segment.label);
  setAccessibleName(segment.count ? QStringLiteral("%1 %2").arg(segment.label).arg(*segment.count) : segment.label);
  setEnabled(segment.enabled);
  setFocusPolicy(segment.enabled ? Qt::StrongFocus : Qt::NoFocus);
  setChecked(selected);
  if (selected != selected_) {
    selected_ = selected;
    const qreal target = selected ? 1.0 : 0.0;
    if (animate) {
      if (!animation_) {
        animation_ = new QVariantAnimation(this);
        animation_->setDuration(SelectionTrack::kFillMs);
        connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
          selectedness_ = v.toReal();
          update();
        });
      }
      animation_->stop();
      animation_->setStartValue(selectedness_);
      animation_->setEndValue(target);
      animation_->start();
    } else {
      if (animation_) animation_->stop();
      selectedness_ = target;
    }
  }
  if (sizeChanged) updateGeometry();
  update();
}

QFont SelectionTrackItem::labelFont() const {
  if (track_->isTabs()) return Theme::font(13, selected_ ? 600 : 500);
  return Theme::font(12, 500);
}

QSize SelectionTrackItem::sizeHint() const {
  const int pad = track_->isTabs() ? 2 : 10;
  int w = QFontMetrics(labelFont()).horizontalAdvance(segment_.label) + 2 * pad;
  if (segment_.count) w += kTrackCountGap + QFontMetrics(Theme::font(11, 500)).horizontalAdvance(QString::number(*segment_.count));
  return {w, track_->itemHeight()};
}

void SelectionTrackItem::paintEvent(QPaintEvent*) {
  const Theme& t = theme();
  const KivoTokens& k = t.tokensOrDefault();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = selectedness_;
  const QRectF r = QRectF(rect());
  if (track_->isTabs()) {
    // The underline; unselected items carry a transparent one.
    if (s > 0) p.fillRect(QRectF(r.left(), r.bottom() - 1, r.width(), 2), withOpacity(t.scheme.primary, s));
  } else if (s > 0) {
    // The raised chip: surface on a soft shadow.
    const QRectF chip = r.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(t.scheme.shadow.isValid() ? t.scheme.shadow : QColor(Qt::black), 0.14 * s));
    p.drawRoundedRect(chip.translated(0, 1), 3, 3);
    QColor surface = t.scheme.surface;
    surface.setAlphaF(surface.alphaF() * s);
    p.setBrush(surface);
    p.drawRoundedRect(chip, 3, 3);
  }
  if (hasFocus()) paintFocusRing(&p, r, 3);
  QColor labelColor = selected_ ? t.scheme.primary : t.scheme.onSurfaceVariant;
  if (!isEnabled()) labelColor = withOpacity(t.scheme.onSurface, 0.4);
  const int pad = track_->isTabs() ? 2 : 10;
  const QFont lf = labelFont();
  const QFontMetricsF lm(lf);
  const qreal labelWidth = lm.horizontalAdvance(segment_.label);
  qreal countWidth = 0;
  const QFont cf = Theme::font(11, 500);
  if (segment_.count) countWidth = kTrackCountGap + QFontMetricsF(cf).horizontalAdvance(QString::number(*segment_.count));
  // Centred as a group (the item is as wide as it needs, so this is its start).
  qreal x = std::max<qreal>(pad, (r.width() - labelWidth - countWidth) / 2);
  p.setFont(lf);
  p.setPen(labelColor);
  p.drawText(QRectF(x, 0, labelWidth + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
             segment_.label);
  if (segment_.count) {
    x += labelWidth + kTrackCountGap;
    QColor countColor = selected_ ? t.scheme.primary : k.mutedText;
    if (!isEnabled()) countColor = withOpacity(t.scheme.onSurface, 0.4);
    p.setFont(cf);
    p.setPen(countColor);
    p.drawText(QRectF(x, 0, countWidth, r.height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               QString::number(*segment_.count));
  }
}

void SelectionTrackItem::keyPressEvent(QKeyEvent* event) {
  if (event->isAutoRepeat() || !isEnabled()) {
    event->ignore();
    return;
  }
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      track_->onChanged(segment_.value);
      event->accept();
      return;
    case Qt::Key_Right:
    case Qt::Key_Left:
      // The arrows ignore the text direction: Right is always the next item.
      if (track_->move(this, event->key() == Qt::Key_Right ? 1 : -1)) {
        event->accept();
      } else {
        event->ignore();
      }
      return;
    default:
      event->ignore();
  }
}

void SelectionTrackItem::keyReleaseEvent(QKeyEvent* event) { event->ignore(); }

// ---- SelectionTrack ----

SelectionTrack::SelectionTrack(Params params, QWidget* parent) : KitWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* outer = new QVBoxLayout(this);
  outer->setSpacing(0);
  scroller_ = new QScrollArea(this);
  scroller_->setFrameShape(QFrame::NoFrame);
  scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller_->setWidgetResizable(true);
  scroller_->setFocusPolicy(Qt::NoFocus);
  scroller_->viewport()->setAutoFillBackground(false);
  scroller_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  row_ = new QWidget;
  row_->setAutoFillBackground(false);
  rowLayout_ = new QHBoxLayout(row_);
  rowLayout_->setContentsMargins(0, 0, 0, 0);
  rowLayout_->addStretch(1);
  scroller_->setWidget(row_);
  row_->setAutoFillBackground(false);  // setWidget turns it on
  outer->addWidget(scroller_);
  params_.tabs = params.tabs;
  setParams(params);
  refreshEnvironment(true);
}

SelectionTrack::~SelectionTrack() = default;

int SelectionTrack::itemHeight() const {
  if (params_.tabs) return 48;
  return compact() ? 28 : 44;
}

SelectionTrackItem* SelectionTrack::itemFor(const QVariant& value) const {
  if (!value.isValid()) return nullptr;
  for (SelectionTrackItem* item : items_)
    if (item->segment().value == value) return item;
  return nullptr;
}

void SelectionTrack::setParams(const Params& params) {
  const bool valueChanged = built_ && params.value != params_.value;
  built_ = true;
  params_ = params;
  // One item per value, kept across rebuilds; items of values that left are
  // disposed (after the current event, which may be their own).
  QList<SelectionTrackItem*> next;
  for (const KivoSegment& s : params_.segments) {
    SelectionTrackItem* item = nullptr;
    for (SelectionTrackItem* old : items_) {
      if (old->segment().value == s.value && !next.contains(old)) {
        item = old;
        break;
      }
    }
    if (!item) item = new SelectionTrackItem(this, row_);
    next.append(item);
  }
  for (SelectionTrackItem* old : items_) {
    if (next.contains(old)) continue;
    rowLayout_->removeWidget(old);
    old->hide();
    old->deleteLater();
  }
  items_ = next;
  for (int i = 0; i < items_.size(); ++i) {
    const KivoSegment& s = params_.segments[i];
    items_[i]->apply(s, params_.value.isValid() && s.value == params_.value, isVisible() && !reducedMotion());
    rowLayout_->removeWidget(items_[i]);
    rowLayout_->insertWidget(i, items_[i], params_.fill ? 1 : 0);
    items_[i]->setSizePolicy(params_.fill ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Fixed);
    items_[i]->show();
  }
  // The trailing stretch keeps items at the start unless they share the width.
  rowLayout_->setStretch(rowLayout_->count() - 1, params_.fill ? 0 : 1);
  applyLook();
  if (valueChanged) revealSelection();
}

void SelectionTrack::applyLook() {
  auto* outer = static_cast<QVBoxLayout*>(layout());
  if (params_.tabs) {
    outer->setContentsMargins(0, 0, 0, 1);  // the bottom line
    rowLayout_->setContentsMargins(params_.fill ? 0 : 12, 0, params_.fill ? 0 : 12, 0);
    rowLayout_->setSpacing(params_.fill ? 0 : 24);
  } else {
    outer->setContentsMargins(0, 0, 0, 0);
    rowLayout_->setContentsMargins(2, 2, 2, 2);
    rowLayout_->setSpacing(2);
  }
  for (SelectionTrackItem* item : items_) item->updateGeometry();
  rowLayout_->invalidate();
  const QSize content = rowLayout_->sizeHint();
  // The row is only as wide as its items; narrower places scroll.
  row_->setMinimumWidth(content.width());
  scroller_->setFixedHeight(content.height());
  updateGeometry();
  update();
}

QSize SelectionTrack::sizeHint() const {
  const QSize content = rowLayout_->sizeHint();
  return {content.width(), content.height() + (params_.tabs ? 1 : 0)};
}

QSize SelectionTrack::minimumSizeHint() const { return {0, sizeHint().height()}; }

void SelectionTrack::environmentChanged() {
  for (SelectionTrackItem* item : items_) item->update();
  applyLook();
}

void SelectionTrack::paintEvent(QPaintEvent*) {
  const Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (params_.tabs) {
    p.fillRect(rect(), t.scheme.surface);
    p.fillRect(QRect(0, height() - 1, width(), 1), t.scheme.outlineVariant);
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(tokens().fill);
    p.drawRoundedRect(QRectF(rect()), 4, 4);
  }
}

void SelectionTrack::showEvent(QShowEvent* event) {
  KitWidget::showEvent(event);
  if (!shownOnce_) {
    shownOnce_ = true;
    revealSelection();
  }
}

void SelectionTrack::onChanged(const QVariant& value) {
  if (params_.onChanged) params_.onChanged(value);
}

void SelectionTrack::tapped(SelectionTrackItem* item) {
  if (!item->isEnabled()) return;
  item->setFocus(Qt::MouseFocusReason);
  onChanged(item->segment().value);
}

bool SelectionTrack::move(SelectionTrackItem* from, int direction) {
  const int n = int(items_.size());
  const int at = int(items_.indexOf(from));
  if (at < 0 || n == 0) return false;
  SelectionTrackItem* target = nullptr;
  for (int step = 1; step <= n; ++step) {
    SelectionTrackItem* candidate = items_[((at + direction * step) % n + n) % n];
    if (candidate->segment().enabled) {
      target = candidate;
      break;
    }
  }
  if (!target) return false;
  QPointer<SelectionTrackItem> guard(target);
  onChanged(target->segment().value);
  if (!guard) return true;
  guard->setFocus(Qt::TabFocusReason);
  // At once: the item's start at the strip's start, within the scroll range.
  if (reveal_) reveal_->stop();
  row_->layout()->activate();
  QScrollBar* bar = scroller_->horizontalScrollBar();
  bar->setValue(std::clamp(guard->x(), bar->minimum(), bar->maximum()));
  return true;
}

void SelectionTrack::revealSelection() {
  if (revealPending_) return;
  revealPending_ = true;
  QPointer<SelectionTrack> guard(this);
  QMetaObject::invokeMethod(
      this,
      [guard] {
        if (!guard) return;
        guard->revealPending_ = false;
        guard->doReveal();
      },
      Qt::QueuedConnection);
}

void SelectionTrack::doReveal() {
  if (!isVisible()) return;
  SelectionTrackItem* item = itemFor(params_.value);
  if (!item) return;
  if (layout()) layout()->activate();
  row_->layout()->activate();
  if (item->geometry().isEmpty()) return;
  QScrollBar* bar = scroller_->horizontalScrollBar();
  const int viewport = scroller_->viewport()->width();
  const int target = std::clamp(item->geometry().center().x() - viewport / 2, bar->minimum(), bar->maximum());
  if (target == bar->value()) return;
  if (reveal_) reveal_->stop();
  auto* anim = new QVariantAnimation(this);
  anim->setDuration(kRevealMs);
  anim->setEasingCurve(trackEaseCurve());
  anim->setStartValue(bar->value());
  anim->setEndValue(target);
  QPointer<QScrollBar> barGuard(bar);
  connect(anim, &QVariantAnimation::valueChanged, this, [barGuard](const QVariant& v) {
    if (barGuard) barGuard->setValue(v.toInt());
  });
  if (reveal_) reveal_->deleteLater();
  reveal_ = anim;
  anim->start();
}

}  // namespace kivo::ui
