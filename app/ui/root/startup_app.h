#pragma once
// The app root that the entry point shows at once on platforms other than
// the desktop ones, before the rest of start-up runs: the app's light and
// dark themes (a change of darkness cross-fades over 200 ms), English
// (United States) as its only language, and the start-up splash as its only
// page. Desktop platforms, Linux among them, never show it: there the root
// view shows the splash itself while the accounts are restored.
#include "app_export.h"

#include <QWidget>

namespace kivo::ui {

class KivoStartupSplash;

class KIVO_APP_EXPORT KivoStartupApp : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kThemeFadeMs = 200;
  explicit KivoStartupApp(QWidget* parent = nullptr);
  KivoStartupSplash* splash() const { return splash_; }
  // Whether the entry point shows it: only off the desktop platforms, which
  // `LayoutEnvironment`'s platform override stands in for.
  static bool wanted();

 private:
  KivoStartupSplash* splash_;
};

}  // namespace kivo::ui
