#include "ui/fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QStringList>

namespace kivo::ui::fonts {

namespace {
struct LoadedFonts {
  QString text;
  QString icons;
};

QString addEmbeddedFont(const QString& path) {
  if (!QFile::exists(path)) return {};
  const int id = QFontDatabase::addApplicationFont(path);
  if (id < 0) return {};
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  return families.isEmpty() ? QString() : families.first();
}

const LoadedFonts& loaded() {
  static const LoadedFonts fonts = [] {
    LoadedFonts f;
    for (const char* name : {"Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf", "Inter-Bold.otf"}) {
      const QString family = addEmbeddedFont(QStringLiteral(":/kivo/fonts/") + QLatin1String(name));
      if (f.text.isEmpty()) f.text = family;
    }
    f.icons = addEmbeddedFont(QStringLiteral(":/kivo/fonts/MaterialIcons-Regular.ttf"));
    return f;
  }();
  return fonts;
}
}  // namespace

void ensureLoaded() { (void)loaded(); }
QString textFamily() { return loaded().text; }
QString iconFamily() { return loaded().icons; }

}  // namespace kivo::ui::fonts
