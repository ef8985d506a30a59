#include "core/transfers/upload_parts.h"

#include <QCborArray>
#include <QUuid>
#include <algorithm>

#include "core/api/api_exception.h"
#include "core/api/json_values.h"
#include "core/session/shared_completion.h"
#include "core/storage/store.h"

namespace kivo {

namespace upload_parts {

qint64 partCount(qint64 size, qint64 partBytes) {
  if (size <= 0) return 1;
  const qint64 count = size / partBytes + (size % partBytes ? 1 : 0);
  return std::clamp<qint64>(count, 1, kMaxParts);
}

qint64 partLength(qint64 size, qint64 index, qint64 partBytes) {
  // index × partBytes stays far below 2^63 for indexes up to kMaxParts.
  return std::clamp<qint64>(size - index * partBytes, 0, partBytes);
}

QSet<qint64> storedParts(const QCborMap& statusReply, qint64 total) {
  QSet<qint64> stored;
  const QCborValue parts = statusReply.value(QStringLiteral("parts"));
  if (parts.isUndefined() || parts.isNull()) return stored;
  if (!parts.isArray()) throw FormatError(QStringLiteral("system.response.invalid"));
  for (const QCborValue& item : parts.toArray()) {
    const std::optional<qint64> index = JsonValues::parseWhole(JsonValues::textOf(item));
    if (index && *index >= 0 && *index < total) stored.insert(*index);
  }
  return stored;
}

QString newUploadId() { return QUuid::createUuid().toString(QUuid::Id128); }

}  // namespace upload_parts

namespace detail_upload_parts {

QCoro::Task<> writeAfter(std::shared_ptr<SharedCompletion> previous, std::shared_ptr<Store> store, QString key,
                         QString value) {
  if (previous) co_await SharedCompletion::wait(previous, false);
  co_await store->write(key, value);
}

}  // namespace detail_upload_parts

ChainedWrites::ChainedWrites() = default;
ChainedWrites::~ChainedWrites() = default;

QCoro::Task<> ChainedWrites::write(std::shared_ptr<Store> store, QString key, QString value) {
  auto completion = std::make_shared<SharedCompletion>();
  std::shared_ptr<SharedCompletion> previous = std::exchange(m_last, completion);
  // Started now, whether or not the caller waits for it.
  SharedCompletion::run(completion, detail_upload_parts::writeAfter(std::move(previous), std::move(store),
                                                                     std::move(key), std::move(value)));
  return SharedCompletion::wait(completion, true);
}

}  // namespace kivo
