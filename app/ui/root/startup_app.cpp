#include "ui/root/startup_app.h"

#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "ui/kit/environment.h"
#include "ui/root/startup_splash.h"

#include <QLocale>
#include <QVBoxLayout>

namespace kivo::ui {

KivoStartupApp::KivoStartupApp(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("startup-app"));
  setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  // The built-in English texts: nothing is read from the stores yet.
  new TranslationsScope(this, &Translations::english());
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  splash_ = new KivoStartupSplash(this);
  splash_->backdrop()->setThemeFade(kThemeFadeMs);
  column->addWidget(splash_);
}

bool KivoStartupApp::wanted() { return !LayoutEnvironment::instance()->isDesktopPlatform(); }

}  // namespace kivo::ui
