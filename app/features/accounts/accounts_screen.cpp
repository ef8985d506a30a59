#include "features/accounts/accounts_screen.h"

#include <QCborArray>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/api/api_client.h"
#include "core/async/detached_task.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/auth/account_attention.h"
#include "core/auth/auth_controller.h"
#include "core/auth/workspace_account.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/session/session.h"
#include "core/storage/store.h"
#include "features/auth/login_screen.h"
#include "ui/kit/card.h"
#include "ui/kit/label.h"
#include "ui/kit/list_tile.h"
#include "ui/kit/modal.h"
#include "ui/kit/navigator.h"
#include "ui/kit/notices.h"
#include "ui/kit/count_pill.h"
#include "ui/kit/page_list.h"
#include "ui/kit/tokens.h"
#include "ui/media/avatar.h"
#include "ui/shell/module_registry.h"
#include "ui/shell/page_bar.h"
#include "ui/theme/icons.h"

namespace kivo::features {

using ui::Theme;

namespace accounts_screen_detail {
QFont titleFont() { return Theme::font(14.5, 600); }
QFont subtitleFont() { return Theme::font(12.5); }
constexpr int kPadX = 16;
constexpr int kPadY = 12;
constexpr int kAvatar = 36;

// The sign-out confirmation: true only from "Sign out".
QCoro::Task<bool> confirmSignOut(QWidget* context, QString body) {
  const std::function<QWidget*()> build = [body] {
    auto* cancel = new ui::KitButton({ui::KitButton::Variant::Text, QStringLiteral("identity.cancel")});
    cancel->setObjectName(QStringLiteral("accounts-sign-out-cancel"));
    auto* confirm = new ui::KitButton({ui::KitButton::Variant::Filled, QStringLiteral("identity.signOut")});
    confirm->setObjectName(QStringLiteral("accounts-sign-out-confirm"));
    QObject::connect(cancel, &QAbstractButton::clicked, cancel, [cancel] { ui::modal::closeDialog(cancel, false); });
    QObject::connect(confirm, &QAbstractButton::clicked, confirm, [confirm] { ui::modal::closeDialog(confirm, true); });
    auto* text = new ui::Label(body);
    text->setObjectName(QStringLiteral("accounts-sign-out-body"));
    text->setWordWrap(true);
    return new ui::KivoModal({i18n::text(QStringLiteral("identity.signOutTitle")), text, {cancel, confirm}, 440, false});
  };
  const QVariant answer = co_await ui::modal::showKivoDialog(context, build);
  co_return answer.typeId() == QMetaType::Bool && answer.toBool();
}
}  // namespace accounts_screen_detail

// ---- AccountCard ----

AccountCard::AccountCard(WorkspaceAccount* account, bool active, QWidget* parent)
    : KitControl(parent), active_(active), pictures_(new ui::SizedImageLoader(this)) {
  Session* session = account->session();
  const QCborMap user = session ? session->user() : QCborMap();
  name_ = JsonValues::text(user, QStringLiteral("name"));
  avatarUrl_ = JsonValues::text(user, QStringLiteral("avatar_url"));
  const QString brand = session ? session->brand() : QString();
  title_ = brand.isEmpty() ? QStringLiteral("Kivo") : brand;
  identity_ = account->identityLabel();
  address_ = account->client() ? account->client()->workspace() : QString();
  const kivo::accounts::AttentionCounts counts = kivo::accounts::attentionCounts(account);
  badge_ = kivo::accounts::attentionBadge(counts.total(), false);
  const Translations& t = Translations::current();
  const QString summary = kivo::accounts::attentionSummary(counts, t);
  setObjectName(QStringLiteral("account-") + account->id());
  setAccessibleName(title_ + QStringLiteral(", ") + identity_);
  setAccessibleDescription(summary);
  setToolTip(summary);
  setCheckable(true);
  setChecked(active_);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // "Sign out of {{workspace}}": the brand, else "Workspace".
  const QString ownBrand = session ? JsonValues::text(session->me(), QStringLiteral("brand")) : QString();
  const QString workspace = ownBrand.isEmpty() ? t(QStringLiteral("identity.workspace")) : ownBrand;
  signOut_ = new ui::KitIconButton({QStringLiteral("logout"), QString()}, this);
  signOut_->setObjectName(QStringLiteral("account-sign-out-") + account->id());
  const QString tip = t(QStringLiteral("identity.signOutWorkspace"), QCborMap{{QStringLiteral("workspace"), workspace}});
  signOut_->setToolTip(tip);
  signOut_->setAccessibleName(tip);
}

QSize AccountCard::minimumSizeHint() const {
  using namespace accounts_screen_detail;
  const int texts = QFontMetrics(titleFont()).height() + 2 + 2 * QFontMetrics(subtitleFont()).height();
  return {200, std::max(kAvatar, std::max(texts, signOut_->sizeHint().height())) + 2 * kPadY};
}

QSize AccountCard::sizeHint() const { return {560, minimumSizeHint().height()}; }

void AccountCard::resizeEvent(QResizeEvent*) {
  const QSize s = signOut_->sizeHint();
  signOut_->setGeometry(width() - accounts_screen_detail::kPadX + 6 - s.width(), (height() - s.height()) / 2, s.width(),
                        s.height());
}

void AccountCard::changeEvent(QEvent* event) {
  KitControl::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) signOut_->setEnabled(isEnabled());
}

void AccountCard::paintEvent(QPaintEvent*) {
  using namespace accounts_screen_detail;
  const Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(frame, 12, 12);
  p.fillPath(path, active_ ? ui::withOpacity(t.scheme.primary, 0.07) : t.scheme.surface);
  if (isEnabled() && (hovered_ || isDown())) p.fillPath(path, ui::withOpacity(t.scheme.onSurface, isDown() ? 0.08 : 0.04));
  p.setPen(QPen(active_ ? ui::withOpacity(t.scheme.primary, 0.45) : t.scheme.outlineVariant, 1));
  p.drawPath(path);
  if (hasFocus()) paintFocusRing(&p, frame, 12);
  p.setOpacity(isEnabled() ? 1.0 : 0.55);

  ui::AvatarLook avatar;
  avatar.name = name_;
  avatar.avatarUrl = avatarUrl_;
  avatar.size = kAvatar;
  const qreal midY = height() / 2.0;
  ui::paintAvatar(&p, QRectF(kPadX, midY - kAvatar / 2.0, kAvatar, kAvatar), avatar, t, pictures_);

  // Trailing, right to left: sign-out button (a child), check, badge.
  qreal right = signOut_->geometry().left() - 6;
  if (active_) {
    const QRectF check(right - 20, midY - 10, 20, 20);
    ui::icons::paint(&p, check, QStringLiteral("check"), 20, t.scheme.primary);
    right = check.left() - 10;
  }
  if (!badge_.isEmpty())
    right = ui::count_pill::paint(&p, right, midY, badge_, t, ui::count_pill::Size::Regular).left() - 10;

  const qreal left = kPadX + kAvatar + 14;
  const qreal width = std::max<qreal>(0, right - left);
  const QFont tf = titleFont();
  const QFont sf = subtitleFont();
  const qreal th = QFontMetricsF(tf).height();
  const qreal sh = QFontMetricsF(sf).height();
  qreal y = midY - (th + 2 + 2 * sh) / 2;
  const auto line = [&](const QString& text, const QFont& font, const QColor& color, qreal h) {
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRectF(left, y, width, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(font).elidedText(text, Qt::ElideRight, width));
    y += h;
  };
  line(title_, tf, t.scheme.onSurface, th + 2);
  line(identity_, sf, t.scheme.onSurfaceVariant, sh);
  line(address_, sf, t.scheme.onSurfaceVariant, sh);
}

// ---- AccountsScreen ----

AccountsScreen::AccountsScreen(AuthController* controller, QList<ui::KivoCrumb> ancestors,
                               std::function<void()> onSettings, QWidget* parent)
    : KitWidget(parent), controller_(controller), ancestors_(std::move(ancestors)), onSettings_(std::move(onSettings)) {
  setObjectName(QStringLiteral("accounts-screen"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (controller_) connect(controller_, &AuthController::changed, this, &AccountsScreen::rebuild);
  TranslationsScope::watch(this, [this] { rebuild(); });
  rebuild();
}

void AccountsScreen::rebuild() {
  const Translations& t = TranslationsScope::of(this);
  auto* column = static_cast<QVBoxLayout*>(layout());
  const int generation = ++generation_;

  // The bar: the title, the ancestors and the settings action.
  auto* settingsButton = new ui::KitIconButton({QStringLiteral("settings"), QStringLiteral("identity.settings")});
  settingsButton->setObjectName(QStringLiteral("accounts-settings"));
  settingsButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(settingsButton, &QAbstractButton::clicked, this, &AccountsScreen::settings);
  ui::KivoPageBar::Params barParams;
  barParams.title = t(QStringLiteral("identity.accountsTitle"));
  barParams.ancestors = ancestors_;
  barParams.actions = {settingsButton};
  if (!bar_) {
    bar_ = ui::navigation::kivoPageBar(barParams, this);
    column->addWidget(bar_);
  } else {
    bar_->setParams(barParams);
  }

  const bool busy = !controller_ || controller_->busy();
  QList<QWidget*> children;
  error_ = nullptr;
  if (controller_ && !controller_->error().isEmpty()) {
    auto* notice = new ui::Notice({t.orRaw(controller_->error()), ui::NoticeTone::warning});
    notice->setObjectName(QStringLiteral("accounts-error"));
    error_ = notice;
    children << notice;
  }
  if (controller_) children << new DeferredRestoreNotice(controller_);

  previous_ = nullptr;
  const QString active = controller_ ? controller_->activeId().value_or(QString()) : QString();
  if (recoveryIds_ && !active.isEmpty() && recoveryIds_->contains(active)) {
    auto* tile = new ui::KitListTile({t(QStringLiteral("identity.previousData")), t(QStringLiteral("identity.reviewDrafts")),
                                      QStringLiteral("history")});
    tile->setObjectName(QStringLiteral("accounts-previous-data"));
    tile->setTrailing(new ui::IconView(QStringLiteral("chevron_right")));
    QPointer<AccountsScreen> self(this);
    connect(tile, &QAbstractButton::clicked, this, [self] {
      if (!self || !self->controller_) return;
      ui::Navigator* nav = ui::Navigator::of(self);
      if (!nav) return;
      ui::ModuleContext context;
      context.auth = self->controller_;
      nav->push(new ui::Route(ui::Route::Kind::Page,
                              ui::ModuleRegistry::instance().create(QStringLiteral("UpgradeRecoveryScreen"), context),
                              QStringLiteral("upgrade-recovery")));
    });
    auto* card = new ui::KivoCard({tile, {}});
    previous_ = card;
    children << card;
  }

  cards_.clear();
  const QList<WorkspaceAccount*> accounts = controller_ ? controller_->accounts() : QList<WorkspaceAccount*>();
  for (WorkspaceAccount* account : accounts) {
    auto* card = new AccountCard(account, account->id() == active);
    card->setEnabled(!busy);
    const QString id = account->id();
    connect(card, &QAbstractButton::clicked, this, [this, id] { open(id); });
    connect(card->signOutButton(), &QAbstractButton::clicked, this, [this, id] { async::runDetached(remove(id)); });
    cards_ << card;
    children << card;
  }

  auto* addRow = new QWidget;
  auto* addLayout = new QHBoxLayout(addRow);
  addLayout->setContentsMargins(0, 16, 0, 0);
  add_ = new ui::KitButton({ui::KitButton::Variant::Outlined, QStringLiteral("identity.addAccount"), {}, QStringLiteral("add")});
  add_->setObjectName(QStringLiteral("accounts-add"));
  add_->setEnabled(!busy);
  connect(add_, &QAbstractButton::clicked, this, &AccountsScreen::addAccount);
  addLayout->addWidget(add_);
  addLayout->addStretch(1);
  children << addRow;

  // At most 760 wide, at the top left.
  auto* body = new QWidget;
  auto* bodyColumn = new QVBoxLayout(body);
  const int inset = desktopLayout() ? 20 : 16;
  bodyColumn->setContentsMargins(inset, inset, inset, inset);
  bodyColumn->setSpacing(10);
  for (QWidget* child : children) bodyColumn->addWidget(child);
  bodyColumn->addStretch(1);
  body->setMaximumWidth(760 + 2 * inset);
  auto* holder = new QWidget;
  auto* holderRow = new QHBoxLayout(holder);
  holderRow->setContentsMargins(0, 0, 0, 0);
  holderRow->addWidget(body, 1);
  holderRow->addStretch(0);
  holder->setObjectName(QStringLiteral("accounts-body"));

  auto* list = new ui::KivoPageList({{holder}, QMargins()});
  list_ = ui::page_list::replace(column, list_, list);
  ++builds_;
  // The previous-data record is read at every build; its answer builds again
  // only when it differs from what is shown.
  async::runDetached(readRecovery(generation));
}

QCoro::Task<> AccountsScreen::readRecovery(int generation) {
  QPointer<AccountsScreen> self(this);
  std::shared_ptr<Store> store = controller_ ? controller_->store() : nullptr;
  if (!store) co_return;
  QStringList ids;
  try {
    const std::optional<QString> text = co_await store->read(AuthController::kRecoveryKey);
    if (text) {
      // Unreadable text or a record that is not an object counts as none;
      // ids that are not texts are skipped.
      const std::optional<QCborValue> value = json::decode(text->toUtf8());
      for (const QCborValue& id : value.value_or(QCborValue()).toMap().value(QStringLiteral("accountIds")).toArray())
        if (id.isString()) ids << id.toString();
    }
  } catch (const std::exception&) {
    ids.clear();
  }
  if (!self || generation != self->generation_) co_return;
  if (self->recoveryIds_ == ids) co_return;
  self->recoveryIds_ = ids;
  self->rebuild();
}

void AccountsScreen::open(const QString& accountId) {
  QPointer<AccountsScreen> self(this);
  QPointer<AuthController> auth = controller_;
  [](QPointer<AccountsScreen> screen, QPointer<AuthController> controller, QString id) -> QCoro::Task<> {
    if (!controller) co_return;
    try {
      QCoro::Task<> switching = controller->switchAccount(id);
      co_await std::move(switching);
    } catch (const std::exception& e) {
      if (screen) ui::theme::showError(screen, e);
      co_return;
    }
    if (screen) screen->close();
  }(self, auth, accountId);
}

QCoro::Task<> AccountsScreen::remove(QString accountId) {
  QPointer<AccountsScreen> self(this);
  QPointer<AuthController> auth = controller_;
  WorkspaceAccount* account = auth ? auth->account(accountId) : nullptr;
  if (!account) co_return;
  const QString body = i18n::text(Translations::keyed(
      QStringLiteral("identity.signOutBody"),
      QCborMap{{QStringLiteral("identity"), account->identityLabel()},
               {QStringLiteral("workspace"), account->client() ? account->client()->workspace() : QString()}}));
  const bool confirmed = co_await accounts_screen_detail::confirmSignOut(this, body);
  if (!confirmed || !auth) co_return;
  try {
    QCoro::Task<> signingOut = auth->signOut(accountId);
    co_await std::move(signingOut);
  } catch (const std::exception& e) {
    if (self) ui::theme::showError(self, e);
  }
}

void AccountsScreen::addAccount() {
  ui::Navigator* nav = ui::Navigator::of(this);
  if (!nav || !controller_) return;
  auto holder = std::make_shared<QPointer<ui::Route>>();
  ui::ModuleContext login;
  login.auth = controller_;
  login.onClose = [holder] {
    if (*holder && (*holder)->navigator()) (*holder)->navigator()->removeRoute(*holder);
  };
  QWidget* page = ui::ModuleRegistry::instance().create(QStringLiteral("LoginScreen"), login);
  *holder = nav->push(new ui::Route(ui::Route::Kind::Page, page, QStringLiteral("add-account")));
}

void AccountsScreen::close() {
  if (ui::Route* route = ui::Navigator::routeOf(this); route && route->navigator())
    route->navigator()->removeRoute(route);
}

void AccountsScreen::settings() {
  std::function<void()> after = onSettings_;
  close();
  if (after) after();
}

void AccountsScreen::environmentChanged() { update(); }

void AccountsScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ui::theme::pageCanvas(this));
}

}  // namespace kivo::features
