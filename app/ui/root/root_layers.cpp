#include "ui/root/root_layers.h"

#include "core/api/json_values.h"
#include "core/auth/auth_controller.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "ui/docked/docked_windows_controller.h"
#include "ui/kit/app_navigation.h"
#include "ui/theme/icons.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/notices.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QVBoxLayout>

namespace kivo::ui {

RootLayer::RootLayer(QWidget* parent) : QWidget(parent) {
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
}

void RootLayer::setChild(QWidget* child) {
  if (child == child_) return;
  if (child_) {
    column_->removeWidget(child_);
    child_->hide();
    child_->deleteLater();
  }
  child_ = child;
  if (child_) {
    column_->addWidget(child_, 1);
    child_->show();
  }
}

DockedBackground::DockedBackground(QWidget* parent) : RootLayer(parent) {
  foreground_ = new AppForegroundScope(nullptr, this);
  foreground_->setObjectName(QStringLiteral("docked-background"));
  RootLayer::setChild(foreground_);
}

void DockedBackground::setController(DockedWindowsController* controller) {
  if (controller_) disconnect(controller_, nullptr, this, nullptr);
  controller_ = controller;
  if (controller_) connect(controller_, &DockedWindowsController::changed, this, &DockedBackground::sync);
  sync();
}

void DockedBackground::setChild(QWidget* child) {
  if (child == content_) return;
  QLayout* box = foreground_->layout();
  if (content_) {
    box->removeWidget(content_);
    content_->hide();
    content_->deleteLater();
  }
  content_ = child;
  if (content_) {
    box->addWidget(content_);
    content_->show();
  }
}

void DockedBackground::sync() {
  bool covered = false;
  if (controller_ && !controller_->disposed()) {
    if (const DockedAccount* account = controller_->accountOf(controller_->activeSession())) {
      for (const DockedWindowRef& w : account->windows) covered = covered || w->maximized;
    }
  }
  if (covered == covered_) return;
  covered_ = covered;
  // Disabled widgets take no focus: the content is out of the focus chain
  // while the maximised window covers it.
  foreground_->setEnabled(!covered);
  foreground_->setForeground(!covered);
}

ImpersonationBanner::ImpersonationBanner(AuthController* controller, QWidget* parent)
    : RootLayer(parent), controller_(controller) {
  band_ = new QWidget(this);
  band_->setAutoFillBackground(true);
  auto* row = new QHBoxLayout(band_);
  row->setContentsMargins(16, 8, 12, 8);
  row->setSpacing(10);
  auto* icon = new IconView(QStringLiteral("person"), 18, {}, band_);
  text_ = new Label(QString(), band_);
  text_->setElideMode(Qt::ElideRight);
  action_ = new KitButton(KitButton::Params{}, band_);
  row->addWidget(icon);
  row->addWidget(text_, 1);
  row->addWidget(action_);
  column_->addWidget(band_);
  band_->hide();
  connect(action_, &QAbstractButton::clicked, this, [this] {
    if (!controller_) return;
    if (controller_->impersonation()) returnToOwn();
    else controller_->dismissImpersonationNotice();
  });
  if (controller_) connect(controller_, &AuthController::changed, this, &ImpersonationBanner::sync);
  TranslationsScope::watch(this, [this] { sync(); });
}

void ImpersonationBanner::returnToOwn() {
  [](QPointer<ImpersonationBanner> self, QPointer<AuthController> c) -> QCoro::Task<> {
    try {
      if (c) co_await c->stopImpersonating();
    } catch (const std::exception&) {
      if (self)
        MessageBar::post(self, TranslationsScope::of(self)(QStringLiteral("spa_users.impersonation.return_failed")));
    }
  }(this, controller_);
}

bool ImpersonationBanner::event(QEvent* event) {
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) sync();
  return RootLayer::event(event);
}

void ImpersonationBanner::sync() {
  if (!controller_) return;
  const Translations& t = TranslationsScope::of(this);
  const Theme& th = Theme::of(this);
  QPalette palette = band_->palette();
  if (const Impersonation* imp = controller_->impersonation()) {
    band_->setObjectName(QStringLiteral("impersonation-banner"));
    QCborMap args;
    args.insert(QStringLiteral("name"), JsonValues::text(imp->target(), QStringLiteral("name")));
    args.insert(QStringLiteral("original"), JsonValues::text(imp->impersonator, QStringLiteral("name")));
    text_->setText(t(QStringLiteral("spa_users.impersonation.banner"), args));
    QCborMap original;
    original.insert(QStringLiteral("original"), args.value(QStringLiteral("original")));
    action_->setParams({KitButton::Variant::Filled, {}, t(QStringLiteral("spa_users.impersonation.return"), original), {}});
    action_->setObjectName(QStringLiteral("impersonation-return"));
    palette.setColor(QPalette::Window, th.scheme.secondaryContainer);
    text_->setTextColor(th.scheme.onSecondaryContainer);
    band_->setPalette(palette);
    band_->show();
  } else if (!controller_->impersonationNotice().isEmpty()) {
    band_->setObjectName(QStringLiteral("impersonation-notice"));
    text_->setText(t.orRaw(controller_->impersonationNotice()));
    action_->setParams({KitButton::Variant::Text, QStringLiteral("common.close"), {}, {}});
    action_->setObjectName(QStringLiteral("impersonation-notice-close"));
    palette.setColor(QPalette::Window, th.scheme.surfaceContainerHighest.isValid() ? th.scheme.surfaceContainerHighest
                                                                                  : th.scheme.surface);
    text_->setTextColor(th.scheme.onSurface);
    band_->setPalette(palette);
    band_->show();
  } else {
    band_->hide();
  }
}

StartupNotices::StartupNotices(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("startup-notices"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(16, 12, 16, 0);
  column_->setSpacing(8);
  hide();
}

void StartupNotices::add(const QString& text) {
  auto* close = new KitButton(QStringLiteral("common.close"), KitButton::Variant::Text);
  close->setObjectName(QStringLiteral("startup-notice-close"));
  auto* notice = new Notice({text, NoticeTone::warning, {}, close, QMargins()}, this);
  notice->setObjectName(QStringLiteral("startup-notice"));
  column_->addWidget(notice);
  connect(close, &QAbstractButton::clicked, this, [this, notice] {
    column_->removeWidget(notice);
    notice->hide();
    notice->deleteLater();
    setVisible(column_->count() > 0);
  });
  show();
}

QList<Notice*> StartupNotices::notices() const {
  QList<Notice*> out;
  for (int i = 0; i < column_->count(); ++i)
    if (auto* notice = qobject_cast<Notice*>(column_->itemAt(i)->widget())) out.append(notice);
  return out;
}

}  // namespace kivo::ui
