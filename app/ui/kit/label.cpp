#include "ui/kit/label.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QResizeEvent>
#include <QTextLayout>
#include <cmath>

namespace kivo::ui {

int wrapped_text::lineCount(const QString& text, const QFont& font, int width, QTextOption::WrapMode mode, int cap) {
  QTextOption option;
  option.setWrapMode(mode);
  int lines = 0;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    QTextLayout layout(paragraph, font);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid() && lines < cap; line = layout.createLine()) {
      line.setLineWidth(std::max(1, width));
      ++lines;
    }
    layout.endLayout();
    if (lines >= cap) return cap;
  }
  return std::max(1, lines);
}

QString wrapped_text::clampLines(const QString& text, const QFont& font, int width, int maxLines) {
  if (maxLines <= 0 || text.isEmpty()) return text;
  QString laidOut = text;
  laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
  // The same wrapping as a word-wrapped label (QFontMetrics with Qt::TextWordWrap).
  QTextLayout layout(laidOut, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  QList<QTextLine> lines;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(std::max(1, width));
    lines.append(line);
    if (lines.size() > maxLines) break;
  }
  layout.endLayout();
  if (lines.size() <= maxLines) return text;
  QStringList kept;
  for (int i = 0; i < maxLines - 1; ++i) {
    QString part = laidOut.mid(lines[i].textStart(), lines[i].textLength());
    while (!part.isEmpty() && (part.back().isSpace() || part.back() == QChar::LineSeparator)) part.chop(1);
    kept.append(part);
  }
  QString rest = laidOut.mid(lines[maxLines - 1].textStart());
  rest.replace(QChar::LineSeparator, QLatin1Char(' '));
  kept.append(QFontMetrics(font).elidedText(rest, Qt::ElideRight, std::max(1, width)));
  return kept.join(QLatin1Char('\n'));
}

Label::Label(const QString& text, QWidget* parent) : QLabel(parent) {
  QLabel::setTextFormat(Qt::PlainText);
  setTextInteractionFlags(Qt::NoTextInteraction);
  setText(text);
}

void Label::setText(const QString& text) {
  const bool changed = text != text_;
  text_ = text;
  updateShown();
  // The shown text may stay the same while the whole one, and so the hint, changed.
  if (changed && elide_ != Qt::ElideNone) updateGeometry();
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

void Label::setMaxLines(int lines) {
  maxLines_ = std::max(0, lines);
  if (maxLines_ > 0) setWordWrap(true);
  updateShown();
  updateGeometry();
}

bool Label::hasHeightForWidth() const {
  // A caller's setSizePolicy() drops QLabel's height-for-width flag; a
  // wrapping label keeps measuring its height by its width regardless.
  return elide_ == Qt::ElideNone && (wordWrap() || QLabel::hasHeightForWidth());
}

int Label::textWidth(int width) const {
  const QMargins m = contentsMargins();
  return width - m.left() - m.right() - 2 * margin();
}

int Label::heightForWidth(int width) const {
  if (!hasHeightForWidth()) return QLabel::heightForWidth(width);
  // A box layout measures an item at the layout's width even when the
  // widget is narrower (a maximum width under an alignment).
  width = std::min(width, maximumWidth());
  const QString text = QLabel::text();
  const QFont f = font();
  const QMargins margins = contentsMargins();
  const bool wrap = wordWrap();
  for (const MeasuredHeight& m : measured_) {
    if (m.width == width && m.maxLines == maxLines_ && m.margin == margin() && m.indent == indent() && m.wrap == wrap &&
        m.margins == margins && m.text == text && m.font == f)
      return m.height;
  }
  const int height = measureHeight(width);
  measured_[nextMeasured_] = {width, height, text, f, margins, margin(), indent(), maxLines_, wrap};
  nextMeasured_ = (nextMeasured_ + 1) % 2;
  return height;
}

int Label::measureHeight(int width) const {
  if (maxLines_ <= 0) return QLabel::heightForWidth(width);
  const int w = textWidth(width);
  const QString shown = wrapped_text::clampLines(text_, font(), w, maxLines_);
  const QRect box = fontMetrics().boundingRect(QRect(0, 0, std::max(1, w), QWIDGETSIZE_MAX), Qt::TextWordWrap, shown);
  const QMargins m = contentsMargins();
  return box.height() + m.top() + m.bottom() + 2 * margin();
}

QSize Label::sizeHint() const {
  QSize hint = QLabel::sizeHint();
  if (elide_ == Qt::ElideNone) return hint;
  // QLabel measures the text it shows, which is already cut to the width the
  // label had; asking for that again would keep it cut once there is room.
  const QMargins m = contentsMargins();
  hint.setWidth(int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text_))) + m.left() + m.right() + 2 * margin());
  return hint;
}

QSize Label::minimumSizeHint() const {
  if (elide_ == Qt::ElideNone) return QLabel::minimumSizeHint();
  return {0, fontMetrics().height()};
}

void Label::resizeEvent(QResizeEvent* e) {
  QLabel::resizeEvent(e);
  if (elide_ != Qt::ElideNone || maxLines_ > 0) updateShown();
}

void Label::changeEvent(QEvent* e) {
  QLabel::changeEvent(e);
  if (e->type() == QEvent::FontChange && (elide_ != Qt::ElideNone || maxLines_ > 0)) updateShown();
}

QString Label::shownFor(int width) const {
  if (elide_ != Qt::ElideNone) return fontMetrics().elidedText(text_, elide_, width);
  if (maxLines_ > 0) return wrapped_text::clampLines(text_, font(), textWidth(width), maxLines_);
  return text_;
}

void Label::updateShown() {
  const QString shown = shownFor(width());
  if (QLabel::text() != shown) QLabel::setText(shown);
  if (accessibleName() != text_) setAccessibleName(text_);
}

}  // namespace kivo::ui
