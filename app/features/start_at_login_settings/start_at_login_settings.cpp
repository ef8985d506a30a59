#include "features/start_at_login_settings/start_at_login_settings.h"

#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/start_at_login/start_at_login.h"
#include "ui/kit/controls.h"
#include "ui/kit/list_tile.h"

#include <QVBoxLayout>

namespace kivo::features {

StartAtLoginSettings::StartAtLoginSettings(StartAtLogin* state, QWidget* parent)
    : KitWidget(parent), state_(state) {
  setObjectName(QStringLiteral("start-at-login-settings"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  switch_ = new ui::KitListTile({.variant = ui::KitListTile::Variant::Switch}, this);
  switch_->setObjectName(QStringLiteral("start-at-login-switch"));
  error_ = new ui::KitListTile({}, this);
  error_->setObjectName(QStringLiteral("start-at-login-error"));
  retry_ = new ui::KitButton(QStringLiteral("common.retry"), ui::KitButton::Variant::Text);
  retry_->setObjectName(QStringLiteral("start-at-login-retry"));
  error_->setTrailing(retry_);
  column->addWidget(switch_);
  column->addWidget(error_);

  QPointer<StartAtLoginSettings> self(this);
  connect(switch_, &QAbstractButton::clicked, this, [self] {
    if (!self || !self->state_) return;
    // The switch shows the status the host answers, not the click.
    const bool wanted = !self->state_->on();
    self->sync();
    self->state_->setEnabled(wanted);
  });
  connect(retry_, &QAbstractButton::clicked, this, [self] {
    if (self && self->state_) self->state_->refresh();
  });
  if (state_) connect(state_, &StartAtLogin::changed, this, &StartAtLoginSettings::sync);
  TranslationsScope::watch(this, [this] { sync(); });
  refreshEnvironment(true);
}

void StartAtLoginSettings::showEvent(QShowEvent* event) {
  KitWidget::showEvent(event);
  if (refreshed_ || !state_) return;
  refreshed_ = true;
  state_->refresh();
}

void StartAtLoginSettings::sync() {
  const Translations& t = TranslationsScope::of(this);
  const bool supported = state_ && state_->status() != StartAtLogin::Status::Unsupported;
  const QString errorKey = state_ ? state_->errorKey() : QString();
  const bool busy = state_ && state_->busy();
  switch_->setVisible(supported);
  if (supported) {
    ui::KitListTile::Params row;
    row.variant = ui::KitListTile::Variant::Switch;
    row.title = t(QStringLiteral("desktop.login.title"));
    row.subtitle = t(state_->status() == StartAtLogin::Status::RequiresApproval ? QStringLiteral("desktop.login.approval")
                                                                                 : QStringLiteral("desktop.login.hint"));
    row.checked = state_->on();
    switch_->setParams(row);
    switch_->setChecked(row.checked);
    switch_->setEnabled(!busy);
  }
  error_->setVisible(!errorKey.isEmpty());
  if (!errorKey.isEmpty()) {
    ui::KitListTile::Params row;
    row.title = t(errorKey);
    error_->setParams(row);
    retry_->setEnabled(!busy);
  }
  updateGeometry();
}

}  // namespace kivo::features
