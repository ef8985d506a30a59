#include "features/calendar/calendar_chip.h"

#include "core/api/json_values.h"
#include "core/calendar/calendar_functions.h"
#include "core/calendar/calendar_layout.h"
#include "core/i18n/date_patterns.h"
#include "core/i18n/text.h"
#include "ui/theme/theme.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLocale>
#include <QPainter>
#include <unordered_map>

namespace kivo::features::calendar_chip {

namespace calendar_chip_detail {

// Eliding lays the whole text out; a view paints the same chips at the same
// widths frame after frame (and again after a relayout, or in a new view of
// the same events), so the results are kept by text, width and font. Chips
// are painted on the UI thread only. The cache starts again past 8,192.
QString elided(const QString& text, const QFont& font, qreal width) {
  struct Key {
    QString text;
    qreal width;
    QString font;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const { return qHashMulti(0, k.text, k.width, k.font); }
  };
  static std::unordered_map<Key, QString, KeyHash> cache;
  static QFont lastFont;
  static QString lastFontKey;
  if (lastFontKey.isEmpty() || !(font == lastFont)) {
    lastFont = font;
    lastFontKey = font.key();
  }
  Key key{text, width, lastFontKey};
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  QString result = QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
  if (cache.size() >= 8192) cache.clear();
  cache.emplace(std::move(key), result);
  return result;
}

}  // namespace calendar_chip_detail

QString timeText(const QDateTime& local) {
  // The pattern's digits and separators depend only on the locale and the
  // wall-clock minute.
  static QString cachedLocale;
  static QHash<int, QString> cache;
  const QString name = QLocale().name();
  if (name != cachedLocale) {
    cache.clear();
    cachedLocale = name;
  }
  const int minute = local.time().hour() * 60 + local.time().minute();
  auto it = cache.constFind(minute);
  if (it != cache.constEnd()) return *it;
  const QString text = date_patterns::formatPattern(local, QStringLiteral("HH:mm"));
  cache.insert(minute, text);
  return text;
}

Look look(const QCborMap& event, const std::optional<QDateTime>& start) {
  const QString title = JsonValues::text(event, QStringLiteral("title"));
  Look l{calendar::eventColor(event), title};
  if (start && !JsonValues::flag(event, QStringLiteral("all_day"))) l.text = timeText(*start) + u' ' + title;
  return l;
}

Look look(const calendar::EventFacts& facts) {
  Look l{facts.color, facts.title};
  if (facts.times && !facts.allDay) l.text = timeText(facts.times->start) + u' ' + facts.title;
  return l;
}

Look look(const QCborMap& event) { return look(event, calendar::calendarTime(event.value(QStringLiteral("starts_at")))); }

QString timesText(const QCborMap& event) {
  if (JsonValues::flag(event, QStringLiteral("all_day"))) return i18n::text(QStringLiteral("calendar.allDay"));
  const auto start = calendar::calendarTime(event.value(QStringLiteral("starts_at")));
  const auto end = calendar::calendarTime(event.value(QStringLiteral("ends_at")));
  QString text;
  if (start) text = timeText(*start);
  if (start && end) text += QStringLiteral(" – ") + timeText(*end);
  return text;
}

QString accessibleName(const QCborMap& event) {
  const QString title = JsonValues::text(event, QStringLiteral("title"));
  const QString times = timesText(event);
  return times.isEmpty() ? title : title + QStringLiteral(", ") + times;
}

QString tooltip(const QCborMap& event) {
  const auto start = calendar::calendarTime(event.value(QStringLiteral("starts_at")));
  return JsonValues::text(event, QStringLiteral("title")) + u'\n' +
         (start ? date_patterns::formatPattern(*start, QStringLiteral("EEE d MMM, HH:mm")) : QString());
}

QFont font() { return ui::Theme::font(kTextSize); }


void paint(QPainter& painter, const QRectF& box, const Look& look, const ui::Theme& theme, const QFont& font,
           qreal opacity) {
  if (box.width() <= 0 || box.height() <= 0) return;
  // Views paint hundreds of chips a frame: plain fills, no clip paths.
  const qreal before = painter.opacity();
  if (opacity != 1.0) painter.setOpacity(before * opacity);
  QColor fill = look.color;
  fill.setAlphaF(0.10f);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(box, 2, 2);
  painter.fillRect(QRectF(box.left(), box.top(), std::min<qreal>(2, box.width()), box.height()), look.color);
  // 5 px across (after the bar) and 4 px down; a chip in a row is centred
  // on its line so that larger text still fits its slot.
  const QRectF text = box.adjusted(2 + 5, 0, -5, 0);
  if (text.width() > 4) {
    painter.setFont(font);
    painter.setPen(theme.scheme.onSurface);
    const QFontMetricsF metrics(font);
    const bool row = box.height() < metrics.height() + 8 + 4;
    const QRectF line = row ? text : text.adjusted(0, 4, 0, 0);
    painter.drawText(line, Qt::AlignLeft | (row ? Qt::AlignVCenter : Qt::AlignTop) | Qt::TextSingleLine,
                     calendar_chip_detail::elided(look.text, font, line.width()));
  }
  if (opacity != 1.0) painter.setOpacity(before);
}

}  // namespace kivo::features::calendar_chip
