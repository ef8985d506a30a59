#include "features/qr_signin_panel/qr_signin_panel.h"

#include "core/auth/auth_controller.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/qr_signin/qr_signin_controller.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/notices.h"
#include "ui/media/qr_code_view.h"
#include "ui/theme/icons.h"

#include <QAccessible>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace kivo::features {

using ui::KitButton;
using ui::Label;

// The small progress indicator of the loading and finishing phases: a
// turning arc centred in a 180-pixel-high area (still under reduced motion).
class QrPanelSpinner : public ui::KitWidget {
 public:
  explicit QrPanelSpinner(QWidget* parent) : KitWidget(parent), turn_(new QVariantAnimation(this)) {
    setFixedHeight(QrSignInPanel::kBusyHeight);
    setAccessibleName(QString());
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(1000);
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      angle_ = v.toDouble();
      update();
    });
    refreshEnvironment(true);
  }
  bool running() const { return turn_->state() == QAbstractAnimation::Running; }

 protected:
  void showEvent(QShowEvent* e) override {
    KitWidget::showEvent(e);
    sync();
  }
  void hideEvent(QHideEvent* e) override {
    KitWidget::hideEvent(e);
    turn_->stop();
  }
  void environmentChanged() override {
    sync();
    update();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(QPointF(width() / 2.0 - 14, height() / 2.0 - 14), QSizeF(28, 28));
    QPen pen(theme().scheme.primary, 3);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawArc(ring, int(-angle_ * 16), 270 * 16);
  }

 private:
  void sync() {
    if (isVisible() && !reducedMotion()) {
      if (!running()) turn_->start();
    } else {
      turn_->stop();
    }
  }
  QVariantAnimation* turn_;
  qreal angle_ = 0;
};

QrSignInPanel::QrSignInPanel(QrSignInController* controller, AuthController* auth, std::function<void()> onGenerate,
                             QWidget* parent)
    : KitWidget(parent), controller_(controller), auth_(auth), onGenerate_(std::move(onGenerate)) {
  setObjectName(QStringLiteral("qr-signin-panel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  title_ = new Label(QString(), this);
  title_->setObjectName(QStringLiteral("qr-title"));
  title_->setAlignment(Qt::AlignHCenter);
  title_->setWordWrap(true);
  column->addWidget(title_);
  column->addSpacing(12);

  code_ = new ui::QrCodeView(kCodeSide, kQuietMargin, this);
  code_->setObjectName(QStringLiteral("qr-code"));
  column->addWidget(code_, 0, Qt::AlignHCenter);
  busy_ = new QrPanelSpinner(this);
  busy_->setObjectName(QStringLiteral("qr-busy"));
  column->addWidget(busy_);
  icon_ = new ui::IconView(QStringLiteral("qr_code_2"), kIconSize, {}, this);
  icon_->setObjectName(QStringLiteral("qr-icon"));
  column->addWidget(icon_, 0, Qt::AlignHCenter);
  column->addSpacing(12);

  hint_ = new Label(QString(), this);
  hint_->setObjectName(QStringLiteral("qr-hint"));
  confirm_ = new Label(QString(), this);
  confirm_->setObjectName(QStringLiteral("qr-confirm-hint"));
  expires_ = new Label(QString(), this);
  expires_->setObjectName(QStringLiteral("qr-expires"));
  for (Label* l : {hint_, confirm_, expires_}) {
    l->setAlignment(Qt::AlignHCenter);
    l->setWordWrap(true);
  }
  column->addWidget(hint_);
  column->addWidget(confirm_);
  column->addSpacing(4);
  column->addWidget(expires_);

  ui::Notice::Params notice;
  notice.margin = QMargins(0, 12, 0, 0);
  notice_ = new ui::Notice(notice, this);
  notice_->setObjectName(QStringLiteral("qr-error"));
  column->addWidget(notice_);

  buttonGap_ = new QWidget(this);
  buttonGap_->setFixedHeight(12);
  column->addWidget(buttonGap_);
  KitButton::Params generate;
  generate.labelKey = QStringLiteral("identity.qrGenerate");
  generate.icon = QStringLiteral("refresh");
  generate_ = new KitButton(generate, this);
  generate_->setObjectName(QStringLiteral("qr-generate"));
  column->addWidget(generate_, 0, Qt::AlignHCenter);
  column->addStretch(1);
  connect(generate_, &QAbstractButton::clicked, this, [this] {
    if (onGenerate_) onGenerate_();
  });

  if (controller_) connect(controller_, &QrSignInController::changed, this, &QrSignInPanel::sync);
  if (auth_) connect(auth_, &AuthController::changed, this, &QrSignInPanel::sync);
  TranslationsScope::watch(this, [this] { sync(); });
  sync();
  refreshEnvironment(true);
}

QWidget* QrSignInPanel::busyArea() const { return busy_; }

QString QrSignInPanel::t(const QString& key) const { return TranslationsScope::of(this)(key); }

void QrSignInPanel::setWorkspaceReady(bool ready) {
  if (ready == workspaceReady_) return;
  workspaceReady_ = ready;
  sync();
}

void QrSignInPanel::environmentChanged() {
  const ui::Theme& th = theme();
  title_->setFont(ui::Theme::font(15, 600));
  title_->setTextColor(th.scheme.onSurface);
  for (Label* l : {hint_, confirm_}) {
    l->setFont(ui::Theme::font(13));
    l->setTextColor(th.scheme.onSurfaceVariant);
  }
  expires_->setFont(ui::Theme::font(12));
  expires_->setTextColor(th.scheme.onSurfaceVariant);
  icon_->setColor(th.scheme.onSurfaceVariant);
  update();
}

void QrSignInPanel::sync() {
  const QrSignInPhase phase = controller_ ? controller_->phase() : QrSignInPhase::idle;
  const Translations& tr = TranslationsScope::of(this);
  title_->setText(tr(qrSignInPhaseTitle(phase)));

  const bool pending = phase == QrSignInPhase::pending;
  const bool working = phase == QrSignInPhase::loading || phase == QrSignInPhase::finishing;
  code_->setVisible(pending);
  if (pending) code_->setText(controller_->payload());
  code_->setAccessibleName(tr(QStringLiteral("identity.qrSemantics")));
  busy_->setVisible(working);
  icon_->setVisible(!pending && !working);
  icon_->setGlyph(phase == QrSignInPhase::rejected ? QStringLiteral("block") : QStringLiteral("qr_code_2"));

  hint_->setVisible(phase == QrSignInPhase::idle);
  hint_->setText(tr(workspaceReady_ ? QStringLiteral("identity.qrGenerateHint")
                                    : QStringLiteral("identity.qrWorkspaceHint")));
  confirm_->setVisible(pending);
  confirm_->setText(tr(QStringLiteral("identity.qrConfirmHint")));
  expires_->setVisible(pending);
  if (pending) {
    QCborMap seconds;
    seconds.insert(QStringLiteral("seconds"), controller_->remaining());
    expires_->setText(tr(QStringLiteral("identity.qrExpiresIn"), seconds));
  }

  // A key of the table gets the AuthController's reason as its {{error}};
  // any other text (a server's message) is shown as it came.
  const QString error = controller_ ? controller_->error() : QString();
  QString shown;
  if (!error.isEmpty()) {
    if (tr.has(error)) {
      QCborMap args;
      args.insert(QStringLiteral("error"), tr.orRaw(controller_->errorDetail()));
      shown = tr(error, args);
    } else {
      shown = tr.orRaw(error);
    }
  }
  ui::Notice::Params notice = notice_->params();
  notice.message = shown;
  notice.tone = ui::NoticeTone::warning;
  notice_->setParams(notice);
  notice_->setVisible(!shown.isEmpty());

  const bool offered = !working && phase != QrSignInPhase::complete;
  buttonGap_->setVisible(offered);
  generate_->setVisible(offered);
  KitButton::Params generate = generate_->params();
  generate.labelKey = pending ? QStringLiteral("identity.qrRefresh") : QStringLiteral("identity.qrGenerate");
  generate_->setParams(generate);
  generate_->setEnabled(workspaceReady_ && !(auth_ && auth_->busy()));
}

}  // namespace kivo::features
