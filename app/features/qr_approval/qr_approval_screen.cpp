#include "features/qr_approval/qr_approval_screen.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

#include "core/api/api_client.h"
#include "core/api/json_values.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/qr_approval/qr_approval.h"
#include "core/session/session.h"
#include "features/qr_approval/device_illustration.h"
#include "ui/kit/app_navigation.h"
#include "ui/kit/card.h"
#include "ui/kit/centered.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/loading.h"
#include "ui/kit/navigator.h"
#include "ui/kit/notices.h"
#include "ui/kit/scope.h"
#include "ui/kit/tokens.h"
#include "ui/media/avatar.h"
#include "ui/media/barcode_scan.h"
#include "ui/shell/modal_page.h"
#include "ui/shell/page_bar.h"
#include "ui/theme/icons.h"

namespace kivo::ui {

namespace qr_approval_screen_detail {

const QString kApproveMark = QStringLiteral("check_circle");
const QString kDeclineMark = QStringLiteral("cancel");
const QString kUnconfirmedMark = QStringLiteral("help");

// The hero card's diagonal warm gradient.
class QrHeroCard : public KitWidget {
 public:
  explicit QrHeroCard(QWidget* parent) : KitWidget(parent) { refreshEnvironment(true); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = theme().isDark();
    QLinearGradient fill(rect().topLeft(), rect().bottomRight());
    fill.setColorAt(0, dark ? QColor(0x4A, 0x2E, 0x26) : QColor(0xFD, 0xE9, 0xDF));
    fill.setColorAt(1, dark ? QColor(0x2C, 0x22, 0x1E) : QColor(0xF6, 0xD3, 0xC1));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 12, 12);
  }
};

QString hostOf(const QString& address) {
  const QUrl url(address);
  return url.isValid() && !url.host().isEmpty() ? url.host() : address;
}

Label* textLine(const QString& text, const TextStyle& style, const QColor& colour, QWidget* parent,
                const QString& key) {
  auto* label = new Label(text, parent);
  label->setTextStyle(style, colour);
  label->setWordWrap(true);
  label->setObjectName(key);
  return label;
}

// The outermost navigator above `context` (the window's own).
Navigator* rootNavigator(QWidget* context) {
  Navigator* navigator = Navigator::of(context);
  while (navigator) {
    Navigator* outer = findScope<Navigator>(navigator);
    if (!outer) break;
    navigator = outer;
  }
  return navigator;
}

}  // namespace qr_approval_screen_detail

using namespace qr_approval_screen_detail;

namespace qr_approval {

QCoro::Task<std::optional<QString>> scanSignInCode(QWidget* context) {
  Navigator* navigator = rootNavigator(context);
  if (!navigator) co_return std::nullopt;
  BarcodeScanParams params;
  params.title = i18n::text(QStringLiteral("identity.scanQr"));
  params.hint = i18n::text(QStringLiteral("identity.scanInstruction"));
  params.formats = {BarcodeFormat::qrCode};
  auto scanning = scanBarcode(navigator, params);
  co_return co_await std::move(scanning);
}

QCoro::Task<QVariant> showQrPage(QWidget* context, std::function<QWidget*()> builder) {
  if (theme::desktopLayout(context)) {
    auto shown = navigation::showKivoModal(context, std::move(builder), kPageWidth);
    co_return co_await std::move(shown);
  }
  Navigator* navigator = rootNavigator(context);
  if (!navigator) co_return QVariant();
  auto pushed = navigator->pushForResult(new Route(Route::Kind::Page, builder(), QStringLiteral("qr-approval")));
  co_return co_await std::move(pushed);
}

void closeQrPage(QWidget* inside) {
  if (!inside) return;
  // The modal frame or the full page: the route that holds the page.
  if (Route* route = Navigator::routeOf(inside->parentWidget()); route && route->navigator())
    route->navigator()->removeRoute(route);
}

QCoro::Task<> showQrApproval(QWidget* context, Session* session, bool scanFirst) {
  const QPointer<QWidget> caller(context);
  const QPointer<Session> s(session);
  std::optional<QString> code;
  if (scanFirst) {
    try {
      auto scanning = scanSignInCode(context);
      code = co_await std::move(scanning);
    } catch (const std::exception& e) {
      if (caller) theme::showError(caller, e);
      co_return;
    }
    if (!code || !caller || !app_navigation::appPageVisible(caller)) co_return;
  }
  if (!caller) co_return;
  auto shown = showQrPage(caller, [s, code]() -> QWidget* { return new QrApprovalScreen(s, code); });
  co_await std::move(shown);
}

}  // namespace qr_approval

// ---- State -----------------------------------------------------------------------

QrApprovalState::QrApprovalState(Session* session, QWidget* page) : QObject(page), session_(session), page_(page) {}

QrApprovalState::~QrApprovalState() {
  if (approval_) approval_->dispose();
}

QrApproval* QrApprovalState::approval() {
  if (!approval_) approval_ = new QrApproval(session_, this);
  return approval_;
}

QCoro::Task<> QrApprovalState::scan() {
  const QPointer<QrApprovalState> self(this);
  QWidget* page = page_;
  if (!page) co_return;
  // The scanner opens over this page as a page of its own (a modal on the
  // desktop layout): a navigator of its own hosts the scanner's route.
  QPointer<Navigator> host;
  const QPointer<QWidget> caller(page);
  auto shown = qr_approval::showQrPage(page, [&host]() -> QWidget* {
    auto* navigator = new Navigator;
    navigator->setObjectName(QStringLiteral("qr-approval-scanner-host"));
    navigator->push(new Route(Route::Kind::Page, new QWidget, QStringLiteral("qr-approval-scanner-base")));
    host = navigator;
    return navigator;
  });
  std::optional<QString> text;
  std::exception_ptr failure;
  if (host) {
    BarcodeScanParams params;
    params.title = i18n::text(QStringLiteral("identity.scanQr"));
    params.hint = i18n::text(QStringLiteral("identity.scanInstruction"));
    params.formats = {BarcodeFormat::qrCode};
    try {
      auto scanning = scanBarcode(host, params);
      text = co_await std::move(scanning);
    } catch (...) {
      failure = std::current_exception();
    }
    if (host) qr_approval::closeQrPage(host);
  }
  co_await std::move(shown);
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      if (caller) theme::showError(caller, e);
    }
    co_return;
  }
  if (!self || !self->page_ || !text) co_return;
  auto scanned = self->approval()->scan(*text);
  co_await std::move(scanned);
}

// ---- The page ----------------------------------------------------------------------

QrApprovalScreen::QrApprovalScreen(Session* session, std::optional<QString> code, QWidget* parent)
    : KitWidget(parent), session_(session), code_(std::move(code)) {
  setObjectName(QStringLiteral("qr-approval-screen"));
  state_ = new QrApprovalState(session, this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  KivoPageBar::Params bar;
  bar.title = i18n::text(QStringLiteral("identity.signInDevice"));
  column->addWidget(new KivoPageBar(bar, this));
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  column->addWidget(scroll_, 1);
  connect(state_->approval(), &QrApproval::changed, this, &QrApprovalScreen::rebuild);
  TranslationsScope::watch(this, [this] { rebuild(); });
  rebuild();
  refreshEnvironment(true);
}

QrApprovalScreen::~QrApprovalScreen() = default;

QrApproval* QrApprovalScreen::approval() const { return state_->approval(); }

void QrApprovalScreen::showEvent(QShowEvent* event) {
  KitWidget::showEvent(event);
  if (Route* route = Navigator::routeOf(this)) {
    const QPointer<QrApprovalScreen> self(this);
    route->willPop = [self] { return !self || !self->approval()->busy(); };
  }
  if (!opened_) {
    opened_ = true;
    if (code_) approval()->scan(*code_);
  }
}

void QrApprovalScreen::environmentChanged() { rebuild(); }

void QrApprovalScreen::rebuild() {
  const int scrollTop = scroll_->verticalScrollBar() ? scroll_->verticalScrollBar()->value() : 0;
  QWidget* inner = buildContent();
  auto* holder = new QWidget;
  auto* holderColumn = new QVBoxLayout(holder);
  holderColumn->setContentsMargins(16, 16, 16, 24);
  holderColumn->addWidget(new KivoCentered({inner, int(qr_approval::kPageWidth)}, holder));
  holderColumn->addStretch(1);
  if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
  scroll_->setWidget(holder);
  content_ = inner;
  if (scroll_->verticalScrollBar()) scroll_->verticalScrollBar()->setValue(scrollTop);
}

QWidget* QrApprovalScreen::buildContent() {
  QrApproval* a = approval();
  const Theme& t = theme();
  const KivoTokens& k = tokens();
  const QColor accent = t.scheme.primary;
  const bool finished = !a->result().isEmpty();
  const bool reviewing = !a->request().isEmpty() && !finished;
  const bool idle = !reviewing && !finished;
  const bool busy = a->busy();

  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);

  // The hero card.
  auto* hero = new QrHeroCard(page);
  hero->setObjectName(QStringLiteral("qr-approval-hero"));
  auto* heroColumn = new QVBoxLayout(hero);
  heroColumn->setContentsMargins(24, 24, 24, 24);
  heroColumn->setSpacing(10);
  QString outcomeIcon;
  if (a->result() == QrApproval::kApproved) outcomeIcon = kApproveMark;
  if (a->result() == QrApproval::kDeclined) outcomeIcon = kDeclineMark;
  if (a->result() == QrApproval::kUnconfirmed) outcomeIcon = kUnconfirmedMark;
  heroColumn->addWidget(new DeviceIllustration({outcomeIcon, !idle}, hero), 0, Qt::AlignHCenter);
  const QString titleKey = finished ? a->result()
                           : reviewing ? QStringLiteral("identity.qrDeviceQuestion")
                                       : QStringLiteral("identity.qrWelcome");
  QString hintKey = QStringLiteral("identity.qrPhoneHint");
  if (a->result() == QrApproval::kApproved) hintKey = QStringLiteral("identity.qrApprovedHint");
  if (a->result() == QrApproval::kDeclined) hintKey = QStringLiteral("identity.qrDeclinedHint");
  if (a->result() == QrApproval::kUnconfirmed) hintKey = QStringLiteral("identity.qrUncertainHint");
  if (reviewing) hintKey = QStringLiteral("identity.qrReviewHint");
  auto* title = textLine(i18n::text(titleKey), TextStyle{idle ? 28.0 : 24.0, 700}, t.scheme.onSurface, hero,
                         QStringLiteral("qr-approval-title"));
  title->setAlignment(Qt::AlignHCenter);
  heroColumn->addWidget(title);
  auto* hint = textLine(i18n::text(hintKey), t.text.bodyMedium, k.mutedText, hero, QStringLiteral("qr-approval-hint"));
  hint->setAlignment(Qt::AlignHCenter);
  heroColumn->addWidget(hint);
  column->addWidget(hero);

  // Who signs in.
  auto* identity = new QWidget(page);
  auto* identityRow = new QHBoxLayout(identity);
  identityRow->setContentsMargins(0, 0, 0, 0);
  identityRow->setSpacing(12);
  const QCborMap user = session_ ? session_->user() : QCborMap();
  AvatarLook avatar;
  avatar.name = JsonValues::text(user, QStringLiteral("name"));
  avatar.avatarUrl = JsonValues::text(user, QStringLiteral("avatar_url"));
  avatar.size = 40;
  identityRow->addWidget(new KivoAvatar(avatar, identity), 0, Qt::AlignTop);
  auto* who = new QVBoxLayout;
  who->setSpacing(2);
  who->addWidget(textLine(i18n::text(a->result() == QrApproval::kApproved ? QStringLiteral("identity.signedInAs")
                                                                           : QStringLiteral("identity.signingInAs")),
                          t.text.bodySmall, k.mutedText, identity, QStringLiteral("qr-approval-identity-label")));
  TextStyle nameStyle = t.text.bodyLarge;
  nameStyle.weight = 600;
  who->addWidget(textLine(avatar.name, nameStyle, t.scheme.onSurface, identity, QStringLiteral("qr-approval-name")));
  const QString email = JsonValues::text(user, QStringLiteral("email"));
  if (!email.isEmpty())
    who->addWidget(textLine(email, t.text.bodySmall, k.mutedText, identity, QStringLiteral("qr-approval-email")));
  const QString address = session_ && session_->client() ? session_->client()->workspace() : QString();
  who->addWidget(textLine(hostOf(address), t.text.bodySmall, k.mutedText, identity, QStringLiteral("qr-approval-host")));
  identityRow->addLayout(who, 1);
  column->addWidget(new KivoCard({identity, QMargins(16, 14, 16, 14)}, page));

  if (busy) {
    column->addWidget(new KivoBusyBar(page, session_ ? session_->clock() : nullptr));
    auto* checking = textLine(i18n::text(QStringLiteral("identity.checkingSignIn")), t.text.bodyMedium, k.mutedText,
                              page, QStringLiteral("qr-approval-checking"));
    checking->setAlignment(Qt::AlignHCenter);
    column->addWidget(checking);
  }

  if (reviewing) {
    const QCborMap& request = a->request();
    auto* details = new QWidget(page);
    auto* rows = new QVBoxLayout(details);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    const auto detail = [&](const QString& icon, const QString& labelKey, const QString& value, const QString& key) {
      auto* row = new QHBoxLayout;
      row->setSpacing(10);
      row->addWidget(new IconView(icon, 18, k.mutedText, details), 0, Qt::AlignTop);
      auto* label = textLine(i18n::text(labelKey), t.text.bodyMedium, k.mutedText, details, key + QStringLiteral("-label"));
      row->addWidget(label, 0, Qt::AlignTop);
      auto* shown = textLine(value, t.text.bodyMedium, t.scheme.onSurface, details, key);
      shown->setAlignment(Qt::AlignRight | Qt::AlignTop);
      row->addWidget(shown, 1);
      rows->addLayout(row);
    };
    const QString browser = JsonValues::text(request, QStringLiteral("browser"));
    const QString ip = JsonValues::text(request, QStringLiteral("ip"));
    detail(QStringLiteral("devices"), QStringLiteral("identity.device"),
           browser.isEmpty() ? i18n::text(QStringLiteral("identity.unknownBrowser")) : browser,
           QStringLiteral("qr-approval-device"));
    detail(QStringLiteral("business"), QStringLiteral("identity.workspace"),
           JsonValues::text(request, QStringLiteral("workspace")), QStringLiteral("qr-approval-workspace"));
    detail(QStringLiteral("public"), QStringLiteral("identity.ipAddress"),
           ip.isEmpty() ? i18n::text(QStringLiteral("identity.unavailable")) : ip, QStringLiteral("qr-approval-ip"));
    column->addWidget(new KivoCard({details, QMargins(16, 14, 16, 14)}, page));

    const int left = a->remaining();
    const QString timeLeft = left < 1 ? i18n::text(QStringLiteral("identity.codeExpired"))
                                      : Translations::current()(QStringLiteral("identity.qrExpiresIn"),
                                                                QCborMap{{QStringLiteral("seconds"), left}});
    auto* countdown = textLine(timeLeft, t.text.bodyMedium, t.scheme.onSurface, page, QStringLiteral("qr-approval-time-left"));
    countdown->setAlignment(Qt::AlignHCenter);
    column->addWidget(countdown);

    auto* warning = new QWidget(page);
    auto* warningRow = new QHBoxLayout(warning);
    warningRow->setContentsMargins(0, 0, 0, 0);
    warningRow->setSpacing(10);
    warningRow->addWidget(new IconView(QStringLiteral("warning"), 20, accent, warning), 0, Qt::AlignTop);
    warningRow->addWidget(textLine(i18n::text(QStringLiteral("identity.approveWarning")), t.text.bodySmall,
                                   t.scheme.onSurface, warning, QStringLiteral("qr-approval-warning")),
                          1);
    column->addWidget(warning);

    KitButton::Params approveParams;
    approveParams.variant = KitButton::Variant::Filled;
    approveParams.labelKey = QStringLiteral("identity.approveSignIn");
    approveParams.icon = kApproveMark;
    auto* approve = new KitButton(approveParams, page);
    approve->setObjectName(QStringLiteral("qr-approval-approve"));
    approve->setEnabled(a->canDecide());
    connect(approve, &KitButton::clicked, a, [a] { a->decide(true); });
    column->addWidget(approve);
    auto* decline = new KitButton(QStringLiteral("identity.decline"), KitButton::Variant::Text, page);
    decline->setObjectName(QStringLiteral("qr-approval-decline"));
    decline->setEnabled(a->canDecide());
    connect(decline, &KitButton::clicked, a, [a] { a->decide(false); });
    column->addWidget(decline, 0, Qt::AlignHCenter);
  }

  if (idle && !busy) {
    const auto step = [&](int number, const QString& lineKey, const QString& smallKey) {
      auto* row = new QWidget(page);
      row->setObjectName(QStringLiteral("qr-approval-step-%1").arg(number));
      auto* layout = new QHBoxLayout(row);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->setSpacing(12);
      auto* badge = new Label(QString::number(number), row);
      badge->setAlignment(Qt::AlignCenter);
      badge->setFixedSize(28, 28);
      badge->setTextStyle(TextStyle{14, 700}, t.scheme.onPrimary);
      badge->setStyleSheet(QStringLiteral("background:%1;border-radius:14px;").arg(accent.name()));
      layout->addWidget(badge, 0, Qt::AlignTop);
      auto* texts = new QVBoxLayout;
      texts->setSpacing(2);
      TextStyle bold = t.text.bodyMedium;
      bold.weight = 600;
      texts->addWidget(textLine(i18n::text(lineKey), bold, t.scheme.onSurface, row, QString()));
      texts->addWidget(textLine(i18n::text(smallKey), t.text.bodySmall, k.mutedText, row, QString()));
      layout->addLayout(texts, 1);
      column->addWidget(row);
    };
    step(1, QStringLiteral("identity.openOtherDevice"), QStringLiteral("identity.chooseQr"));
    step(2, QStringLiteral("identity.scanConfirm"), QStringLiteral("identity.reviewDevice"));
  }

  if (!a->error().isEmpty()) {
    Notice::Params notice;
    notice.message = a->error();
    auto* shown = new Notice(notice, page);
    shown->setObjectName(QStringLiteral("qr-approval-error"));
    column->addWidget(shown);
  }

  KitButton* scan = nullptr;
  if (reviewing) {
    scan = new KitButton(QStringLiteral("identity.scanAnother"), KitButton::Variant::Text, page);
    column->addWidget(scan, 0, Qt::AlignHCenter);
  } else {
    KitButton::Params scanParams;
    scanParams.variant = KitButton::Variant::Filled;
    scanParams.labelKey = idle ? QStringLiteral("identity.scanQr") : QStringLiteral("identity.scanAnother");
    scanParams.icon = QStringLiteral("qr_code_scanner");
    scan = new KitButton(scanParams, page);
    column->addWidget(scan);
  }
  scan->setObjectName(QStringLiteral("qr-approval-scan"));
  scan->setEnabled(!busy);
  QrApprovalState* state = state_;
  connect(scan, &KitButton::clicked, state, [state] { state->scan(); });
  return page;
}

}  // namespace kivo::ui
