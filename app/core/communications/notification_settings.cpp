#include "core/communications/notification_settings.h"

#include "core/storage/store.h"

#include <QPointer>
#include <QtDebug>

namespace kivo {

namespace notification_settings_detail {
constexpr char kFailed[] = "home.notificationSettingsFailed";

bool readSwitch(const std::optional<QString>& stored, bool fallback) {
  if (!stored) return fallback;
  if (*stored == QLatin1String("true")) return true;
  if (*stored == QLatin1String("false")) return false;
  return fallback;
}
}  // namespace notification_settings_detail

NotificationSettings::NotificationSettings(std::shared_ptr<Store> store, QObject* parent)
    : QObject(parent), store_(std::move(store)) {}

QCoro::Task<> NotificationSettings::initialize() {
  using notification_settings_detail::readSwitch;
  if (!store_) co_return;
  QPointer<NotificationSettings> self(this);
  std::shared_ptr<Store> store = store_;
  try {
    auto readEnabled = store->read(QString::fromLatin1(kEnabledKey));
    const std::optional<QString> enabled = co_await std::move(readEnabled);
    auto readSound = store->read(QString::fromLatin1(kSoundKey));
    const std::optional<QString> sound = co_await std::move(readSound);
    auto readPreview = store->read(QString::fromLatin1(kPreviewKey));
    const std::optional<QString> preview = co_await std::move(readPreview);
    if (!self) co_return;
    self->enabled_ = readSwitch(enabled, false);
    self->sound_ = readSwitch(sound, true);
    self->preview_ = readSwitch(preview, true);
    self->loaded_ = true;
    self->error_.clear();
  } catch (const std::exception& e) {
    qWarning().noquote() << "Notification settings unavailable:" << e.what();
    if (!self) co_return;
    self->error_ = QString::fromLatin1(notification_settings_detail::kFailed);
  }
  Q_EMIT self->changed();
}

QCoro::Task<> NotificationSettings::write(const char* key, bool* field, bool on) {
  QPointer<NotificationSettings> self(this);
  const bool before = *field;
  *field = on;
  error_.clear();
  Q_EMIT changed();
  if (!store_) co_return;
  std::shared_ptr<Store> store = store_;
  try {
    auto stored = store->write(QString::fromLatin1(key), on ? QStringLiteral("true") : QStringLiteral("false"));
    co_await std::move(stored);
  } catch (const std::exception&) {
    if (self) {
      *field = before;
      self->error_ = QString::fromLatin1(notification_settings_detail::kFailed);
      Q_EMIT self->changed();
    }
    throw;
  }
}

QCoro::Task<> NotificationSettings::setEnabled(bool on) { return write(kEnabledKey, &enabled_, on); }
QCoro::Task<> NotificationSettings::setSound(bool on) { return write(kSoundKey, &sound_, on); }
QCoro::Task<> NotificationSettings::setPreview(bool on) { return write(kPreviewKey, &preview_, on); }

}  // namespace kivo
