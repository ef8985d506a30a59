#include "core/api/multipart_form.h"

#include <QRandomGenerator>
#include <algorithm>

namespace kivo::detail_multipart_form {

namespace {

// A name inside a quoted Content-Disposition parameter: quotes and line
// breaks are percent-encoded (as browsers do), so no name can end the
// parameter or start a header of its own.
QByteArray quotedName(const QString& name) {
  QByteArray out;
  const QByteArray utf8 = name.toUtf8();
  out.reserve(utf8.size() + 2);
  out += '"';
  for (const char c : utf8) {
    if (c == '"')
      out += "%22";
    else if (c == '\r')
      out += "%0D";
    else if (c == '\n')
      out += "%0A";
    else
      out += c;
  }
  out += '"';
  return out;
}

QByteArray randomBoundary() {
  QByteArray random(16, Qt::Uninitialized);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
  return "kivo-form-" + random.toHex();
}

}  // namespace

qint64 fileBytesWithin(const QList<EncodedForm::Span>& files, qint64 bodyBytes) {
  qint64 sum = 0;
  for (const EncodedForm::Span& span : files)
    sum += std::min(std::max(bodyBytes - span.offset, qint64(0)), span.length);
  return sum;
}

EncodedForm encodeForm(const FormFields& fields, const QString& field, const QList<UploadFile>& files,
                       const QList<NamedUploadFile>& namedFiles, QByteArray boundary) {
  if (boundary.isEmpty()) boundary = randomBoundary();
  EncodedForm form;
  form.contentType = "multipart/form-data; boundary=" + boundary;

  qint64 estimate = 0;
  for (const auto& [name, value] : fields) estimate += name.size() * 3 + value.size() * 3 + 128;
  for (const UploadFile& file : files)
    estimate += file.bytes.size() + file.name.size() * 3 + field.size() * 3 + 192;
  for (const NamedUploadFile& file : namedFiles)
    estimate += file.bytes.size() + file.name.size() * 3 + file.field.size() * 3 + 192;
  form.body.reserve(estimate + boundary.size() + 8);

  const QByteArray delimiter = "--" + boundary + "\r\n";
  for (const auto& [name, value] : fields) {
    form.body += delimiter;
    form.body += "Content-Disposition: form-data; name=" + quotedName(name) + "\r\n\r\n";
    form.body += value.toUtf8();
    form.body += "\r\n";
  }
  const auto addFile = [&](const QString& fieldName, const QString& fileName, const QByteArray& bytes) {
    form.body += delimiter;
    form.body += "Content-Disposition: form-data; name=" + quotedName(fieldName) +
                 "; filename=" + quotedName(fileName) + "\r\n";
    form.body += "Content-Type: application/octet-stream\r\n";
    form.body += "Content-Length: " + QByteArray::number(bytes.size()) + "\r\n\r\n";
    form.files.append({form.body.size(), bytes.size()});
    form.fileBytes += bytes.size();
    form.body += bytes;
    form.body += "\r\n";
  };
  for (const UploadFile& file : files) addFile(field, file.name, file.bytes);
  for (const NamedUploadFile& file : namedFiles) addFile(file.field, file.name, file.bytes);
  form.body += "--" + boundary + "--\r\n";
  return form;
}

}  // namespace kivo::detail_multipart_form
