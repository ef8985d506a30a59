#include "ui/kit/descriptions.h"

#include "ui/kit/label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <cmath>

namespace kivo::ui {

namespace {

// One row; from the second row on it draws the divider above itself.
class DescriptionRow : public QWidget {
 public:
  DescriptionRow(bool first, QWidget* parent) : QWidget(parent), first_(first) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    if (first_) return;
    QPainter p(this);
    p.fillRect(QRect(0, 0, width(), 1), Theme::of(this).scheme.outlineVariant);
  }

 private:
  bool first_;
};

// One cell: a left border unless first in its row; in the wide form the
// label box with its fill and right border.
class DescriptionCell : public QWidget {
 public:
  DescriptionCell(bool first, QWidget* labelBox, QWidget* parent)
      : QWidget(parent), first_(first), labelBox_(labelBox) {}
  QColor labelFill;

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& t = Theme::of(this);
    QPainter p(this);
    if (labelBox_) {
      const QRect box = labelBox_->geometry();
      p.fillRect(QRect(box.left(), 0, box.width(), height()), labelFill);
      p.fillRect(QRect(box.right(), 0, 1, height()), t.scheme.outlineVariant);
    }
    if (!first_) p.fillRect(QRect(0, 0, 1, height()), t.scheme.outlineVariant);
  }

 private:
  bool first_;
  QWidget* labelBox_;
};

}  // namespace

KivoDescriptions::KivoDescriptions(Params params, QWidget* parent) : KitWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setParams(params);
  refreshEnvironment(true);
}

KivoDescriptions::Grid KivoDescriptions::gridFor(qreal width, double scale, bool mobileGrid) {
  if (mobileGrid && width < 640) return {true, (scale > 1.4 || width < 280) ? 1 : 2};
  const int columns = int(std::floor(width / (300.0 * scale)));
  return {false, std::clamp(columns, 1, 3)};
}

QList<QList<int>> KivoDescriptions::rowsFor(const QList<bool>& fullWidth, int columns) {
  QList<QList<int>> rows;
  QList<int> current;
  for (int i = 0; i < fullWidth.size(); ++i) {
    if (fullWidth[i]) {
      if (!current.isEmpty()) rows.append(current);
      current.clear();
      rows.append(QList<int>{i});
      continue;
    }
    current.append(i);
    if (current.size() == columns) {
      rows.append(current);
      current.clear();
    }
  }
  if (!current.isEmpty()) rows.append(current);
  return rows;
}

QList<QList<int>> KivoDescriptions::rows() const {
  QList<bool> full;
  for (const auto& item : params_.items) full.append(item.fullWidth);
  return rowsFor(full, grid_.columns);
}

int KivoDescriptions::labelWidth() const { return textScale() > 1.3 ? 140 : 112; }

QWidget* KivoDescriptions::cellOf(int index) const { return index >= 0 && index < cells_.size() ? cells_[index] : nullptr; }

void KivoDescriptions::setParams(const Params& params) {
  for (const auto& old : params_.items) {
    bool kept = false;
    for (const auto& item : params.items) kept = kept || item.value == old.value;
    if (!kept) delete old.value;
  }
  params_ = params;
  // An empty grid takes no space.
  layout()->setContentsMargins(params_.items.isEmpty() ? QMargins() : QMargins(1, 1, 1, 1));
  setMaximumHeight(params_.items.isEmpty() ? 0 : QWIDGETSIZE_MAX);
  grid_ = gridFor(width(), textScale(), params_.mobileGrid);
  rebuild();
}

void KivoDescriptions::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  const Grid g = gridFor(event->size().width(), textScale(), params_.mobileGrid);
  if (g != grid_) {
    grid_ = g;
    rebuild();
  }
}

void KivoDescriptions::environmentChanged() {
  const Grid g = gridFor(width(), textScale(), params_.mobileGrid);
  if (g != grid_ || labelWidth() != builtLabelWidth_ || desktopLayout() != builtDesktop_) {
    grid_ = g;
    rebuild();
  } else {
    update();
  }
}

void KivoDescriptions::rebuild() {
  auto* column = static_cast<QVBoxLayout*>(layout());
  // Values move to the new cells; the old rows go.
  for (const auto& item : params_.items)
    if (item.value) item.value->setParent(this);
  while (QLayoutItem* it = column->takeAt(0)) {
    delete it->widget();
    delete it;
  }
  cells_ = QList<QWidget*>(params_.items.size(), nullptr);
  builtLabelWidth_ = labelWidth();
  builtDesktop_ = desktopLayout();
  if (params_.items.isEmpty()) return;
  const Theme& t = theme();
  const QColor variant = t.scheme.onSurfaceVariant.isValid() ? t.scheme.onSurfaceVariant : t.scheme.onSurface;
  const int v = builtDesktop_ ? 8 : 10;
  const QList<QList<int>> rowList = rows();
  for (int r = 0; r < rowList.size(); ++r) {
    auto* row = new DescriptionRow(r == 0, this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, r == 0 ? 0 : 1, 0, 0);
    h->setSpacing(0);
    const QList<int>& items = rowList[r];
    for (int pos = 0; pos < items.size(); ++pos) {
      const KivoDescription& item = params_.items[items[pos]];
      // The last cell of a row reaches the right edge.
      const int shares = pos == items.size() - 1 ? grid_.columns - pos : 1;
      auto* label = new Label(item.label);
      label->setWordWrap(true);
      DescriptionCell* cell;
      if (grid_.mobile) {
        cell = new DescriptionCell(pos == 0, nullptr, row);
        auto* col = new QVBoxLayout(cell);
        col->setContentsMargins(pos == 0 ? 10 : 11, 6, 10, 6);
        col->setSpacing(4);
        label->setFont(Theme::font(11));
        label->setTextColor(variant);
        col->addWidget(label);
        if (item.value) {
          // Two lines at most, the second elided (a cut height would clip
          // the text instead).
          if (auto* valueLabel = qobject_cast<Label*>(item.value)) valueLabel->setMaxLines(2);
          else if (auto* plain = qobject_cast<QLabel*>(item.value)) plain->setWordWrap(true);
          col->addWidget(item.value);
        }
        col->addStretch();
      } else {
        auto* labelBox = new QWidget;
        labelBox->setFixedWidth(builtLabelWidth_);
        auto* lb = new QVBoxLayout(labelBox);
        lb->setContentsMargins(12, v, 13, v);
        // Wrapped texts take the whole width: an item aligned left is
        // placed at its hint's width but measured at the whole width.
        lb->addWidget(label, 0, Qt::AlignVCenter);
        cell = new DescriptionCell(pos == 0, labelBox, row);
        cell->labelFill = builtDesktop_ ? t.tokensOrDefault().fill : withOpacity(t.scheme.onSurface, 0.035);
        auto* rowLayout = new QHBoxLayout(cell);
        rowLayout->setContentsMargins(pos == 0 ? 0 : 1, 0, 0, 0);
        rowLayout->setSpacing(0);
        labelBox->setParent(cell);
        rowLayout->addWidget(labelBox);
        label->setFont(Theme::font(builtDesktop_ ? 13 : 12));
        label->setTextColor(variant);
        auto* valueBox = new QWidget(cell);
        auto* vb = new QVBoxLayout(valueBox);
        vb->setContentsMargins(12, v, 12, v);
        if (item.value) {
          // A text value wraps within its cell instead of widening the
          // grid, whole (the mobile form's two-line cut is undone).
          if (auto* valueLabel = qobject_cast<Label*>(item.value)) valueLabel->setMaxLines(0);
          if (auto* plain = qobject_cast<QLabel*>(item.value)) plain->setWordWrap(true);
          vb->addWidget(item.value, 0,
                        item.value->hasHeightForWidth() ? Qt::AlignVCenter : Qt::AlignVCenter | Qt::AlignLeft);
        }
        rowLayout->addWidget(valueBox, 1);
      }
      cell->setMinimumHeight(40);
      cell->setAccessibleName(item.label);
      h->addWidget(cell, shares);
      cells_[items[pos]] = cell;
    }
    column->addWidget(row);
  }
}

void KivoDescriptions::paintEvent(QPaintEvent*) {
  if (params_.items.isEmpty()) return;
  const Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor outline = t.scheme.outlineVariant.isValid() ? t.scheme.outlineVariant : t.scheme.onBackground;
  p.setPen(QPen(outline, 1));
  p.setBrush(t.scheme.surface);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

}  // namespace kivo::ui
