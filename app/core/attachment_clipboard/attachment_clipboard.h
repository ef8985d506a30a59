#pragma once
// Files a paste brings to a composer: the files copied in a file manager, or
// else a copied image (a screenshot) as an in-memory PNG. The mail and
// helpdesk composers share it with the chat composer.
#include "app_export.h"
#include "core/named_file/named_file.h"

#include <QList>
#include <QStringList>
#include <QCoro/QCoroTask>

class QMimeData;

namespace kivo::attachments {

// The paths of the files that `data` lists ("text/uri-list", else the GNOME
// file managers' "x-special/gnome-copied-files"), in order: a "file" URI
// becomes its local path with its escapes decoded, any other entry is kept
// as it stands. Empty when neither list is there.
KIVO_APP_EXPORT QStringList clipboardFilePaths(const QMimeData& data);

// The files a paste of `data` brings: on a desktop platform the listed
// files, one per path, named by their file names; otherwise (or when none
// is listed) the image, as one PNG file named by the translated
// "social.pastedImage" and ".png"; else nothing. Reads `data` before it
// returns (the clipboard may change afterwards); an image is encoded on a
// worker thread. Never fails: a clipboard that cannot be read yields nothing.
KIVO_APP_EXPORT QCoro::Task<QList<NamedFile>> clipboardAttachments(const QMimeData* data, bool desktopPlatform);

}  // namespace kivo::attachments
