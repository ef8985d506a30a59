#include "ui/kit/table_lazy.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSet>
#include <algorithm>
#include <numeric>

namespace kivo::ui {

namespace {
constexpr int kLazyDefaultEstimate = 100;
constexpr int kLazyMaxPasses = 4;
}  // namespace

void LazyHeightIndex::assign(std::vector<int> heights, int spacing) {
  heights_ = std::move(heights);
  spacing_ = spacing;
  rebuild();
}

void LazyHeightIndex::setSpacing(int spacing) {
  spacing_ = spacing;
  rebuild();
}

void LazyHeightIndex::rebuild() {
  const size_t n = heights_.size();
  tree_.assign(n + 1, 0);
  for (size_t i = 1; i <= n; ++i) {
    tree_[i] += heights_[i - 1] + spacing_;
    const size_t parent = i + (i & (~i + 1));
    if (parent <= n) tree_[parent] += tree_[i];
  }
}

void LazyHeightIndex::setHeight(int index, int height) {
  const int old = heights_[size_t(index)];
  if (old == height) return;
  heights_[size_t(index)] = height;
  const qint64 delta = qint64(height) - old;
  for (size_t i = size_t(index) + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
}

qint64 LazyHeightIndex::prefix(int index) const {
  qint64 sum = 0;
  for (size_t i = size_t(std::clamp(index, 0, count())); i > 0; i -= i & (~i + 1)) sum += tree_[i];
  return sum;
}

int LazyHeightIndex::indexAt(qint64 offset) const {
  const size_t n = heights_.size();
  if (n == 0) return 0;
  size_t pos = 0;
  size_t step = 1;
  while (step * 2 <= n) step *= 2;
  for (; step > 0; step /= 2) {
    if (pos + step <= n && tree_[pos + step] <= offset) {
      pos += step;
      offset -= tree_[pos];
    }
  }
  return int(std::min(pos, n - 1));
}

int lazyItemHeight(const QWidget* widget, int width) {
  int h = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
  h = std::max(h, widget->minimumSizeHint().height());
  return std::clamp(std::max(0, h), widget->minimumHeight(), std::max(widget->minimumHeight(), widget->maximumHeight()));
}

KivoLazyColumn::KivoLazyColumn(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  verticalScrollBar()->setSingleStep(24);
  viewport()->setAutoFillBackground(false);
  estimate_ = kLazyDefaultEstimate;
}

KivoLazyColumn::~KivoLazyColumn() = default;

void KivoLazyColumn::setBuilder(Builder builder) {
  builder_ = std::move(builder);
  refresh();
}

void KivoLazyColumn::setCount(int count) {
  dropWidgets();
  if (!estimateLearned_) estimate_ = kLazyDefaultEstimate;
  index_.assign(std::vector<int>(size_t(std::max(0, count)), estimate_), index_.spacing());
  measured_.assign(size_t(index_.count()), false);
  verticalScrollBar()->setValue(0);
  relayout();
}

void KivoLazyColumn::replaceFrom(int index, int count) {
  index = std::clamp(index, 0, std::min(this->count(), std::max(0, count)));
  for (auto it = live_.begin(); it != live_.end();) {
    if (it.key() < index) {
      ++it;
      continue;
    }
    // Later: the widget may be handling the event that led here.
    if (it.value()) {
      it.value()->hide();
      it.value()->deleteLater();
    }
    it = live_.erase(it);
  }
  // The items before `index` keep their measured heights; the rest are
  // estimated again.
  std::vector<int> heights = index_.heights();
  heights.resize(size_t(std::max(0, count)), estimate_);
  measured_.resize(heights.size(), false);
  for (size_t i = size_t(index); i < heights.size(); ++i) {
    heights[i] = estimate_;
    measured_[i] = false;
  }
  index_.assign(std::move(heights), index_.spacing());
  relayout();
}

void KivoLazyColumn::setSpacing(int spacing) {
  index_.setSpacing(spacing);
  relayout();
}

void KivoLazyColumn::setContentMargins(const QMargins& margins) {
  margins_ = margins;
  builtWidth_ = -1;
  refresh();
}

void KivoLazyColumn::setScrollBarInMargin(bool inMargin) {
  barInMargin_ = inMargin;
  builtWidth_ = -1;
  refresh();
}

int KivoLazyColumn::rightMargin() const {
  if (!barInMargin_) return margins_.right();
  // What the shown scroll bar takes beside the viewport.
  const int gutter = std::max(0, contentsRect().width() - viewport()->width());
  return std::max(0, margins_.right() - gutter);
}

void KivoLazyColumn::refresh() {
  if (index_.count() == 0) {
    dropWidgets();
    relayout();
    return;
  }
  // Keep the item at the top where it is.
  const qint64 offset = std::max<qint64>(0, verticalScrollBar()->value() - margins_.top());
  const int anchor = itemAtOffset(offset);
  const qint64 within = offset - prefix(anchor);
  dropWidgets();
  std::fill(measured_.begin(), measured_.end(), false);
  updateScrollRange();
  laying_ = true;
  verticalScrollBar()->setValue(int(std::min<qint64>(margins_.top() + prefix(anchor) + within, INT_MAX)));
  laying_ = false;
  relayout();
}

QList<int> KivoLazyColumn::liveIndexes() const {
  QList<int> out;
  for (auto it = live_.cbegin(); it != live_.cend(); ++it)
    if (it.value()) out.append(it.key());
  std::sort(out.begin(), out.end());
  return out;
}

QWidget* KivoLazyColumn::widgetAt(int index) const { return live_.value(index); }

bool KivoLazyColumn::isMeasured(int index) const {
  return index >= 0 && index < count() && measured_[size_t(index)];
}

qint64 KivoLazyColumn::itemTop(int index) const { return margins_.top() + prefix(std::clamp(index, 0, count())); }

qint64 KivoLazyColumn::contentHeight() const {
  const qint64 items = index_.count() == 0 ? 0 : prefix(count()) - index_.spacing();
  return margins_.top() + items + margins_.bottom();
}

void KivoLazyColumn::scrollToItem(int index) {
  verticalScrollBar()->setValue(int(std::min<qint64>(itemTop(index), INT_MAX)));
}

QSize KivoLazyColumn::sizeHint() const { return {400, int(std::min<qint64>(contentHeight(), 100000))}; }

// ---- Layout ----

void KivoLazyColumn::dropWidgets() {
  for (auto it = live_.begin(); it != live_.end(); ++it) {
    if (!it.value()) continue;
    // Later: the widget may be handling the event that led here.
    it.value()->hide();
    it.value()->deleteLater();
  }
  live_.clear();
}

void KivoLazyColumn::updateScrollRange() {
  QScrollBar* bar = verticalScrollBar();
  const int viewportHeight = viewport()->height();
  bar->setPageStep(std::max(1, viewportHeight));
  bar->setRange(0, int(std::clamp<qint64>(contentHeight() - viewportHeight, 0, INT_MAX)));
}

void KivoLazyColumn::relayout() {
  if (laying_) return;
  laying_ = true;
  const int itemWidth = viewport()->width() - margins_.left() - rightMargin();
  if (!builder_ || index_.count() == 0 || itemWidth <= 0) {
    dropWidgets();
    updateScrollRange();
    laying_ = false;
    return;
  }
  if (builtWidth_ != itemWidth) {
    // Heights depend on the width: measure again, keeping the top item.
    const bool first = builtWidth_ < 0;
    builtWidth_ = itemWidth;
    if (!first) {
      laying_ = false;
      refresh();
      return;
    }
  }
  const int viewportHeight = viewport()->height();
  for (int pass = 0; pass < kLazyMaxPasses; ++pass) {
    bool changed = false;
    const qint64 value = verticalScrollBar()->value();
    const int first = itemAtOffset(std::max<qint64>(0, value - margins_.top()));
    qint64 y = margins_.top() + prefix(first) - value;
    QSet<int> keep;
    for (int i = first; i < count() && y < viewportHeight; ++i) {
      QWidget* w = live_.value(i);
      if (!w) {
        w = builder_(i, itemWidth);
        if (!w) w = new QWidget;
        w->setParent(viewport());
        live_.insert(i, w);
      }
      const int h = lazyItemHeight(w, itemWidth);
      if (!measured_[size_t(i)] || index_.height(i) != h) {
        changed = changed || index_.height(i) != h;
        index_.setHeight(i, h);
        measured_[size_t(i)] = true;
      }
      w->setGeometry(margins_.left(), int(y), itemWidth, h);
      w->show();
      keep.insert(i);
      y += h + index_.spacing();
    }
    if (!estimateLearned_ && !keep.isEmpty()) {
      // The first items measured stand for the others.
      qint64 sum = 0;
      for (int i : keep) sum += index_.height(i);
      estimate_ = std::max(1, int(sum / keep.size()));
      estimateLearned_ = true;
      std::vector<int> heights = index_.heights();
      for (size_t i = 0; i < heights.size(); ++i)
        if (!measured_[i]) heights[i] = estimate_;
      index_.assign(std::move(heights), index_.spacing());
      changed = true;
    }
    for (auto it = live_.begin(); it != live_.end();) {
      if (!keep.contains(it.key())) {
        if (it.value()) {
          it.value()->hide();
          it.value()->deleteLater();
        }
        it = live_.erase(it);
      } else {
        ++it;
      }
    }
    updateScrollRange();
    if (!changed) break;
  }
  laying_ = false;
}

void KivoLazyColumn::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  relayout();
}

void KivoLazyColumn::scrollContentsBy(int, int) { relayout(); }

bool KivoLazyColumn::viewportEvent(QEvent* event) {
  // An item's widget changed its size.
  if (event->type() == QEvent::LayoutRequest) relayout();
  return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace kivo::ui
