#include "ui/theme/theme.h"

#include "core/i18n/text.h"
#include "ui/theme/fonts.h"
#include "ui/theme/icons.h"
#include "ui/kit/environment.h"
#include "ui/kit/kit_widget.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/scope.h"

#include <QApplication>
#include <QFuture>
#include <QPainter>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

namespace kivo::ui {

namespace {

QColor themeArgb(quint32 v) { return QColor::fromRgba(v); }

ColorScheme kivoScheme(Brightness b) {
  ColorScheme s;
  s.brightness = b;
  if (b == Brightness::Light) {
    // Seeded roles (tonal palette of the primary colour).
    s.primaryContainer = themeArgb(0xFFFFDAD4);
    s.onPrimaryContainer = themeArgb(0xFF3E0502);
    s.secondary = themeArgb(0xFF775651);
    s.onSecondary = themeArgb(0xFFFFFFFF);
    s.secondaryContainer = themeArgb(0xFFFFDAD4);
    s.onSecondaryContainer = themeArgb(0xFF2C1512);
    s.tertiary = themeArgb(0xFF705C2E);
    s.onTertiary = themeArgb(0xFFFFFFFF);
    s.onError = themeArgb(0xFFFFFFFF);
    s.errorContainer = themeArgb(0xFFFFDAD6);
    s.onErrorContainer = themeArgb(0xFF410002);
    s.background = themeArgb(0xFFFFF8F6);
    s.onBackground = themeArgb(0xFF231918);
    s.surfaceVariant = themeArgb(0xFFF5DDDA);
    s.outline = themeArgb(0xFF857370);
    s.inverseSurface = themeArgb(0xFF392E2C);
    s.onInverseSurface = themeArgb(0xFFFFEDEA);
    s.inversePrimary = themeArgb(0xFFFFB4A7);
    // The app's own roles.
    s.primary = themeArgb(0xFFC15B47);
    s.onPrimary = themeArgb(0xFFFFFFFF);
    s.onSurfaceVariant = themeArgb(0xFF5C6878);
    s.error = themeArgb(0xFFFF4D4F);
    s.surface = themeArgb(0xFFFFFFFF);
    s.onSurface = themeArgb(0xFF202B3C);
    s.outlineVariant = themeArgb(0xFFE5E7EB);
    s.surfaceContainerLowest = themeArgb(0xFFFFFFFF);
    s.surfaceContainerLow = themeArgb(0xFFFAFBFC);
    s.surfaceContainer = themeArgb(0xFFF4F5F7);
    s.surfaceContainerHigh = themeArgb(0xFFEEF0F3);
    s.surfaceContainerHighest = themeArgb(0xFFE8EBEF);
  } else {
    s.primaryContainer = themeArgb(0xFF7D2B1F);
    s.onPrimaryContainer = themeArgb(0xFFFFDAD4);
    s.secondary = themeArgb(0xFFE7BDB6);
    s.onSecondary = themeArgb(0xFF442925);
    s.secondaryContainer = themeArgb(0xFF5D3F3B);
    s.onSecondaryContainer = themeArgb(0xFFFFDAD4);
    s.tertiary = themeArgb(0xFFDEC48C);
    s.onTertiary = themeArgb(0xFF3E2E04);
    s.onError = themeArgb(0xFF690005);
    s.errorContainer = themeArgb(0xFF93000A);
    s.onErrorContainer = themeArgb(0xFFFFDAD6);
    s.background = themeArgb(0xFF1A1110);
    s.onBackground = themeArgb(0xFFF1DFDC);
    s.surfaceVariant = themeArgb(0xFF534341);
    s.outline = themeArgb(0xFFA08C89);
    s.inverseSurface = themeArgb(0xFFF1DFDC);
    s.onInverseSurface = themeArgb(0xFF392E2C);
    s.inversePrimary = themeArgb(0xFF9C4233);
    s.primary = themeArgb(0xFFF08E83);
    s.onPrimary = themeArgb(0xFF2A1310);
    s.onSurfaceVariant = themeArgb(0xFF9AA6B8);
    s.error = themeArgb(0xFFFF4D4F);
    s.surface = themeArgb(0xFF1B2432);
    s.onSurface = themeArgb(0xFFEDF1F8);
    s.outlineVariant = themeArgb(0xFF303C4E);
    s.surfaceContainerLowest = themeArgb(0xFF111722);
    s.surfaceContainerLow = themeArgb(0xFF171E2A);
    s.surfaceContainer = themeArgb(0xFF1B2432);
    s.surfaceContainerHigh = themeArgb(0xFF222B3A);
    s.surfaceContainerHighest = themeArgb(0xFF262D38);
  }
  s.shadow = themeArgb(0xFF000000);
  s.scrim = themeArgb(0xFF000000);
  return s;
}

// The toolkit's default type scale with the app's sizes merged in.
TextTheme kivoTextTheme() {
  TextTheme t;
  t.displayLarge = {40, 600};
  t.displayMedium = {34, 600};
  t.displaySmall = {28, 600};
  t.headlineLarge = {26, 600};
  t.headlineMedium = {22, 600};
  t.headlineSmall = {20, 600};
  t.titleLarge = {18, 600};
  t.titleMedium = {16, 500};
  t.titleSmall = {14, 500};
  t.bodyLarge = {16, 400};
  t.bodyMedium = {14, 400};
  t.bodySmall = {12, 400};
  t.labelLarge = {14, 500};
  t.labelMedium = {12, 500};
  t.labelSmall = {11, 500};
  return t;
}

}  // namespace

Theme Theme::kivoTheme(Brightness brightness) {
  Theme t;
  t.brightness = brightness;
  t.scheme = kivoScheme(brightness);
  const bool dark = brightness == Brightness::Dark;
  t.tokens = dark ? KivoTokens::dark() : KivoTokens::light();
  t.text = kivoTextTheme();
  t.scaffoldBackground = dark ? themeArgb(0xFF111722) : themeArgb(0xFFF4F5F7);
  t.drawerBackground = t.scaffoldBackground;
  t.selectionColor = withOpacity(t.scheme.primary, 0.28);
  t.iconSize = 24;
  t.iconColor = t.scheme.onSurfaceVariant;
  t.filledButton = {QSize(44, 42), 6, {16, 0, 16, 0}, 14, 500};
  t.outlinedButton = {QSize(44, 44), 6, {16, 0, 16, 0}, 14, 500};
  t.textButton = {QSize(64, 40), 20, {12, 0, 12, 0}, 14, 500};
  t.iconButton = {QSize(40, 40), 20, {8, 8, 8, 8}, 14, 500};
  t.input = {false, {15, 15, 15, 15}, 6, 14, {48, 48}};
  t.listTile = {};
  t.dialog = {6, 18, 14};
  t.chip = {14, 8, QColor()};
  t.cardRadius = 6;
  t.popupRadius = 4;
  t.messageBarBackground = t.scheme.inverseSurface;
  t.messageBarText = t.scheme.onInverseSurface;
  t.messageBarTextSize = 14;
  t.checkboxBorder = dark ? themeArgb(0xFF515761) : themeArgb(0xFFD9D9D9);
  t.checkboxDisabledFill = dark ? themeArgb(0xFF262D38) : themeArgb(0xFFF5F5F5);
  t.checkboxDisabledCheck = dark ? themeArgb(0xFF737B88) : themeArgb(0xFFBFBFBF);
  return t;
}

Theme Theme::desktopTheme(const Theme& base) {
  Theme t = base;
  t.desktop = true;
  const QColor onSurface = base.scheme.onSurface;
  t.text.bodyLarge = {13, 400, 1.4, onSurface};
  t.text.bodyMedium = {13, 400, 1.4, onSurface};
  t.text.bodySmall = {11, 400, 0, base.scheme.onSurfaceVariant};
  t.text.headlineSmall = {18, 600, 0, onSurface};
  t.text.titleLarge = {16, 600, 0, onSurface};
  t.text.titleMedium = {13, 500, 0, onSurface};
  t.text.titleSmall = {12, 500, 0, onSurface};
  t.text.labelLarge = {12, 500, 0, onSurface};
  t.iconSize = 18;
  t.iconColor = base.scheme.onSurfaceVariant;
  t.input = {true, {11, 7, 11, 7}, 4, 12, {32, 32}};
  const ButtonStyle control{QSize(32, 32), 4, {12, 0, 12, 0}, 12, 500};
  t.textButton = control;
  t.filledButton = control;
  t.outlinedButton = control;
  t.iconButton = {QSize(30, 30), 4, {6, 6, 6, 6}, 12, 500};
  t.listTile = {true, 13, 12, {12, 0, 12, 0}, 10, 6, 24};
  t.dialog = {6, 16, 13};
  t.popupRadius = 4;
  t.messageBarBackground = onSurface;
  t.messageBarText = base.scheme.surface;
  t.messageBarTextSize = 13;
  t.chip = {11, 4, base.tokens ? base.tokens->focusRing : KivoTokens::light().focusRing};
  return t;
}

QPalette Theme::palette() const {
  QPalette p;
  const QColor canvas = desktop ? scaffoldBackground : scheme.surface;
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(group, QPalette::Window, canvas);
    p.setColor(group, QPalette::WindowText, scheme.onSurface);
    p.setColor(group, QPalette::Base, scheme.surface);
    p.setColor(group, QPalette::AlternateBase, tokensOrDefault().subtleFill);
    p.setColor(group, QPalette::Text, scheme.onSurface);
    p.setColor(group, QPalette::ButtonText, scheme.onSurface);
    p.setColor(group, QPalette::Button, scheme.surface);
    p.setColor(group, QPalette::Highlight, selectionColor);
    p.setColor(group, QPalette::HighlightedText, scheme.onSurface);
    p.setColor(group, QPalette::PlaceholderText, withOpacity(scheme.onSurfaceVariant, 0.65));
    p.setColor(group, QPalette::ToolTipBase, scheme.inverseSurface);
    p.setColor(group, QPalette::ToolTipText, scheme.onInverseSurface);
    p.setColor(group, QPalette::Link, scheme.primary);
  }
  p.setColor(QPalette::Disabled, QPalette::Window, canvas);
  p.setColor(QPalette::Disabled, QPalette::Base, scaffoldBackground);
  p.setColor(QPalette::Disabled, QPalette::WindowText, withOpacity(scheme.onSurface, 0.38));
  p.setColor(QPalette::Disabled, QPalette::Text, scheme.onSurfaceVariant);
  p.setColor(QPalette::Disabled, QPalette::ButtonText, withOpacity(scheme.onSurface, 0.38));
  return p;
}

const KivoTokens& Theme::tokensOrDefault() const {
  if (tokens) return *tokens;
  return isDark() ? KivoTokens::dark() : KivoTokens::light();
}

QStringList Theme::fontFamilies() {
  fonts::ensureLoaded();
  QStringList families{QStringLiteral("Google Sans Flex")};
  // The embedded typeface stands in for the app's own when that is missing.
  if (!fonts::textFamily().isEmpty()) families << fonts::textFamily();
  families << QStringLiteral("PingFang SC") << QStringLiteral("Hiragino Sans GB")
           << QStringLiteral("Microsoft YaHei") << QStringLiteral("Noto Sans CJK SC")
           << QStringLiteral("Apple Color Emoji") << QStringLiteral("Segoe UI Emoji")
           << QStringLiteral("Kivo Emoji");
  return families;
}

QFont Theme::font(qreal pixelSize, int weight) {
  static const QStringList families = fontFamilies();
  QFont f;
  f.setFamilies(families);
  const double scale = LayoutEnvironment::instance()->textScale();
  f.setPixelSize(std::max(1, int(std::lround(pixelSize * scale))));
  f.setWeight(QFont::Weight(weight));
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0);
  return f;
}

QFont Theme::font(const TextStyle& style) { return font(style.size > 0 ? style.size : 14, style.weight); }

const Theme& Theme::of(const QWidget* widget) {
  auto* tc = ThemeController::instance();
  Brightness b = tc->brightness();
  if (auto* s = findScope<ThemeScope>(widget, true); s && s->brightness()) b = *s->brightness();
  const bool desktop = widget ? (theme::desktopLayout(widget) || KivoCompactControls::of(widget))
                              : LayoutEnvironment::instance()->isDesktopPlatform();
  return tc->theme(b, desktop);
}

// ---- ThemeController ----

ThemeController::ThemeController()
    : light_(Theme::kivoTheme(Brightness::Light)),
      dark_(Theme::kivoTheme(Brightness::Dark)),
      desktopLight_(Theme::desktopTheme(light_)),
      desktopDark_(Theme::desktopTheme(dark_)) {}

ThemeController* ThemeController::instance() {
  static ThemeController* tc = new ThemeController;
  return tc;
}

void ThemeController::setThemeMode(ThemeMode mode) {
  if (mode_ == mode) return;
  const Brightness before = brightness();
  const ThemeMode previous = mode_;
  mode_ = mode;
  const bool flips = brightness() != before;
  if (!flips) return;
  mode_ = previous;
  Q_EMIT aboutToChange();
  mode_ = mode;
  Q_EMIT changed();
}

void ThemeController::setSystemBrightness(Brightness b) {
  if (system_ == b) return;
  const Brightness before = brightness();
  const Brightness previous = system_;
  system_ = b;
  const bool flips = brightness() != before;
  if (!flips) return;
  system_ = previous;
  Q_EMIT aboutToChange();
  system_ = b;
  Q_EMIT changed();
}

Brightness ThemeController::brightness() const {
  switch (mode_) {
    case ThemeMode::Light: return Brightness::Light;
    case ThemeMode::Dark: return Brightness::Dark;
    case ThemeMode::System: break;
  }
  return system_;
}

void ThemeController::applyToApplication() const {
  QApplication::setPalette(theme().palette());
  QApplication::setFont(Theme::font(theme().text.bodyMedium));
}

const Theme& ThemeController::theme() const {
  return theme(brightness(), LayoutEnvironment::instance()->isDesktopPlatform());
}

const Theme& ThemeController::theme(Brightness b, bool desktop) const {
  if (b == Brightness::Dark) return desktop ? desktopDark_ : dark_;
  return desktop ? desktopLight_ : light_;
}

// ---- ThemeScope ----

ThemeScope::ThemeScope(std::optional<Brightness> brightness, QWidget* parent)
    : QWidget(parent), brightness_(brightness) {
  connect(ThemeController::instance(), &ThemeController::changed, this, &ThemeScope::applyPalette);
  applyPalette();
}

void ThemeScope::applyPalette() {
  // Plain Qt widgets inside inherit the scope's colours.
  setPalette(Theme::of(this).palette());
  update();
}

void ThemeScope::setBrightness(std::optional<Brightness> brightness) {
  if (brightness_ == brightness) return;
  brightness_ = brightness;
  applyPalette();
  Q_EMIT changed();
  refreshKitWidgets(this);
}

void ThemeScope::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), theme::pageCanvas(this));
}

// ---- KivoCompactControls ----

KivoCompactControls::KivoCompactControls(QWidget* child, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  setChild(child);
}

void KivoCompactControls::setChild(QWidget* child) {
  if (child_ == child) return;
  if (child_) child_->deleteLater();
  child_ = child;
  if (child_) {
    layout()->addWidget(child_);
    refreshKitWidgets(child_);
  }
}

bool KivoCompactControls::of(const QWidget* widget) { return findScope<KivoCompactControls>(widget) != nullptr; }

// ---- Status bar ----

KivoStatusBar::KivoStatusBar(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (child_) layout->addWidget(child_);
}

StatusStyle status_bar::statusStyleOver(const QColor& colour) {
  // Relative luminance as the toolkit estimates it; dark below 0.15.
  auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  const double l = 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
                   0.0722 * channel(colour.blueF());
  const bool dark = (l + 0.05) * (l + 0.05) <= 0.15;
  return StatusStyle{true, dark, dark};
}

rich_text::RichTextStyles rich_text::kivoRichTextStyles(const QWidget* widget) {
  const Theme& t = Theme::of(widget);
  RichTextStyles s;
  s.paragraph = {14, 400, 1.55, t.scheme.onSurface};
  s.paragraphSpacingBelow = 8;
  s.placeholder = {14, 400, 1.55, withOpacity(t.scheme.onSurfaceVariant, 0.65)};
  return s;
}

// ---- Layout predicates and messages ----

bool theme::desktopLayout(const QWidget* widget) {
  if (LayoutEnvironment::instance()->isDesktopPlatform()) return true;
  return widget && widget->window()->width() >= LayoutNotifier::kDesktopWidth;
}

bool theme::desktopShellLayout(const QWidget* widget) {
  return widget && widget->window()->width() >= LayoutNotifier::kShellWidth;
}

QColor theme::pageCanvas(const QWidget* widget) {
  const Theme& t = Theme::of(widget);
  return desktopLayout(widget) ? t.scaffoldBackground : t.scheme.surface;
}

void theme::showError(const QWidget* widget, const QString& errorKeyOrText) {
  MessageBar::post(widget, i18n::text(errorKeyOrText));
}

void theme::showError(const QWidget* widget, const std::exception& error) {
  showError(widget, QString::fromUtf8(error.what()));
}

void theme::loadAssetsInBackground() {
  QFuture<void> loading = QtConcurrent::run([] {
    fonts::ensureLoaded();
    icons::preload();
  });
  // The fonts are added to the application's font database: a quit that
  // comes before they are (the first frame no longer waits for them) waits
  // for the load while the application still exists.
  if (QCoreApplication* app = QCoreApplication::instance())
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [loading]() mutable { loading.waitForFinished(); },
                     Qt::SingleShotConnection);
}

}  // namespace kivo::ui
