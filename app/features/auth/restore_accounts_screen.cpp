#include "features/auth/restore_accounts_screen.h"

#include "core/auth/auth_controller.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "ui/theme/icons.h"
#include "ui/kit/card.h"
#include "ui/kit/centered.h"
#include "ui/kit/controls.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/label.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kivo::features {

using ui::KitButton;
using ui::Label;

RestoreAccountsScreen::RestoreAccountsScreen(AuthController* controller, QWidget* parent)
    : KitWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("restore-accounts-screen"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* body = new QWidget;
  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(16, 24, 16, 24);

  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* icon = new ui::IconView(QStringLiteral("warning"), 40, QColor(0xB5, 0x80, 0x28), content);
  title_ = new Label(QString(), content);
  title_->setObjectName(QStringLiteral("restore-title"));
  message_ = new Label(QString(), content);
  message_->setObjectName(QStringLiteral("restore-message"));
  message_->setWordWrap(true);
  detail_ = new Label(QString(), content);
  detail_->setObjectName(QStringLiteral("restore-detail"));
  detail_->setWordWrap(true);
  retry_ = new KitButton(QStringLiteral("identity.retryRestore"), KitButton::Variant::Filled, content);
  retry_->setObjectName(QStringLiteral("restore-retry"));
  skip_ = new KitButton(QStringLiteral("identity.skipRestore"), KitButton::Variant::Text, content);
  skip_->setObjectName(QStringLiteral("restore-skip"));
  // Side by side, wrapping on narrow windows.
  auto* actionsBox = new QWidget(content);
  actionsBox->setObjectName(QStringLiteral("restore-actions"));
  auto* actions = new ui::FlowLayout(actionsBox, 8, 8);
  actions->addWidget(retry_);
  actions->addWidget(skip_);
  column->addWidget(icon, 0, Qt::AlignLeft);
  column->addWidget(title_);
  column->addWidget(message_);
  column->addWidget(detail_);
  column->addSpacing(8);
  column->addWidget(actionsBox);

  auto* card = new ui::KivoCard({content, QMargins(24, 24, 24, 24)});
  bodyColumn->addStretch(1);
  bodyColumn->addWidget(new ui::KivoCentered({card, 440}, body));
  bodyColumn->addStretch(1);
  scroll->setWidget(body);
  outer->addWidget(scroll);

  QPointer<AuthController> c = controller_;
  connect(retry_, &QAbstractButton::clicked, this, [c] {
    [](QPointer<AuthController> ctl) -> QCoro::Task<> {
      if (ctl) co_await ctl->restore(true);
    }(c);
  });
  QPointer<RestoreAccountsScreen> self(this);
  connect(skip_, &QAbstractButton::clicked, this, [c, self] {
    [](QPointer<AuthController> ctl, QPointer<RestoreAccountsScreen> screen) -> QCoro::Task<> {
      if (!ctl) co_return;
      try {
        co_await ctl->skipRestore();
      } catch (const std::exception& e) {
        if (screen) ui::theme::showError(screen, e);
      }
    }(c, self);
  });
  if (controller_) connect(controller_, &AuthController::changed, this, &RestoreAccountsScreen::sync);
  TranslationsScope::watch(this, [this] { sync(); });
  refreshEnvironment(true);
}

void RestoreAccountsScreen::sync() {
  const Translations& t = TranslationsScope::of(this);
  // Someone who has no saved accounts is not asked to restore any.
  const bool accounts = controller_ && controller_->hasSavedAccounts();
  title_->setText(
      t(accounts ? QStringLiteral("identity.restoreTitle") : QStringLiteral("identity.prepareDataTitle")));
  const QString error = controller_ ? controller_->error() : QString();
  message_->setText(error.isEmpty() ? QString() : t.orRaw(error));
  message_->setVisible(!error.isEmpty());
  const QString diagnostic = controller_ ? controller_->restoreDiagnostic() : QString();
  detail_->setText(diagnostic.isEmpty() ? QString() : t.orRaw(diagnostic));
  detail_->setVisible(!diagnostic.isEmpty());
  const bool idle = controller_ && !controller_->restoring();
  retry_->setEnabled(idle);
  skip_->setEnabled(idle);
}

void RestoreAccountsScreen::environmentChanged() {
  const ui::Theme& th = theme();
  title_->setFont(ui::Theme::font(20, 600));
  message_->setFont(ui::Theme::font(13));
  detail_->setFont(ui::Theme::font(12));
  detail_->setTextColor(th.scheme.onSurfaceVariant);
  update();
}

}  // namespace kivo::features
