#include "ui/kit/selection.h"

#include "ui/theme/icons.h"

#include <QLayout>
#include <QPainter>
#include <QWidget>

namespace kivo::ui {

KivoVisual::KivoVisual(Paint paint) {
  if (paint) paint_ = std::make_shared<const Paint>(std::move(paint));
}

KivoVisual KivoVisual::glyph(const QString& name, const QColor& color) {
  return KivoVisual([name, color](QPainter* p, const QRectF& box) {
    const qreal size = std::min(box.width(), box.height());
    icons::paint(p, box, name, size, color.isValid() ? color : p->pen().color());
  });
}

KivoVisual KivoVisual::pixmap(const QPixmap& pixmap) {
  return KivoVisual([pixmap](QPainter* p, const QRectF& box) {
    if (pixmap.isNull()) return;
    QSizeF size = pixmap.deviceIndependentSize();
    size.scale(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                        size.height());
    p->save();
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    p->drawPixmap(target, pixmap, QRectF(pixmap.rect()));
    p->restore();
  });
}

KivoVisual KivoVisual::widget(QWidget* widget) {
  QPointer<QWidget> guard(widget);
  return KivoVisual([guard](QPainter* p, const QRectF& box) {
    QWidget* w = guard.data();
    if (!w) return;
    // The row's text style, as a text inside the row would take it.
    if (w->font() != p->font()) w->setFont(p->font());
    QPalette pal = w->palette();
    if (pal.color(QPalette::WindowText) != p->pen().color()) {
      pal.setColor(QPalette::WindowText, p->pen().color());
      pal.setColor(QPalette::Text, p->pen().color());
      w->setPalette(pal);
    }
    const QSize size = box.size().toSize();
    if (w->size() != size) w->resize(size);
    if (w->layout()) w->layout()->activate();
    w->render(p, box.topLeft().toPoint(), QRegion(), QWidget::DrawChildren);
  });
}

KivoOptionList KivoOptionList::view(const QList<KivoOption>& base, std::optional<QList<int>> rows,
                                    QList<KivoOption> head) {
  KivoOptionList out;
  out.base_ = base;
  out.head_ = std::move(head);
  out.rows_ = std::move(rows);
  return out;
}

bool KivoOptionList::sharesWith(const KivoOptionList& other) const {
  if (size() != other.size()) return false;
  if (!base_.isSharedWith(other.base_) || !head_.isSharedWith(other.head_)) return false;
  if (rows_.has_value() != other.rows_.has_value()) return false;
  return !rows_ || rows_->isSharedWith(*other.rows_);
}

bool KivoOptionList::sameRowsAs(const KivoOptionList& other) const {
  if (sharesWith(other)) return true;
  if (size() != other.size() || !base_.isSharedWith(other.base_) || !head_.isSharedWith(other.head_)) return false;
  if (rows_.has_value() != other.rows_.has_value()) return false;
  return !rows_ || *rows_ == *other.rows_;
}

QList<KivoOption> KivoOptionList::toList() const {
  if (!rows_ && head_.isEmpty()) return base_;
  QList<KivoOption> out;
  out.reserve(size());
  for (const KivoOption& o : *this) out.append(o);
  return out;
}

void KivoVisual::paint(QPainter* painter, const QRectF& box) const {
  if (paint_ && *paint_) (*paint_)(painter, box);
}

}  // namespace kivo::ui
