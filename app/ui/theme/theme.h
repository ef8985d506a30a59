#pragma once
// The app's look: the light and dark themes, the denser desktop theme laid
// over them, the type scale, the compact-controls scope and the layout
// predicates. A kit widget asks `Theme::of(this)` for the theme that
// applies where it stands (see docs/architecture.md, "UI kit").
#include "app_export.h"
#include "ui/kit/tokens.h"

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QObject>
#include <QPalette>
#include <QSize>
#include <QStringList>
#include <QWidget>
#include <optional>

namespace kivo::ui {

enum class Brightness { Light, Dark };
enum class ThemeMode { System, Light, Dark };

// The colour roles of a theme. The roles the app sets itself are fixed; the
// rest come from a tonal palette seeded with the app's primary colour.
struct KIVO_APP_EXPORT ColorScheme {
  Brightness brightness = Brightness::Light;
  QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
  QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
  QColor tertiary, onTertiary;
  QColor error, onError, errorContainer, onErrorContainer;
  QColor background, onBackground;
  QColor surface, onSurface, onSurfaceVariant, surfaceVariant;
  QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
      surfaceContainerHighest;
  QColor outline, outlineVariant;
  QColor shadow, scrim, inverseSurface, onInverseSurface, inversePrimary;
};

// One text style; a size of 0 keeps the default (the widget's font size).
struct KIVO_APP_EXPORT TextStyle {
  qreal size = 0;
  int weight = 400;
  qreal lineHeight = 0;  // multiple of the size; 0 = the font's own
  QColor color;          // invalid = the surrounding colour
};

struct KIVO_APP_EXPORT TextTheme {
  TextStyle displayLarge, displayMedium, displaySmall;
  TextStyle headlineLarge, headlineMedium, headlineSmall;
  TextStyle titleLarge, titleMedium, titleSmall;
  TextStyle bodyLarge, bodyMedium, bodySmall;
  TextStyle labelLarge, labelMedium, labelSmall;
};

// Sizes and shapes of the kit's controls.
struct KIVO_APP_EXPORT ButtonStyle {
  QSize minimumSize;
  int radius = 6;
  QMargins padding{16, 0, 16, 0};
  qreal textSize = 14;
  int textWeight = 500;
};
struct KIVO_APP_EXPORT InputStyle {
  bool dense = false;
  QMargins padding{15, 15, 15, 15};
  int radius = 6;
  qreal hintSize = 14;
  QSize affixMinimum{48, 48};
};
struct KIVO_APP_EXPORT ListTileStyle {
  bool dense = false;
  qreal titleSize = 16;
  qreal subtitleSize = 14;
  QMargins padding{16, 0, 24, 0};
  int leadingGap = 16;
  int minVerticalPadding = 8;
  int minLeadingWidth = 40;
};
struct KIVO_APP_EXPORT DialogStyle {
  int radius = 6;
  qreal titleSize = 18;
  qreal contentSize = 14;
};
struct KIVO_APP_EXPORT ChipStyle {
  qreal labelSize = 14;
  int radius = 8;
  QColor selectedColor;
};

class KIVO_APP_EXPORT Theme {
 public:
  Brightness brightness = Brightness::Light;
  bool desktop = false;  // the denser desktop theme
  ColorScheme scheme;
  std::optional<KivoTokens> tokens;  // themes built by the app always carry them
  TextTheme text;
  QColor scaffoldBackground;
  QColor drawerBackground;
  QColor selectionColor;
  qreal iconSize = 24;
  QColor iconColor;
  ButtonStyle filledButton, outlinedButton, textButton, iconButton;
  InputStyle input;
  ListTileStyle listTile;
  DialogStyle dialog;
  ChipStyle chip;
  int cardRadius = 6;
  int popupRadius = 4;
  QColor messageBarBackground, messageBarText;
  qreal messageBarTextSize = 14;
  QColor checkboxBorder, checkboxDisabledFill, checkboxDisabledCheck;

  // The light or dark theme of the app.
  static Theme kivoTheme(Brightness brightness);
  // `base` with the denser desktop sizes and type.
  static Theme desktopTheme(const Theme& base);

  // The theme that applies to `widget`: the nearest theme scope's, else the
  // app's current theme; under the desktop layout, its desktop form.
  static const Theme& of(const QWidget* widget);

  const KivoTokens& tokensOrDefault() const;
  bool isDark() const { return brightness == Brightness::Dark; }

  // The kit's typeface at `style`, with the user's text scale applied.
  static QFont font(const TextStyle& style);
  static QFont font(qreal pixelSize, int weight = 400);
  // The family list every text style uses, in fallback order.
  static QStringList fontFamilies();

  // A palette of this theme's colours for plain Qt widgets (window = page
  // canvas, text = on surface, base = surface, highlight = selection).
  QPalette palette() const;
};

// Holds the app's theme mode and the current light and dark themes. The
// start-up code reads "kivo.theme" and calls setThemeMode.
class KIVO_APP_EXPORT ThemeController : public QObject {
  Q_OBJECT
 public:
  static ThemeController* instance();

  ThemeMode themeMode() const { return mode_; }
  void setThemeMode(ThemeMode mode);
  // The platform's preference while the mode is System.
  void setSystemBrightness(Brightness brightness);
  Brightness brightness() const;

  // Gives the application the current theme's palette and font (the root
  // view calls it at start and after every change).
  void applyToApplication() const;

  // The themes; addresses stay valid for the life of the process.
  const Theme& theme() const;
  const Theme& theme(Brightness b, bool desktop) const;

 Q_SIGNALS:
  // The brightness is about to change (still the old theme): the root view
  // takes its picture of the old look here for the transition.
  void aboutToChange();
  void changed();

 private:
  ThemeController();
  ThemeMode mode_ = ThemeMode::System;
  Brightness system_ = Brightness::Light;
  Theme light_, dark_, desktopLight_, desktopDark_;
};

// A subtree shown in a given brightness regardless of the app's mode (the
// gallery shows both side by side; a preview card may show the other one).
class KIVO_APP_EXPORT ThemeScope : public QWidget {
  Q_OBJECT
 public:
  explicit ThemeScope(std::optional<Brightness> brightness, QWidget* parent = nullptr);
  std::optional<Brightness> brightness() const { return brightness_; }
  void setBrightness(std::optional<Brightness> brightness);

 Q_SIGNALS:
  void changed();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void applyPalette();
  std::optional<Brightness> brightness_;
};

// Lays the desktop theme over its child and marks the subtree for compact
// controls. The marker never changes, so nothing listens to it.
class KIVO_APP_EXPORT KivoCompactControls : public QWidget {
  Q_OBJECT
 public:
  explicit KivoCompactControls(QWidget* child = nullptr, QWidget* parent = nullptr);
  void setChild(QWidget* child);
  QWidget* child() const { return child_; }
  // True when `widget` lies inside a compact-controls scope.
  static bool of(const QWidget* widget);

 private:
  QWidget* child_ = nullptr;
};

// Status-bar styling for mobile platforms; on the desktop it shows its child
// unchanged.
struct KIVO_APP_EXPORT StatusStyle {
  bool transparentBar = true;
  bool darkBar = false;    // bar brightness dark
  bool lightIcons = false;
};
class KIVO_APP_EXPORT KivoStatusBar : public QWidget {
  Q_OBJECT
 public:
  explicit KivoStatusBar(QWidget* child, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }

 private:
  QWidget* child_;
};

namespace status_bar {
KIVO_APP_EXPORT StatusStyle statusStyleOver(const QColor& colour);
}

namespace rich_text {
// The rich-text editor's paragraph and placeholder styles.
struct KIVO_APP_EXPORT RichTextStyles {
  TextStyle paragraph;
  int paragraphSpacingBelow = 8;
  TextStyle placeholder;
};
KIVO_APP_EXPORT RichTextStyles kivoRichTextStyles(const QWidget* widget);
}  // namespace rich_text

namespace theme {
// True on a desktop platform, elsewhere when the window is at least 1000 wide.
KIVO_APP_EXPORT bool desktopLayout(const QWidget* widget);
// True when the window is at least 640 wide (the wide shell).
KIVO_APP_EXPORT bool desktopShellLayout(const QWidget* widget);
// The page background: the scaffold colour under the desktop layout, else surface.
KIVO_APP_EXPORT QColor pageCanvas(const QWidget* widget);
// Shows a short-lived message bar with the text of `errorKeyOrText` in the
// nearest message-bar host.
KIVO_APP_EXPORT void showError(const QWidget* widget, const QString& errorKeyOrText);
// The user-facing text of a failure: its key translated, else its message.
KIVO_APP_EXPORT void showError(const QWidget* widget, const std::exception& error);
// Registers the embedded fonts and reads the icon names on a pool thread,
// and returns at once. Registering the first font makes Qt read the whole
// system font list; started first thing, that overlaps the other start-up
// steps instead of holding up the first frame (a view that needs the fonts
// sooner waits for the registration under way).
KIVO_APP_EXPORT void loadAssetsInBackground();
}  // namespace theme

}  // namespace kivo::ui
