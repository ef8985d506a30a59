#pragma once
// The account services a session makes itself when its context's factory
// supplies none: the area's own class for the kinds that have one (activity
// inbox, chat drafts, chat display preference, calendar reminders, the chat
// upload queue, the library uploads, the mail drafts and the mail outbox),
// else the plain
// stand-in `AccountService`. An area that builds its service adds it here.
#include "app_export.h"

#include <functional>
#include <memory>

#include "core/session/account_service.h"

namespace kivo {

class Session;

KIVO_APP_EXPORT std::unique_ptr<AccountService> makeDefaultAccountService(Session& session, AccountServiceKind kind,
                                                                          std::function<bool()> skip);

}  // namespace kivo
