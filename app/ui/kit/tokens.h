#pragma once
// The design tokens: colours the kit reads that the colour scheme has no
// role for (tones of tags and notices, fills, borders, chart colours).
#include "app_export.h"

#include <QColor>
#include <array>

class QWidget;

namespace kivo::ui {

struct KIVO_APP_EXPORT KivoTokens {
  QColor success;
  QColor warning;
  QColor error;
  QColor neutral;
  QColor blue;
  QColor teal;
  QColor amber;
  QColor purple;
  QColor subtleFill;
  QColor fill;
  QColor mutedText;
  QColor border;
  QColor focusRing;
  QColor chartGrid;
  QColor chartAxis;
  std::array<QColor, 5> chartSeries;

  static const KivoTokens& light();
  static const KivoTokens& dark();

  // The tokens of the theme that applies to `widget`; the built-in set of
  // the scheme's brightness when that theme carries none.
  static const KivoTokens& of(const QWidget* widget);

  // Every colour interpolated linearly towards `other` at `t`; `*this`
  // unchanged when there is no other set.
  KivoTokens lerp(const KivoTokens* other, double t) const;

  bool operator==(const KivoTokens&) const = default;
};

// Linear interpolation of two ARGB colours.
KIVO_APP_EXPORT QColor lerpColor(const QColor& a, const QColor& b, double t);
// `c` with its alpha set to `opacity` (0..1) of full.
KIVO_APP_EXPORT QColor withOpacity(const QColor& c, double opacity);

}  // namespace kivo::ui
