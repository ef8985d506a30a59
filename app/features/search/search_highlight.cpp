#include "features/search/search_highlight.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>
#include <memory>

#include "ui/kit/tokens.h"

namespace kivo::search_highlight {

QList<std::pair<qsizetype, qsizetype>> matches(const QString& text, const QString& query) {
  QList<std::pair<qsizetype, qsizetype>> out;
  if (query.isEmpty() || text.isEmpty()) return out;
  const QRegularExpression pattern(QRegularExpression::escape(query),
                                   QRegularExpression::CaseInsensitiveOption |
                                       QRegularExpression::UseUnicodePropertiesOption);
  auto it = pattern.globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    if (m.capturedLength() > 0) out.append({m.capturedStart(), m.capturedLength()});
  }
  return out;
}

}  // namespace kivo::search_highlight

namespace kivo::ui {

// The lines of the text at one width: each a layout of its own so the last
// shown line can carry its ellipsis.
struct SearchHighlight::Laid {
  std::vector<std::unique_ptr<QTextLayout>> lines;
  QStringList texts;
  qreal lineHeight = 0;
  int height() const { return int(std::ceil(lineHeight * std::max<size_t>(1, lines.size()))); }
};

namespace search_highlight_detail {

QList<QTextLayout::FormatRange> highlightFormats(const QList<std::pair<qsizetype, qsizetype>>& marks, qsizetype from,
                                                 qsizetype length, const QColor& accent) {
  QList<QTextLayout::FormatRange> out;
  for (const auto& [start, size] : marks) {
    const qsizetype a = std::max(start, from);
    const qsizetype b = std::min(start + size, from + length);
    if (b <= a) continue;
    QTextLayout::FormatRange range;
    range.start = int(a - from);
    range.length = int(b - a);
    range.format.setFontWeight(QFont::Bold);
    range.format.setForeground(accent);
    range.format.setBackground(withOpacity(accent, SearchHighlight::kMarkOpacity));
    out.append(range);
  }
  return out;
}

std::unique_ptr<QTextLayout> oneLine(const QString& text, const QFont& font, qreal width,
                                     QList<QTextLayout::FormatRange> formats) {
  auto layout = std::make_unique<QTextLayout>(text, font);
  layout->setFormats(formats);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout->setTextOption(option);
  layout->beginLayout();
  QTextLine line = layout->createLine();
  if (line.isValid()) line.setLineWidth(width);
  layout->endLayout();
  return layout;
}

}  // namespace search_highlight_detail

SearchHighlight::SearchHighlight(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  marks_ = search_highlight::matches(params_.text, params_.query);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  setAccessibleName(params_.text);
  refreshEnvironment(true);
}

void SearchHighlight::setParams(const Params& params) {
  params_ = params;
  marks_ = search_highlight::matches(params_.text, params_.query);
  setAccessibleName(params_.text);
  updateGeometry();
  update();
}

QFont SearchHighlight::font() const { return Theme::font(params_.style); }

SearchHighlight::Laid SearchHighlight::layOut(int width) const {
  using namespace search_highlight_detail;
  Laid laid;
  const QFont regular = font();
  QFont bold = regular;
  bold.setWeight(QFont::Bold);
  const QFontMetricsF metrics(regular);
  // The font's own line spacing, as the kit's labels beside it use.
  laid.lineHeight = metrics.lineSpacing();
  const QString& text = params_.text;
  const QColor accent = theme().scheme.primary;
  const qreal w = std::max(1, width);
  const int maxLines = std::max(1, params_.lines);
  // Break the whole text into lines first, then keep the first ones.
  QTextLayout whole(text, regular);
  whole.setFormats(highlightFormats(marks_, 0, text.size(), accent));
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  whole.setTextOption(option);
  whole.beginLayout();
  QList<std::pair<int, int>> spans;
  for (QTextLine line = whole.createLine(); line.isValid(); line = whole.createLine()) {
    line.setLineWidth(w);
    spans.append({line.textStart(), line.textLength()});
  }
  whole.endLayout();
  if (spans.isEmpty()) spans.append({0, 0});
  const int shown = std::min<int>(maxLines, spans.size());
  for (int i = 0; i < shown; ++i) {
    const auto [start, length] = spans.at(i);
    const bool last = i == shown - 1;
    const bool cut = last && shown < spans.size();
    QString piece = cut ? text.mid(start) : text.mid(start, length);
    if (!cut) {
      while (piece.endsWith(QLatin1Char(' ')) || piece.endsWith(QLatin1Char('\n'))) piece.chop(1);
    } else {
      // Measured in bold, so marked words never push the ellipsis out.
      piece.replace(QLatin1Char('\n'), QLatin1Char(' '));
      piece = QFontMetricsF(bold).elidedText(piece, Qt::ElideRight, w);
    }
    const qsizetype kept = piece.endsWith(QChar(0x2026)) && cut ? piece.size() - 1 : piece.size();
    laid.texts.append(piece);
    laid.lines.push_back(oneLine(piece, regular, w, highlightFormats(marks_, start, kept, accent)));
  }
  return laid;
}

QString SearchHighlight::shownText() const { return layOut(width()).texts.join(QLatin1Char('\n')); }

int SearchHighlight::heightForWidth(int width) const { return layOut(width).height(); }

QSize SearchHighlight::sizeHint() const {
  const QFontMetricsF metrics(font());
  const int natural = int(std::ceil(metrics.horizontalAdvance(params_.text))) + 2;
  const int w = width() > 0 ? width() : std::min(natural, 480);
  return {std::min(natural, 480), heightForWidth(w)};
}

QSize SearchHighlight::minimumSizeHint() const { return {0, heightForWidth(std::max(1, width()))}; }

void SearchHighlight::environmentChanged() {
  updateGeometry();
  update();
}

void SearchHighlight::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(params_.style.color.isValid() ? params_.style.color : theme().scheme.onSurface);
  const Laid laid = layOut(width());
  qreal y = 0;
  for (const auto& line : laid.lines) {
    line->draw(&p, QPointF(0, y));
    y += laid.lineHeight;
  }
}

}  // namespace kivo::ui
