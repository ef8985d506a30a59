#include "core/message_permissions/message_permissions.h"

#include "core/api/json_values.h"

namespace kivo {

MessagePermissions::MessagePermissions(const Inputs& inputs)
    : active_(!JsonValues::flag(inputs.message, QStringLiteral("deleted"))),
      hasBody_(!JsonValues::text(inputs.message, QStringLiteral("body")).trimmed().isEmpty()),
      mine_(inputs.mine),
      canManage_(inputs.canManage),
      isMember_(inputs.isMember),
      canPost_(inputs.canPost),
      inMainTimeline_(inputs.inMainTimeline) {
  const QString type = JsonValues::text(inputs.message, QStringLiteral("type"));
  textMessage_ = type.isEmpty() || type == QStringLiteral("text");
}

}  // namespace kivo
