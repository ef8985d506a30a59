#include "core/app_info/app_library_folder.h"

#include <QFileInfo>

#include <dlfcn.h>

namespace kivo::app_library {

QString folder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&folder), &info) == 0 || !info.dli_fname) return {};
  return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

}  // namespace kivo::app_library
