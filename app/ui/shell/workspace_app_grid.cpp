#include "ui/shell/workspace_app_grid.h"

#include "core/i18n/text.h"
#include "core/i18n/translations_scope.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

namespace kivo::ui {

namespace workspace_app_grid_detail {

constexpr int kMinTileWidth = 150;
constexpr int kGap = 10;

class TileDelegate : public QStyledItemDelegate {
 public:
  explicit TileDelegate(WorkspaceAppGrid* view) : QStyledItemDelegate(view), view_(view) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const Theme& t = Theme::of(view_);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const bool grid = view_->viewMode() == QListView::IconMode;
    const bool hover = option.state & QStyle::State_MouseOver;
    const bool focus = (option.state & QStyle::State_HasFocus) && view_->hasFocus();
    QRectF cell = QRectF(option.rect).adjusted(0, 2, 0, -2);
    if (grid) {
      // Gaps only between tiles, so the outer tiles line up with the page's
      // other content: each tile is (width - gaps) / columns wide.
      const int cols = std::max(1, view_->columns());
      const qreal tile = (view_->viewport()->width() - qreal(kGap) * (cols - 1)) / cols;
      const int column = index.row() % cols;
      cell = QRectF(column * (tile + kGap), option.rect.top(), tile, option.rect.height() - kGap);
    }
    QPainterPath shape;
    shape.addRoundedRect(cell.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p->fillPath(shape, hover ? t.scheme.surfaceContainerHigh : t.scheme.surfaceContainerLow);
    p->setPen(QPen(focus ? t.scheme.primary : t.scheme.outlineVariant, focus ? 2 : 1));
    p->drawPath(shape);
    const QString title = index.data(Qt::DisplayRole).toString();
    const QString icon = index.data(WorkspaceAppModel::IconRole).toString();
    const QFont font = Theme::font(13, 500);
    const QFontMetrics fm(font);
    p->setFont(font);
    if (grid) {
      const qreal s = 28;
      const QRectF badge(cell.center().x() - 22, cell.top() + 14, 44, 44);
      QPainterPath disc;
      disc.addRoundedRect(badge, 12, 12);
      p->fillPath(disc, withOpacity(t.scheme.primary, 0.10));
      icons::paint(p, badge, icon, s, t.scheme.primary);
      const QRect text = QRectF(cell.left() + 8, badge.bottom() + 8, cell.width() - 16, cell.bottom() - badge.bottom() - 12).toRect();
      p->setPen(t.scheme.onSurface);
      // Two lines at most; the second elided.
      const QString shown = fm.horizontalAdvance(title) <= text.width()
                                ? title
                                : fm.elidedText(title, Qt::ElideRight, text.width() * 2 - fm.averageCharWidth());
      p->drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, shown);
    } else {
      const QRectF iconBox(cell.left() + 12, cell.center().y() - 12, 24, 24);
      icons::paint(p, iconBox, icon, 22, t.scheme.primary);
      const QRect text = QRectF(iconBox.right() + 14, cell.top(), cell.right() - iconBox.right() - 26, cell.height()).toRect();
      p->setPen(t.scheme.onSurface);
      p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, fm.elidedText(title, Qt::ElideRight, text.width()));
    }
    p->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return view_->gridSize(); }

 private:
  WorkspaceAppGrid* view_;
};

}  // namespace workspace_app_grid_detail

using namespace workspace_app_grid_detail;

void WorkspaceAppModel::setApps(const QList<WorkspaceApp>& apps) {
  bool same = apps.size() == apps_.size();
  for (int i = 0; same && i < apps.size(); ++i) same = apps[i].id == apps_[i].id;
  if (same) {
    apps_ = apps;
    return;
  }
  beginResetModel();
  apps_ = apps;
  endResetModel();
}

int WorkspaceAppModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(apps_.size()); }

QVariant WorkspaceAppModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= apps_.size()) return {};
  const WorkspaceApp& app = apps_[index.row()];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole: return i18n::text(app.titleKey());
    case IdRole: return app.id;
    case IconRole: return app.icon();
    default: return {};
  }
}

void WorkspaceAppModel::retranslate() {
  if (!apps_.isEmpty()) Q_EMIT dataChanged(index(0), index(int(apps_.size()) - 1));
}

WorkspaceAppGrid::WorkspaceAppGrid(Params params, QWidget* parent) : QListView(parent) {
  setObjectName(QStringLiteral("workspace-apps"));
  model_ = new WorkspaceAppModel(this);
  setModel(model_);
  setItemDelegate(new TileDelegate(this));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setMovement(QListView::Static);
  setResizeMode(QListView::Fixed);
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::NoSelection);
  setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_Hover);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  connect(this, &QListView::clicked, this, &WorkspaceAppGrid::open);
  TranslationsScope::watch(this, [this] { model_->retranslate(); });
  setParams(std::move(params));
}

void WorkspaceAppGrid::setParams(Params params) {
  const bool modeChanged = params.grid != params_.grid || model_->apps().isEmpty();
  params_ = std::move(params);
  const int before = model_->rowCount();
  model_->setApps(params_.apps);
  if (modeChanged) setViewMode(params_.grid ? QListView::IconMode : QListView::ListMode);
  if (modeChanged || before != model_->rowCount()) relayout();
}

QSize WorkspaceAppGrid::cellFor(int width, int* columns) const {
  const QFontMetrics fm(Theme::font(13, 500));
  if (!params_.grid) {
    if (columns) *columns = 1;
    return {std::max(1, width), std::max(48, fm.height() + 24)};
  }
  const int cols = std::max(1, width / kMinTileWidth);
  if (columns) *columns = cols;
  // Tile: 14 + 44 icon + 8 + two lines of title + 12, and the gap around it.
  return {std::max(1, width / cols), 14 + 44 + 8 + 2 * fm.lineSpacing() + 12 + kGap};
}

int WorkspaceAppGrid::heightForWidth(int width) const {
  int cols = 1;
  const QSize cell = cellFor(width, &cols);
  const int rows = (model_->rowCount() + cols - 1) / cols;
  return rows * cell.height() + 2 * frameWidth();
}

QSize WorkspaceAppGrid::sizeHint() const {
  const int w = width() > 0 ? width() : 480;
  return {w, heightForWidth(w)};
}

void WorkspaceAppGrid::relayout() {
  const QSize cell = cellFor(viewport()->width(), &columns_);
  if (gridSize() != cell) setGridSize(cell);
  doItemsLayout();
  updateGeometry();
}

void WorkspaceAppGrid::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  relayout();
}

bool WorkspaceAppGrid::event(QEvent* event) {
  // A new font or text scale changes the tiles' height.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) relayout();
  return QListView::event(event);
}

void WorkspaceAppGrid::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
    open(currentIndex());
    return;
  }
  QListView::keyPressEvent(event);
}

void WorkspaceAppGrid::open(const QModelIndex& index) {
  if (!index.isValid() || index.row() >= model_->apps().size()) return;
  const WorkspaceApp app = model_->apps()[index.row()];
  if (auto fn = params_.onOpen) fn(app);
}

QRect WorkspaceAppGrid::tileRect(const QString& id) const {
  for (int i = 0; i < model_->rowCount(); ++i)
    if (model_->apps()[i].id == id) return visualRect(model_->index(i));
  return {};
}

}  // namespace kivo::ui
