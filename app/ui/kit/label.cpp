#include "ui/kit/label.h"

#include <QResizeEvent>

namespace kivo::ui {

Label::Label(const QString& text, QWidget* parent) : QLabel(parent) {
  QLabel::setTextFormat(Qt::PlainText);
  setTextInteractionFlags(Qt::NoTextInteraction);
  setText(text);
}

void Label::setText(const QString& text) {
  text_ = text;
  updateShown();
}

void Label::setTextStyle(const TextStyle& style, const QColor& color) {
  setFont(Theme::font(style));
  const QColor c = color.isValid() ? color : style.color;
  if (c.isValid()) setTextColor(c);
}

void Label::setTextColor(const QColor& color) {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, color);
  p.setColor(QPalette::Text, color);
  setPalette(p);
}

void Label::setElideMode(Qt::TextElideMode mode) {
  elide_ = mode;
  setWordWrap(mode == Qt::ElideNone ? wordWrap() : false);
  if (mode != Qt::ElideNone) setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
  updateShown();
}

QSize Label::minimumSizeHint() const {
  if (elide_ == Qt::ElideNone) return QLabel::minimumSizeHint();
  return {0, fontMetrics().height()};
}

void Label::resizeEvent(QResizeEvent* e) {
  QLabel::resizeEvent(e);
  if (elide_ != Qt::ElideNone) updateShown();
}

void Label::updateShown() {
  const QString shown = elide_ == Qt::ElideNone ? text_ : fontMetrics().elidedText(text_, elide_, width());
  if (QLabel::text() != shown) QLabel::setText(shown);
  if (accessibleName() != text_) setAccessibleName(text_);
}

}  // namespace kivo::ui
