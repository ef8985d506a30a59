#include "features/search/search_modules.h"

#include "core/chat_search/chat_search_controller.h"
#include "features/search/chat_search_results.h"
#include "ui/shell/module_registry.h"

namespace kivo::features {

void registerSearchModules(ui::ModuleRegistry& registry) {
  registry.registerFactory(QStringLiteral("ChatSearchResults"), [](const ui::ModuleContext& context) -> QWidget* {
    const auto onOpenChat = context.onOpenChat;
    return new ui::ChatSearchResults(qobject_cast<ChatSearchController*>(context.model),
                                     [onOpenChat](const ChatSearchDestination& destination) {
                                       if (onOpenChat)
                                         onOpenChat(destination.conversation, destination.messageId,
                                                    destination.parentMessageId);
                                     });
  });
}

}  // namespace kivo::features
