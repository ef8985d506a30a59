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
#include "ui/theme/product_mark.h"
#include "features/auth/login_state.h"
#include "features/qr_signin_panel/qr_signin_panel.h"
#include "core/qr_signin/qr_signin_controller.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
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

namespace login_screen_detail {

// The scroll area's content: on narrow layouts it paints the header's brand
// band (with rounded lower corners and two faint circles) down into the
// card, which is drawn over it.
class LoginCanvas : public QWidget {
 public:
  LoginCanvas() { setAutoFillBackground(false); }
  // The band ends inside the card: it is drawn again whenever the card
  // moves (a relayout after the paint would leave its old edge behind).
  void setCard(QWidget* c) {
    card = c;
    for (QWidget* w = c; w && w != this; w = w->parentWidget()) w->installEventFilter(this);
  }
  bool band = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != this && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) update();
    return false;
  }
  void paintEvent(QPaintEvent*) override {
    if (!band || !card) return;
    const int bottom = card->mapTo(this, QPoint(0, 0)).y() + LoginScreen::kCardOverlap;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = 28;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, -radius, width(), bottom + radius), radius, radius);
    p.setClipPath(shape);
    p.fillPath(shape, QColor::fromRgba(LoginScreen::kBrandColour));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 20));
    p.drawEllipse(QPointF(width() - 40, 30), 110, 110);
    p.drawEllipse(QPointF(30, bottom - 10), 70, 70);
  }

 private:
  QPointer<QWidget> card;
};

// The app icon in an 80-pixel white rounded tile.
class LoginTile : public QWidget {
 public:
  explicit LoginTile(QWidget* parent) : QWidget(parent) { setFixedSize(80, 80); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(rect()), 20, 20);
    const QPixmap mark = ui::productMarkPixmap(56, devicePixelRatioF());
    p.drawPixmap(QPoint(12, 12), mark);
  }
};

// The one-pixel line between the form and the QR column.
class LoginColumnDivider : public ui::KitWidget {
 public:
  explicit LoginColumnDivider(QWidget* parent) : KitWidget(parent) {
    setFixedWidth(1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), theme().scheme.outlineVariant); }
};

}  // namespace login_screen_detail

LoginScreen::LoginScreen(AuthController* controller, QString suggestedWorkspace, std::function<void()> onCancel,
                         QWidget* parent)
    : KitWidget(parent),
      controller_(controller),
      onCancel_(std::move(onCancel)),
      state_(new LoginState(controller, suggestedWorkspace, nullptr, this)) {
  setObjectName(QStringLiteral("login-screen"));
  build();
  if (controller_) connect(controller_, &AuthController::changed, this, &LoginScreen::sync);
  connect(state_, &LoginState::changed, this, [this] {
    retranslate();
    arrange();
  });
  TranslationsScope::watch(this, [this] { retranslate(); });
  retranslate();
  refreshEnvironment(true);
}

LoginScreen::~LoginScreen() { state_->dispose(); }

QString LoginScreen::t(const QString& key) const { return TranslationsScope::of(this)(key); }

bool LoginScreen::recoveryMode() const { return state_->recovery(); }
bool LoginScreen::wide() const { return state_->wide(); }

void LoginScreen::build() {
  using namespace login_screen_detail;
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
  auto* canvas = new LoginCanvas;
  canvas_ = canvas;
  auto* canvasColumn = new QVBoxLayout(canvas);
  canvasColumn->setContentsMargins(16, 0, 16, 0);
  canvasColumn->setSpacing(0);

  // The body column: header, then the card.
  column_ = new QWidget;
  auto* bodyColumn = new QVBoxLayout(column_);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  bodyColumn->setSpacing(0);
  header_ = new QWidget(column_);
  header_->setObjectName(QStringLiteral("login-header"));
  auto* headerColumn = new QVBoxLayout(header_);
  headerColumn->setSpacing(12);
  tile_ = new LoginTile(header_);
  tile_->setObjectName(QStringLiteral("login-icon"));
  headerColumn->addWidget(tile_, 0, Qt::AlignHCenter);
  title_ = new Label(QStringLiteral("Kivo"), header_);
  title_->setObjectName(QStringLiteral("login-title"));
  title_->setAlignment(Qt::AlignCenter);
  headerColumn->addWidget(title_);
  bodyColumn->addWidget(header_);

  auto* cardContent = new QWidget;
  auto* columns = new QHBoxLayout(cardContent);
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(24);
  auto* formColumn = new QWidget(cardContent);
  auto* stack = new QVBoxLayout(formColumn);
  stack->setContentsMargins(0, 0, 0, 0);

  // Password form.
  passwordForm_ = new QWidget(formColumn);
  passwordForm_->setObjectName(QStringLiteral("login-password-form"));
  auto* form = new QVBoxLayout(passwordForm_);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(0);
  deferred_ = new DeferredRestoreNotice(controller_, passwordForm_);
  form->addWidget(deferred_);
  error_ = new Notice({}, passwordForm_);
  error_->setObjectName(QStringLiteral("login-error"));
  form->addWidget(error_);

  KivoInput::Params ws;
  ws.controller = state_->workspace();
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
  un.controller = state_->username();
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
  connect(eye_, &QAbstractButton::clicked, state_, &LoginState::toggleShowPassword);
  KivoInput::Params pw;
  pw.controller = state_->password();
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
  form->addStretch(1);

  // Two-factor form.
  twoFactorForm_ = new QWidget(formColumn);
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
  cd.controller = state_->code();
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
  tf->addStretch(1);
  connect(recoveryToggle_, &QAbstractButton::clicked, this, &LoginScreen::toggleRecovery);
  connect(back_, &QAbstractButton::clicked, this, &LoginScreen::back);

  stack->addWidget(passwordForm_);
  stack->addWidget(twoFactorForm_);
  columns->addWidget(formColumn, 1);

  divider_ = new LoginColumnDivider(cardContent);
  columns->addWidget(divider_);
  QPointer<LoginState> state = state_;
  qrPanel_ = new QrSignInPanel(state_->qr(), controller_, [state] {
    if (state) state->startQr();
  }, cardContent);
  qrPanel_->setFixedWidth(kQrColumn);
  columns->addWidget(qrPanel_);

  auto* card = new ui::KivoCard({cardContent, QMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding)});
  card->setObjectName(QStringLiteral("login-card"));
  card_ = card;
  bodyColumn->addWidget(card_);
  bottomGap_ = new QWidget(column_);
  bottomGap_->setFixedHeight(40);
  bodyColumn->addWidget(bottomGap_);

  canvasColumn->addStretch(1);
  canvasColumn->addWidget(new ui::KivoCentered({column_, kWideBodyWidth}, canvas));
  canvasColumn->addStretch(2);
  scroll->setWidget(canvas);
  canvas->setAutoFillBackground(false);  // setWidget turned it on
  canvas->setCard(card_);
  outer->addWidget(scroll, 1);

  // What a platform keyboard or input method should offer in each field.
  workspace_->lineEdit()->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase |
                                               Qt::ImhNoPredictiveText);
  username_->lineEdit()->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
  password_->lineEdit()->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase |
                                              Qt::ImhNoPredictiveText);
}

bool LoginScreen::twoFactorShown() const { return controller_ && controller_->twoFactor().has_value(); }

void LoginScreen::submit() { state_->submit(); }

void LoginScreen::verify() { state_->verify(); }

void LoginScreen::back() { state_->back(); }

void LoginScreen::toggleRecovery() { state_->toggleRecovery(); }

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
  const bool recovery = state_->recovery();
  const bool showPassword = state_->showPassword();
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
    p.obscure = !showPassword;
    p.enabled = !busy;
    p.suffix = eye_;
    password_->setParams(p);
  }
  eye_->setParams({showPassword ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                   showPassword ? QStringLiteral("identity.hidePassword") : QStringLiteral("identity.showPassword"),
                   {}});
  apply(code_,
        recovery ? QStringLiteral("identity.twoFactorRecoveryCode") : QStringLiteral("identity.twoFactorCode"),
        recovery ? QStringLiteral("xxxxx-xxxxx") : QStringLiteral("123 456"));
  // Digits for an authenticator code; letters and digits, no suggestions,
  // for a recovery code.
  if (auto* edit = code_->lineEdit())
    edit->setInputMethodHints(recovery ? Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhPreferLatin
                                       : Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText);
}

void LoginScreen::retranslate() {
  if (barTitle_) barTitle_->setText(t(QStringLiteral("identity.addAccount")));
  workspaceHelp_->setText(t(QStringLiteral("identity.workspaceHint")));
  twoFactorTitle_->setText(t(QStringLiteral("identity.twoFactorTitle")));
  twoFactorPrompt_->setText(t(state_->recovery() ? QStringLiteral("identity.twoFactorRecoveryPrompt")
                                                 : QStringLiteral("identity.twoFactorPrompt")));
  recoveryToggle_->setParams(linkParams(state_->recovery() ? QStringLiteral("identity.twoFactorUseApp")
                                                           : QStringLiteral("identity.twoFactorUseRecovery")));
  qrPanel_->setWorkspaceReady(state_->workspaceReady());
  sync();
}

// Wide or narrow: the column's width, the QR column, the header's band and
// the product title.
void LoginScreen::arrange() {
  const bool wide = state_->wide();
  auto* centred = qobject_cast<ui::KivoCentered*>(column_->parentWidget());
  if (centred) {
    ui::KivoCentered::Params p = centred->params();
    p.maxWidth = wide ? kWideBodyWidth : kNarrowBodyWidth;
    if (p.maxWidth != centred->params().maxWidth) centred->setParams(p);
  }
  auto* canvasColumn = static_cast<QVBoxLayout*>(canvas_->layout());
  // Wide: centred in the window; narrow: at the top.
  canvasColumn->setStretch(0, wide ? 1 : 0);
  canvasColumn->setStretch(2, wide ? 2 : 1);
  static_cast<login_screen_detail::LoginCanvas*>(canvas_)->band = !wide;
  header_->layout()->setContentsMargins(0, wide ? 32 : 28, 0, wide ? 24 : kCardOverlap + 28);
  divider_->setVisible(wide);
  qrPanel_->setVisible(wide);
  const int available = width() - 32;
  qrPanel_->setFixedWidth(available >= kRoomyBody ? kQrColumn : kQrColumnTight);
  bottomGap_->setVisible(!wide);
  title_->setText(wide ? QStringLiteral("Kivo") : QStringLiteral("Kivo Mobile"));
  title_->setFont(ui::Theme::font(wide ? 36 : 28, 600));
  canvas_->update();
  update();
}

void LoginScreen::environmentChanged() {
  const ui::Theme& th = theme();
  title_->setTextColor(QColor(Qt::white));
  workspaceHelp_->setFont(ui::Theme::font(12));
  workspaceHelp_->setTextColor(th.scheme.onSurfaceVariant);
  twoFactorTitle_->setFont(ui::Theme::font(20, 600));
  twoFactorPrompt_->setFont(ui::Theme::font(13));
  twoFactorPrompt_->setTextColor(th.scheme.onSurfaceVariant);
  if (barTitle_) barTitle_->setFont(ui::Theme::font(18, 600));
  if (bar_) bar_->setPalette(th.palette());
  arrange();
}

void LoginScreen::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  state_->setWidth(width());
  arrange();
}

void LoginScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (state_->wide()) ui::paintLoginBackdrop(&p, rect(), theme().isDark());
  else p.fillRect(rect(), ui::theme::pageCanvas(this));
}

}  // namespace kivo::features
