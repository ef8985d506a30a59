#include "host/sandbox_data_migration.h"

#include "core/storage/preferences_file_json.h"
#include "core/storage/preferences_store.h"
#include "core/storage/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <filesystem>
#include <system_error>

namespace kivo::host {

namespace sandbox_migration_detail {

namespace fs = std::filesystem;

fs::path nativePath(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

// What is at `path`, the link itself when it is one.
fs::file_status statusAt(const QString& path) {
  std::error_code error;
  return fs::symlink_status(nativePath(path), error);
}

bool existsAt(const QString& path) { return fs::exists(statusAt(path)) || fs::is_symlink(statusAt(path)); }
bool isFolder(const QString& path) { return fs::is_directory(statusAt(path)); }

QString systemText(const std::error_code& error) { return QString::fromLocal8Bit(error.message().c_str()); }

// The preferences file at `path` as a JSON object; false with `problem` set
// when it exists but is no object. A missing file is an empty object.
bool readPreferences(const QString& path, QJsonObject* object, QString* problem) {
  QFile file(path);
  if (!file.exists()) return true;
  if (!file.open(QIODevice::ReadOnly)) {
    *problem = file.errorString();
    return false;
  }
  const QByteArray data = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    *problem = file.errorString();
    return false;
  }
  const preferences_file_json::FileContents contents = preferences_file_json::parse(data, path);
  if (!contents.ok()) {
    *problem = contents.detail;
    return false;
  }
  *object = contents.object;
  return true;
}

// Replaces the preferences file at once, owner-only; empty on success.
QString writePreferences(const QString& path, const QJsonObject& object) {
  if (const QString failure = private_files::makePrivateFolder(QFileInfo(path).absolutePath()); !failure.isEmpty())
    return failure;
  const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
  if (!QFileInfo::exists(path)) {
    // A new file holds nothing of the user's yet: it is written without
    // waiting for the disk (this runs before the first frame). Should it
    // not survive a crash, the next start records the flag again, and a
    // damaged file is kept aside by the preferences store.
    QFile fresh(path);
    if (!fresh.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return fresh.errorString();
    fresh.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (fresh.write(text) != text.size() || !fresh.flush()) {
      const QString failure = fresh.errorString();
      fresh.close();
      fresh.remove();
      return failure;
    }
    return {};
  }
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly)) return out.errorString();
  out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  out.write(text);
  if (!out.commit()) return out.errorString();
  return {};
}

}  // namespace sandbox_migration_detail

SandboxDataMigration::SandboxDataMigration(QString identifier, Places places, Log log)
    : identifier_(std::move(identifier)), places_(std::move(places)), log_(std::move(log)) {}

SandboxDataMigration SandboxDataMigration::forCurrentUser(const QString& identifier) {
  Places places;
  places.home = QDir::homePath();
  places.preferencesFile = PreferencesStore::defaultFilePath();
  places.dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  places.cacheFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  // The category lives as long as the process, and so must its name.
  static const QByteArray categoryName = (identifier + QStringLiteral(".data-migration")).toUtf8();
  static QLoggingCategory category(categoryName.constData(), QtCriticalMsg);
  return SandboxDataMigration(identifier, places, [](const QString& message) {
    qCCritical(category).noquote() << message;
  });
}

void SandboxDataMigration::runOncePerProcess(const QString& identifier) {
  static bool attempted = false;
  if (attempted || identifier.isEmpty()) return;
  attempted = true;
  forCurrentUser(identifier).run();
}

QString SandboxDataMigration::flagKey() const { return identifier_ + QStringLiteral(".sandbox-data-migration-v1"); }

QString SandboxDataMigration::containerFolder() const {
  return places_.home + QStringLiteral("/.var/app/") + identifier_;
}

bool SandboxDataMigration::flagSet() const {
  QJsonObject preferences;
  QString problem;
  if (!sandbox_migration_detail::readPreferences(places_.preferencesFile, &preferences, &problem)) return false;
  return preferences.value(flagKey()).toString() == QLatin1String("true");
}

bool SandboxDataMigration::setFlag() {
  using namespace sandbox_migration_detail;
  QJsonObject preferences;
  QString problem;
  if (readPreferences(places_.preferencesFile, &preferences, &problem)) {
    preferences.insert(flagKey(), QStringLiteral("true"));
    problem = writePreferences(places_.preferencesFile, preferences);
    if (problem.isEmpty()) return true;
  }
  log_(QStringLiteral("Could not record the sandboxed data migration in %1: %2.").arg(places_.preferencesFile, problem));
  return false;
}

bool SandboxDataMigration::run() {
  using namespace sandbox_migration_detail;
  if (flagSet()) return true;
  const QString container = containerFolder();
  if (!existsAt(container)) return setFlag();
  const QString preferencesName = QFileInfo(places_.preferencesFile).fileName();
  // Each step runs whatever the others gave.
  const bool preferences = migratePreferences(container + QStringLiteral("/config/") + preferencesName);
  const bool data = migrateFolder(container + QStringLiteral("/data/") + identifier_, places_.dataFolder);
  const bool cache = migrateFolder(container + QStringLiteral("/cache/") + identifier_, places_.cacheFolder);
  if (!(preferences && data && cache)) return false;
  return setFlag();
}

bool SandboxDataMigration::migratePreferences(const QString& source) {
  using namespace sandbox_migration_detail;
  if (!existsAt(source)) return true;
  QJsonObject sandboxed;
  QString problem;
  if (isFolder(source) || !readPreferences(source, &sandboxed, &problem)) {
    log_(QStringLiteral("Could not read sandboxed preferences at %1.").arg(source));
    return false;
  }
  QJsonObject current;
  if (!readPreferences(places_.preferencesFile, &current, &problem)) {
    // This edition's file cannot be read: it is never replaced.
    log_(QStringLiteral("Could not migrate sandboxed data from %1: %2").arg(source, problem));
    return false;
  }
  bool added = false;
  for (auto it = sandboxed.constBegin(); it != sandboxed.constEnd(); ++it) {
    if (it.key() == flagKey() || current.contains(it.key())) continue;
    current.insert(it.key(), it.value());
    added = true;
  }
  if (!added) return true;
  problem = writePreferences(places_.preferencesFile, current);
  if (!problem.isEmpty()) {
    log_(QStringLiteral("Could not migrate sandboxed data from %1: %2").arg(source, problem));
    return false;
  }
  return true;
}

bool SandboxDataMigration::copyWhole(const QString& source, const QString& destination,
                                     const QString& reportedSource) {
  using namespace sandbox_migration_detail;
  std::error_code error;
  const fs::file_status status = statusAt(source);
  if (fs::is_symlink(status)) {
    fs::copy_symlink(nativePath(source), nativePath(destination), error);
  } else {
    fs::copy(nativePath(source), nativePath(destination),
             fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
  }
  if (error) {
    log_(QStringLiteral("Could not migrate sandboxed data from %1: %2").arg(reportedSource, systemText(error)));
    return false;
  }
  return true;
}

bool SandboxDataMigration::migrateFolder(const QString& source, const QString& destination) {
  using namespace sandbox_migration_detail;
  if (!existsAt(source)) return true;
  if (!isFolder(source)) {
    log_(QStringLiteral("Sandboxed data source is not a directory: %1.").arg(source));
    return false;
  }
  if (!existsAt(destination)) {
    const QString parent = QFileInfo(destination).absolutePath();
    if (const QString failure = private_files::makePrivateFolder(parent); !failure.isEmpty()) {
      log_(QStringLiteral("Could not migrate sandboxed data from %1: %2").arg(source, failure));
      return false;
    }
    return copyWhole(source, destination, source);
  }
  if (!isFolder(destination)) {
    log_(QStringLiteral("Destination data path is not a directory: %1.").arg(destination));
    return false;
  }
  std::error_code error;
  fs::directory_iterator entries(nativePath(source), error);
  if (error) {
    log_(QStringLiteral("Could not migrate sandboxed data from %1: %2").arg(source, systemText(error)));
    return false;
  }
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    const QString entry = QFile::decodeName(QByteArray::fromStdString(entries->path().string()));
    const QString target = destination + QLatin1Char('/') + QFileInfo(entry).fileName();
    if (!existsAt(target)) {
      if (!copyWhole(entry, target, source)) return false;
    } else if (isFolder(entry) && isFolder(target)) {
      if (!migrateFolder(entry, target)) return false;
    } else if (isFolder(entry) != isFolder(target)) {
      log_(QStringLiteral("Skipped conflicting sandboxed data item at %1.").arg(target));
      return false;
    }
    // Two files: the destination's wins.
  }
  if (error) {
    log_(QStringLiteral("Could not migrate sandboxed data from %1: %2").arg(source, systemText(error)));
    return false;
  }
  return true;
}

}  // namespace kivo::host
