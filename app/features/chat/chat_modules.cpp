#include "features/chat/chat_modules.h"

#include "features/chat/chat_pane.h"
#include "ui/shell/module_registry.h"

namespace kivo::features {

namespace chat_modules_detail {

ChatPaneInputs paneInputs(const ui::ModuleContext& context) {
  ChatPaneInputs inputs;
  inputs.conversation = context.record;
  inputs.docked = context.docked;
  inputs.focusMessageId = context.messageId;
  inputs.openThreadId = context.threadId;
  inputs.openRequest = context.openCounter;
  return inputs;
}

}  // namespace chat_modules_detail

void registerChatModules(ui::ModuleRegistry& registry) {
  // A conversation's pane: in a docked window, or wherever a view shows one.
  registry.registerFactory(QStringLiteral("ChatPane"), [](const ui::ModuleContext& context) -> QWidget* {
    return new ChatPane(context.session, chat_modules_detail::paneInputs(context));
  });
  // A conversation as a page of its own.
  registry.registerFactory(QStringLiteral("ChatScreen"), [](const ui::ModuleContext& context) -> QWidget* {
    return new ChatScreen(context.session, context.record, context.threadId, context.messageId);
  });
  // The open conversation beside the home inbox.
  registry.registerFactory(QStringLiteral("RecentChatPanes"), [](const ui::ModuleContext& context) -> QWidget* {
    return new ChatPane(context.session, chat_modules_detail::paneInputs(context));
  });
}

}  // namespace kivo::features
