#include "features/desktop_updates/desktop_update_settings.h"

#include "core/desktop_updates/desktop_updates.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "ui/kit/controls.h"
#include "ui/kit/list_tile.h"

#include <QCborMap>
#include <QVBoxLayout>
#include <QtDebug>

namespace kivo::features {

namespace desktop_update_settings_detail {

// The status line's key for a phase without failure.
QString statusKey(DesktopUpdatePhase phase) {
  switch (phase) {
    case DesktopUpdatePhase::Checking:
      return QStringLiteral("desktopUpdates.checking");
    case DesktopUpdatePhase::Downloading:
      return QStringLiteral("desktopUpdates.downloading");
    case DesktopUpdatePhase::Verifying:
      return QStringLiteral("desktopUpdates.verifying");
    case DesktopUpdatePhase::Ready:
      return QStringLiteral("desktopUpdates.ready");
    case DesktopUpdatePhase::Available:
      return QStringLiteral("desktopUpdates.available");
    case DesktopUpdatePhase::Restarting:
      return QStringLiteral("desktopUpdates.saving");
    case DesktopUpdatePhase::Current:
      return QStringLiteral("desktopUpdates.current");
    default:
      return QStringLiteral("desktopUpdates.idle");
  }
}

}  // namespace desktop_update_settings_detail

DesktopUpdateSettings::DesktopUpdateSettings(DesktopUpdates* updates, QWidget* parent)
    : KitWidget(parent), updates_(updates) {
  setObjectName(QStringLiteral("desktop-update-settings"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  tile_ = new ui::KitListTile({}, this);
  tile_->setObjectName(QStringLiteral("desktop-update-tile"));
  tile_->setFocusPolicy(Qt::NoFocus);
  button_ = new ui::KitButton({ui::KitButton::Variant::Text, QStringLiteral("desktopUpdates.check")});
  button_->setObjectName(QStringLiteral("desktop-update-action"));
  tile_->setTrailing(button_);
  column->addWidget(tile_);
  connect(button_, &QAbstractButton::clicked, this, &DesktopUpdateSettings::press);
  if (updates_) connect(updates_, &DesktopUpdates::changed, this, &DesktopUpdateSettings::sync);
  TranslationsScope::watch(this, [this] { sync(); });
  sync();
  refreshEnvironment(true);
}

QString DesktopUpdateSettings::status() const { return tile_->params().subtitle; }

void DesktopUpdateSettings::sync() {
  const DesktopUpdatePhase phase = updates_ ? updates_->phase() : DesktopUpdatePhase::Unavailable;
  setVisible(phase != DesktopUpdatePhase::Unavailable);
  if (phase == DesktopUpdatePhase::Unavailable) return;
  const Translations& t = TranslationsScope::of(this);
  QString status;
  if (!updates_->error().isEmpty()) {
    status = t.orRaw(updates_->error());
  } else {
    QCborMap args;
    args.insert(QStringLiteral("version"), updates_->version());
    status = t(desktop_update_settings_detail::statusKey(phase), args);
  }
  ui::KitListTile::Params params = tile_->params();
  params.title = t(QStringLiteral("desktopUpdates.title"));
  params.subtitle = status;
  params.leadingIcon = QStringLiteral("system_update_alt");
  tile_->setParams(params);
  ui::KitButton::Params button = button_->params();
  button.labelKey = phase == DesktopUpdatePhase::Ready       ? QStringLiteral("desktopUpdates.restart")
                    : phase == DesktopUpdatePhase::Available ? QStringLiteral("desktopUpdates.review")
                                                             : QStringLiteral("desktopUpdates.check");
  button_->setParams(button);
  button_->setEnabled(!updates_->busy());
}

void DesktopUpdateSettings::press() {
  if (!updates_) return;
  const DesktopUpdatePhase phase = updates_->phase();
  const bool restart = phase == DesktopUpdatePhase::Ready || phase == DesktopUpdatePhase::Available;
  [](QPointer<DesktopUpdates> updates, bool restart) -> QCoro::Task<> {
    try {
      if (!updates) co_return;
      if (restart) {
        co_await updates->restart();
      } else {
        co_await updates->check();
      }
    } catch (const std::exception& e) {
      qWarning().noquote() << "Desktop update action failed:" << e.what();
    }
  }(updates_, restart);
}

}  // namespace kivo::features
