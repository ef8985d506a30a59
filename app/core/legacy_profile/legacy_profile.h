#pragma once
// What the previous desktop app left behind, read from a copy of its
// database on a worker thread and passed back as plain values.
#include <QHash>
#include <QString>

namespace kivo {

struct LegacyProfile {
  // The rows of its key-value table whose value is text.
  QHash<QString, QString> values;
  // Rows of its outbox still pending, being posted or failed (0 without one).
  qint64 pendingWrites = 0;
};

}  // namespace kivo
