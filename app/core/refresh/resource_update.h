#pragma once
// A change notice broadcast by a session: which resource paths should reload.
#include "app_export.h"

#include <QMetaType>
#include <QSet>
#include <QString>
#include <optional>

namespace kivo {

struct KIVO_APP_EXPORT ResourceUpdate {
  std::optional<qint64> conversationId;  // the conversation the notice is about
  bool chat = false;                     // only paths under "/api/v1/chat/"
  std::optional<QSet<QString>> paths;    // exactly these paths (other fields ignored)
  bool message = false;                  // a new message arrived in conversationId

  // A notice that touches every path.
  static ResourceUpdate everything() { return {}; }
  static ResourceUpdate forPaths(QSet<QString> paths) {
    ResourceUpdate u;
    u.paths = std::move(paths);
    return u;
  }

  // Whether a resource of `path` (its query ignored) should reload.
  bool affects(const QString& path) const;
};

}  // namespace kivo

Q_DECLARE_METATYPE(kivo::ResourceUpdate)
