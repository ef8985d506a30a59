#include "ui/icons.h"

#include "ui/fonts.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>

namespace kivo::ui::icons {

namespace {
// Name → code point, read from the icon font's code-point list.
const QHash<QString, char16_t>& codepoints() {
  static const QHash<QString, char16_t> table = [] {
    QHash<QString, char16_t> t;
    QFile f(QStringLiteral(":/kivo/fonts/icon-codepoints.txt"));
    if (f.open(QIODevice::ReadOnly)) {
      static const QRegularExpression line(QStringLiteral(R"re("([a-z0-9_]+)"\s*:\s*([0-9a-fA-F]{4}))re"));
      const QString text = QString::fromUtf8(f.readAll());
      auto it = line.globalMatch(text);
      while (it.hasNext()) {
        const auto m = it.next();
        t.insert(m.captured(1), char16_t(m.captured(2).toUShort(nullptr, 16)));
      }
    }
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
}  // namespace

QChar glyph(const QString& name) { return QChar(codepoints().value(name, 0)); }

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
