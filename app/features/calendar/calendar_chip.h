#pragma once
// The event chip every calendar view draws: a tinted box in the event's
// colour with a 2-px bar on its left and one line of text (the start and
// the title of a timed event), and its tooltip. Views paint chips
// themselves (no widget per chip) and hit-test them for taps and tooltips.
#include "app_export.h"

#include <QCborMap>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QRectF>
#include <QString>
#include <optional>

class QPainter;

namespace kivo::ui {
class Theme;
}
namespace kivo::calendar {
struct EventFacts;
}

namespace kivo::features::calendar_chip {

// A chip's height where chips stand in a row (all-day row, month cells).
inline constexpr qreal kHeight = 21;
inline constexpr qreal kTextSize = 11;

// "HH:mm" of a local time in the formatting locale (cached by minute: a
// view shows hundreds of them).
KIVO_APP_EXPORT QString timeText(const QDateTime& local);

// What a chip shows: its colour and its text.
struct Look {
  QColor color;
  QString text;
};
// The start (when it reads and the event is not all-day), a space and the
// title; else the title alone.
KIVO_APP_EXPORT Look look(const QCborMap& event, const std::optional<QDateTime>& start);
KIVO_APP_EXPORT Look look(const QCborMap& event);
// The same from the facts the page read when the event loaded.
KIVO_APP_EXPORT Look look(const calendar::EventFacts& facts);
// The title, a line break and the start as "EEE d MMM, HH:mm" (nothing
// after the break when the start does not read).
KIVO_APP_EXPORT QString tooltip(const QCborMap& event);

// The event's times as a reader hears them: "calendar.allDay" for an
// all-day event, else its start and end as "HH:mm – HH:mm" (the start alone
// when the end does not read; nothing when the start does not).
KIVO_APP_EXPORT QString timesText(const QCborMap& event);
// What assistive technology names a chip or row: the title, then the times.
KIVO_APP_EXPORT QString accessibleName(const QCborMap& event);

// Paints a chip in `box`. `font` is the chip font (`font()`), made once per
// paint by the caller; `opacity` dims a chip being dragged.
KIVO_APP_EXPORT QFont font();
KIVO_APP_EXPORT void paint(QPainter& painter, const QRectF& box, const Look& look, const ui::Theme& theme,
                           const QFont& font, qreal opacity = 1.0);

}  // namespace kivo::features::calendar_chip
