#pragma once
// The frame a page of the app finds itself in, for the screen tests: a
// message bar host with a navigator over the whole window, in the desktop
// layout and the light theme.
#include <QSize>
#include <QWidget>

#include "ui/kit/environment.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/navigator.h"
#include "ui/theme/theme.h"

namespace kivo::test {

struct ScreenHost {
  ui::MessageBarHost* host = nullptr;
  ui::Navigator* nav = nullptr;
};

// Sizes `window` to `size`, fills it with a host and a navigator and shows it.
inline ScreenHost showScreenHost(QWidget& window, QSize size) {
  ui::LayoutEnvironment::instance()->setPlatformOverride(ui::LayoutEnvironment::Platform::Desktop);
  ui::ThemeController::instance()->setThemeMode(ui::ThemeMode::Light);
  window.resize(size);
  ScreenHost parts;
  parts.host = new ui::MessageBarHost(&window);
  parts.host->setGeometry(window.rect());
  parts.nav = new ui::Navigator(parts.host);
  parts.nav->setGeometry(parts.host->rect());
  window.show();
  // A host made for a window already on screen is not shown with it.
  parts.host->show();
  return parts;
}

}  // namespace kivo::test
