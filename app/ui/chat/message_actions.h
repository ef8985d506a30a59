#pragma once
// What the desktop hover toolbar of a message offers, and where it floats.
// Actions travel as text ids ("copy", "pin", "react:" + emoji, ...); the
// conversation view's action handler carries them out. The icons of the
// ids are shared with the touch action sheet.
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QRect>
#include <QString>
#include <optional>
#include <utility>

namespace kivo::ui {

// One entry of a message tile's action list (the touch action sheet's rows
// and tiles).
struct KIVO_APP_EXPORT MessageActionEntry {
  MessageActionEntry() = default;
  MessageActionEntry(QString id, QString label, bool enabled = true, int height = 48)
      : id(std::move(id)), label(std::move(label)), enabled(enabled), height(height) {}
  static MessageActionEntry divider() {
    MessageActionEntry entry;
    entry.separator = true;
    return entry;
  }

  QString id;
  QString label;  // a text key, or a text shown as it is (an emoji's label)
  bool enabled = true;
  int height = 48;
  bool separator = false;
};

}  // namespace kivo::ui

namespace kivo::ui::message_actions {

// The icon of the "more" menu, and of every id without an icon of its own.
inline constexpr char kMoreIcon[] = "more_horiz";
// The icon of the reaction menu and the emoji picker's button.
inline constexpr char kReactionIcon[] = "add_reaction";
// The prefix of a reaction toggle's id ("react:" + emoji).
inline constexpr char kReactPrefix[] = "react:";

// The reaction menu's icon; also the icon of "reactors".
KIVO_APP_EXPORT QString reactionIcon();
// The "more" menu's icon; also the icon of "readers" and of unknown ids.
KIVO_APP_EXPORT QString moreIcon();
// The icon of an action id, from "copy" to "close-poll"; `moreIcon` for
// every other id.
KIVO_APP_EXPORT QString actionIcon(const QString& id);

// The three quick reactions, then the reaction menu's six (emoji, name of
// the "chat.messageActions.emoji." key).
KIVO_APP_EXPORT QStringList quickReactions();
KIVO_APP_EXPORT QList<std::pair<QString, QString>> menuReactions();

// A further action of the message tile: (action id, label shown as is).
using TileEntry = std::pair<QString, QString>;

struct KIVO_APP_EXPORT HoverInputs {
  QCborMap message;
  bool mine = false;
  bool canManage = false;
  bool canPost = false;
  bool isMember = false;
  bool inMainTimeline = false;
  bool compact = false;
  QList<TileEntry> menuEntries;
};

struct KIVO_APP_EXPORT ToolbarButton {
  enum class Kind { QuickReaction, ReactionMenu, Action, MoreMenu };
  Kind kind = Kind::Action;
  QString action;     // the id it runs (none for the two menus)
  QString emoji;      // drawn instead of an icon when set
  QString icon;
  QString tooltipKey;  // translated; a quick reaction's tooltip is its emoji
  QString identity;    // object name, when the toolbar fixes one
  bool selected = false;
};

struct KIVO_APP_EXPORT MenuEntry {
  QString action;
  QString label;     // shown as is, before the translated key's text
  QString labelKey;  // translated
  bool destructive = false;
  bool dividerBefore = false;
};

// The toolbar's buttons in order, by the message permissions.
KIVO_APP_EXPORT QList<ToolbarButton> toolbarButtons(const HoverInputs& in);
// The entries of the "more" menu in order; empty: no "more" button.
KIVO_APP_EXPORT QList<MenuEntry> moreMenu(const HoverInputs& in);
// The reaction menu: "all emoji" (the picker), then the six reactions.
KIVO_APP_EXPORT QList<MenuEntry> reactionMenu();
// What an entry shows: its label followed by its key's text.
KIVO_APP_EXPORT QString entryText(const MenuEntry& entry);

constexpr int kButtonSize = 26;
constexpr int kToolbarPadding = 5;
constexpr int kMenuEntryHeight = 32;

// Where the toolbar floats over the overlay (`overlay` big), from the
// message's rectangle in the overlay's coordinates; none when the message
// is out of view. `alignRight` for the user's own messages and the compact
// mode; `rowWidth` caps the width in the compact mode. Buttons that do not
// fit wrap onto further lines.
KIVO_APP_EXPORT std::optional<QRect> toolbarRect(const QRect& message, const QSize& overlay, int buttons,
                                                 bool alignRight, std::optional<int> rowWidth);

}  // namespace kivo::ui::message_actions
