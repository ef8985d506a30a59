#include "ui/chat/emoji_grid.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "ui/kit/environment.h"
#include "ui/kit/tokens.h"
#include "ui/theme/theme.h"

namespace kivo::ui {

namespace emoji_grid {

int columnsFor(int width) { return std::max(1, (std::max(0, width) + kMaxCell - 1) / kMaxCell); }

QFont emojiFont(qreal pixelSize) {
  // A colour emoji typeface draws every emoji alone, without merging in
  // other fonts: Qt 6.4 would take the joiners of a sequence such as
  // "couple with heart" from a text font and split it into its parts.
  static const QString family = [] {
    for (const char* name : {"Noto Color Emoji", "Apple Color Emoji", "Segoe UI Emoji"}) {
      if (QFontDatabase::hasFamily(QString::fromLatin1(name))) return QString::fromLatin1(name);
    }
    return QString();
  }();
  QFont font;
  if (family.isEmpty()) {
    font.setFamilies(Theme::fontFamilies());
  } else {
    font.setFamilies({family});
    font.setStyleStrategy(QFont::NoFontMerging);
  }
  font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
  return font;
}

QPixmap emojiPixmap(const QString& emoji, qreal pixelSize, const QColor& color, qreal ratio) {
  const int px = std::max(1, int(std::lround(pixelSize)));
  const QString key = QStringLiteral("kivo-emoji:%1:%2:%3:").arg(px).arg(ratio).arg(color.rgba()) + emoji;
  QPixmap pixmap;
  if (QPixmapCache::find(key, &pixmap)) return pixmap;
  // Room for glyphs that reach past their em box.
  const int side = int(std::ceil(px * 1.25));
  QImage image(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setFont(emojiFont(px));
  painter.setPen(color);
  painter.drawText(QRectF(0, 0, side, side), Qt::AlignCenter | Qt::TextSingleLine, emoji);
  painter.end();
  pixmap = QPixmap::fromImage(std::move(image));
  QPixmapCache::insert(key, pixmap);
  return pixmap;
}

}  // namespace emoji_grid

void EmojiGridModel::setCells(QList<EmojiCell> cells) {
  beginResetModel();
  cells_ = std::move(cells);
  endResetModel();
}

QVariant EmojiGridModel::data(const QModelIndex& index, int role) const {
  const int entry = entryAt(index);
  if (entry < 0) return {};
  const EmojiCell& cell = cells_.at(entry);
  switch (role) {
    case Qt::DisplayRole:
      return cell.emoji;
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
      return cell.tooltip;
    default:
      return {};
  }
}

void EmojiGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QString emoji = index.data(Qt::DisplayRole).toString();
  if (emoji.isEmpty()) return;
  const Theme& t = Theme::of(qobject_cast<const QWidget*>(option.widget));
  const KivoTokens& k = t.tokensOrDefault();
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(option.rect).adjusted(2, 2, -2, -2);
  const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
  const bool current = option.state.testFlag(QStyle::State_HasFocus);
  if (hovered || current) {
    painter->setPen(current ? QPen(k.focusRing, 1.5) : Qt::NoPen);
    painter->setBrush(k.subtleFill);
    painter->drawRoundedRect(box, 6, 6);
  }
  // The emoji follows the text scale, but always fits its cell.
  const qreal size = std::min(emoji_grid::kEmojiSize * LayoutEnvironment::instance()->textScale(),
                              option.rect.height() * 0.7);
  const QPixmap glyph = emoji_grid::emojiPixmap(emoji, size, t.scheme.onSurface, painter->device()->devicePixelRatioF());
  const QSizeF shown = QSizeF(glyph.size()) / glyph.devicePixelRatioF();
  const QPointF at = QRectF(option.rect).center() - QPointF(shown.width() / 2, shown.height() / 2);
  painter->drawPixmap(QRectF(at, shown), glyph, QRectF(glyph.rect()));
  painter->restore();
}

EmojiGrid::EmojiGrid(QWidget* parent) : QTableView(parent), model_(new EmojiGridModel(this)) {
  setObjectName(QStringLiteral("emoji-grid"));
  setModel(model_);
  setItemDelegate(new EmojiGridDelegate(this));
  setUpEntryGrid(this);
  connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    const int entry = model_->entryAt(index);
    if (entry >= 0) Q_EMIT chosen(model_->cells().at(entry).emoji);
  });
}

void EmojiGrid::setCells(QList<EmojiCell> cells) {
  model_->setCells(std::move(cells));
  relayout();
  verticalScrollBar()->setValue(0);
}

int EmojiGrid::cellSize() const { return verticalHeader()->defaultSectionSize(); }

QRect EmojiGrid::entryRect(int entry) const { return visualRect(model_->indexOfEntry(entry)); }

void EmojiGrid::updateGeometries() {
  // Called whenever the viewport changes size, also when the scroll bar
  // comes or goes: the cells follow its width. Relaying out changes
  // nothing the second time, so this settles.
  relayout();
  QTableView::updateGeometries();
}

void EmojiGrid::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    const int entry = model_->entryAt(currentIndex());
    if (entry >= 0) {
      Q_EMIT chosen(model_->cells().at(entry).emoji);
      return;
    }
  }
  QTableView::keyPressEvent(event);
}

void EmojiGrid::relayout() {
  const int width = viewport()->width();
  model_->setColumns(emoji_grid::columnsFor(width));
  // Lines as high as a cell is wide (the stretched sections differ by at
  // most one pixel), so every cell stays square.
  const int side = std::max(1, width / model_->columns());
  if (verticalHeader()->defaultSectionSize() != side) verticalHeader()->setDefaultSectionSize(side);
}

}  // namespace kivo::ui
