#include "core/auth/device_label.h"

#include <QSysInfo>

namespace kivo::auth {

QString platformName() {
#if defined(Q_OS_MACOS)
  return QStringLiteral("macOS");
#elif defined(Q_OS_WIN)
  return QStringLiteral("Windows");
#elif defined(Q_OS_LINUX)
  return QStringLiteral("Linux");
#else
  return QSysInfo::kernelType();
#endif
}

QString deviceLabel() {
  return QStringLiteral("Kivo Desktop (") + platformName() + QLatin1Char(')');
}

}  // namespace kivo::auth
