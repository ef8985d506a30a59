#include "ui/chat/message_column.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace kivo::ui {

namespace message_column_detail {
constexpr int kDefaultEstimate = 60;
constexpr int kMaxPasses = 4;
}  // namespace message_column_detail

MessageColumn::MessageColumn(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  verticalScrollBar()->setSingleStep(24);
  viewport()->setAutoFillBackground(false);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &MessageColumn::fromScrollBar);
  connect(verticalScrollBar(), &QScrollBar::sliderPressed, this, &MessageColumn::userScrollStarted);
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int) { Q_EMIT userScrollStarted(); });
}

MessageColumn::~MessageColumn() = default;

void MessageColumn::setItemBuilder(ItemBuilder builder) {
  builder_ = std::move(builder);
  forgetRows();
}

void MessageColumn::setHeader(QWidget* header) {
  if (header_ == header) return;
  if (header_) header_->deleteLater();
  header_ = header;
  if (header_) {
    header_->setParent(viewport());
    header_->show();
  }
  relayout();
}

void MessageColumn::setHorizontalPadding(int padding) {
  padding_ = std::max(0, padding);
  relayout();
}

QWidget* MessageColumn::rowWidget(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  return live_.value(identities_[index]);
}

QList<int> MessageColumn::liveIndexes() const {
  QList<int> out;
  for (auto it = live_.cbegin(); it != live_.cend(); ++it)
    if (it.value()) out.append(indexOf_.value(it.key()));
  std::sort(out.begin(), out.end());
  return out;
}

qint64 MessageColumn::rowTop(int index) const { return index_.prefix(index) - index_.prefix(origin_); }

qint64 MessageColumn::contentTop() const {
  const int headerHeight = header_ && !header_->isHidden() ? header_->height() : 0;
  return rowTop(0) - headerHeight - topBand_;
}

qint64 MessageColumn::contentBottom() const { return rowTop(count()) + bottomBand_; }

double MessageColumn::viewTop() const { return direction() * offset_ + zeroTop(); }

std::pair<double, double> MessageColumn::viewTopRange() const {
  // Offset 0 is always in range, also when the content is shorter than the
  // viewport.
  const double zero = zeroTop();
  return {std::min<double>(double(contentTop()), zero),
          std::max<double>(double(contentBottom() - viewport()->height()), zero)};
}

double MessageColumn::minExtent() const {
  const auto [low, high] = viewTopRange();
  return std::min((low - zeroTop()) * direction(), (high - zeroTop()) * direction());
}

double MessageColumn::maxExtent() const {
  const auto [low, high] = viewTopRange();
  return std::max((low - zeroTop()) * direction(), (high - zeroTop()) * direction());
}

void MessageColumn::jumpTo(double offset) {
  const double before = offset_;
  placeOffset(offset);
  relayout();
  if (offset_ != before) {
    positionChanged();
    Q_EMIT scrollMetricsChanged();
  }
}

void MessageColumn::scrollViewBy(double pixels) { jumpTo(offset_ + direction() * pixels); }

void MessageColumn::placeOffset(double offset) { offset_ = std::clamp(offset, minExtent(), maxExtent()); }

int MessageColumn::estimate() const {
  return measuredCount_ > 0 ? std::max<int>(1, int(measuredSum_ / measuredCount_))
                            : message_column_detail::kDefaultEstimate;
}

int MessageColumn::steadyRow(double top, int height) const {
  // With the origin line in view, rows are measured outward from it and
  // nothing on screen moves.
  if (count() == 0 || (top <= 0 && top + height >= 0)) return -1;
  const qint64 at = top > 0 ? qint64(std::floor(top)) : qint64(std::ceil(top + height)) - 1;
  return index_.indexAt(std::max<qint64>(0, at + index_.prefix(origin_)));
}

void MessageColumn::setRows(QStringList identities, int origin, int topBand, int bottomBand) {
  // The first row in view keeps its place on screen.
  QString pivot;
  double pivotScreen = 0;
  if (count() > 0) {
    const int at = index_.indexAt(qint64(std::floor(viewTop())) + index_.prefix(origin_));
    pivot = identities_[at];
    pivotScreen = double(rowTop(at)) - viewTop();
  }

  identities_ = std::move(identities);
  indexOf_.clear();
  indexOf_.reserve(identities_.size());
  QHash<QString, int> kept;
  kept.reserve(identities_.size());
  std::vector<int> heights(size_t(identities_.size()));
  measured_.assign(heights.size(), false);
  measuredSum_ = 0;
  measuredCount_ = 0;
  for (int i = 0; i < identities_.size(); ++i) {
    indexOf_.insert(identities_[i], i);
    const auto cached = heightCache_.constFind(identities_[i]);
    if (cached != heightCache_.cend()) {
      kept.insert(cached.key(), cached.value());
      measuredSum_ += cached.value();
      ++measuredCount_;
    }
  }
  heightCache_ = std::move(kept);
  const int guess = estimate();
  for (int i = 0; i < identities_.size(); ++i) {
    const auto cached = heightCache_.constFind(identities_[i]);
    measured_[size_t(i)] = cached != heightCache_.cend();
    heights[size_t(i)] = measured_[size_t(i)] ? cached.value() : guess;
  }
  index_.assign(std::move(heights), 0);
  origin_ = std::clamp(origin, 0, count());
  topBand_ = topBand;
  bottomBand_ = bottomBand;
  for (const QString& identity : live_.keys())
    if (!indexOf_.contains(identity)) dropRow(identity);

  if (!pivot.isEmpty() && indexOf_.contains(pivot)) {
    const double top = double(rowTop(indexOf_.value(pivot))) - pivotScreen;
    offset_ = (top - zeroTop()) * direction();
  }
  const double before = offset_;
  relayout();
  if (offset_ != before) {
    positionChanged();
    Q_EMIT scrollMetricsChanged();
  }
}

void MessageColumn::rebuildRows(const QList<int>& indexes) {
  bool dropped = false;
  for (int index : indexes) {
    if (index < 0 || index >= identities_.size() || !live_.contains(identities_.at(index))) continue;
    dropRow(identities_.at(index));
    dropped = true;
  }
  if (dropped) relayout();
}

void MessageColumn::forgetRows() {
  for (const QString& identity : live_.keys()) dropRow(identity);
  heightCache_.clear();
  setRows(identities_, origin_, topBand_, bottomBand_);
}

void MessageColumn::dropRow(const QString& identity) {
  QPointer<QWidget> widget = live_.take(identity);
  if (!widget) return;
  // Later: the widget may be handling the event that led here.
  widget->hide();
  widget->deleteLater();
}

void MessageColumn::relayout() {
  if (laying_) return;
  laying_ = true;
  const int viewportHeight = viewport()->height();
  const int width = viewport()->width() - 2 * padding_;
  if (header_ && width > 0) header_->resize(width, lazyItemHeight(header_, width));

  if (width > 0 && builtWidth_ >= 0 && width != builtWidth_) {
    // Heights depend on the width: every row is measured again.
    heightCache_.clear();
    measuredSum_ = 0;
    measuredCount_ = 0;
    std::fill(measured_.begin(), measured_.end(), false);
  }
  if (width > 0) builtWidth_ = width;
  placeOffset(offset_);

  QSet<QString> keep;
  if (builder_ && count() > 0 && width > 0 && viewportHeight > 0) {
    const int pivot = steadyRow(viewTop(), viewportHeight);
    qint64 pivotTop = pivot >= 0 ? rowTop(pivot) : 0;
    // Builds (once) and measures row `i`; whether its height changed.
    const auto buildRow = [&](int i) {
      const QString& identity = identities_[i];
      QPointer<QWidget>& widget = live_[identity];
      if (!widget) {
        widget = builder_(i, width);
        if (!widget) widget = new QWidget;
        widget->setParent(viewport());
      }
      keep.insert(identity);
      // Measuring wraps text: only rows never measured at this width, or
      // all rows in view once one of them asked to be laid out again.
      if (measured_[size_t(i)] && !remeasure_) return false;
      const int h = lazyItemHeight(widget, width);
      bool changed = false;
      if (!measured_[size_t(i)] || index_.height(i) != h) {
        changed = index_.height(i) != h;
        const auto cached = heightCache_.constFind(identity);
        measuredSum_ += h - (cached != heightCache_.cend() ? cached.value() : 0);
        if (cached == heightCache_.cend()) ++measuredCount_;
        heightCache_.insert(identity, h);
        index_.setHeight(i, h);
        measured_[size_t(i)] = true;
      }
      return changed;
    };
    for (int pass = 0; pass < message_column_detail::kMaxPasses; ++pass) {
      bool changed = false;
      const bool learning = measuredCount_ == 0;
      keep.clear();
      // Rows are built outward from a place that stays on screen: the
      // origin line while it is in view, else the steady row. Measuring a
      // row moves only the rows beyond it, so each row is placed by rows
      // already measured, and exactly the rows the viewport and its margin
      // hold are built, however far the estimate of the others is off.
      const double top = viewTop();
      const auto viewTopNow = [&] { return pivot >= 0 ? top + double(rowTop(pivot) - pivotTop) : top; };
      const int start = pivot >= 0 ? pivot : origin_;
      for (int i = start; i < count() && double(rowTop(i)) < viewTopNow() + viewportHeight + kBuildMargin; ++i)
        changed = buildRow(i) || changed;
      for (int i = start - 1; i >= 0 && double(rowTop(i + 1)) > viewTopNow() - kBuildMargin; --i)
        changed = buildRow(i) || changed;
      if (learning && measuredCount_ > 0) {
        // The first rows measured stand for the others.
        std::vector<int> heights = index_.heights();
        const int guess = estimate();
        for (size_t i = 0; i < heights.size(); ++i)
          if (!measured_[i]) heights[i] = guess;
        index_.assign(std::move(heights), 0);
        changed = true;
      }
      // Rows measured between the origin line and the view would move what
      // is on screen: the view moves with them.
      const qint64 moved = pivot >= 0 ? rowTop(pivot) - pivotTop : 0;
      if (moved != 0) placeOffset(offset_ + direction() * double(moved));
      if (pivot >= 0) pivotTop = rowTop(pivot);
      if (!changed) break;
    }
  }
  remeasure_ = false;
  for (const QString& identity : live_.keys())
    if (!keep.contains(identity)) dropRow(identity);

  const double top = viewTop();
  for (auto it = live_.cbegin(); it != live_.cend(); ++it) {
    const int i = indexOf_.value(it.key());
    it.value()->setGeometry(padding_, int(std::lround(double(rowTop(i)) - top)), width, index_.height(i));
    it.value()->show();
  }
  if (header_) header_->move(padding_, int(std::lround(double(rowTop(0) - header_->height()) - top)));
  syncScrollBar();
  laying_ = false;

  const qint64 contentTopNow = contentTop();
  const qint64 contentBottomNow = contentBottom();
  const bool metrics = contentTopNow != lastTop_ || contentBottomNow != lastBottom_ || viewport()->size() != lastViewport_;
  lastTop_ = contentTopNow;
  lastBottom_ = contentBottomNow;
  lastViewport_ = viewport()->size();
  if (metrics) {
    metricsChanged();
    Q_EMIT scrollMetricsChanged();
  }
  laidOut();
}

void MessageColumn::syncScrollBar() {
  const auto [low, high] = viewTopRange();
  QScrollBar* bar = verticalScrollBar();
  syncing_ = true;
  bar->setPageStep(std::max(1, viewport()->height()));
  bar->setRange(0, int(std::clamp<double>(std::lround(high - low), 0, INT_MAX)));
  bar->setValue(int(std::clamp<double>(std::lround(viewTop() - low), 0, INT_MAX)));
  syncing_ = false;
}

void MessageColumn::fromScrollBar(int value) {
  if (syncing_) return;
  const double top = viewTopRange().first + value;
  const double before = offset_;
  placeOffset((top - zeroTop()) * direction());
  relayout();
  if (offset_ != before) {
    positionChanged();
    Q_EMIT scrollMetricsChanged();
  }
}

void MessageColumn::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  relayout();
}

void MessageColumn::scrollContentsBy(int, int) {
  // Rows are placed by relayout, which follows every change of the position.
}

bool MessageColumn::viewportEvent(QEvent* event) {
  // A row changed its size.
  if (event->type() == QEvent::LayoutRequest) {
    remeasure_ = true;
    relayout();
  }
  return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace kivo::ui
