#include "core/storage/preferences_file_json.h"

#include <QJsonDocument>

namespace kivo::preferences_file_json {

FileContents parse(const QByteArray& data, const QString& path) {
  using Problem = FileContents::Problem;
  if (data.trimmed().isEmpty()) return {};
  QJsonParseError parseError;
  const QJsonDocument doc = QJsonDocument::fromJson(data, &parseError);
  if (parseError.error != QJsonParseError::NoError) {
    return {Problem::Damaged,
            QStringLiteral("%1: not valid JSON (%2 at offset %3)").arg(path, parseError.errorString()).arg(parseError.offset),
            {}};
  }
  if (!doc.isObject()) return {Problem::Damaged, path + QStringLiteral(": not a JSON object"), {}};
  return {Problem::None, {}, doc.object()};
}

QMap<QString, QString> texts(const QJsonObject& object) {
  QMap<QString, QString> out;
  for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
    // Members that are not texts are not ours; they stay in the file as they
    // are (a save only touches the keys it changes).
    if (it.value().isString()) out.insert(it.key(), it.value().toString());
  }
  return out;
}

}  // namespace kivo::preferences_file_json
