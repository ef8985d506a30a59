#pragma once
// The vocabulary of message actions shared by the hover toolbar, the touch
// action sheet and the conversation view's action handler: every action
// travels as a text id ("copy", "pin", "quote", "react:" + emoji, ...), and
// each id keeps one icon everywhere it is offered.
#include "app_export.h"

#include <QString>

namespace kivo::ui {

// One entry of a message tile's action list.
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

namespace message_actions {

// The icon of the "more" menu, and of every id without an icon of its own.
inline constexpr char kMoreIcon[] = "more_horiz";
// The icon of the reaction menu and the emoji picker's button.
inline constexpr char kReactionIcon[] = "add_reaction";
// The prefix of a reaction toggle's id ("react:" + emoji).
inline constexpr char kReactPrefix[] = "react:";

// The icon glyph of action `id` ("copy" … "close-poll"); kMoreIcon for
// any other id.
KIVO_APP_EXPORT QString actionIcon(const QString& id);

}  // namespace message_actions

}  // namespace kivo::ui
