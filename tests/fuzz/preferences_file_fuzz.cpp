// The preferences file reader. Input: the file's bytes.
//
// Properties: a file that reads is a JSON object, and a save of it (with one
// more key holding "/", as request paths do) reads back with every text
// preference it had, and the new one; a file that does not read says so,
// naming the file.
#include <QJsonDocument>

#include "core/storage/preferences_file_json.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kivo;
  const QString path = QStringLiteral("/fuzz/preferences.json");
  const QByteArray input = fuzz::bytes(data, size);
  const preferences_file_json::FileContents contents = preferences_file_json::parse(input, path);
  if (!contents.ok()) {
    fuzz::check(contents.detail.startsWith(path), "a failure that does not name the file", contents.detail);
    return 0;
  }
  QMap<QString, QString> texts = preferences_file_json::texts(contents.object);

  QJsonObject saved = contents.object;
  const QString key = QStringLiteral("kivo:cache:/api/v1/me?x=%C3%A9");
  const QString value = QString::fromUtf8(input.left(64));
  saved.insert(key, value);
  texts.insert(key, value);
  const QByteArray written = QJsonDocument(saved).toJson(QJsonDocument::Compact);
  const preferences_file_json::FileContents again = preferences_file_json::parse(written, path);
  fuzz::check(again.ok(), "a saved file does not read", again.detail);
  fuzz::check(preferences_file_json::texts(again.object) == texts, "a save lost or changed a preference",
              QString::fromUtf8(written.left(2000)));
  return 0;
}
