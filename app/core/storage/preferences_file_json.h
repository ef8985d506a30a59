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
  // Unreadable: the file system refused it (rights, I/O), which may pass.
  // Damaged: the bytes are there but are not a JSON object, which never will.
  enum class Problem { None, Unreadable, Damaged };
  Problem problem = Problem::None;
  QString detail;  // the file and why, when not ok
  QJsonObject object;
  bool ok() const { return problem == Problem::None; }
};

// The contents of the file at `path` that holds `data`: empty (or white
// space only) is no preferences; anything but a JSON object is damaged.
KIVO_APP_EXPORT FileContents parse(const QByteArray& data, const QString& path);

// The members of `object` that are texts.
KIVO_APP_EXPORT QMap<QString, QString> texts(const QJsonObject& object);

}  // namespace kivo::preferences_file_json
