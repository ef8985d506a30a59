#pragma once
// The asynchronous key-value store that holds every piece of local state of
// the app logic as text under a text key. Callers only ever see `Store`;
// start-up decides which implementation backs it.
#include "app_export.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <exception>
#include <optional>

namespace kivo {

// A failed store operation.
//  - Format: the data could not be saved or read in its stored form (a
//    preferences write the platform refused carries the translation key
//    "system.storage.saveFailed" as its message, a file that cannot be read
//    "system.storage.readFailed").
//  - State: the store cannot serve the request ("Cache store is closed.", a
//    failure reported by the cache worker).
//  - Timeout: the cache worker did not answer in time.
class KIVO_APP_EXPORT StoreException : public std::exception {
 public:
  enum class Kind { Format, State, Timeout };

  // `detail` names the file or folder and the system's reason when the
  // failure came from the file system ("/home/a/.local/share/Kivo: Permission
  // denied"); it is for diagnostics, the message is what users read.
  StoreException(Kind kind, QString message, QString detail = {});
  const char* what() const noexcept override { return what_.constData(); }
  Kind kind() const { return kind_; }
  const QString& message() const { return message_; }
  const QString& detail() const { return detail_; }

 private:
  Kind kind_;
  QString message_;
  QString detail_;
  QByteArray what_;
};

// Every operation is called on the UI thread and completes asynchronously;
// several may be outstanding at once. Failures are StoreExceptions.
class KIVO_APP_EXPORT Store {
 public:
  virtual ~Store();

  // The text stored under `key`, or nullopt when there is none.
  virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
  // Stores `value` under `key`, replacing any earlier text.
  virtual QCoro::Task<> write(QString key, QString value) = 0;
  // Deletes `key`; deleting a missing key is no error.
  virtual QCoro::Task<> remove(QString key) = 0;
  // Every stored key that begins with `prefix` (all keys for "").
  virtual QCoro::Task<QStringList> keys(QString prefix = {}) = 0;
  // Deletes every key that begins with `prefix`.
  virtual QCoro::Task<> clearScope(QString prefix) = 0;
  // Completes once every change requested before the call has reached
  // storage (the quit path awaits it). Stores that keep nothing, or keep it
  // only in memory, complete at once.
  virtual QCoro::Task<> flush();
};

}  // namespace kivo
