#pragma once
// The preferences file's form: one JSON object whose text members are the
// preferences (other members are kept in the file but are not ours). Pure
// functions, used by PreferencesStore on its pool thread.
#include "app_export.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

namespace kivo::preferences_file_json {

struct FileContents {
  bool ok = true;
  QString error;  // why the file cannot be read (naming it), when not ok
  QJsonObject object;
};

// The contents of the file at `path` that holds `data`: empty (or white
// space only) is no preferences; anything but a JSON object fails.
KIVO_APP_EXPORT FileContents parse(const QByteArray& data, const QString& path);

// The members of `object` that are texts.
KIVO_APP_EXPORT QMap<QString, QString> texts(const QJsonObject& object);

}  // namespace kivo::preferences_file_json
