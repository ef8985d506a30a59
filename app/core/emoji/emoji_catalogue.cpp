#include "core/emoji/emoji_catalogue.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

#include "core/api/api_exception.h"
#include "core/api/json.h"

namespace kivo {

namespace emoji_catalogue_detail {

const QString& unreadableKey() {
  static const QString key = QStringLiteral("emoji.catalogueUnreadable");
  return key;
}

[[noreturn]] void unreadable() { throw FormatError(unreadableKey()); }

EmojiEntry entryOf(const QCborValue& value) {
  if (!value.isArray()) unreadable();
  const QCborArray texts = value.toArray();
  if (texts.isEmpty()) unreadable();
  EmojiEntry entry;
  entry.texts.reserve(texts.size());
  for (const QCborValue& text : texts) {
    if (!text.isString()) unreadable();
    entry.texts.append(text.toString());
  }
  if (entry.emoji().isEmpty()) unreadable();
  entry.searchText = entry.texts.join(QLatin1Char(' ')).toLower();
  return entry;
}

EmojiCatalogueSource::Result readCatalogueFile(const QString& path) {
  EmojiCatalogueSource::Result result;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    result.error = unreadableKey();
    return result;
  }
  try {
    result.catalogue = std::make_shared<const EmojiCatalogue>(emoji::decodeCatalogue(file.readAll()));
  } catch (const FormatError& e) {
    result.error = e.message();
  }
  return result;
}

}  // namespace emoji_catalogue_detail

namespace emoji {

EmojiCatalogue decodeCatalogue(QByteArrayView json) {
  using namespace emoji_catalogue_detail;
  const std::optional<QCborValue> decoded = json::decode(json);
  if (!decoded || !decoded->isArray()) unreadable();
  EmojiCatalogue catalogue;
  for (const QCborValue& value : decoded->toArray()) {
    if (!value.isMap()) unreadable();
    const QCborMap object = value.toMap();
    const QCborValue slug = object.value(QStringLiteral("s"));
    const QCborValue entries = object.value(QStringLiteral("e"));
    if (!slug.isString() || slug.toString().isEmpty() || !entries.isArray()) unreadable();
    EmojiCategory category{slug.toString(), {}};
    const QCborArray list = entries.toArray();
    category.entries.reserve(list.size());
    for (const QCborValue& entry : list) category.entries.append(entryOf(entry));
    catalogue.append(std::move(category));
  }
  return catalogue;
}

}  // namespace emoji

EmojiCatalogueSource::EmojiCatalogueSource(QString path) : path_(std::move(path)) {}

EmojiCatalogueSource* EmojiCatalogueSource::shared() {
  static EmojiCatalogueSource source(QString::fromLatin1(emoji::kCatalogueResource));
  return &source;
}

QCoro::Task<std::shared_ptr<const EmojiCatalogue>> EmojiCatalogueSource::load() {
  if (!reading_) reading_ = QtConcurrent::run(&emoji_catalogue_detail::readCatalogueFile, path_);
  QFuture<Result> reading = *reading_;
  const Result result = co_await reading;
  if (!result.catalogue) throw FormatError(result.error);
  co_return result.catalogue;
}

}  // namespace kivo
