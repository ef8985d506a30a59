#include "core/refresh/refresh.h"

#include "core/api/json_values.h"

#include <algorithm>
#include <vector>

namespace kivo::refresh {

using namespace std::chrono_literals;

QString pathPart(const QString& path) {
  const qsizetype q = path.indexOf(QLatin1Char('?'));
  return q < 0 ? path : path.left(q);
}

std::chrono::seconds resourcePollInterval(const QString& path, bool realtimeHealthy, bool offline) {
  const QString p = pathPart(path);
  if (offline) return 6s;
  if (p.endsWith(QLatin1String("/live"))) return 6s;
  if (p.endsWith(QLatin1String("/read-status"))) return 12s;
  if (p.contains(QLatin1String("/stickers"))) return 300s;
  if (p.contains(QLatin1String("/emoji"))) return 300s;
  if (!p.startsWith(QLatin1String("/api/v1/chat/"))) return 30s;
  return realtimeHealthy ? 60s : 6s;
}

bool sameJson(const QCborValue& a, const QCborValue& b) {
  if ((a.isInteger() || a.isDouble()) && (b.isInteger() || b.isDouble())) {
    if (a.isInteger() && b.isInteger()) return a.toInteger() == b.toInteger();
    return a.toDouble() == b.toDouble();
  }
  if (a.isMap() && b.isMap()) {
    const QCborMap ma = a.toMap();
    const QCborMap mb = b.toMap();
    if (ma.size() != mb.size()) return false;
    for (auto it = ma.constBegin(); it != ma.constEnd(); ++it) {
      const auto found = mb.constFind(it.key());
      if (found == mb.constEnd() || !sameJson(it.value(), found.value())) return false;
    }
    return true;
  }
  if (a.isArray() && b.isArray()) {
    const QCborArray la = a.toArray();
    const QCborArray lb = b.toArray();
    if (la.size() != lb.size()) return false;
    for (qsizetype i = 0; i < la.size(); ++i)
      if (!sameJson(la.at(i), lb.at(i))) return false;
    return true;
  }
  if (a.type() != b.type()) {
    // Null and undefined both stand for the JSON null.
    const bool aNull = a.isNull() || a.isUndefined();
    const bool bNull = b.isNull() || b.isUndefined();
    return aNull && bNull;
  }
  return a == b;
}

qint64 messageId(const QCborValue& message) {
  return JsonValues::wholeOf(message.toMap().value(QLatin1String("id"))).value_or(0);
}

QCborArray mergeMessages(const QCborArray& first, const QCborArray& second) {
  struct Entry {
    qint64 id;
    qsizetype order;
    const QCborValue* value;
  };
  std::vector<Entry> entries;
  entries.reserve(size_t(first.size() + second.size()));
  std::vector<QCborValue> values;
  values.reserve(size_t(first.size() + second.size()));
  for (const QCborValue& m : first) values.push_back(m);
  for (const QCborValue& m : second) values.push_back(m);
  for (size_t i = 0; i < values.size(); ++i) entries.push_back({messageId(values[i]), qsizetype(i), &values[i]});
  // Already sorted windows are the common case: stable sort keeps arrival
  // order among equal ids, and the last of each run of equal ids wins.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) { return x.id < y.id; });
  QCborArray merged;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i + 1 < entries.size() && entries[i + 1].id == entries[i].id) continue;
    merged.append(*entries[i].value);
  }
  return merged;
}

QString serverTime(const QDateTime& time) {
  return time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace kivo::refresh
