#include "core/app_info/app_library_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

namespace kivo::app_library {

QString folder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&folder), &info) == 0 || !info.dli_fname) return {};
  return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

LoadedLibrary loadLibrary(const QString& folderOverride, const QString& fileName, const QList<QByteArray>& symbols) {
  LoadedLibrary load;
  const QString where = folderOverride.isEmpty() ? folder() : folderOverride;
  if (where.isEmpty()) {
    load.error = QStringLiteral("the folder of libApp is unknown");
    return load;
  }
  load.path = QDir(where).filePath(fileName);
  // Not unloaded when it goes out of scope.
  QLibrary library(load.path);
  if (!library.load()) {
    load.error = library.errorString();
    return load;
  }
  for (const QByteArray& symbol : symbols) {
    const QFunctionPointer entry = library.resolve(symbol.constData());
    if (!entry) {
      // QLibrary leaves no reason of its own for a missing symbol.
      load.error = QStringLiteral("it has no entry %1").arg(QString::fromLatin1(symbol));
      load.entries.clear();
      return load;
    }
    load.entries.append(entry);
  }
  return load;
}

}  // namespace kivo::app_library
