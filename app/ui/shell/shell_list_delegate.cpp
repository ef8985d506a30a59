#include "ui/shell/shell_list_delegate.h"

#include "ui/kit/environment.h"
#include "ui/shell/shell_buttons.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace kivo::ui {

ShellListDelegate::ShellListDelegate(QWidget* view) : QStyledItemDelegate(view), view_(view) {}

QSize ShellListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  const qreal scale = LayoutEnvironment::instance()->textScale();
  return {option.rect.width(), int(kRowHeight * qMax<qreal>(1.0, scale))};
}

void ShellListDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const Theme& th = Theme::of(view_);
  const qreal scale = qMax<qreal>(1.0, LayoutEnvironment::instance()->textScale());
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const QRect r = option.rect.adjusted(4, 2, -4, -2);
  QColor fill = Qt::transparent;
  if (option.state & QStyle::State_Selected) {
    fill = th.scheme.primary;
    fill.setAlphaF(0.10);
  } else if (option.state & QStyle::State_MouseOver) {
    fill = th.scheme.onSurface;
    fill.setAlphaF(0.05);
  }
  if (fill.alpha() > 0) {
    QPainterPath path;
    path.addRoundedRect(r, 8, 8);
    p->fillPath(path, fill);
  }
  int left = r.left() + 12;
  const QString icon = index.data(kIconRole).toString();
  if (!icon.isEmpty()) {
    const int size = int(20 * scale);
    icons::paint(p, QRectF(left, r.center().y() - size / 2.0, size, size), icon, size, th.scheme.primary);
    left += size + 12;
  }
  int right = r.right() - 12;
  const qint64 count = index.data(kCountRole).toLongLong();
  if (count > 0) {
    const QString text = shell_badge::text(count);
    QFont f = Theme::font(11 * scale, 600);
    const int w = qMax(int(20 * scale), QFontMetrics(f).horizontalAdvance(text) + int(12 * scale));
    const int h = int(20 * scale);
    const QRect badge(right - w, r.center().y() - h / 2, w, h);
    QPainterPath pill;
    pill.addRoundedRect(badge, h / 2.0, h / 2.0);
    p->fillPath(pill, th.scheme.primary);
    p->setFont(f);
    p->setPen(th.scheme.onPrimary);
    p->drawText(badge, Qt::AlignCenter, text);
    right = badge.left() - 8;
  }
  const QString title = index.data(Qt::DisplayRole).toString();
  const QString subtitle = index.data(kSubtitleRole).toString();
  QFont titleFont = Theme::font(14 * scale, count > 0 ? 600 : 500);
  QFont subFont = Theme::font(12 * scale, 400);
  const QFontMetrics tm(titleFont), sm(subFont);
  const int width = qMax(0, right - left);
  const int total = tm.height() + (subtitle.isEmpty() ? 0 : sm.height() + 2);
  int y = r.center().y() - total / 2;
  p->setFont(titleFont);
  p->setPen(th.scheme.onSurface);
  p->drawText(QRect(left, y, width, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
              tm.elidedText(title, Qt::ElideRight, width));
  if (!subtitle.isEmpty()) {
    y += tm.height() + 2;
    p->setFont(subFont);
    p->setPen(th.scheme.onSurfaceVariant);
    p->drawText(QRect(left, y, width, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                sm.elidedText(subtitle, Qt::ElideRight, width));
  }
  p->restore();
}

}  // namespace kivo::ui
