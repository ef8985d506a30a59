#include "features/library/files_item_delegate.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include "core/api/json_values.h"
#include "core/i18n/text.h"
#include "core/library/files_controller.h"
#include "core/library/library_item.h"
#include "core/transfers/file_upload_progress.h"
#include "features/library/files_list_model.h"
#include "features/library/files_screen.h"
#include "ui/kit/environment.h"
#include "ui/kit/tokens.h"

#include <cmath>
#include "ui/media/file_icon.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

namespace kivo::library {

namespace files_delegate_detail {

// Text in at most `lines` lines of `rect`, the last one elided; the height used.
int drawWrapped(QPainter* p, const QRectF& rect, const QString& text, int lines, Qt::Alignment align) {
  const QFontMetricsF fm(p->font());
  QTextLayout layout(text, p->font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  QStringList shown;
  int start = 0;
  while (shown.size() < lines) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(rect.width());
    start = line.textStart();
    shown.append(text.mid(start, line.textLength()));
  }
  layout.endLayout();
  if (!shown.isEmpty()) shown.last() = fm.elidedText(text.mid(start).simplified(), Qt::ElideRight, rect.width());
  const qreal lineHeight = fm.height();
  const qreal total = lineHeight * shown.size();
  qreal y = rect.top() + (align & Qt::AlignVCenter ? (rect.height() - total) / 2 : 0);
  for (const QString& line : shown) {
    p->drawText(QRectF(rect.left(), y, rect.width(), lineHeight), int(align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
                line.trimmed());
    y += lineHeight;
  }
  return int(total);
}

QString sizeText(const LibraryItem& item) {
  if (item.isFolder()) return i18n::text(QStringLiteral("files.folder"));
  return file_upload_progress::uploadBytes(JsonValues::number(item.record(), QStringLiteral("size")));
}

QString mimeOf(const LibraryItem& item) {
  const QString mime = JsonValues::text(item.record(), QStringLiteral("mime_type"));
  return mime.isEmpty() ? JsonValues::text(item.record(), QStringLiteral("mime")) : mime;
}

void paintCheckBox(QPainter* p, const QRect& box, bool checked, bool enabled, const ui::Theme& theme) {
  QColor colour = checked ? theme.scheme.primary : theme.scheme.outline;
  if (!enabled) colour = ui::withOpacity(colour, 0.45);
  ui::icons::paint(p, box, checked ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"), 20, colour);
}

void paintTypeIcon(QPainter* p, const QRect& box, const LibraryItem& item, qreal folderSize, qreal fileSize,
                   const ui::Theme& theme) {
  if (item.isFolder()) {
    ui::icons::paint(p, box, QStringLiteral("folder"), folderSize, theme.tokensOrDefault().amber);
    return;
  }
  const ui::FileKind kind = ui::file_icon::fileKind(item.name(), mimeOf(item));
  ui::icons::paint(p, box, ui::file_icon::glyph(kind), fileSize, ui::file_icon::color(kind, theme));
}

}  // namespace files_delegate_detail

using namespace files_delegate_detail;

QString fileDate(const QString& text) {
  if (text.trimmed().isEmpty()) return QStringLiteral("—");
  const QDateTime time = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
  if (!time.isValid()) return QStringLiteral("—");
  return QLocale().toString(time.toLocalTime(), QStringLiteral("d MMM yyyy"));
}

int FilesItemDelegate::columnWidth(int base) {
  return int(std::lround(base * std::max(1.0, ui::LayoutEnvironment::instance()->textScale())));
}

FilesItemDelegate::FilesItemDelegate(FilesScreen* screen) : QStyledItemDelegate(screen), screen_(screen) {}

QSize FilesItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto kind = FilesListModel::RowKind(index.data(FilesListModel::KindRole).toInt());
  const QAbstractItemView* view = qobject_cast<const QAbstractItemView*>(option.widget);
  const int width = view ? view->viewport()->width() : option.rect.width();
  if (kind != FilesListModel::RowKind::Item) {
    QWidget* widget = view ? view->indexWidget(index) : nullptr;
    const int spacing = screen_->grid() ? 2 * 12 : 0;
    if (!widget) return {std::max(1, width - spacing), 1};
    const int w = std::max(1, width - spacing);
    const int h = widget->hasHeightForWidth() ? widget->heightForWidth(w) : widget->sizeHint().height();
    return {w, std::max(1, h)};
  }
  if (screen_->grid()) return {kTileWidth, kTileHeight};
  return {width, screen_->desktop() ? kDesktopRowHeight : kCompactRowHeight};
}

QRect FilesItemDelegate::checkBoxRect(const QRect& r) const {
  if (screen_->grid()) return {r.left() + 8, r.top() + 8, 24, 24};
  if (!screen_->desktop() && screen_->controller()->selection().isEmpty()) return {};
  return {r.left() + 14, r.top() + (r.height() - 24) / 2, 24, 24};
}

QRect FilesItemDelegate::moreRect(const QRect& r) const {
  if (screen_->grid()) return {r.right() - 8 - 28, r.top() + 6, 28, 28};
  return {r.right() - 8 - 32, r.top() + (r.height() - 32) / 2, 32, 32};
}

void FilesItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto* model = qobject_cast<const FilesListModel*>(index.model());
  const LibraryItem* item = model ? model->itemAt(index.row()) : nullptr;
  if (!item) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (screen_->grid())
    paintTile(painter, option.rect, *item);
  else
    paintRow(painter, option.rect, *item, screen_->desktop());
  painter->restore();
}

void FilesItemDelegate::paintRow(QPainter* p, const QRect& r, const LibraryItem& item, bool desktop) const {
  const ui::Theme& theme = ui::Theme::of(screen_);
  const ui::KivoTokens& tokens = theme.tokensOrDefault();
  const FilesController* files = screen_->controller();
  const bool selected = files->isSelected(item.key());
  if (selected) p->fillRect(r, ui::withOpacity(theme.scheme.primary, 0.10));

  // Divider under the row.
  p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), theme.scheme.outlineVariant);

  int x = r.left() + 16;
  const QRect box = checkBoxRect(r);
  if (!box.isEmpty()) {
    paintCheckBox(p, box, selected, !files->busy(), theme);
    x = box.right() + 1 + 10;
  }
  const int iconSide = desktop ? 24 : 32;
  paintTypeIcon(p, QRect(x, r.top() + (r.height() - iconSide) / 2, iconSide, iconSide), item, desktop ? 18 : 22,
                desktop ? 22 : 28, theme);
  x += iconSide + 12;

  int right = r.right() - kTrailing;
  // The more-actions button.
  ui::icons::paint(p, moreRect(r), QStringLiteral("more_vert"), 20, theme.iconColor.isValid() ? theme.iconColor : theme.scheme.onSurfaceVariant);

  QFont small = ui::Theme::font(12);
  const QColor secondary = theme.scheme.onSurfaceVariant;
  if (desktop) {
    p->setFont(ui::Theme::font(13));
    p->setPen(secondary);
    const QRect sizeBox(right - columnWidth(kSizeWidth), r.top(), columnWidth(kSizeWidth), r.height());
    p->drawText(sizeBox.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter,
                item.isFolder() ? QStringLiteral("—") : sizeText(item));
    const QRect dateBox(sizeBox.left() - columnWidth(kDateWidth), r.top(), columnWidth(kDateWidth), r.height());
    const QString when = JsonValues::text(item.record(), files->scope() == FilesController::kRecycle
                                                             ? QStringLiteral("deleted_at")
                                                             : QStringLiteral("updated_at"));
    p->drawText(dateBox.adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(p->font()).elidedText(fileDate(when), Qt::ElideRight, dateBox.width() - 8));
    const QRect ownerBox(dateBox.left() - columnWidth(kOwnerWidth), r.top(), columnWidth(kOwnerWidth), r.height());
    const QString owner = JsonValues::text(item.record(), QStringLiteral("owner"));
    p->drawText(ownerBox.adjusted(8, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(p->font()).elidedText(owner.isEmpty() ? QStringLiteral("—") : owner, Qt::ElideRight,
                                                   ownerBox.width() - 12));
    right = ownerBox.left();
  }

  // Badges after the name: star and restricted.
  const bool starred = item.starred();
  const bool restricted = JsonValues::flag(item.record(), QStringLiteral("is_restricted"));
  int badges = (starred ? 18 : 0) + (restricted ? 18 : 0);
  const QString location = item.location();
  QFont nameFont = ui::Theme::font(desktop ? 14 : 15, 500);
  p->setFont(nameFont);
  const QFontMetrics nameMetrics(nameFont);
  const int available = std::max(20, right - x - badges - 8);
  QRect nameBox(x, r.top() + 4, available, r.height() - 8);
  const QString secondLine =
      desktop ? location
              : [&] {
                  QStringList parts{sizeText(item), JsonValues::text(item.record(), QStringLiteral("owner"))};
                  parts.removeAll(QString());
                  if (!location.isEmpty()) parts.prepend(location);
                  return parts.join(QStringLiteral(" · "));
                }();
  int nameLines = desktop ? 2 : 2;
  if (!secondLine.isEmpty()) nameLines = 1;
  const int textHeight = nameMetrics.height() * std::min(nameLines, std::max(1, nameMetrics.horizontalAdvance(item.name()) / std::max(1, available) + 1)) +
                         (secondLine.isEmpty() ? 0 : QFontMetrics(small).height() + 2);
  int y = r.top() + (r.height() - textHeight) / 2;
  p->setPen(theme.scheme.onSurface);
  const int used = drawWrapped(p, QRectF(x, y, available, nameMetrics.height() * nameLines), item.name(), nameLines,
                               Qt::AlignLeft | Qt::AlignTop);
  // Badges sit after the name's first line.
  const int firstLineWidth = std::min(available, nameMetrics.horizontalAdvance(item.name()));
  int bx = x + firstLineWidth + 6;
  if (starred) {
    ui::icons::paint(p, QRect(bx, y, 16, nameMetrics.height()), QStringLiteral("star"), 14, tokens.amber);
    bx += 18;
  }
  if (restricted) ui::icons::paint(p, QRect(bx, y, 16, nameMetrics.height()), QStringLiteral("lock"), 14, secondary);
  if (!secondLine.isEmpty()) {
    p->setFont(small);
    p->setPen(secondary);
    p->drawText(QRect(x, y + used + 2, right - x - 8, QFontMetrics(small).height()), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(small).elidedText(secondLine, Qt::ElideRight, right - x - 8));
  }

  if (screen_->cursorOutlined(item.key())) {
    p->setPen(QPen(ui::withOpacity(theme.scheme.primary, 0.6), 1));
    p->setBrush(Qt::NoBrush);
    p->drawRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -1.5));
  }
}

void FilesItemDelegate::paintTile(QPainter* p, const QRect& r, const LibraryItem& item) const {
  const ui::Theme& theme = ui::Theme::of(screen_);
  const FilesController* files = screen_->controller();
  const bool selected = files->isSelected(item.key());
  const QRectF card = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(card, 8, 8);
  p->fillPath(path, selected ? ui::withOpacity(theme.scheme.primary, 0.10) : theme.scheme.surface);
  const bool outlined = screen_->cursorOutlined(item.key());
  p->setPen(QPen(outlined ? theme.scheme.primary : theme.scheme.outlineVariant, outlined ? 2 : 1));
  p->drawPath(path);

  paintCheckBox(p, checkBoxRect(r), selected, !files->busy(), theme);
  ui::icons::paint(p, moreRect(r), QStringLiteral("more_vert"), 20, theme.scheme.onSurfaceVariant);

  const QFont nameFont = ui::Theme::font(13, 500);
  const QFont small = ui::Theme::font(12);
  const int nameHeight = QFontMetrics(nameFont).height() * 2;
  const int metaHeight = QFontMetrics(small).height();
  const int bottom = r.bottom() - 10;
  const QRect metaBox(r.left() + 10, bottom - metaHeight, r.width() - 20, metaHeight);
  const QRect nameBox(r.left() + 10, metaBox.top() - 4 - nameHeight, r.width() - 20, nameHeight);
  const QRect iconBox(r.left(), r.top() + 36, r.width(), nameBox.top() - r.top() - 40);
  paintTypeIcon(p, iconBox, item, 28, 36, theme);
  p->setFont(nameFont);
  p->setPen(theme.scheme.onSurface);
  drawWrapped(p, nameBox, item.name(), 2, Qt::AlignHCenter | Qt::AlignVCenter);
  p->setFont(small);
  p->setPen(theme.scheme.onSurfaceVariant);
  p->drawText(metaBox, Qt::AlignCenter, sizeText(item));
  if (item.starred()) ui::icons::paint(p, QRect(r.left() + 36, r.top() + 10, 20, 20), QStringLiteral("star"), 14, theme.tokensOrDefault().amber);
}

}  // namespace kivo::library
