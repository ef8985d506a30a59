#include "ui/kit/table.h"

#include "core/i18n/text.h"
#include "core/i18n/translations_scope.h"
#include "ui/theme/icons.h"
#include "ui/kit/card.h"
#include "ui/kit/loading.h"
#include "ui/kit/table_lazy.h"
#include "ui/kit/notices.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

Q_DECLARE_METATYPE(kivo::ui::KivoCell)

namespace kivo::ui {

// ---- Model ----

void KivoTableModel::setColumns(const QList<KivoColumn>& columns) {
  beginResetModel();
  columns_ = columns;
  endResetModel();
}

void KivoTableModel::updateColumns(const QList<KivoColumn>& columns) {
  columns_ = columns;
  if (columns_.isEmpty()) return;
  Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(columns_.size()) - 1);
  if (!rows_.isEmpty()) Q_EMIT dataChanged(index(0, 0), index(int(rows_.size()) - 1, int(columns_.size()) - 1));
}

bool KivoTableModel::setRows(const QList<QCborMap>& rows, const std::function<QString(const QCborMap&)>& rowKey) {
  // Keys are only needed to tell an update of the same rows from new rows,
  // so they are computed when the row count stays the same (a first set of
  // 100,000 rows costs none).
  if (rowKey && !rows_.isEmpty() && rows.size() == rows_.size()) {
    auto keysOf = [&rowKey](const QList<QCborMap>& list) {
      QStringList keys;
      keys.reserve(list.size());
      for (const QCborMap& r : list) keys.append(rowKey(r));
      return keys;
    };
    if (keys_.size() != rows_.size()) keys_ = keysOf(rows_);
    QStringList keys = keysOf(rows);
    if (keys == keys_) {
      rows_ = rows;
      Q_EMIT dataChanged(index(0, 0), index(int(rows_.size()) - 1, std::max(0, int(columns_.size()) - 1)));
      return true;
    }
    beginResetModel();
    rows_ = rows;
    keys_ = std::move(keys);
    endResetModel();
    return false;
  }
  beginResetModel();
  rows_ = rows;
  keys_.clear();
  endResetModel();
  return false;
}

KivoCell KivoTableModel::cell(int row, int column) const {
  if (row < 0 || row >= rows_.size() || column < 0 || column >= columns_.size()) return {};
  const KivoColumn& c = columns_[column];
  return c.cell ? c.cell(rows_[row]) : KivoCell{};
}

int KivoTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }
int KivoTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QVariant KivoTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return cell(index.row(), index.column()).text;
    case CellRole: return QVariant::fromValue(cell(index.row(), index.column()));
    case KeyRole: return cell(index.row(), index.column()).key;
    case Qt::TextAlignmentRole: return int(columns_[index.column()].alignment);
    default: return {};
  }
}

QVariant KivoTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size()) return {};
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return columns_[section].label;
  if (role == Qt::TextAlignmentRole) return int(columns_[section].alignment);
  return {};
}

// ---- Painting ----

namespace {

constexpr qreal kTableActionSize = 28;

// Where the controls of an interactive cell sit.
QList<QRectF> tableActionRects(const KivoCell& cell, const QRectF& content, Qt::Alignment alignment) {
  QList<QRectF> out;
  const qreal total = cell.actions.size() * kTableActionSize;
  qreal x = content.left();
  if (alignment & Qt::AlignRight) x = content.right() - total;
  if (alignment & Qt::AlignHCenter) x = content.center().x() - total / 2;
  for (int i = 0; i < cell.actions.size(); ++i)
    out.append(QRectF(x + i * kTableActionSize, content.center().y() - kTableActionSize / 2, kTableActionSize,
                      kTableActionSize));
  return out;
}

void paintTableCell(QPainter* p, const Theme& t, const KivoCell& cell, const QRectF& content, Qt::Alignment alignment,
                    qreal textSize) {
  p->save();
  if (!cell.actions.isEmpty()) {
    const auto rects = tableActionRects(cell, content, alignment);
    for (int i = 0; i < cell.actions.size(); ++i) {
      QColor colour = t.iconColor;
      if (!cell.actions[i].enabled) colour.setAlphaF(colour.alphaF() * 0.38);
      icons::paint(p, rects[i], cell.actions[i].icon, 18, colour);
    }
  } else if (cell.tag && !cell.text.isEmpty()) {
    const QColor c = tag::kivoToneColor(t, *cell.tag);
    const QFont f = Theme::font(11, 500);
    const QFontMetricsF fm(f);
    const qreal w = std::min(content.width(), fm.horizontalAdvance(cell.text) + 14);
    qreal x = content.left();
    if (alignment & Qt::AlignRight) x = content.right() - w;
    if (alignment & Qt::AlignHCenter) x = content.center().x() - w / 2;
    const QRectF box(x, content.center().y() - 10, w, 20);
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(withOpacity(c, 0.35), 1));
    p->setBrush(withOpacity(c, 0.10));
    p->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    p->setFont(f);
    p->setPen(c);
    p->drawText(box, Qt::AlignCenter, fm.elidedText(cell.text, Qt::ElideRight, w - 12));
  } else {
    const QFont f = Theme::font(textSize, cell.strong ? 600 : 400);
    p->setFont(f);
    p->setPen(cell.color.isValid() ? cell.color : t.scheme.onSurface);
    const QFontMetricsF fm(f);
    p->drawText(content, int(alignment) | Qt::TextSingleLine, fm.elidedText(cell.text, Qt::ElideRight, content.width()));
  }
  p->restore();
}

class KivoTableDelegate : public QStyledItemDelegate {
 public:
  KivoTableDelegate(KivoTable* table, QObject* parent) : QStyledItemDelegate(parent), table_(table) {}
  int hoverRow = -1;

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const Theme& t = table_->theme();
    // With row details the section is taller: the row's cells take its top.
    QRect r = option.rect;
    const int rowHeight = table_->tableView()->verticalHeader()->defaultSectionSize();
    if (r.height() > rowHeight) {
      p->fillRect(option.rect, t.scheme.surface);
      r.setHeight(rowHeight);
    }
    p->fillRect(r, index.row() == hoverRow ? t.tokensOrDefault().subtleFill : t.scheme.surface);
    if (option.state & QStyle::State_HasFocus) p->fillRect(r, t.tokensOrDefault().focusRing);
    p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), t.scheme.outlineVariant);
    const auto* model = static_cast<const KivoTableModel*>(index.model());
    const KivoColumn& column = model->columns()[index.column()];
    const QRectF content = QRectF(r).marginsRemoved(QMarginsF(table_->params().cellPadding));
    paintTableCell(p, t, model->cell(index.row(), index.column()), content, column.alignment, 13);
  }

 private:
  KivoTable* table_;
};

class KivoTableHeader : public QHeaderView {
 public:
  KivoTableHeader(KivoTable* table, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), table_(table) {
    setSectionsClickable(false);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Fixed);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }

 protected:
  void paintSection(QPainter* p, const QRect& r, int logical) const override {
    const Theme& t = table_->theme();
    p->fillRect(r, t.tokensOrDefault().subtleFill);
    const QColor outline = t.scheme.outlineVariant.isValid() ? t.scheme.outlineVariant : t.scheme.onBackground;
    p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), outline);
    const auto& columns = table_->model()->columns();
    if (logical < 0 || logical >= columns.size()) return;
    const QFont f = Theme::font(11, 600);
    p->setFont(f);
    p->setPen(t.scheme.onSurfaceVariant.isValid() ? t.scheme.onSurfaceVariant : t.scheme.onSurface);
    const QRectF content = QRectF(r).adjusted(12, 0, -12, -1);
    const QString caption = columns[logical].label.toUpper();
    p->drawText(content, int(columns[logical].alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
                QFontMetricsF(f).elidedText(caption, Qt::ElideRight, content.width()));
  }

 private:
  KivoTable* table_;
};

// The totals row: the footer item's cells, scrolled sideways with the body.
class KivoTableFooter : public QWidget {
 public:
  KivoTableFooter(KivoTable* table, QWidget* parent) : QWidget(parent), table_(table) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto& params = table_->params();
    if (!params.footer) return;
    const Theme& t = table_->theme();
    QPainter p(this);
    p.fillRect(rect(), t.tokensOrDefault().subtleFill);
    QTableView* view = table_->tableView();
    const auto& columns = table_->model()->columns();
    p.setClipRect(QRect(view->viewport()->x(), 0, view->viewport()->width(), height()));
    for (int c = 0; c < columns.size(); ++c) {
      const QRectF cellRect(view->columnViewportPosition(c) + view->viewport()->x(), 0, view->columnWidth(c), height());
      const KivoCell cell = columns[c].cell ? columns[c].cell(*params.footer) : KivoCell{};
      paintTableCell(&p, t, cell, cellRect.marginsRemoved(QMarginsF(params.cellPadding)), columns[c].alignment, 13);
    }
  }

 private:
  KivoTable* table_;
};

// Where the parts of a default card go, for a card `width` wide.
struct KivoTableCardLayout {
  QRectF title;
  QList<QPair<int, QRectF>> fields;   // column, block
  QList<QPair<int, QRectF>> actions;  // column, line
  qreal height = 0;
};

KivoTableCardLayout tableCardLayout(const KivoTable* table, qreal width, const QMarginsF& pad) {
  KivoTableCardLayout l;
  const auto& columns = table->model()->columns();
  QList<int> content, actions;
  for (int c = 0; c < columns.size(); ++c) (columns[c].interactive ? actions : content).append(c);
  const qreal inner = width - pad.left() - pad.right();
  qreal y = pad.top();
  bool any = false;
  if (!content.isEmpty()) {
    l.title = QRectF(pad.left(), y, inner, 20);
    y += 20;
    any = true;
  }
  if (content.size() >= 2) {
    y += 8;
    const QFontMetricsF labelFm(Theme::font(11));
    qreal x = 0;
    qreal lineTop = y;
    for (int i = 1; i < content.size(); ++i) {
      const qreal w = std::min(inner, std::max<qreal>(96, labelFm.horizontalAdvance(columns[content[i]].label) + 4));
      if (x > 0 && x + w > inner) {
        x = 0;
        lineTop += 36 + 8;
      }
      l.fields.append({content[i], QRectF(pad.left() + x, lineTop, w, 36)});
      x += w + 20;
    }
    y = lineTop + 36;
  }
  for (int c : actions) {
    if (any) y += 8;
    l.actions.append({c, QRectF(pad.left(), y, inner, kTableActionSize)});
    y += kTableActionSize;
    any = true;
  }
  l.height = y + pad.bottom();
  return l;
}

// The title, labelled fields and action lines of a default card at `origin`.
void paintTableCardContent(QPainter* p, const KivoTable* table, int row, QPointF origin, const KivoTableCardLayout& l) {
  const Theme& t = table->theme();
  const KivoTokens& k = t.tokensOrDefault();
  const KivoTableModel* model = table->model();
  const auto& columns = model->columns();
  for (int c = 0; c < columns.size(); ++c) {
    if (columns[c].interactive) continue;
    KivoCell title = model->cell(row, c);
    title.strong = true;
    paintTableCell(p, t, title, l.title.translated(origin), Qt::AlignLeft | Qt::AlignVCenter, 13);
    break;
  }
  for (const auto& [c, block] : l.fields) {
    const QRectF b = block.translated(origin);
    p->setFont(Theme::font(11));
    p->setPen(k.mutedText);
    p->drawText(QRectF(b.left(), b.top(), b.width(), 14), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetricsF(p->font()).elidedText(columns[c].label, Qt::ElideRight, b.width()));
    paintTableCell(p, t, model->cell(row, c), QRectF(b.left(), b.top() + 16, b.width(), 20),
                   Qt::AlignLeft | Qt::AlignVCenter, 13);
  }
  for (const auto& [c, line] : l.actions)
    paintTableCell(p, t, model->cell(row, c), line.translated(origin), Qt::AlignLeft | Qt::AlignVCenter, 13);
}

// The default card of a row, painted.
class KivoTableCardDelegate : public QStyledItemDelegate {
 public:
  KivoTableCardDelegate(KivoTable* table, QObject* parent) : QStyledItemDelegate(parent), table_(table) {}
  qreal cardWidth = 300;
  bool insideCard = false;

  QMarginsF padding() const { return insideCard ? QMarginsF(16, 12, 16, 12) : QMarginsF(12, 12, 12, 12); }
  KivoTableCardLayout layoutFor(qreal width) const { return tableCardLayout(table_, width, padding()); }

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return QSize(int(cardWidth), int(std::ceil(layoutFor(cardWidth).height)));
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const Theme& t = table_->theme();
    const KivoTokens& k = t.tokensOrDefault();
    const QRectF r = option.rect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QColor bg = (option.state & QStyle::State_MouseOver) ? k.subtleFill : t.scheme.surface;
    if (insideCard) {
      p->fillRect(r, bg);
      p->fillRect(QRectF(r.left(), r.bottom(), r.width(), 1), t.scheme.outlineVariant);
    } else {
      p->setPen(QPen(t.scheme.outlineVariant, 1));
      p->setBrush(bg);
      p->drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    paintTableCardContent(p, table_, index.row(), r.topLeft(), layoutFor(r.width()));
    p->restore();
  }

 private:
  KivoTable* table_;
};

// A row of the cards view as widgets: hover wash, one-pixel line at the
// bottom, a tap opens the row; the row's card inside its padding.
class KivoTableRowFrame : public QWidget {
 public:
  KivoTableRowFrame(KivoTable* table, int row, QWidget* card, const QMargins& padding)
      : QWidget(nullptr), table_(table), row_(row) {
    setAttribute(Qt::WA_Hover);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding.left(), padding.top(), padding.right(), padding.bottom() + 1);
    layout->addWidget(card);
  }

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) {
      hovered_ = e->type() == QEvent::HoverEnter;
      update();
    }
    return QWidget::event(e);
  }
  void paintEvent(QPaintEvent*) override {
    const Theme& t = table_->theme();
    QPainter p(this);
    p.fillRect(rect(), hovered_ ? t.tokensOrDefault().subtleFill : t.scheme.surface);
    p.fillRect(QRect(0, height() - 1, width(), 1), t.scheme.outlineVariant);
  }
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (rect().contains(e->position().toPoint())) table_->activateRow(row_);
  }

 private:
  KivoTable* table_;
  int row_;
  bool hovered_ = false;
};

// The default card of a row as a widget (cards with row details): painted
// like the default card of the plain cards view; its action lines press
// their controls, elsewhere it opens the row.
class KivoTableDefaultCard : public QWidget {
 public:
  KivoTableDefaultCard(KivoTable* table, int row) : table_(table), row_(row) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    return int(std::ceil(tableCardLayout(table_, width, QMarginsF()).height));
  }
  QSize sizeHint() const override { return {300, heightForWidth(300)}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintTableCardContent(&p, table_, row_, QPointF(0, 0), tableCardLayout(table_, width(), QMarginsF()));
  }
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    const QPointF at = e->position();
    if (!rect().contains(at.toPoint())) return;
    const KivoTableCardLayout layout = tableCardLayout(table_, width(), QMarginsF());
    for (const auto& [c, line] : layout.actions) {
      if (!line.contains(at)) continue;
      const KivoCell cell = table_->model()->cell(row_, c);
      const auto rects = tableActionRects(cell, line, Qt::AlignLeft | Qt::AlignVCenter);
      const auto& params = table_->params();
      for (int i = 0; i < rects.size(); ++i)
        if (rects[i].contains(at) && cell.actions[i].enabled && params.onAction)
          params.onAction(params.rows[row_], params.columns[c].id, cell.actions[i].id);
      return;
    }
    table_->activateRow(row_);
  }

 private:
  KivoTable* table_;
  int row_;
};

}  // namespace

// ---- KivoTable ----

KivoTable::KivoTable(Params params, QWidget* parent) : KitWidget(parent) {
  model_ = new KivoTableModel(this);
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);

  loadingPage_ = new QScrollArea(this);
  loadingPage_->setFrameShape(QFrame::NoFrame);
  loadingPage_->setWidgetResizable(true);
  loadingPage_->viewport()->setAutoFillBackground(false);
  stack_->addWidget(loadingPage_);

  emptyPage_ = new QWidget(this);
  emptyPage_->setLayout(new QVBoxLayout);
  emptyPage_->layout()->setContentsMargins(0, 0, 0, 0);
  stack_->addWidget(emptyPage_);

  rowsPage_ = new QWidget(this);
  auto* rowsColumn = new QVBoxLayout(rowsPage_);
  rowsColumn->setContentsMargins(0, 0, 0, 0);
  rowsColumn->setSpacing(0);
  table_ = new QTableView(rowsPage_);
  table_->setModel(model_);
  table_->setHorizontalHeader(new KivoTableHeader(this, table_));
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->setShowGrid(false);
  table_->setFrameShape(QFrame::NoFrame);
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  table_->setFocusPolicy(Qt::TabFocus);
  table_->setMouseTracking(true);
  table_->setWordWrap(false);
  table_->setItemDelegate(new KivoTableDelegate(this, table_));
  table_->viewport()->installEventFilter(this);
  table_->installEventFilter(this);
  rowsColumn->addWidget(table_, 1);
  footerRow_ = new KivoTableFooter(this, rowsPage_);
  rowsColumn->addWidget(footerRow_);
  connect(table_->horizontalScrollBar(), &QScrollBar::valueChanged, footerRow_, qOverload<>(&QWidget::update));
  cards_ = new QListView(rowsPage_);
  cards_->setModel(model_);
  cards_->setFlow(QListView::LeftToRight);
  cards_->setWrapping(true);
  cards_->setResizeMode(QListView::Adjust);
  cards_->setUniformItemSizes(true);
  cards_->setSpacing(4);
  cards_->setFrameShape(QFrame::NoFrame);
  cards_->setSelectionMode(QAbstractItemView::NoSelection);
  cards_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  cards_->setFocusPolicy(Qt::TabFocus);
  cards_->setMouseTracking(true);
  cards_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  cards_->setItemDelegate(new KivoTableCardDelegate(this, cards_));
  cards_->viewport()->setAutoFillBackground(false);
  cards_->viewport()->installEventFilter(this);
  rowsColumn->addWidget(cards_, 1);
  lazyCards_ = new KivoLazyColumn(rowsPage_);
  lazyCards_->setBuilder([this](int line, int width) { return buildCardLine(line, width); });
  rowsColumn->addWidget(lazyCards_, 1);
  stack_->addWidget(rowsPage_);
  // Row details follow the rows in view.
  connect(table_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { syncDetails(); });
  connect(table_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { syncDetails(); });

  setParams(params);
  refreshEnvironment(true);
}

KivoTable::~KivoTable() = default;

QString KivoTable::stateName() const {
  if (params_.loading && params_.rows.isEmpty()) return QStringLiteral("loading");
  if (params_.rows.isEmpty()) return QStringLiteral("empty");
  return QStringLiteral("rows");
}

bool KivoTable::showsCards() const {
  return params_.view == KivoTableView::cards || (params_.view == KivoTableView::responsive && !desktopLayout());
}

QWidget* KivoTable::emptyView() const { return params_.empty ? params_.empty : defaultEmpty_; }
QWidget* KivoTable::currentContent() const { return stack_->currentWidget(); }

QList<qreal> KivoTable::columnWidths(const QList<KivoColumn>& columns, qreal available) {
  qreal fixed = 0;
  int flex = 0;
  for (const KivoColumn& c : columns) {
    fixed += c.width;
    flex += c.flex;
  }
  const qreal tableWidth = std::max(std::isfinite(available) ? available : 0.0, fixed);
  const qreal spare = std::max(0.0, tableWidth - fixed);
  QList<qreal> out;
  for (const KivoColumn& c : columns)
    out.append(c.width + (flex > 0 ? spare * c.flex / flex : (columns.isEmpty() ? 0 : spare / columns.size())));
  return out;
}

qreal KivoTable::bodyHeightLimit(std::optional<qreal> availableHeight, qreal maxHeight, qreal headerHeight,
                                 qreal rowHeight, bool hasFooter) {
  if (!availableHeight || !std::isfinite(*availableHeight)) return maxHeight;
  return std::max(0.0, *availableHeight - headerHeight - (hasFooter ? rowHeight : 0));
}

int KivoTable::cardsPerLine(KivoTableView view, qreal width) {
  if (view != KivoTableView::cards) return 1;
  return std::clamp(int(std::floor(width / 360.0)), 1, 3);
}

qreal KivoTable::effectiveRowHeight() const { return params_.rowHeight * std::max(1.0, textScale()); }
qreal KivoTable::effectiveHeaderHeight() const { return params_.headerHeight * std::max(1.0, textScale()); }

void KivoTable::setParams(const Params& params) {
  const QString before = state_;
  if (params.empty != params_.empty) {
    delete params_.empty;
    if (params.empty) emptyPage_->layout()->addWidget(params.empty);
  }
  params_ = params;
  bool sameColumns = model_->columns().size() == params_.columns.size();
  for (int i = 0; sameColumns && i < params_.columns.size(); ++i)
    sameColumns = model_->columns()[i].id == params_.columns[i].id && model_->columns()[i].width == params_.columns[i].width &&
                  model_->columns()[i].flex == params_.columns[i].flex;
  if (!sameColumns) model_->setColumns(params_.columns);
  else model_->updateColumns(params_.columns);  // new builders and labels, no reset
  dropDetails();
  const bool sameRows = model_->setRows(params_.rows, params_.rowKey);
  if (!params_.empty && !defaultEmpty_) {
    auto* empty = new EmptyState({i18n::text(QStringLiteral("itHosting.empty")), QString(), QStringLiteral("inbox"), false, nullptr});
    defaultEmpty_ = empty;
    emptyPage_->layout()->addWidget(empty);
    // The default text follows the language (the first call finds it current).
    TranslationsScope::watch(empty, [empty] {
      EmptyState::Params shown = empty->params();
      const QString title = i18n::text(QStringLiteral("itHosting.empty"));
      if (shown.title == title) return;
      shown.title = title;
      empty->setParams(shown);
    });
  }
  if (defaultEmpty_) defaultEmpty_->setVisible(!params_.empty);
  footerRow_->setVisible(params_.footer.has_value());
  applyState(!before.isEmpty());
  layoutColumns();
  resetLazyCards(sameRows);
  syncDetails();
  updateGeometry();
}

void KivoTable::applyState(bool animate) {
  const QString next = stateName();
  QWidget* page = nullptr;
  if (next == QLatin1String("loading")) {
    // A new skeleton each time the table enters its loading state.
    if (!loading_ || next != state_) {
      loading_ = new KivoLoading({8, int(std::max<qsizetype>(1, params_.columns.size())), false});
      loadingPage_->setWidget(loading_);
    } else {
      loading_->setParams({8, int(std::max<qsizetype>(1, params_.columns.size())), false});
    }
    page = loadingPage_;
  } else if (next == QLatin1String("empty")) {
    page = emptyPage_;
  } else {
    page = rowsPage_;
    const bool cards = showsCards();
    const bool lazy = showsLazyCards();
    table_->setVisible(!cards);
    footerRow_->setVisible(!cards && params_.footer.has_value());
    cards_->setVisible(cards && !lazy);
    lazyCards_->setVisible(lazy);
    if (!lazy && lazyCards_->count() > 0) {
      lazyPerLine_ = 0;
      lazyCards_->setCount(0);
    }
  }
  if (next != QLatin1String("loading") && loading_) {
    loadingPage_->takeWidget();
    delete loading_;
    loading_ = nullptr;
  }
  const bool changed = next != state_;
  state_ = next;
  stack_->setCurrentWidget(page);
  if (changed && animate && !reducedMotion()) {
    // Short cross-fade into the new state.
    auto* effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(0);
    page->setGraphicsEffect(effect);
    auto* anim = new QPropertyAnimation(effect, "opacity", page);
    anim->setDuration(160);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    QPointer<QWidget> guard(page);
    connect(anim, &QPropertyAnimation::finished, page, [guard] {
      if (guard) guard->setGraphicsEffect(nullptr);
    });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
  }
  // Reloading rows: the busy bar lies over the top edge.
  const bool busy = params_.loading && !params_.rows.isEmpty();
  if (busy && !busyBar_) {
    busyBar_ = new KivoBusyBar(this);
    busyBar_->setGeometry(0, 0, width(), 2);
    busyBar_->show();
    busyBar_->raise();
  } else if (!busy && busyBar_) {
    delete busyBar_;
    busyBar_ = nullptr;
  }
}

void KivoTable::layoutColumns() {
  const qreal rowH = effectiveRowHeight();
  table_->verticalHeader()->setDefaultSectionSize(int(std::round(rowH)));
  table_->verticalHeader()->setMinimumSectionSize(1);
  table_->horizontalHeader()->setFixedHeight(int(std::round(effectiveHeaderHeight())));
  footerRow_->setFixedHeight(int(std::round(rowH)));
  const int available = table_->viewport()->width() > 0 ? table_->viewport()->width() : width();
  widths_ = columnWidths(params_.columns, available);
  // Rounded by their edges, not one by one: rounding each width could add up
  // to a few pixels more than the viewport and bring up a horizontal
  // scrollbar that covers the last row.
  qreal edge = 0;
  int shownEdge = 0;
  for (int c = 0; c < widths_.size(); ++c) {
    edge += widths_[c];
    const int next = int(std::round(edge));
    table_->setColumnWidth(c, next - shownEdge);
    shownEdge = next;
  }
  // Cards.
  auto* cardDelegate = static_cast<KivoTableCardDelegate*>(cards_->itemDelegate());
  cardDelegate->insideCard = KivoCard::contains(this);
  cards_->setSpacing(cardDelegate->insideCard ? 0 : 4);
  const int perLine = cardsPerLine(params_.view, width());
  const qreal gaps = cardDelegate->insideCard ? 0 : 8.0 * perLine;
  cardDelegate->cardWidth = std::max(120.0, std::floor((cards_->viewport()->width() - gaps - 1) / perLine));
  // The painted cards view lays out only when it is the one shown.
  if (showsCards() && !showsLazyCards()) cards_->doItemsLayout();
  // Lazily built cards: the lines follow the cards per line.
  if (showsLazyCards() && (perLine != lazyPerLine_ || KivoCard::contains(this) != lazyInside_)) resetLazyCards(false);
  footerRow_->update();
  syncDetails();
}

QSize KivoTable::sizeHint() const {
  const qreal rowH = effectiveRowHeight();
  const QString s = stateName();
  if (s == QLatin1String("loading")) return {400, 8 * 54 + 16};
  if (s == QLatin1String("empty")) return {400, 240};
  qreal w = 0;
  for (const KivoColumn& c : params_.columns) w += c.width;
  // With row details the body shrinks to the rows' own heights (measured
  // rows, the others one row high), up to the limit.
  const qreal rowsHeight =
      params_.rowDetails && table_->verticalHeader()->count() == params_.rows.size()
          ? qreal(table_->verticalHeader()->length())
          : params_.rows.size() * rowH;
  const qreal body = std::min(rowsHeight, params_.maxHeight);
  const qreal footer = params_.footer ? rowH : 0;
  return {int(w), int(std::ceil(effectiveHeaderHeight() + body + footer))};
}

void KivoTable::environmentChanged() {
  if (!state_.isEmpty()) applyState(false);
  layoutColumns();
  table_->viewport()->update();
  table_->horizontalHeader()->viewport()->update();
  cards_->viewport()->update();
  updateGeometry();
}

void KivoTable::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  if (busyBar_) busyBar_->setGeometry(0, 0, width(), 2);
  layoutColumns();
}

void KivoTable::tapRow(int row, int column, const QPoint& inCell) {
  if (row < 0 || row >= params_.rows.size()) return;
  const QCborMap item = params_.rows[row];
  if (column >= 0 && column < params_.columns.size() && params_.columns[column].interactive) {
    // Controls of an interactive cell: the tap never opens the row.
    const KivoCell cell = model_->cell(row, column);
    QRect cellRect = table_->visualRect(model_->index(row, column));
    cellRect.setHeight(std::min(cellRect.height(), table_->verticalHeader()->defaultSectionSize()));
    const QRectF content = QRectF(QPointF(0, 0), QSizeF(cellRect.size())).marginsRemoved(QMarginsF(params_.cellPadding));
    const auto rects = tableActionRects(cell, content, params_.columns[column].alignment);
    for (int i = 0; i < rects.size(); ++i)
      if (rects[i].contains(inCell) && cell.actions[i].enabled && params_.onAction)
        params_.onAction(item, params_.columns[column].id, cell.actions[i].id);
    return;
  }
  if (!params_.onTap) return;
  if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
  params_.onTap(item);
}

bool KivoTable::eventFilter(QObject* watched, QEvent* event) {
  auto* delegate = static_cast<KivoTableDelegate*>(table_->itemDelegate());
  if (watched == table_->viewport()) {
    switch (event->type()) {
      case QEvent::MouseMove: {
        const int row = table_->rowAt(static_cast<QMouseEvent*>(event)->position().toPoint().y());
        if (row != delegate->hoverRow) {
          delegate->hoverRow = row;
          table_->viewport()->update();
        }
        break;
      }
      case QEvent::Leave:
        delegate->hoverRow = -1;
        table_->viewport()->update();
        break;
      case QEvent::MouseButtonRelease: {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QModelIndex index = table_->indexAt(at);
        // Below a row's cells lie its details, which do not open the row.
        const bool inCells =
            index.isValid() && at.y() - table_->rowViewportPosition(index.row()) < table_->verticalHeader()->defaultSectionSize();
        if (inCells) tapRow(index.row(), index.column(), at - table_->visualRect(index).topLeft());
        return true;
      }
      case QEvent::Resize:  // columns share the body's width
        layoutColumns();
        break;
      case QEvent::LayoutRequest:  // a details widget changed its size
        syncDetails();
        break;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick: return true;
      default: break;
    }
  }
  if (watched == cards_->viewport() && event->type() == QEvent::MouseButtonRelease) {
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    const QModelIndex index = cards_->indexAt(at);
    if (index.isValid()) {
      // A press on an action line goes to its control; elsewhere it opens the row.
      auto* cd = static_cast<KivoTableCardDelegate*>(cards_->itemDelegate());
      const QRect r = cards_->visualRect(index);
      const auto layout = cd->layoutFor(r.width());
      const QPointF inCard = at - r.topLeft();
      for (const auto& [c, line] : layout.actions) {
        if (line.contains(inCard)) {
          const KivoCell cell = model_->cell(index.row(), c);
          const auto rects = tableActionRects(cell, line, Qt::AlignLeft | Qt::AlignVCenter);
          for (int i = 0; i < rects.size(); ++i)
            if (rects[i].contains(inCard) && cell.actions[i].enabled && params_.onAction)
              params_.onAction(params_.rows[index.row()], params_.columns[c].id, cell.actions[i].id);
          return true;
        }
      }
      tapRow(index.row(), -1, {});
    }
    return true;
  }
  if (watched == table_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && table_->currentIndex().isValid()) {
      const int column = table_->currentIndex().column();
      if (!params_.columns.value(column).interactive) tapRow(table_->currentIndex().row(), column, {});
      return true;
    }
  }
  return KitWidget::eventFilter(watched, event);
}

// ---- Row details and lazily built cards ----

bool KivoTable::showsLazyCards() const {
  return showsCards() && (params_.cardBuilder || params_.rowDetails);
}

QWidget* KivoTable::detailsOf(int row) const { return details_.value(row); }

void KivoTable::activateRow(int row) { tapRow(row, -1, {}); }

void KivoTable::dropDetails() {
  for (auto it = details_.begin(); it != details_.end(); ++it) {
    if (!it.value()) continue;
    it.value()->hide();
    it.value()->deleteLater();
  }
  details_.clear();
}

void KivoTable::syncDetails() {
  if (syncingDetails_) return;
  const bool active = params_.rowDetails && stateName() == QLatin1String("rows") && !showsCards();
  if (!active) {
    dropDetails();
    return;
  }
  syncingDetails_ = true;
  QHeaderView* vh = table_->verticalHeader();
  const int rowHeight = vh->defaultSectionSize();
  int tableWidth = 0;
  for (int c = 0; c < model_->columnCount(); ++c) tableWidth += table_->columnWidth(c);
  QWidget* viewport = table_->viewport();
  // Only rows in view have details widgets; building one may make its row
  // taller and push others out of view, so settle in a few passes.
  for (int pass = 0; pass < 4; ++pass) {
    const int first = table_->rowAt(0);
    if (first < 0) break;
    int last = table_->rowAt(viewport->height() - 1);
    if (last < 0) last = model_->rowCount() - 1;
    bool resized = false;
    for (int r = first; r <= last; ++r) {
      if (!details_.contains(r)) {
        QWidget* w = params_.rowDetails(params_.rows[r]);
        if (w) {
          w->setParent(viewport);
          w->setAutoFillBackground(false);
        }
        details_.insert(r, w);
      }
      QWidget* w = details_.value(r);
      const int h = w ? lazyItemHeight(w, tableWidth) : 0;
      if (vh->sectionSize(r) != rowHeight + h) {
        vh->resizeSection(r, rowHeight + h);
        resized = true;
      }
    }
    for (auto it = details_.begin(); it != details_.end();) {
      if (it.key() < first || it.key() > last) {
        if (it.value()) {
          it.value()->hide();
          it.value()->deleteLater();
        }
        it = details_.erase(it);
      } else {
        ++it;
      }
    }
    if (!resized) break;
  }
  const int x = table_->columnViewportPosition(0);
  for (auto it = details_.cbegin(); it != details_.cend(); ++it) {
    if (!it.value()) continue;
    const int top = table_->rowViewportPosition(it.key()) + rowHeight;
    it.value()->setGeometry(x, top, tableWidth, vh->sectionSize(it.key()) - rowHeight);
    it.value()->show();
  }
  syncingDetails_ = false;
  updateGeometry();
}

void KivoTable::resetLazyCards(bool sameRows) {
  if (!showsLazyCards()) {
    lazyPerLine_ = 0;
    lazyCards_->setCount(0);
    return;
  }
  const bool inside = KivoCard::contains(this);
  lazyInside_ = inside;
  if (lazyCards_->spacing() != (inside ? 0 : 8)) lazyCards_->setSpacing(inside ? 0 : 8);
  const int perLine = cardsPerLine(params_.view, width());
  const int lines = int((params_.rows.size() + perLine - 1) / perLine);
  if (sameRows && perLine == lazyPerLine_ && lines == lazyCards_->count()) {
    lazyCards_->refresh();  // the same rows: the top line stays in place
  } else {
    lazyPerLine_ = perLine;
    lazyCards_->setCount(lines);
  }
}

QWidget* KivoTable::buildCard(int row) {
  const QCborMap& item = params_.rows[row];
  const bool inside = KivoCard::contains(this);
  QWidget* card = params_.cardBuilder ? params_.cardBuilder(item) : nullptr;
  if (!card) card = new KivoTableDefaultCard(this, row);
  auto* frame = new KivoTableRowFrame(this, row, card, inside ? QMargins(16, 12, 16, 12) : QMargins(12, 12, 12, 12));
  if (params_.rowKey) frame->setObjectName(params_.rowKey(item));
  QWidget* detailsView = params_.rowDetails ? params_.rowDetails(item) : nullptr;
  QWidget* result = frame;
  if (detailsView) {
    result = new QWidget;
    auto* column = new QVBoxLayout(result);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(frame);
    column->addWidget(detailsView);
  }
  // Outside a card each row is a card of its own; inside, rows stay flat.
  if (!inside) return new KivoCard({result, QMargins()});
  return result;
}

QWidget* KivoTable::buildCardLine(int line, int width) {
  const int perLine = std::max(1, lazyPerLine_);
  const int first = line * perLine;
  const int gap = 8;
  const int cardWidth = std::max(1, (width - gap * (perLine - 1)) / perLine);
  auto* w = new QWidget;
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(gap);
  for (int i = first; i < first + perLine && i < params_.rows.size(); ++i) {
    QWidget* card = buildCard(i);
    if (perLine > 1) card->setFixedWidth(cardWidth);
    row->addWidget(card, 0, Qt::AlignTop);
  }
  if (perLine > 1) row->addStretch(1);
  return w;
}

}  // namespace kivo::ui
