#include "core/start_at_login_io/start_at_login_io.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace kivo::start_at_login_io {

QCoro::Task<QString> loginWithPlatform(QProcessEnvironment, QString, RunProcess, std::optional<bool>) {
  co_return QStringLiteral("unsupported");
}

QCoro::Task<QString> startAtLogin(std::optional<bool> wanted) {
  const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
  // The platform path answers without running anything.
  RunProcess run = [](const QString&, const QStringList&) -> QCoro::Task<int> { co_return -1; };
  auto task = loginWithPlatform(QProcessEnvironment::systemEnvironment(), executable, std::move(run), wanted);
  co_return co_await std::move(task);
}

}  // namespace kivo::start_at_login_io
