#include "ui/kit/popover_list.h"

#include "core/i18n/text.h"
#include "ui/theme/icons.h"
#include "ui/kit/label.h"
#include "ui/kit/option_list_accessible.h"

#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace kivo::ui {

// ---- Model ----

void KivoOptionModel::setOptions(const KivoOptionList& options) {
  if (options.sharesWith(options_)) return;
  if (options.sameRowsAs(options_)) {
    // The same rows again (a longer query matching the same options).
    options_ = options;
    return;
  }
  beginResetModel();
  options_ = options;
  active_ = -1;
  findSelected();
  endResetModel();
}

void KivoOptionModel::setActive(int index) {
  if (index == active_) return;
  const int before = active_;
  active_ = index;
  for (int row : {before, index})
    if (row >= 0 && row < options_.size()) Q_EMIT dataChanged(this->index(row), this->index(row));
}

void KivoOptionModel::setValue(const QVariant& value) {
  if (value == value_ && value.isValid() == value_.isValid()) return;
  value_ = value;
  const int before = selected_;
  findSelected();
  for (int row : {before, selected_})
    if (row >= 0 && row < options_.size()) Q_EMIT dataChanged(index(row), index(row));
}

void KivoOptionModel::findSelected() {
  selected_ = -1;
  for (int i = 0; i < options_.size(); ++i) {
    if (options_[i].value == value_) {
      selected_ = i;
      return;
    }
  }
}

bool KivoOptionModel::isSelected(int row) const {
  return row >= 0 && row < options_.size() && options_[row].value == value_;
}

int KivoOptionModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(options_.size()); }

QVariant KivoOptionModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= options_.size()) return {};
  const KivoOption& o = options_[index.row()];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return o.label;
    case Qt::AccessibleDescriptionRole:
    case MetaRole: return o.meta;
    case KeyRole: return o.key;
    case ActiveRole: return index.row() == active_;
    case SelectedRole: return isSelected(index.row());
    default: return {};
  }
}

Qt::ItemFlags KivoOptionModel::flags(const QModelIndex& index) const {
  if (!index.isValid() || index.row() >= options_.size()) return Qt::NoItemFlags;
  // Disabled rows are read as disabled; every row can be selected (the
  // control's current choice is marked as the selection).
  return options_[index.row()].disabled ? Qt::ItemIsSelectable : (Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

// ---- Painting ----

namespace {

class PopoverOptionDelegate : public QStyledItemDelegate {
 public:
  PopoverOptionDelegate(KivoPopoverList* list, QObject* parent) : QStyledItemDelegate(parent), list_(list) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return QSize(100, list_->rowHeight());
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* model = static_cast<const KivoOptionModel*>(index.model());
    if (index.row() >= model->options().size()) return;
    const KivoOption& o = model->options()[index.row()];
    const Theme& t = list_->theme();
    const KivoTokens& k = t.tokensOrDefault();
    const QRectF r = option.rect;
    p->save();
    if (o.disabled) p->setOpacity(0.45);
    if (index.row() == model->active()) p->fillRect(r, k.subtleFill);
    QRectF content = r.adjusted(12, 6, -12, -6);
    const QFont font = Theme::font(13, model->isSelected(index.row()) ? 500 : 400);
    p->setFont(font);
    p->setPen(t.scheme.onSurface);
    if (o.leading) {
      const QRectF box(content.left(), content.center().y() - 10, 20, 20);
      p->save();
      o.leading.paint(p, box);
      p->restore();
      content.setLeft(box.right() + 8);
    }
    if (!o.meta.isEmpty()) {
      const QFont metaFont = Theme::font(11);
      const QFontMetricsF fm(metaFont);
      const qreal w = std::min(fm.horizontalAdvance(o.meta) + 1, content.width() / 2);
      const QRectF metaBox(content.right() - w, content.top(), w, content.height());
      p->save();
      p->setFont(metaFont);
      p->setPen(k.mutedText);
      p->drawText(metaBox, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                  fm.elidedText(o.meta, Qt::ElideRight, metaBox.width()));
      p->restore();
      content.setRight(metaBox.left() - 12);
    }
    if (o.child) {
      p->save();
      p->setClipRect(content);
      o.child.paint(p, content);
      p->restore();
    } else {
      const QFontMetricsF fm(font);
      p->drawText(content, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                  fm.elidedText(o.label, Qt::ElideRight, content.width()));
    }
    p->restore();
  }

 private:
  KivoPopoverList* list_;
};

// The action row at the foot of the list.
class PopoverFooterRow : public KitWidget {
 public:
  PopoverFooterRow(KivoPopoverList* list, QWidget* parent) : KitWidget(parent), list_(list) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    refreshEnvironment(true);
  }
  KivoSelectFooter footer;
  QString shownLabel() const { return i18n::text(footer.label); }
  QSize sizeHint() const override {
    const QFontMetricsF fm(Theme::font(13, 500));
    return QSize(int(12 + 14 + 8 + fm.horizontalAdvance(shownLabel()) + 12), int(1 + 10 + std::max<qreal>(14, fm.height()) + 10));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const Theme& t = theme();
    p.fillRect(QRect(0, 0, width(), 1), t.scheme.outlineVariant);
    const QRectF inner = QRectF(rect()).adjusted(12, 11, -12, -10);
    icons::paint(&p, QRectF(inner.left(), inner.center().y() - 7, 14, 14), footer.icon, 14, t.scheme.primary);
    const QFont f = Theme::font(13, 500);
    p.setFont(f);
    p.setPen(t.scheme.primary);
    const QRectF text = inner.adjusted(14 + 8, 0, 0, 0);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(f).elidedText(shownLabel(), Qt::ElideRight, text.width()));
  }
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    e->accept();
    if (!rect().contains(e->position().toPoint())) return;
    // The tap may rebuild the list: run a copy of the action.
    if (auto fn = list_->params().onFooterTap) fn();
  }

 private:
  KivoPopoverList* list_;
};

}  // namespace

// ---- KivoOptionListView ----

KivoOptionListView::KivoOptionListView(KivoPopoverList* owner, QWidget* parent) : QListView(parent), owner_(owner) {
  installOptionListAccessibility();
}

// ---- KivoPopoverList ----

KivoPopoverList::KivoPopoverList(Params params, QWidget* parent) : KitWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(1, 1, 1, 1);  // the border
  column->setSpacing(0);
  listArea_ = new QWidget(this);
  auto* area = new QVBoxLayout(listArea_);
  area->setContentsMargins(0, 4, 0, 4);
  area->setSpacing(0);
  model_ = new KivoOptionModel(this);
  list_ = new KivoOptionListView(this, listArea_);
  list_->setModel(model_);
  list_->setItemDelegate(new PopoverOptionDelegate(this, list_));
  list_->setUniformItemSizes(true);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setMouseTracking(true);
  list_->viewport()->setAutoFillBackground(false);
  list_->setAutoFillBackground(false);
  list_->viewport()->installEventFilter(this);
  area->addWidget(list_);
  empty_ = new Label({}, listArea_);
  empty_->setWordWrap(true);
  empty_->setContentsMargins(12, 12, 12, 12);
  area->addWidget(empty_);
  column->addWidget(listArea_, 1);
  // The popover never takes focus: the field keeps it and handles the keys.
  for (QWidget* w : findChildren<QWidget*>()) w->setFocusPolicy(Qt::NoFocus);
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setColor(QColor::fromRgba(0x29101828));
  shadow->setOffset(0, 8);
  shadow->setBlurRadius(28);
  setGraphicsEffect(shadow);
  setParams(std::move(params));
  refreshEnvironment(true);
}

void KivoPopoverList::setParams(const Params& params) {
  params_ = params;
  if (!params_.items.sameRowsAs(model_->options())) itemsDirty_ = true;
  model_->setOptions(params_.items);
  model_->setValue(params_.value);
  model_->setActive(params_.activeIndex);
  const bool hasRows = !params_.items.isEmpty();
  list_->setVisible(hasRows);
  empty_->setVisible(!hasRows);
  empty_->setText(params_.emptyText);
  if (params_.footer && !footer_) {
    footer_ = new PopoverFooterRow(this, this);
    layout()->addWidget(footer_);
  } else if (!params_.footer && footer_) {
    delete footer_;
    footer_ = nullptr;
  }
  if (footer_) {
    auto* row = static_cast<PopoverFooterRow*>(footer_);
    row->footer = *params_.footer;
    row->setObjectName(params_.footer->key);
    row->setAccessibleName(row->shownLabel());
    row->setFixedHeight(row->sizeHint().height());
    row->update();
  }
  // The control's current choice is the view's selection (read by assistive
  // technology); the delegate draws it by weight, not by the selection.
  const int selected = model_->selectedRow();
  if (selected >= 0) list_->selectionModel()->select(model_->index(selected), QItemSelectionModel::ClearAndSelect);
  else list_->selectionModel()->clearSelection();
  list_->viewport()->update();
}

int KivoPopoverList::rowHeight(bool desktopLayout) { return desktopLayout ? 40 : 48; }

int KivoPopoverList::contentHeight() const {
  int body = 0;
  if (!params_.items.isEmpty()) {
    body = int(params_.items.size()) * rowHeight();
  } else {
    const int w = std::max(1, width() - 2);
    body = empty_->heightForWidth(w);
    if (body < 0) body = empty_->sizeHint().height();
  }
  const int footer = footer_ ? footer_->sizeHint().height() : 0;
  // Border, list padding, body, footer; clamped far below int's range for
  // very long lists.
  return int(std::min<qint64>(2 + 8 + qint64(body) + footer, 1 << 24));
}

void KivoPopoverList::settle() {
  if (layout()) layout()->activate();
  if (listArea_->layout()) listArea_->layout()->activate();
  if (!itemsDirty_) return;
  list_->doItemsLayout();
  itemsDirty_ = false;
}

void KivoPopoverList::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  itemsDirty_ = true;
}

QScrollBar* KivoPopoverList::scrollBar() const { return list_->verticalScrollBar(); }

QRect KivoPopoverList::rowRect(int index) const { return list_->visualRect(model_->index(index)); }

int KivoPopoverList::indexOfKey(const QString& key) const {
  const auto& options = model_->options();
  for (int i = 0; i < options.size(); ++i)
    if (options[i].key == key) return i;
  return -1;
}

void KivoPopoverList::pickRow(int index) {
  if (index < 0 || index >= model_->options().size()) return;
  // A copy: the pick may rebuild the list and replace its options.
  const KivoOption option = model_->options()[index];
  if (option.disabled) return;
  if (auto fn = params_.onPick) fn(option);
}

void KivoPopoverList::environmentChanged() {
  empty_->setFont(Theme::font(12));
  empty_->setTextColor(tokens().mutedText);
  // Row height follows the layout; uniform rows are measured once per layout.
  itemsDirty_ = true;
  list_->doItemsLayout();
  if (footer_) footer_->setFixedHeight(footer_->sizeHint().height());
  update();
}

void KivoPopoverList::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Theme& t = theme();
  QPainterPath frame;
  frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  p.fillPath(frame, t.scheme.surface);
  p.setPen(QPen(t.scheme.outlineVariant, 1));
  p.drawPath(frame);
}

void KivoPopoverList::hoverAt(const QPoint& at) {
  const QModelIndex index = list_->indexAt(at);
  const bool disabled = index.isValid() && model_->options()[index.row()].disabled;
  list_->viewport()->setCursor(disabled ? Qt::ForbiddenCursor : Qt::ArrowCursor);
  if (!index.isValid() || disabled || index.row() == model_->active()) return;
  if (auto fn = params_.onHover) fn(index.row());
}

bool KivoPopoverList::eventFilter(QObject* watched, QEvent* event) {
  if (watched != list_->viewport()) return KitWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseMove:
      hoverAt(static_cast<QMouseEvent*>(event)->position().toPoint());
      return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      // Rows are picked on release; the view itself never selects.
      const QModelIndex index = list_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
      pressedRow_ = index.isValid() ? index.row() : -1;
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* release = static_cast<QMouseEvent*>(event);
      const QModelIndex index = list_->indexAt(release->position().toPoint());
      const int pressed = pressedRow_;
      pressedRow_ = -1;
      if (release->button() == Qt::LeftButton && index.isValid() && index.row() == pressed) pickRow(index.row());
      return true;
    }
    default: return false;
  }
}

}  // namespace kivo::ui
