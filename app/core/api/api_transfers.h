#pragma once
// The file side of the REST client: what its uploads take (the multipart
// upload operations themselves are members of ApiClient) and the check of a
// server-given file address.
#include "app_export.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <utility>

namespace kivo {

// Upload progress: the bytes of file content sent so far and the total bytes
// of all files of the upload (form boundaries and part headers not counted).
using UploadProgress = std::function<void(qint64 sent, qint64 total)>;

// Text form fields, sent in this order.
using FormFields = QList<std::pair<QString, QString>>;

// One file of an upload, sent under the upload's form field.
struct UploadFile {
  QString name;
  QByteArray bytes;
};

// One file of an upload under a form field of its own.
struct NamedUploadFile {
  QString field;
  QString name;
  QByteArray bytes;
};

// The optional parts of ApiClient::uploadFiles.
struct UploadOptions {
  FormFields fields;
  QList<NamedUploadFile> namedFiles;
  UploadProgress onProgress;  // when set, the body goes through the upload transport
  QString requestId;          // the Idempotency-Key; none when empty
};

namespace api {

// The absolute address of a file that the server gave as `path`: an absolute
// URL as it is, a path starting with "/" on the workspace's scheme, host and
// port, a relative path resolved against the workspace address. Nothing for
// a blank path, an unreadable workspace address, a scheme other than http or
// https, an address without a host or one with user information.
KIVO_APP_EXPORT std::optional<QUrl> attachmentUri(const QString& path, const QString& workspace);

}  // namespace api

}  // namespace kivo
