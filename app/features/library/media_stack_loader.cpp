#include "features/library/media_stack_loader.h"

#include "core/api/api_exception.h"
#include "core/app_info/app_library_folder.h"

#include <QCoro/QCoroFuture>
#include <QHash>
#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>

Q_LOGGING_CATEGORY(lcKivoMediaStack, "kivo.media.stack")

namespace kivo::media_stack {

// Named, not anonymous: the coroutine's frame holds one.
struct StackLoad {
  QString path;
  void* entry = nullptr;
  QString error;
};

namespace {

// Read and written on the UI thread only.
struct StackCache {
  QString folderForTests;
  QHash<QString, void*> entries;  // folder + "/" + file + "#" + symbol
};

StackCache& stackCache() {
  static StackCache cache;
  return cache;
}

// On a worker: mapping Qt WebEngine or Qt Pdf from disk is no work for the
// UI thread. A loaded library stays for the rest of the process.
StackLoad loadStack(QString folder, QString fileName, QString symbol) {
  StackLoad load;
  if (folder.isEmpty()) {
    load.error = QStringLiteral("the folder of libApp is unknown");
    return load;
  }
  const app_library::LoadedLibrary library = app_library::loadLibrary(folder, fileName, {symbol.toLatin1()});
  load.path = library.path;
  load.error = library.error;
  if (library.ok()) load.entry = reinterpret_cast<void*>(library.entries.constFirst());
  return load;
}

void logUnusable(const StackLoad& load) {
  qCWarning(lcKivoMediaStack).noquote()
      << "The viewer library" << load.path << "cannot be used:" << load.error;
}

}  // namespace

QCoro::Task<void*> entry(QString fileName, QString symbol) {
  const QString folder =
      stackCache().folderForTests.isEmpty() ? app_library::folder() : stackCache().folderForTests;
  const QString key = folder + QLatin1Char('/') + fileName + QLatin1Char('#') + symbol;
  if (void* known = stackCache().entries.value(key)) co_return known;
  QFuture<StackLoad> loading = QtConcurrent::run(&loadStack, folder, fileName, symbol);
  const StackLoad load = co_await loading;
  if (!load.entry) {
    logUnusable(load);
    throw KeyedStateError(QStringLiteral("media.viewerUnavailable"));
  }
  stackCache().entries.insert(key, load.entry);
  co_return load.entry;
}

void setLibraryFolderForTests(const QString& folder) {
  stackCache().folderForTests = folder;
}

}  // namespace kivo::media_stack
