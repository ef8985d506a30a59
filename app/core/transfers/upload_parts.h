#pragma once
// What the two chunked-upload queues (library uploads, chat attachments)
// share: the part arithmetic, the reading of the server's stored parts, the
// upload id, and the chain that writes a queue's list to the store in the
// order of the calls.
#include "app_export.h"

#include <QCborMap>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>
#include <memory>

namespace kivo {

class SharedCompletion;
class Store;

namespace upload_parts {

// The most parts an upload may have.
constexpr qint64 kMaxParts = 200'000;

// ceil(size / partBytes) clamped to 1..kMaxParts.
KIVO_APP_EXPORT qint64 partCount(qint64 size, qint64 partBytes);
// The bytes counted for part `index`: size - index × partBytes clamped to
// 0..partBytes.
KIVO_APP_EXPORT qint64 partLength(qint64 size, qint64 index, qint64 partBytes);

// The parts the status reply says the server holds: the items of "parts"
// that read as whole numbers (numbers or numeric texts) within 0..total-1.
// Missing or null "parts" is none; any other value that is not a list fails
// with FormatError "system.response.invalid".
KIVO_APP_EXPORT QSet<qint64> storedParts(const QCborMap& statusReply, qint64 total);

// A new upload id: a version 4 UUID as 32 lower-case hexadecimal digits.
KIVO_APP_EXPORT QString newUploadId();

}  // namespace upload_parts

// Store writes of one key, each started behind the previous one (whose
// failure does not stop it), so that the writes reach the store in the
// order of the calls. `write` starts at once; the task it gives completes
// with that write's own outcome.
class KIVO_APP_EXPORT ChainedWrites {
 public:
  ChainedWrites();
  ~ChainedWrites();
  QCoro::Task<> write(std::shared_ptr<Store> store, QString key, QString value);

 private:
  std::shared_ptr<SharedCompletion> m_last;
};

}  // namespace kivo
