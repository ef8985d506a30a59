#include "features/auth/login_state.h"

#include "core/async/detached_task.h"
#include "core/auth/auth_controller.h"
#include "core/qr_signin/qr_signin_controller.h"
#include "ui/kit/input.h"

#include <kivo/clock.h>

namespace kivo::features {


LoginState::LoginState(AuthController* auth, const QString& suggestedWorkspace, Clock* clock, QObject* parent)
    : QObject(parent),
      auth_(auth),
      clock_(clock ? clock : (auth ? auth->clock() : Clock::instance())),
      workspace_(new ui::TextController(suggestedWorkspace, this)),
      username_(new ui::TextController({}, this)),
      password_(new ui::TextController({}, this)),
      code_(new ui::TextController({}, this)) {
  connect(workspace_, &ui::TextController::changed, this, &LoginState::workspaceChanged);
}

LoginState::~LoginState() { dispose(); }

bool LoginState::busy() const { return auth_ && auth_->busy(); }

bool LoginState::workspaceReady() const { return !workspace_->text().trimmed().isEmpty(); }

bool LoginState::qrDebouncePending() const { return debounce_ && debounce_->isActive(); }

QrSignInController* LoginState::qr() {
  if (!qr_) qr_ = new QrSignInController(auth_, clock_, this);
  return qr_;
}

void LoginState::cancelDebounce() {
  if (debounce_) delete debounce_.data();
  debounce_ = nullptr;
}

void LoginState::dispose() {
  if (disposed_) return;
  disposed_ = true;
  cancelDebounce();
  if (qr_) qr_->dispose();
}

void LoginState::workspaceChanged() {
  if (disposed_) return;
  cancelDebounce();
  qr()->reset();
  if (wide_ && workspaceReady()) {
    debounce_ = clock_->createTimer(this);
    connect(debounce_, &Timer::timeout, this, &LoginState::startQr);
    debounce_->start(kQrDebounce);
  }
  emit changed();
}

void LoginState::startQr() {
  cancelDebounce();
  if (disposed_ || !wide_) return;
  if (workspaceReady() && !busy()) async::runDetached(qr()->start(workspace_->text()));
}

void LoginState::setWidth(int width) {
  if (disposed_) return;
  const bool wide = width >= kWideWidth;
  if (wide == wide_) return;
  wide_ = wide;
  cancelDebounce();
  emit changed();
  // After the frame that shows the new arrangement, unless the width
  // crossed back meanwhile.
  QPointer<LoginState> self(this);
  QMetaObject::invokeMethod(
      this,
      [self, wide] {
        if (!self || self->disposed_ || self->wide_ != wide) return;
        if (wide)
          self->startQr();
        else
          self->qr()->reset();
      },
      Qt::QueuedConnection);
}

void LoginState::submit() {
  if (disposed_ || !auth_ || busy()) return;
  cancelDebounce();
  qr()->reset();
  QPointer<AuthController> auth = auth_;
  const QString workspace = workspace_->text();
  const QString username = username_->text();
  const QString password = password_->text();
  // The controller reports every failure through its own state.
  async::runDetached([](QPointer<AuthController> a, QString w, QString u, QString p) -> QCoro::Task<> {
    if (a) co_await a->signIn(w, u, p);
  }(auth, workspace, username, password));
}

void LoginState::verify() {
  if (disposed_ || !auth_ || busy()) return;
  QPointer<AuthController> auth = auth_;
  QPointer<LoginState> self(this);
  const QString code = code_->text();
  // The controller reports every failure through its own state.
  async::runDetached([](QPointer<AuthController> a, QPointer<LoginState> s, QString c) -> QCoro::Task<> {
    if (!a) co_return;
    const bool ok = co_await a->verifyTwoFactor(c);
    if (!s || s->disposed_ || ok) co_return;
    s->code_->setText(QString());
    if (a && !a->twoFactor()) {
      // The workspace dropped the challenge: the password form returns
      // with its entries, in authenticator mode.
      s->recovery_ = false;
    }
    emit s->changed();
  }(auth, self, code));
}

void LoginState::toggleRecovery() {
  recovery_ = !recovery_;
  code_->setText(QString());
  emit changed();
}

void LoginState::toggleShowPassword() {
  showPassword_ = !showPassword_;
  emit changed();
}

void LoginState::back() {
  code_->setText(QString());
  recovery_ = false;
  if (auth_) auth_->cancelTwoFactor();
  emit changed();
}

}  // namespace kivo::features
