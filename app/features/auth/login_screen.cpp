#include "features/auth/login_screen.h"

#include "core/auth/auth_controller.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "ui/kit/input.h"
#include "ui/kit/card.h"
#include "ui/kit/centered.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/text_field.h"
#include "ui/kit/notices.h"
#include "ui/root/startup_splash.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kivo::features {

using ui::KitButton;
using ui::KivoInput;
using ui::Label;
using ui::Notice;

namespace login_screen_detail {

// Runs a controller call whose outcome the screen reads from the
// controller's state.
template <typename Start>
void runDetached(Start start) {
  [](Start s) -> QCoro::Task<> {
    try {
      co_await s();
    } catch (const std::exception&) {
      // The controller reports failures through its error.
    }
  }(std::move(start));
}

// A text button standing between the form's texts as a link.
KitButton::Params linkParams(const QString& labelKey) {
  KitButton::Params p;
  p.labelKey = labelKey;
  p.link = true;
  return p;
}

}  // namespace login_screen_detail

using login_screen_detail::linkParams;

// ---- DeferredRestoreNotice -------------------------------------------------

DeferredRestoreNotice::DeferredRestoreNotice(AuthController* controller, QWidget* parent)
    : KitWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("deferred-restore-notice"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 16);
  column->setSpacing(6);
  text_ = new Label(QString(), this);
  text_->setObjectName(QStringLiteral("deferred-restore-text"));
  text_->setWordWrap(true);
  KitButton::Params restore;
  restore.labelKey = QStringLiteral("identity.restoreSaved");
  restore.icon = QStringLiteral("refresh");
  restore.link = true;
  restore_ = new KitButton(restore, this);
  restore_->setObjectName(QStringLiteral("deferred-restore"));
  column->addWidget(text_);
  column->addWidget(restore_, 0, Qt::AlignLeft);
  QPointer<AuthController> c = controller_;
  connect(restore_, &QAbstractButton::clicked, this, [c] {
    if (!c) return;
    login_screen_detail::runDetached([c]() -> QCoro::Task<> {
      if (c) co_await c->restore(true);
    });
  });
  if (controller_) connect(controller_, &AuthController::changed, this, &DeferredRestoreNotice::sync);
  TranslationsScope::watch(this, [this] { text_->setText(TranslationsScope::of(this)(QStringLiteral("identity.restoreDeferred"))); });
  sync();
  refreshEnvironment(true);
}

void DeferredRestoreNotice::environmentChanged() {
  text_->setFont(ui::Theme::font(13));
  text_->setTextColor(theme().scheme.onSurface);
}

void DeferredRestoreNotice::sync() {
  const bool shown = controller_ && controller_->restoreDeferred() && controller_->hasSavedAccounts();
  setVisible(shown);
  restore_->setEnabled(controller_ && !controller_->busy() && !controller_->restoring());
}

// ---- LoginScreen -----------------------------------------------------------

LoginScreen::LoginScreen(AuthController* controller, QString suggestedWorkspace, std::function<void()> onCancel,
                         QWidget* parent)
    : KitWidget(parent),
      controller_(controller),
      onCancel_(std::move(onCancel)),
      workspaceText_(new ui::TextController(suggestedWorkspace, this)),
      usernameText_(new ui::TextController({}, this)),
      passwordText_(new ui::TextController({}, this)),
      codeText_(new ui::TextController({}, this)) {
  setObjectName(QStringLiteral("login-screen"));
  build();
  if (controller_) connect(controller_, &AuthController::changed, this, &LoginScreen::sync);
  TranslationsScope::watch(this, [this] { retranslate(); });
  sync();
  refreshEnvironment(true);
}

LoginScreen::~LoginScreen() = default;

QString LoginScreen::t(const QString& key) const { return TranslationsScope::of(this)(key); }

void LoginScreen::build() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  if (onCancel_) {
    bar_ = new QWidget(this);
    bar_->setObjectName(QStringLiteral("add-account-bar"));
    bar_->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(bar_);
    row->setContentsMargins(16, 8, 8, 8);
    barTitle_ = new Label(QString(), bar_);
    cancel_ = new KitButton(QStringLiteral("identity.cancel"), KitButton::Variant::Text, bar_);
    cancel_->setObjectName(QStringLiteral("add-account-cancel"));
    row->addWidget(barTitle_, 1);
    row->addWidget(cancel_);
    connect(cancel_, &QAbstractButton::clicked, this, [this] {
      if (onCancel_) onCancel_();
    });
    outer->addWidget(bar_);
  }

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // The screen paints the backdrop; the scroll area stays see-through.
  scroll->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  auto* body = new QWidget;
  body->setAutoFillBackground(false);
  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(16, 32, 16, 40);
  bodyColumn->setSpacing(20);
  title_ = new Label(QStringLiteral("Kivo"), body);
  title_->setObjectName(QStringLiteral("login-title"));
  title_->setAlignment(Qt::AlignCenter);
  bodyColumn->addStretch(1);
  bodyColumn->addWidget(title_);

  auto* cardContent = new QWidget;
  auto* stack = new QVBoxLayout(cardContent);
  stack->setContentsMargins(0, 0, 0, 0);

  // Password form.
  passwordForm_ = new QWidget(cardContent);
  passwordForm_->setObjectName(QStringLiteral("login-password-form"));
  auto* form = new QVBoxLayout(passwordForm_);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(0);
  deferred_ = new DeferredRestoreNotice(controller_, passwordForm_);
  form->addWidget(deferred_);
  error_ = new Notice({}, passwordForm_);
  error_->setObjectName(QStringLiteral("login-error"));
  form->addWidget(error_);
  form->addSpacing(4);

  KivoInput::Params ws;
  ws.controller = workspaceText_;
  ws.key = QStringLiteral("login-workspace");
  ws.hint = QStringLiteral("https://northwind.kivo.app");
  ws.capitalization = ui::TextCapitalization::none;
  ws.showCounter = false;
  ws.onSubmitted = [this](const QString&) {
    if (username_->focus()) username_->focus()->setFocus();
  };
  workspace_ = new KivoInput(ws, passwordForm_);
  form->addWidget(workspace_);
  workspaceHelp_ = new Label(QString(), passwordForm_);
  workspaceHelp_->setObjectName(QStringLiteral("login-workspace-help"));
  workspaceHelp_->setWordWrap(true);
  form->addSpacing(4);
  form->addWidget(workspaceHelp_);
  form->addSpacing(18);

  KivoInput::Params un;
  un.controller = usernameText_;
  un.key = QStringLiteral("login-username");
  un.capitalization = ui::TextCapitalization::none;
  un.showCounter = false;
  un.onSubmitted = [this](const QString&) {
    if (password_->focus()) password_->focus()->setFocus();
  };
  username_ = new KivoInput(un, passwordForm_);
  form->addWidget(username_);
  form->addSpacing(18);

  eye_ = new ui::KitIconButton({QStringLiteral("visibility"), QStringLiteral("identity.showPassword"), {}});
  eye_->setObjectName(QStringLiteral("login-show-password"));
  connect(eye_, &QAbstractButton::clicked, this, [this] {
    showPassword_ = !showPassword_;
    applyInputs();
  });
  KivoInput::Params pw;
  pw.controller = passwordText_;
  pw.key = QStringLiteral("login-password");
  pw.obscure = true;
  pw.capitalization = ui::TextCapitalization::none;
  pw.showCounter = false;
  pw.suffix = eye_;
  pw.onSubmitted = [this](const QString&) { submit(); };
  password_ = new KivoInput(pw, passwordForm_);
  form->addWidget(password_);
  form->addSpacing(24);

  signIn_ = new KitButton(QStringLiteral("identity.signIn"), KitButton::Variant::Filled, passwordForm_);
  signIn_->setObjectName(QStringLiteral("login-submit"));
  signIn_->setMinimumHeight(44);
  connect(signIn_, &QAbstractButton::clicked, this, &LoginScreen::submit);
  form->addWidget(signIn_);

  // Two-factor form.
  twoFactorForm_ = new QWidget(cardContent);
  twoFactorForm_->setObjectName(QStringLiteral("login-two-factor-form"));
  auto* tf = new QVBoxLayout(twoFactorForm_);
  tf->setContentsMargins(0, 0, 0, 0);
  tf->setSpacing(0);
  twoFactorError_ = new Notice({}, twoFactorForm_);
  twoFactorError_->setObjectName(QStringLiteral("login-two-factor-error"));
  tf->addWidget(twoFactorError_);
  twoFactorTitle_ = new Label(QString(), twoFactorForm_);
  twoFactorTitle_->setObjectName(QStringLiteral("login-two-factor-title"));
  tf->addWidget(twoFactorTitle_);
  tf->addSpacing(8);
  twoFactorPrompt_ = new Label(QString(), twoFactorForm_);
  twoFactorPrompt_->setObjectName(QStringLiteral("login-two-factor-prompt"));
  twoFactorPrompt_->setWordWrap(true);
  tf->addWidget(twoFactorPrompt_);
  tf->addSpacing(18);
  KivoInput::Params cd;
  cd.controller = codeText_;
  cd.key = QStringLiteral("login-code");
  cd.capitalization = ui::TextCapitalization::none;
  cd.showCounter = false;
  cd.onSubmitted = [this](const QString&) { verify(); };
  code_ = new KivoInput(cd, twoFactorForm_);
  tf->addWidget(code_);
  tf->addSpacing(24);
  verify_ = new KitButton(QStringLiteral("identity.twoFactorVerify"), KitButton::Variant::Filled, twoFactorForm_);
  verify_->setObjectName(QStringLiteral("login-verify"));
  verify_->setMinimumHeight(44);
  connect(verify_, &QAbstractButton::clicked, this, &LoginScreen::verify);
  tf->addWidget(verify_);
  tf->addSpacing(8);
  auto* links = new QHBoxLayout;
  recoveryToggle_ = new KitButton(linkParams(QStringLiteral("identity.twoFactorUseRecovery")), twoFactorForm_);
  recoveryToggle_->setObjectName(QStringLiteral("login-recovery-toggle"));
  back_ = new KitButton(linkParams(QStringLiteral("identity.twoFactorBack")), twoFactorForm_);
  back_->setObjectName(QStringLiteral("login-back"));
  links->addWidget(recoveryToggle_);
  links->addStretch(1);
  links->addWidget(back_);
  tf->addLayout(links);
  connect(recoveryToggle_, &QAbstractButton::clicked, this, &LoginScreen::toggleRecovery);
  connect(back_, &QAbstractButton::clicked, this, &LoginScreen::back);

  stack->addWidget(passwordForm_);
  stack->addWidget(twoFactorForm_);

  auto* card = new ui::KivoCard({cardContent, QMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding)});
  card->setObjectName(QStringLiteral("login-card"));
  card_ = card;
  bodyColumn->addWidget(new ui::KivoCentered({card_, kCardWidth}, body));
  bodyColumn->addStretch(2);
  scroll->setWidget(body);
  body->setAutoFillBackground(false);  // setWidget turned it on
  outer->addWidget(scroll, 1);
}

bool LoginScreen::twoFactorShown() const { return controller_ && controller_->twoFactor().has_value(); }

void LoginScreen::submit() {
  if (!controller_ || controller_->busy()) return;
  QPointer<AuthController> c = controller_;
  const QString workspace = workspaceText_->text();
  const QString username = usernameText_->text();
  const QString password = passwordText_->text();
  login_screen_detail::runDetached([c, workspace, username, password]() -> QCoro::Task<> {
    if (c) co_await c->signIn(workspace, username, password);
  });
}

void LoginScreen::verify() {
  if (!controller_ || controller_->busy()) return;
  QPointer<AuthController> c = controller_;
  QPointer<LoginScreen> self(this);
  const QString code = codeText_->text();
  login_screen_detail::runDetached([c, self, code]() -> QCoro::Task<> {
    if (!c) co_return;
    const bool ok = co_await c->verifyTwoFactor(code);
    if (!self || ok) co_return;
    self->codeText_->setText(QString());
    if (c && !c->twoFactor()) {
      // The workspace dropped the challenge: the password form returns
      // with its entries.
      self->recovery_ = false;
      self->sync();
    }
  });
}

void LoginScreen::back() {
  codeText_->setText(QString());
  recovery_ = false;
  if (controller_) controller_->cancelTwoFactor();
  sync();
}

void LoginScreen::toggleRecovery() {
  recovery_ = !recovery_;
  codeText_->setText(QString());
  retranslate();
}

void LoginScreen::sync() {
  const bool twoFactor = twoFactorShown();
  const bool busy = controller_ && controller_->busy();
  const QString error = controller_ ? controller_->error() : QString();
  passwordForm_->setVisible(!twoFactor);
  twoFactorForm_->setVisible(twoFactor);
  const QString shown = error.isEmpty() ? QString() : TranslationsScope::of(this).orRaw(error);
  for (Notice* notice : {error_, twoFactorError_}) {
    Notice::Params p;
    p.message = shown;
    p.tone = ui::NoticeTone::warning;
    p.margin = QMargins(0, 0, 0, 16);
    notice->setParams(p);
    notice->setVisible(!shown.isEmpty());
  }
  signIn_->setParams({KitButton::Variant::Filled,
                      busy ? QStringLiteral("identity.signingIn") : QStringLiteral("identity.signIn"),
                      {},
                      {}});
  verify_->setParams({KitButton::Variant::Filled,
                      busy ? QStringLiteral("identity.twoFactorVerifying") : QStringLiteral("identity.twoFactorVerify"),
                      {},
                      {}});
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{signIn_, verify_, recoveryToggle_, back_, eye_})
    b->setEnabled(!busy);
  if (cancel_) cancel_->setEnabled(!busy);
  applyInputs();
  if (twoFactor && !busy && code_->focus() && isVisible()) code_->focus()->setFocus();
}

void LoginScreen::applyInputs() {
  const bool busy = controller_ && controller_->busy();
  auto apply = [&](KivoInput* input, const QString& labelKey, const QString& hint) {
    KivoInput::Params p = input->params();
    p.label = t(labelKey);
    if (!hint.isNull()) p.hint = hint;
    p.enabled = !busy;
    input->setParams(p);
  };
  apply(workspace_, QStringLiteral("identity.workspaceAddress"), QString());
  apply(username_, QStringLiteral("identity.username"), t(QStringLiteral("identity.usernameHint")));
  {
    KivoInput::Params p = password_->params();
    p.label = t(QStringLiteral("identity.password"));
    p.hint = t(QStringLiteral("identity.passwordHint"));
    p.obscure = !showPassword_;
    p.enabled = !busy;
    p.suffix = eye_;
    password_->setParams(p);
  }
  eye_->setParams({showPassword_ ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                   showPassword_ ? QStringLiteral("identity.hidePassword") : QStringLiteral("identity.showPassword"),
                   {}});
  apply(code_,
        recovery_ ? QStringLiteral("identity.twoFactorRecoveryCode") : QStringLiteral("identity.twoFactorCode"),
        recovery_ ? QStringLiteral("xxxxx-xxxxx") : QStringLiteral("123 456"));
}

void LoginScreen::retranslate() {
  if (barTitle_) barTitle_->setText(t(QStringLiteral("identity.addAccount")));
  workspaceHelp_->setText(t(QStringLiteral("identity.workspaceHint")));
  twoFactorTitle_->setText(t(QStringLiteral("identity.twoFactorTitle")));
  twoFactorPrompt_->setText(t(recovery_ ? QStringLiteral("identity.twoFactorRecoveryPrompt")
                                         : QStringLiteral("identity.twoFactorPrompt")));
  recoveryToggle_->setParams(linkParams(recovery_ ? QStringLiteral("identity.twoFactorUseApp")
                                                  : QStringLiteral("identity.twoFactorUseRecovery")));
  sync();
}

void LoginScreen::environmentChanged() {
  const ui::Theme& th = theme();
  wide_ = width() >= kWideWidth;
  title_->setFont(ui::Theme::font(wide_ ? 36 : 28, 600));
  title_->setTextColor(wide_ ? QColor(Qt::white) : th.scheme.primary);
  workspaceHelp_->setFont(ui::Theme::font(12));
  workspaceHelp_->setTextColor(th.scheme.onSurfaceVariant);
  twoFactorTitle_->setFont(ui::Theme::font(20, 600));
  twoFactorPrompt_->setFont(ui::Theme::font(13));
  twoFactorPrompt_->setTextColor(th.scheme.onSurfaceVariant);
  if (barTitle_) barTitle_->setFont(ui::Theme::font(18, 600));
  if (bar_) bar_->setPalette(th.palette());
  update();
}

void LoginScreen::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  if ((width() >= kWideWidth) != wide_) environmentChanged();
}

void LoginScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (width() >= kWideWidth) ui::paintLoginBackdrop(&p, rect(), theme().isDark());
  else p.fillRect(rect(), ui::theme::pageCanvas(this));
}

}  // namespace kivo::features
