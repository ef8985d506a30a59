#pragma once
// The emoji catalogue the picker offers: categories in the order of their
// buttons, each with its entries in display order. It is generated at build
// time from the Unicode data and embedded as ":/assets/emoji.json" (see
// emoji_catalogue.cmake), and read at most once per run on a worker thread.
#include "app_export.h"

#include <QByteArrayView>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

namespace kivo {

// One emoji: its texts (the emoji first, then its names and keywords; the
// last is its tooltip) and what a search looks in: the texts joined by
// single spaces, lower-cased once when the catalogue is read.
struct KIVO_APP_EXPORT EmojiEntry {
  QStringList texts;
  QString searchText;
  QString emoji() const { return texts.constFirst(); }
  QString tooltip() const { return texts.constLast(); }
};

struct KIVO_APP_EXPORT EmojiCategory {
  QString slug;
  QList<EmojiEntry> entries;
};

using EmojiCatalogue = QList<EmojiCategory>;

namespace emoji {
inline constexpr char kCatalogueResource[] = ":/assets/emoji.json";
// Reads the catalogue's JSON: an array of objects with the slug "s" (a
// non-empty text) and the entries "e" (an array of non-empty arrays of
// texts). Anything else fails with FormatError "emoji.catalogueUnreadable".
KIVO_APP_EXPORT EmojiCatalogue decodeCatalogue(QByteArrayView json);
}  // namespace emoji

// Where a catalogue comes from. The file is read and decoded once, on a
// worker thread, when the first picker asks; every later `load`, and one
// that asks while the read is still running, gets that same result.
class KIVO_APP_EXPORT EmojiCatalogueSource {
 public:
  explicit EmojiCatalogueSource(QString path);
  // The application's catalogue (the embedded resource).
  static EmojiCatalogueSource* shared();

  // The catalogue, or the read's failure (FormatError with a key).
  QCoro::Task<std::shared_ptr<const EmojiCatalogue>> load();

  struct Result {
    std::shared_ptr<const EmojiCatalogue> catalogue;
    QString error;  // translation key when the read failed
  };

 private:
  QString path_;
  std::optional<QFuture<Result>> reading_;
};

}  // namespace kivo
