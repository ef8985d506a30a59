#pragma once
// The dialogs of the home chat inbox: the yes/no confirmation a chat action
// asks before it runs ("chat_groups.confirmChatAction", until the chat's own
// group screens register theirs), and the chat key sheet.
#include "app_export.h"

#include <QString>
#include <QVariant>
#include <QCoro/QCoroTask>

class QWidget;

namespace kivo::ui {

struct ModuleContext;

namespace chat_inbox {

inline constexpr qreal kConfirmWidth = 420;

// Asks `arguments.title` (a key or text) with `arguments.body` and the
// buttons "common.cancel" and `arguments.confirmLabel` ("common.confirm"
// when empty); true only from the latter ("chat-confirm-ok"), none when
// dismissed.
KIVO_APP_EXPORT QCoro::Task<QVariant> confirmChatAction(QWidget* context, ModuleContext arguments);

// The chat key sheet: the lines of `shortcutRows` in the shell's key dialog
// (`keyboard_help::showKeyboardHelp`).
KIVO_APP_EXPORT QCoro::Task<> showChatKeySheet(QWidget* context);

}  // namespace chat_inbox
}  // namespace kivo::ui
