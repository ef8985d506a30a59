#pragma once
// Starting a task that nobody awaits: a tick's claim request, a button's
// sign-in. The callee reports its outcome through its own state (an error
// text, a phase), so a failure that escapes it is dropped here.
#include "app_export.h"

#include <QCoro/QCoroTask>

namespace kivo::async {

// Runs `task` to its end; any exception it throws is swallowed.
KIVO_APP_EXPORT void runDetached(QCoro::Task<> task);

}  // namespace kivo::async
