#pragma once
// The application's version text for the about dialog: the project version
// and the build number set at build time ("1.2.3 (45)").
#include "app_export.h"

#include <QString>

namespace kivo::app_version {

// "version (build)"; empty when the version is unknown.
KIVO_APP_EXPORT QString versionText();
// The version and build joined as above; empty when `version` is empty.
KIVO_APP_EXPORT QString versionText(const QString& version, const QString& build);

}  // namespace kivo::app_version
