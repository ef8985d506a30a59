#pragma once
// Start at login by the platform's own means, for platforms whose host does
// not answer it on "/native". Here nothing does: the Linux host keeps the
// login item itself, so this path answers "unsupported".
#include "app_export.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

namespace kivo::start_at_login_io {

// Runs a program without interaction and gives its exit code.
using RunProcess = std::function<QCoro::Task<int>(const QString& program, const QStringList& arguments)>;

// The status text ("enabled", "disabled", "unsupported", ...) after asking
// for `wanted` (none: only read).
KIVO_APP_EXPORT QCoro::Task<QString> loginWithPlatform(QProcessEnvironment environment, QString executable,
                                                       RunProcess run, std::optional<bool> wanted);
// loginWithPlatform with this process's environment and executable.
KIVO_APP_EXPORT QCoro::Task<QString> startAtLogin(std::optional<bool> wanted);

}  // namespace kivo::start_at_login_io
