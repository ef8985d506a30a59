#include "core/refresh/resource_update.h"

#include <QRegularExpression>

#include "core/refresh/refresh.h"

namespace kivo {

bool ResourceUpdate::affects(const QString& path) const {
  const QString p = refresh::pathPart(path);
  if (paths) return paths->contains(p);
  if (chat) {
    if (!p.startsWith(QLatin1String("/api/v1/chat/"))) return false;
    const QString detail = QStringLiteral("/api/v1/chat/conversations/%1");
    if (message && conversationId && p == detail.arg(*conversationId)) return false;
    if (conversationId && p != QLatin1String("/api/v1/chat/conversations")) {
      static const QRegularExpression conversationPattern(QStringLiteral("/conversations/(\\d+)(?:/|$)"));
      const QRegularExpressionMatch match = conversationPattern.match(p);
      if (match.hasMatch() && match.captured(1).toLongLong() != *conversationId) return false;
    }
  }
  return true;
}

}  // namespace kivo
