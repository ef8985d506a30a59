#include "ui/theme/fonts.h"

#include <QFontDatabase>
#include <QResource>
#include <QStringList>

namespace kivo::ui::fonts {

namespace fonts_detail {

struct LoadedFonts {
  QString text;
  QString icons;
};

// The embedded font is handed to the font database in place: resources are
// stored uncompressed (kit_fonts.cmake), so no copy of it is made.
QString addEmbeddedFont(const QString& path) {
  const QResource resource(path);
  if (!resource.isValid()) return {};
  const QByteArray data = resource.compressionAlgorithm() == QResource::NoCompression
                              ? QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                                        qsizetype(resource.size()))
                              : resource.uncompressedData();
  const int id = QFontDatabase::addApplicationFontFromData(data);
  if (id < 0) return {};
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  return families.isEmpty() ? QString() : families.first();
}

// Whether the system has `family` in every one of `styles` (its font
// configuration has them cached already, which costs nothing to use).
bool installed(const QString& family, const QStringList& styles) {
  if (!QFontDatabase::hasFamily(family)) return false;
  const QStringList present = QFontDatabase::styles(family);
  for (const QString& style : styles)
    if (!present.contains(style)) return false;
  return true;
}

// Thread-safe (the font database is, and so is the one-time initialisation).
// The typefaces come from the system when it has them (the packages Kivo
// depends on install them); reading the embedded copies into the font
// database parses every glyph's coverage, which took longer than the rest of
// start-up.
const LoadedFonts& loaded() {
  static const LoadedFonts fonts = [] {
    LoadedFonts f;
    const QString inter = QStringLiteral("Inter");
    if (installed(inter, {QStringLiteral("Regular"), QStringLiteral("Medium"), QStringLiteral("Semi Bold"),
                          QStringLiteral("Bold")})) {
      f.text = inter;
    } else {
      for (const char* name : {"Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf", "Inter-Bold.otf"}) {
        const QString family = addEmbeddedFont(QStringLiteral(":/kivo/fonts/") + QLatin1String(name));
        if (f.text.isEmpty()) f.text = family;
      }
    }
    const QString material = QStringLiteral("Material Icons");
    f.icons = installed(material, {QStringLiteral("Regular")})
                  ? material
                  : addEmbeddedFont(QStringLiteral(":/kivo/fonts/MaterialIcons-Regular.ttf"));
    return f;
  }();
  return fonts;
}

}  // namespace fonts_detail

void ensureLoaded() { (void)fonts_detail::loaded(); }

QString textFamily() { return fonts_detail::loaded().text; }
QString iconFamily() { return fonts_detail::loaded().icons; }

}  // namespace kivo::ui::fonts
