// The account operations of the home screen that every sign-out and about
// entry shares: signing out (confirmed with the count of chat sends still
// queued, one at a time) and the connection and version dialog.
#include "ui/shell/home_screen.h"

#include "core/api/api_client.h"
#include "core/api/error_text.h"
#include "core/app_info/app_version.h"
#include "core/auth/auth_controller.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/outbox/outbox.h"
#include "core/session/session.h"
#include "kivo/clock.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/modal.h"

#include <QVBoxLayout>

namespace kivo::ui {

namespace home_account_detail {

// A column of labels for a small dialog's body.
QWidget* textColumn(const QList<std::pair<QString, QString>>& lines, bool selectableSecond = false) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  int index = 0;
  for (const auto& [name, text] : lines) {
    auto* label = new Label(text, body);
    label->setObjectName(name);
    label->setWordWrap(true);
    if (selectableSecond && index == 1) label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(label);
    ++index;
  }
  return body;
}

}  // namespace home_account_detail

QCoro::Task<> HomeScreen::signOut() {
  if (signingOut_ || !params_.auth || !session_) co_return;
  QPointer<HomeScreen> self(this);
  QPointer<AuthController> auth = params_.auth;
  int pending = 0;
  if (Outbox* outbox = session_->outbox()) {
    try {
      auto list = outbox->list();
      pending = int((co_await std::move(list)).size());
    } catch (const std::exception&) {
      // An unreadable queue is still the account's: the question stays the plain one.
    }
  }
  if (!self || self->signingOut_) co_return;
  const QString body = pending > 0
                           ? Translations::current()(QStringLiteral("home.signOutPending"),
                                                     {{QStringLiteral("count"), QString::number(pending)}})
                           : i18n::text(QStringLiteral("home.signOutBody"));
  const std::function<QWidget*()> build = [body] {
    auto* cancel = new KitButton({KitButton::Variant::Text, QStringLiteral("common.cancel")});
    cancel->setObjectName(QStringLiteral("sign-out-cancel"));
    auto* confirm = new KitButton({KitButton::Variant::Filled, QStringLiteral("identity.signOut")});
    confirm->setObjectName(QStringLiteral("sign-out-confirm"));
    QObject::connect(cancel, &QAbstractButton::clicked, cancel, [cancel] { modal::closeDialog(cancel, false); });
    QObject::connect(confirm, &QAbstractButton::clicked, confirm, [confirm] { modal::closeDialog(confirm, true); });
    return new KivoModal({i18n::text(QStringLiteral("identity.signOutTitle")),
                          home_account_detail::textColumn({{QStringLiteral("sign-out-body"), body}}),
                          {cancel, confirm},
                          440,
                          false});
  };
  const QVariant answer = co_await modal::showKivoDialog(this, build);
  if (!self || answer.typeId() != QMetaType::Bool || !answer.toBool() || self->signingOut_) co_return;
  self->signingOut_ = true;
  self->scheduleRebuild();
  Q_EMIT self->signingOutChanged();
  try {
    // The account is removed locally even when the server cannot be told.
    if (auth) {
      auto out = auth->signOut();
      co_await std::move(out);
    }
  } catch (const std::exception& e) {
    if (self) self->showError(e);
  }
  if (!self) co_return;
  self->signingOut_ = false;
  self->scheduleRebuild();
  Q_EMIT self->signingOutChanged();
}

QCoro::Task<> HomeScreen::connectionInfo() {
  if (!session_ || !session_->client()) co_return;
  QPointer<HomeScreen> self(this);
  QPointer<Session> session = session_;
  Clock* clock = session_->clock();
  const QString workspace = session_->client()->workspace();
  const QString brand = session_->brand();
  const qint64 started = clock->monotonicMs();
  QString status;
  try {
    auto request = session_->client()->request(QStringLiteral("/api/v1/me"));
    co_await std::move(request);
    status = Translations::current()(QStringLiteral("home.connected"),
                                     {{QStringLiteral("ms"), QString::number(clock->monotonicMs() - started)}});
  } catch (const std::exception& e) {
    status = api::errorText(e, i18n::text);
  }
  if (!self) co_return;
  const QString version = app_version::versionText();
  QList<std::pair<QString, QString>> lines;
  if (!version.isEmpty())
    lines.append({QStringLiteral("about-version"),
                  Translations::current()(QStringLiteral("home.version"), {{QStringLiteral("version"), version}})});
  else
    lines.append({QStringLiteral("about-version-none"), QString()});
  lines.append({QStringLiteral("about-workspace"), workspace});
  lines.append({QStringLiteral("about-status"), status});
  const QString title =
      Translations::current()(QStringLiteral("home.aboutTitle"), {{QStringLiteral("brand"), brand}});
  const std::function<QWidget*()> build = [lines, title] {
    auto* close = new KitButton({KitButton::Variant::Text, QStringLiteral("common.close")});
    close->setObjectName(QStringLiteral("about-close"));
    QObject::connect(close, &QAbstractButton::clicked, close, [close] { modal::closeDialog(close); });
    QWidget* body = home_account_detail::textColumn(lines, true);
    // The version line is left out when the version is unknown.
    if (auto* none = body->findChild<QWidget*>(QStringLiteral("about-version-none"))) none->hide();
    return new KivoModal({title, body, {close}, 440, false});
  };
  co_await modal::showKivoDialog(this, build);
}

}  // namespace kivo::ui
