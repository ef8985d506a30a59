#include "core/app_info/app_version.h"

#ifndef KIVO_VERSION_TEXT
#define KIVO_VERSION_TEXT ""
#endif
#ifndef KIVO_BUILD_NUMBER
#define KIVO_BUILD_NUMBER ""
#endif

namespace kivo::app_version {

QString versionText(const QString& version, const QString& build) {
  if (version.trimmed().isEmpty()) return {};
  if (build.trimmed().isEmpty()) return version.trimmed();
  return version.trimmed() + QStringLiteral(" (") + build.trimmed() + QLatin1Char(')');
}

QString versionText() {
  return versionText(QStringLiteral(KIVO_VERSION_TEXT), QStringLiteral(KIVO_BUILD_NUMBER));
}

}  // namespace kivo::app_version
