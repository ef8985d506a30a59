#include "ui/theme/icons.h"

#include "ui/theme/fonts.h"

#include <QByteArrayView>
#include <QHash>
#include <QPainter>
#include <QResource>

namespace kivo::ui::icons {

namespace icons_detail {

bool isNameChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the entries `"name": xxxx` (four hex digits) of the icon font's
// code-point list, one a line; other lines are skipped. A plain scan: the
// list has over two thousand entries and the first icon waits for it.
QHash<QString, char16_t> parseCodepoints(QByteArrayView text) {
  QHash<QString, char16_t> table;
  table.reserve(2400);
  qsizetype at = 0;
  while (at < text.size()) {
    qsizetype end = text.indexOf('\n', at);
    if (end < 0) end = text.size();
    const QByteArrayView line = text.sliced(at, end - at);
    at = end + 1;
    const qsizetype open = line.indexOf('"');
    if (open < 0) continue;
    qsizetype i = open + 1;
    while (i < line.size() && isNameChar(line[i])) ++i;
    if (i == open + 1 || i >= line.size() || line[i] != '"') continue;
    const QByteArrayView name = line.sliced(open + 1, i - open - 1);
    ++i;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size() || line[i] != ':') continue;
    ++i;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    int code = 0;
    int digits = 0;
    while (i < line.size() && hexDigit(line[i]) >= 0 && digits < 5) {
      code = code * 16 + hexDigit(line[i]);
      ++digits;
      ++i;
    }
    if (digits != 4) continue;
    table.insert(QString::fromLatin1(name), char16_t(code));
  }
  return table;
}

// Name → code point, read from the icon font's code-point list.
const QHash<QString, char16_t>& codepoints() {
  static const QHash<QString, char16_t> table = [] {
    QHash<QString, char16_t> t;
    const QResource list(QStringLiteral(":/kivo/fonts/icon-codepoints.txt"));
    if (list.isValid()) t = parseCodepoints(list.uncompressedData());
    if (t.isEmpty()) {
      // The kit's own glyphs, should the list be missing.
      t = {{QStringLiteral("close"), 0xe5cd},         {QStringLiteral("refresh"), 0xe5d5},
           {QStringLiteral("search"), 0xe8b6},        {QStringLiteral("check_circle"), 0xe86c},
           {QStringLiteral("error_outline"), 0xe001}, {QStringLiteral("warning"), 0xe002},
           {QStringLiteral("inbox"), 0xe156},         {QStringLiteral("bookmark"), 0xe866},
           {QStringLiteral("arrow_back"), 0xe5c4},    {QStringLiteral("menu"), 0xe5d2},
           {QStringLiteral("expand_more"), 0xe5cf},   {QStringLiteral("info"), 0xe88e}};
    }
    return t;
  }();
  return table;
}

}  // namespace icons_detail

void preload() { (void)icons_detail::codepoints(); }

QChar glyph(const QString& name) { return QChar(icons_detail::codepoints().value(name, 0)); }

bool available() { return !fonts::iconFamily().isEmpty(); }

QFont font(qreal pixelSize) {
  QFont f(fonts::iconFamily());
  f.setPixelSize(std::max(1, int(pixelSize + 0.5)));
  f.setStyleStrategy(QFont::NoFontMerging);
  return f;
}

void paint(QPainter* painter, const QRectF& rect, const QString& name, qreal size, const QColor& color) {
  const QChar c = glyph(name);
  if (c.isNull()) return;
  painter->save();
  painter->setRenderHint(QPainter::TextAntialiasing);
  painter->setFont(font(size));
  painter->setPen(color);
  painter->drawText(rect, Qt::AlignCenter, QString(c));
  painter->restore();
}

QPixmap pixmap(const QString& name, int size, const QColor& color, qreal dpr) {
  QPixmap pm(QSize(size, size) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  paint(&p, QRectF(0, 0, size, size), name, size, color);
  return pm;
}

QIcon icon(const QString& name, int size, const QColor& color) {
  QIcon i;
  i.addPixmap(pixmap(name, size, color, 1.0));
  i.addPixmap(pixmap(name, size, color, 2.0));
  return i;
}

}  // namespace kivo::ui::icons

namespace kivo::ui {

IconView::IconView(const QString& name, qreal size, const QColor& color, QWidget* parent)
    : QWidget(parent), name_(name), size_(size), color_(color) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::NoFocus);
  setFixedSize(sizeHint());
}

void IconView::setGlyph(const QString& name) {
  if (name_ == name) return;
  name_ = name;
  update();
}

void IconView::setIconSize(qreal size) {
  if (qFuzzyCompare(size_, size)) return;
  size_ = size;
  setFixedSize(sizeHint());
  update();
}

void IconView::setColor(const QColor& color) {
  if (color_ == color) return;
  color_ = color;
  update();
}

QSize IconView::sizeHint() const {
  const int s = int(std::ceil(size_));
  return {s, s};
}

void IconView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  icons::paint(&p, rect(), name_, size_, color_.isValid() ? color_ : palette().color(QPalette::WindowText));
}

}  // namespace kivo::ui
