#pragma once
// Internal to the REST client: a multipart/form-data body built whole in
// memory, with where each file's content lies in it.
#include "core/api/api_transfers.h"

#include <QByteArray>
#include <QList>

namespace kivo::detail_multipart_form {

struct EncodedForm {
  struct Span {
    qint64 offset = 0;  // of the file's first content byte in `body`
    qint64 length = 0;
  };

  QByteArray contentType;  // "multipart/form-data; boundary=..."
  QByteArray body;
  QList<Span> files;
  qint64 fileBytes = 0;  // the sum of the files' lengths
};

// How many file content bytes lie in the first `bodyBytes` bytes of a body
// whose files are at `files`.
qint64 fileBytesWithin(const QList<EncodedForm::Span>& files, qint64 bodyBytes);

// The text fields in order, then each of `files` under `field`, then each of
// `namedFiles` under its own field. Every file part declares its length and
// the type "application/octet-stream". `boundary` is random when empty.
EncodedForm encodeForm(const FormFields& fields, const QString& field, const QList<UploadFile>& files,
                       const QList<NamedUploadFile>& namedFiles, QByteArray boundary = {});

}  // namespace kivo::detail_multipart_form
