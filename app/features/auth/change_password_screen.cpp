#include "features/auth/change_password_screen.h"

#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/auth/auth_controller.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"
#include "ui/kit/input.h"
#include "ui/kit/centered.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"

#include <QCborArray>
#include <QScrollArea>
#include <QUuid>
#include <QVBoxLayout>

namespace kivo::features {

using ui::KitButton;
using ui::KivoInput;
using ui::Label;

ChangePasswordScreen::ChangePasswordScreen(AuthController* controller, Session* session, QWidget* parent)
    : KitWidget(parent),
      controller_(controller),
      session_(session),
      requestId_(QUuid::createUuid().toString(QUuid::WithoutBraces)),
      current_(new ui::TextController({}, this)),
      new_(new ui::TextController({}, this)),
      confirm_(new ui::TextController({}, this)) {
  setObjectName(QStringLiteral("change-password-screen"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* body = new QWidget;
  auto* bodyColumn = new QVBoxLayout(body);
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("change-password-page"));
  auto* column = new QVBoxLayout(page);
  column->setSpacing(14);
  title_ = new Label(QString(), page);
  sub_ = new Label(QString(), page);
  sub_->setWordWrap(true);
  column->addWidget(title_);
  column->addWidget(sub_);
  auto makeField = [&](const QString& name, ui::TextController* text) {
    KivoInput::Params p;
    p.controller = text;
    p.key = QStringLiteral("change-password-") + name;
    p.obscure = true;
    p.capitalization = ui::TextCapitalization::none;
    p.showCounter = false;
    p.onSubmitted = [this](const QString&) { submit(); };
    auto* input = new KivoInput(p, page);
    column->addWidget(input);
    return input;
  };
  currentInput_ = makeField(QStringLiteral("current"), current_);
  newInput_ = makeField(QStringLiteral("new"), new_);
  hint_ = new Label(QString(), page);
  hint_->setWordWrap(true);
  column->addWidget(hint_);
  confirmInput_ = makeField(QStringLiteral("confirm"), confirm_);
  error_ = new Label(QString(), page);
  error_->setObjectName(QStringLiteral("change-password-error"));
  error_->setWordWrap(true);
  column->addWidget(error_);
  submit_ = new KitButton(QStringLiteral("spa_auth.change_password.submit"), KitButton::Variant::Filled, page);
  submit_->setObjectName(QStringLiteral("change-password-submit"));
  signOut_ = new KitButton(QStringLiteral("spa_auth.change_password.sign_out"), KitButton::Variant::Text, page);
  signOut_->setObjectName(QStringLiteral("change-password-sign-out"));
  column->addWidget(submit_);
  column->addWidget(signOut_, 0, Qt::AlignHCenter);
  connect(submit_, &QAbstractButton::clicked, this, &ChangePasswordScreen::submit);
  connect(signOut_, &QAbstractButton::clicked, this, &ChangePasswordScreen::signOut);
  bodyColumn->addStretch(1);
  bodyColumn->addWidget(new ui::KivoCentered({page, 420}, body));
  bodyColumn->addStretch(1);
  scroll->setWidget(body);
  outer->addWidget(scroll);
  TranslationsScope::watch(this, [this] { sync(); });
  refreshEnvironment(true);
}

Session* ChangePasswordScreen::session() const { return session_; }

KivoInput* ChangePasswordScreen::field(const QString& name) const {
  if (name == QLatin1String("current")) return currentInput_;
  if (name == QLatin1String("new")) return newInput_;
  if (name == QLatin1String("confirm")) return confirmInput_;
  return nullptr;
}

QString ChangePasswordScreen::fieldError(const QString& serverField) const {
  const QCborValue v = fieldErrors_.value(serverField);
  if (v.isArray() && !v.toArray().isEmpty()) return JsonValues::textOf(v.toArray().first());
  if (v.isString()) return v.toString();
  return {};
}

void ChangePasswordScreen::submit() {
  if (submitting_ || signingOut_) return;
  if (new_->text() != confirm_->text()) {
    fieldErrors_ = {};
    errorText_ = QStringLiteral("spa_users.form.password_mismatch");
    sync();
    return;
  }
  submitting_ = true;
  errorText_.clear();
  fieldErrors_ = {};
  sync();
  QCborMap body;
  body.insert(QStringLiteral("current_password"), current_->text());
  body.insert(QStringLiteral("new_password"), new_->text());
  body.insert(QStringLiteral("new_password_confirmation"), confirm_->text());
  [](QPointer<ChangePasswordScreen> self, QCborMap body) -> QCoro::Task<> {
    std::exception_ptr failure;
    try {
      ApiClient* account = self && self->session_ ? self->session_->client() : nullptr;
      if (!account) throw KeyedStateError(QStringLiteral("spa_auth.change_password.failed"));
      // A client of its own, so the request survives the session closing.
      auto client = std::make_shared<ApiClient>(account->workspace(), account->token());
      co_await client->request(QStringLiteral("/api/v1/auth/device/password"), QStringLiteral("POST"), body,
                               self->requestId_);
      if (self) {
        self->current_->setText({});
        self->new_->setText({});
        self->confirm_->setText({});
      }
      if (self && self->controller_ && self->session_) co_await self->controller_->passwordChanged(self->session_);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
      try {
        std::rethrow_exception(failure);
      } catch (const ApiException& e) {
        self->fieldErrors_ = e.fields();
      } catch (...) {
      }
      const QString text = api::errorText(failure);
      self->errorText_ = text.isEmpty() ? QStringLiteral("spa_auth.change_password.failed") : text;
    }
    self->submitting_ = false;
    self->sync();
  }(this, body);
}

void ChangePasswordScreen::signOut() {
  if (submitting_ || signingOut_) return;
  signingOut_ = true;
  sync();
  [](QPointer<ChangePasswordScreen> self, QPointer<AuthController> controller) -> QCoro::Task<> {
    try {
      if (controller) co_await controller->signOut();
    } catch (...) {
    }
    if (!self) co_return;
    self->signingOut_ = false;
    self->sync();
  }(this, controller_);
}

void ChangePasswordScreen::sync() {
  const Translations& t = TranslationsScope::of(this);
  title_->setText(t(QStringLiteral("spa_auth.change_password.title")));
  sub_->setText(t(QStringLiteral("spa_auth.change_password.sub")));
  hint_->setText(t(QStringLiteral("spa_auth.change_password.new_hint")));
  const struct {
    KivoInput* input;
    const char* label;
    const char* server;
  } rows[] = {{currentInput_, "spa_auth.change_password.current", "current_password"},
              {newInput_, "spa_auth.change_password.new", "new_password"},
              {confirmInput_, "spa_auth.change_password.confirm", "new_password_confirmation"}};
  const bool idle = !submitting_ && !signingOut_;
  QStringList errors;
  if (!errorText_.isEmpty()) errors.append(t.orRaw(errorText_));
  for (const auto& row : rows) {
    KivoInput::Params p = row.input->params();
    const QString error = fieldError(QString::fromLatin1(row.server));
    if (!error.isEmpty() && !errors.contains(t.orRaw(error))) errors.append(t.orRaw(error));
    p.label = t(QString::fromLatin1(row.label));
    p.enabled = idle;
    row.input->setParams(p);
  }
  error_->setText(errors.join(QLatin1Char('\n')));
  error_->setVisible(!errors.isEmpty());
  submit_->setParams({KitButton::Variant::Filled,
                      submitting_ ? QStringLiteral("spa_auth.change_password.submitting")
                                  : QStringLiteral("spa_auth.change_password.submit"),
                      {},
                      {}});
  submit_->setEnabled(idle);
  signOut_->setEnabled(idle);
}

void ChangePasswordScreen::environmentChanged() {
  const ui::Theme& th = theme();
  title_->setFont(ui::Theme::font(th.text.titleLarge.size > 0 ? th.text.titleLarge.size : 22, 600));
  sub_->setTextColor(th.scheme.onSurfaceVariant);
  hint_->setFont(ui::Theme::font(12));
  hint_->setTextColor(th.scheme.onSurfaceVariant);
  error_->setTextColor(th.scheme.error);
  update();
}

}  // namespace kivo::features
