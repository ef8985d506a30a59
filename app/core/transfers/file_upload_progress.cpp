#include "core/transfers/file_upload_progress.h"

#include <algorithm>
#include <cmath>

namespace kivo {

FileUploadProgress::FileUploadProgress(QString name, qint64 size, QString processingLabel, qint64 sent,
                                       UploadPhase phase, QString error)
    : name(std::move(name)),
      size(size),
      sent(sent),
      phase(phase),
      processingLabel(std::move(processingLabel)),
      error(std::move(error)) {}

void FileUploadProgress::update(qint64 value) {
  sent = std::clamp<qint64>(value, 0, std::max<qint64>(size, 0));
  phase = sent < size ? UploadPhase::uploading : UploadPhase::processing;
}

double FileUploadProgress::fraction() const {
  if (size < 1) return 0;
  return std::clamp(double(sent) / double(size), 0.0, 1.0);
}

int FileUploadProgress::percent() const { return int(std::floor(100 * fraction())); }

namespace file_upload_progress {

QString uploadBytes(qint64 count) {
  if (count < 0) count = 0;
  if (count < 1000) return QString::number(count) + QStringLiteral(" B");
  static const char* const units[] = {"KB", "MB", "GB", "TB"};
  double value = double(count) / 1000.0;
  int unit = 0;
  while (value >= 1000 && unit < 3) {
    value /= 1000.0;
    ++unit;
  }
  QString text = QString::number(value, 'f', value < 100 ? 1 : 0);
  if (text.endsWith(QLatin1String(".0"))) text.chop(2);
  return text + QLatin1Char(' ') + QLatin1String(units[unit]);
}

}  // namespace file_upload_progress

}  // namespace kivo
