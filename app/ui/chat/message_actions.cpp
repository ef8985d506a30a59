#include "ui/chat/message_actions.h"

#include <QHash>
#include <algorithm>

#include "core/api/json_values.h"
#include "core/i18n/text.h"
#include "core/message_permissions/message_permissions.h"

namespace kivo::ui::message_actions {

QString reactionIcon() { return QString::fromLatin1(kReactionIcon); }
QString moreIcon() { return QString::fromLatin1(kMoreIcon); }

QString actionIcon(const QString& id) {
  static const QHash<QString, QString> icons{
      {QStringLiteral("copy"), QStringLiteral("content_copy")},
      {QStringLiteral("pin"), QStringLiteral("push_pin")},
      {QStringLiteral("edit"), QStringLiteral("edit")},
      {QStringLiteral("delete"), QStringLiteral("delete")},
      {QStringLiteral("quote"), QStringLiteral("format_quote")},
      {QStringLiteral("thread"), QStringLiteral("forum")},
      {QStringLiteral("forward"), QStringLiteral("forward")},
      {QStringLiteral("save"), QStringLiteral("bookmark_border")},
      {QStringLiteral("select"), QStringLiteral("check_circle")},
      {QStringLiteral("link-record"), QStringLiteral("link")},
      {QStringLiteral("readers"), moreIcon()},
      {QStringLiteral("reactors"), reactionIcon()},
      {QStringLiteral("translate"), QStringLiteral("translate")},
      {QStringLiteral("close-poll"), QStringLiteral("check_circle")},
  };
  return icons.value(id, moreIcon());
}

QStringList quickReactions() {
  return {QStringLiteral("✅"), QStringLiteral("👀"), QStringLiteral("🙌")};
}

QList<std::pair<QString, QString>> menuReactions() {
  return {{QStringLiteral("👍"), QStringLiteral("like")},
          {QString::fromUtf8("\u2764\uFE0F"), QStringLiteral("love")},
          {QStringLiteral("😂"), QStringLiteral("laugh")},
          {QStringLiteral("🎉"), QStringLiteral("celebrate")},
          {QStringLiteral("👀"), QStringLiteral("eyes")},
          {QStringLiteral("🙏"), QStringLiteral("thanks")}};
}

namespace message_actions_detail {

MessagePermissions permissionsOf(const HoverInputs& in) {
  MessagePermissions::Inputs p;
  p.message = in.message;
  p.mine = in.mine;
  p.canManage = in.canManage;
  p.isMember = in.isMember;
  p.canPost = in.canPost;
  p.inMainTimeline = in.inMainTimeline;
  return MessagePermissions(p);
}

bool offersTileEntry(const HoverInputs& in, const QString& id) {
  return std::any_of(in.menuEntries.begin(), in.menuEntries.end(),
                     [&](const TileEntry& entry) { return entry.first == id; });
}

ToolbarButton action(const QString& id, const QString& tooltipKey) {
  ToolbarButton b;
  b.action = id;
  b.icon = actionIcon(id);
  b.tooltipKey = tooltipKey;
  return b;
}

}  // namespace message_actions_detail

QList<ToolbarButton> toolbarButtons(const HoverInputs& in) {
  namespace detail = message_actions_detail;
  const MessagePermissions allowed = detail::permissionsOf(in);
  QList<ToolbarButton> buttons;
  if (allowed.react()) {
    for (const QString& emoji : quickReactions()) {
      ToolbarButton b;
      b.kind = ToolbarButton::Kind::QuickReaction;
      b.action = QStringLiteral("react:") + emoji;
      b.emoji = emoji;
      b.identity = QStringLiteral("message-quick-react-") + emoji;
      buttons << b;
    }
    ToolbarButton menu;
    menu.kind = ToolbarButton::Kind::ReactionMenu;
    menu.icon = reactionIcon();
    menu.tooltipKey = QStringLiteral("chat.messageActions.react");
    buttons << menu;
  }
  if (allowed.quote()) buttons << detail::action(QStringLiteral("quote"), QStringLiteral("chat.quote"));
  if (allowed.reply()) buttons << detail::action(QStringLiteral("thread"), QStringLiteral("chat.replyInThread"));
  if (detail::offersTileEntry(in, QStringLiteral("forward")))
    buttons << detail::action(QStringLiteral("forward"), QStringLiteral("chat.forward"));
  if (!JsonValues::flag(in.message, QStringLiteral("deleted"))) {
    const bool saved = JsonValues::flag(in.message, QStringLiteral("saved"));
    ToolbarButton save =
        detail::action(QStringLiteral("save"), saved ? QStringLiteral("chat.messageActions.unsave") : QStringLiteral("chat.save"));
    save.selected = saved;
    buttons << save;
  }
  if (!moreMenu(in).isEmpty()) {
    ToolbarButton more;
    more.kind = ToolbarButton::Kind::MoreMenu;
    more.icon = moreIcon();
    more.tooltipKey = QStringLiteral("chat.messageActions.more");
    more.identity = QStringLiteral("message-toolbar-more");
    buttons << more;
  }
  return buttons;
}

QList<MenuEntry> moreMenu(const HoverInputs& in) {
  const MessagePermissions allowed = message_actions_detail::permissionsOf(in);
  QList<MenuEntry> entries;
  auto keyed = [](const QString& id, const QString& key) {
    MenuEntry e;
    e.action = id;
    e.labelKey = key;
    return e;
  };
  if (allowed.copy()) entries << keyed(QStringLiteral("copy"), QStringLiteral("chat.messageActions.copyText"));
  // Pinning follows the quoting rule.
  if (allowed.quote())
    entries << keyed(QStringLiteral("pin"), JsonValues::flag(in.message, QStringLiteral("pinned"))
                                                ? QStringLiteral("chat.unpin")
                                                : QStringLiteral("chat.messageActions.pin"));
  if (allowed.edit()) entries << keyed(QStringLiteral("edit"), QStringLiteral("chat.edit"));
  for (const TileEntry& tile : in.menuEntries) {
    if (tile.first == QStringLiteral("forward")) continue;
    MenuEntry e;
    e.action = tile.first;
    e.label = tile.second;
    entries << e;
  }
  if (allowed.remove()) {
    MenuEntry e = keyed(QStringLiteral("delete"), QStringLiteral("chat.delete"));
    e.destructive = true;
    e.dividerBefore = true;
    entries << e;
  }
  return entries;
}

QList<MenuEntry> reactionMenu() {
  QList<MenuEntry> entries;
  MenuEntry all;
  all.action = QStringLiteral("react-picker");
  all.labelKey = QStringLiteral("chat.messageActions.allEmoji");
  entries << all;
  for (const auto& [emoji, name] : menuReactions()) {
    MenuEntry e;
    e.action = QStringLiteral("react:") + emoji;
    // The emoji, two spaces and the translated name.
    e.labelKey = QStringLiteral("chat.messageActions.emoji.") + name;
    e.label = emoji + QStringLiteral("  ");
    entries << e;
  }
  return entries;
}

QString entryText(const MenuEntry& entry) {
  return entry.labelKey.isEmpty() ? entry.label : entry.label + i18n::text(entry.labelKey);
}

std::optional<QRect> toolbarRect(const QRect& message, const QSize& overlay, int buttons, bool alignRight,
                                 std::optional<int> rowWidth) {
  const int W = overlay.width();
  const int H = overlay.height();
  const int top = message.y();
  const int bottom = message.y() + message.height();
  const int right = message.x() + message.width();
  if (bottom <= 0 || top >= H) return std::nullopt;
  int width = std::min(buttons * kButtonSize + 2 * kToolbarPadding, W - 16);
  if (rowWidth) width = std::min(width, *rowWidth);
  width = std::max(width, kButtonSize + 2 * kToolbarPadding);
  int left = alignRight ? right - width : message.x();
  left = std::clamp(left, 8, std::max(8, W - width - 8));
  int y = top >= 70 ? top - 36 : bottom + 4;
  y = std::clamp(y, 8, std::max(8, H - 40));
  const int perLine = std::max(1, (width - 2 * kToolbarPadding) / kButtonSize);
  const int lines = std::max(1, (buttons + perLine - 1) / perLine);
  return QRect(left, y, width, lines * kButtonSize + 2 * kToolbarPadding);
}

}  // namespace kivo::ui::message_actions
