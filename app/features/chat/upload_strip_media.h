#pragma once
// The desktop side of a composer's media entries: the open dialog for
// files of any type, the clipboard's files and text, and the dialog shown
// when a dictated clip could not be transcribed. The sticker picker and the
// recorder belong to their own views and are set on the hooks by the
// composer that has them.
#include "app_export.h"

#include <QString>
#include <QCoro/QCoroTask>

#include "core/chat/composer_attachments.h"

class QWidget;

namespace kivo::features {

// The hooks over the platform for a composer shown in `context`.
KIVO_APP_EXPORT ComposerMediaHooks composerMediaHooks(QWidget* context);

// "chat.dictateError" over `failure`, a line break and "chat.recordingKept",
// with "chat.discard", "chat.attachVoice" and, emphasised, "chat.retry"; a
// tap outside does not close it. Discard when the dialog goes otherwise.
KIVO_APP_EXPORT QCoro::Task<DictationChoice> askDictationFailure(QWidget* context, QString failure);

}  // namespace kivo::features
