#pragma once
// The notification switches of the communications hub: notifications on or
// off ("kivo.notifications", which the desktop host reads at start), their
// sound ("kivo.notification-sound") and message previews
// ("kivo.notification-preview"), stored as "true" or "false" in the app's
// store. `initialize` reads them (and is the retry after a failure); a
// failed read or write keeps the switch as it was and sets `error()`.
#include "app_export.h"

#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>
#include <memory>

namespace kivo {

class Store;

class KIVO_APP_EXPORT NotificationSettings : public QObject {
  Q_OBJECT
 public:
  static constexpr char kEnabledKey[] = "kivo.notifications";
  static constexpr char kSoundKey[] = "kivo.notification-sound";
  static constexpr char kPreviewKey[] = "kivo.notification-preview";

  explicit NotificationSettings(std::shared_ptr<Store> store, QObject* parent = nullptr);

  bool enabled() const { return enabled_; }
  bool sound() const { return sound_; }
  bool preview() const { return preview_; }
  // The translation key of the last failure, or empty.
  const QString& error() const { return error_; }
  bool loaded() const { return loaded_; }

  QCoro::Task<> initialize();
  // Each shows the new value at once and stores it; a failed write puts the
  // old value back, sets `error()` and fails.
  QCoro::Task<> setEnabled(bool on);
  QCoro::Task<> setSound(bool on);
  QCoro::Task<> setPreview(bool on);

 Q_SIGNALS:
  void changed();

 private:
  QCoro::Task<> write(const char* key, bool* field, bool on);
  std::shared_ptr<Store> store_;
  bool enabled_ = false;
  bool sound_ = true;
  bool preview_ = true;
  bool loaded_ = false;
  QString error_;
};

}  // namespace kivo
