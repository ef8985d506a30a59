#include "core/chat/message_action_rules.h"
#include "core/chat/message_reactions.h"

#include <QCborArray>

#include "core/api/json_values.h"
#include "core/message_permissions/message_permissions.h"

namespace kivo::chat {

namespace message_action_rules_detail {

MessagePermissions permissionsOf(const MessageActionInputs& in) {
  MessagePermissions::Inputs p;
  p.message = in.message;
  p.mine = in.own;
  p.canManage = in.mayManage;
  p.isMember = in.member;
  p.canPost = in.mayPost;
  p.inMainTimeline = in.mainPane;
  return MessagePermissions(p);
}

QString literal(const char* text) { return QString::fromLatin1(text); }

}  // namespace message_action_rules_detail

QList<MessageMenuEntry> messageMenuEntries(const MessageActionInputs& in) {
  namespace detail = message_action_rules_detail;
  namespace name = message_action;
  const MessagePermissions allowed = detail::permissionsOf(in);
  const QCborMap& m = in.message;
  const bool live = !JsonValues::flag(m, QStringLiteral("deleted"));
  QList<MessageMenuEntry> out;
  const auto add = [&out](bool when, const char* action, const QString& label, int height) {
    if (when) out.append({detail::literal(action), label, height});
  };
  add(live, name::kSelect, QStringLiteral("chat.select"), 48);
  add(allowed.copy(), name::kCopy, QStringLiteral("chat.copy"), 32);
  add(allowed.reply(), name::kThread, QStringLiteral("chat.replyInThread"), 32);
  add(allowed.quote(), name::kQuote, QStringLiteral("chat.quoteReply"), 32);
  add(live, name::kSave,
      JsonValues::flag(m, QStringLiteral("saved")) ? QStringLiteral("chat.unsave") : QStringLiteral("chat.saveMessage"),
      32);
  add(live, name::kLinkRecord, QStringLiteral("chat.linkToRecord"), 48);
  add(live, name::kForward, QStringLiteral("chat.forward"), 48);
  add(live, name::kReaders, QStringLiteral("chat.readStatus"), 48);
  add(!JsonValues::list(m, QStringLiteral("reactions")).isEmpty(), name::kReactors, QStringLiteral("chat.whoReacted"),
      48);
  add(allowed.copy() && in.translationAvailable, name::kTranslate, QStringLiteral("chat.translate"), 48);
  const QCborMap poll = JsonValues::obj(m, QStringLiteral("poll"));
  add(!poll.isEmpty() && !JsonValues::flag(poll, QStringLiteral("closed")) && (in.own || in.mayManage),
      name::kClosePoll, QStringLiteral("chat.poll_close"), 48);
  add(live && in.mayPost, name::kReactPicker, QStringLiteral("chat.moreEmoji"), 48);
  // The two quick reactions read the same in every language.
  if (live && in.mayPost) out.append({QStringLiteral("react:👍"), QStringLiteral("👍  Like"), 32});
  if (allowed.react())
    out.append({QStringLiteral("react:") + QString::fromUtf8("\u2764\uFE0F"),
                QString::fromUtf8("\u2764\uFE0F") + QStringLiteral("  Love"), 32});
  add(allowed.react(), name::kPin,
      JsonValues::flag(m, QStringLiteral("pinned")) ? QStringLiteral("chat.unpin") : QStringLiteral("chat.pin"), 32);
  add(allowed.edit(), name::kEdit, QStringLiteral("chat.edit"), 32);
  add(allowed.remove(), name::kDelete, QStringLiteral("chat.delete"), 32);
  return out;
}

bool offeredInHoverMenu(const QString& action) {
  namespace name = message_action;
  for (const char* offered :
       {name::kSelect, name::kLinkRecord, name::kForward, name::kReaders, name::kReactors, name::kTranslate,
        name::kClosePoll})
    if (action == QLatin1String(offered)) return true;
  return false;
}

QList<MessageMenuEntry> hoverMenuEntries(const MessageActionInputs& in) {
  // A deleted message has no toolbar at all.
  if (JsonValues::flag(in.message, QStringLiteral("deleted"))) return {};
  QList<MessageMenuEntry> out;
  for (const MessageMenuEntry& entry : messageMenuEntries(in))
    if (offeredInHoverMenu(entry.action)) out.append(entry);
  return out;
}

bool isToggle(const QString& action) {
  namespace name = message_action;
  return action == QLatin1String(name::kSave) || action == QLatin1String(name::kPin) ||
         action == QLatin1String(name::kAck) || action.startsWith(QLatin1String(name::kReactPrefix));
}

QCborMap toggledCopy(const QCborMap& message, const QString& action) {
  namespace name = message_action;
  QCborMap copy = message;
  if (action.startsWith(QLatin1String(name::kReactPrefix))) {
    return message_reactions::withToggle(copy, action.mid(int(qstrlen(name::kReactPrefix))));
  }
  if (action == QLatin1String(name::kAck)) {
    copy.insert(QStringLiteral("acknowledged"), true);
  } else if (action == QLatin1String(name::kSave) || action == QLatin1String(name::kPin)) {
    const QString flag = action == QLatin1String(name::kSave) ? QStringLiteral("saved") : QStringLiteral("pinned");
    copy.insert(flag, !JsonValues::flag(message, flag));
  }
  return copy;
}

QString messagePath(qint64 id) { return QStringLiteral("/api/v1/chat/messages/") + QString::number(id); }

QString pollPath(const QCborMap& poll, const QString& what) {
  return QStringLiteral("/api/v1/chat/polls/") + JsonValues::text(poll, QStringLiteral("id")) + QLatin1Char('/') + what;
}

QCborMap pollVoteBody(const QCborMap& poll, qint64 optionId) {
  QList<qint64> chosen;
  for (const QCborMap& option : JsonValues::list(poll, QStringLiteral("options"))) {
    const qint64 id = JsonValues::number(option, QStringLiteral("id"));
    if (JsonValues::flag(option, QStringLiteral("voted")) && !chosen.contains(id)) chosen.append(id);
  }
  if (JsonValues::flag(poll, QStringLiteral("multiple"))) {
    if (!chosen.removeOne(optionId)) chosen.append(optionId);
  } else {
    chosen = {optionId};
  }
  QCborArray ids;
  for (qint64 id : std::as_const(chosen)) ids.append(id);
  return QCborMap{{QStringLiteral("option_ids"), ids}};
}

}  // namespace kivo::chat
