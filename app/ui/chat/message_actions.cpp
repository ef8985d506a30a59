#include "ui/chat/message_actions.h"

#include <QHash>

namespace kivo::ui::message_actions {

QString actionIcon(const QString& id) {
  static const QHash<QString, QString> icons = {
      {QStringLiteral("copy"), QStringLiteral("content_copy")},
      {QStringLiteral("pin"), QStringLiteral("push_pin")},
      {QStringLiteral("edit"), QStringLiteral("edit")},
      {QStringLiteral("delete"), QStringLiteral("delete")},
      {QStringLiteral("quote"), QStringLiteral("format_quote")},
      {QStringLiteral("thread"), QStringLiteral("forum")},
      {QStringLiteral("forward"), QStringLiteral("forward")},
      {QStringLiteral("save"), QStringLiteral("bookmark_border")},
      // Selecting shares the success icon of the notices, closing a poll too.
      {QStringLiteral("select"), QStringLiteral("check_circle")},
      {QStringLiteral("link-record"), QStringLiteral("link")},
      {QStringLiteral("readers"), QString::fromLatin1(kMoreIcon)},
      {QStringLiteral("reactors"), QString::fromLatin1(kReactionIcon)},
      {QStringLiteral("translate"), QStringLiteral("translate")},
      {QStringLiteral("close-poll"), QStringLiteral("check_circle")},
  };
  return icons.value(id, QString::fromLatin1(kMoreIcon));
}

}  // namespace kivo::ui::message_actions
