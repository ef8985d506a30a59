#pragma once
// The completion signal that aborts a request in flight
// (ApiClient::abortableGet): `abort` once, and the request waiting on it
// stops at once and fails.
#include "app_export.h"

#include <QObject>

namespace kivo {

class KIVO_APP_EXPORT AbortSignal : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  bool isAborted() const { return aborted_; }
  // Idempotent: `aborted()` is emitted the first time only.
  void abort() {
    if (aborted_) return;
    aborted_ = true;
    Q_EMIT aborted();
  }

 Q_SIGNALS:
  void aborted();

 private:
  bool aborted_ = false;
};

}  // namespace kivo
