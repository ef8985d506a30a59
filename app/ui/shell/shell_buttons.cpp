#include "ui/shell/shell_buttons.h"

#include "core/activity/activity_inbox.h"
#include "core/api/api_client.h"
#include "core/api/json_values.h"
#include "core/auth/auth_controller.h"
#include "core/auth/workspace_account.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"
#include "ui/kit/divider.h"
#include "ui/kit/label.h"
#include "ui/kit/loading.h"
#include "ui/kit/notices.h"
#include "ui/kit/tokens.h"
#include "ui/media/avatar.h"
#include "ui/media/conversation_avatar.h"
#include "ui/shell/notification_panel.h"
#include "ui/shell/shell_date.h"
#include "ui/shell/workspace_shortcuts.h"
#include "ui/theme/icons.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kivo::ui {

namespace shell_buttons {

QString themeIcon(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::Light: return QStringLiteral("light_mode");
    case ThemeMode::Dark: return QStringLiteral("dark_mode");
    case ThemeMode::System: break;
  }
  return QStringLiteral("brightness_auto");
}

QString checkIcon() { return QStringLiteral("check"); }

QString miniChatKey(const QCborMap& conversation) {
  const std::optional<qint64> id = JsonValues::parseWhole(JsonValues::textOf(conversation.value(QStringLiteral("id"))));
  return QStringLiteral("mini-chat-conversation-") + QString::number(id.value_or(0));
}

qint64 miniChatUnread(const QCborMap& conversation) {
  return JsonValues::parseWhole(JsonValues::textOf(conversation.value(QStringLiteral("unread")))).value_or(0);
}

}  // namespace shell_buttons

namespace shell_buttons_detail {

// A column of menu rows; the caller adds them in order.
QWidget* menuColumn(QVBoxLayout** rows) {
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 6, 0, 6);
  layout->setSpacing(0);
  *rows = layout;
  return content;
}

MenuAction* menuRow(const QString& key, const QString& label, const QString& icon, std::function<void()> onPressed,
                   bool large = false) {
  auto* row = new MenuAction({label, icon, std::move(onPressed), large});
  row->setObjectName(key);
  return row;
}

// Closes the menu, then runs `fn`; none when `fn` is none (the row is disabled).
std::function<void()> closingMenu(const ShellMenu::Close& close, std::function<void()> fn) {
  if (!fn) return {};
  return [close, fn] {
    close();
    fn();
  };
}

ShellBarButton::Params barButtonParams(const QString& icon, const QString& tooltipKey, bool dense, bool onChrome = true) {
  ShellBarButton::Params p;
  p.icon = icon;
  p.tooltipKey = tooltipKey;
  p.dense = dense;
  p.onChrome = onChrome;
  return p;
}

// One signed-in account in the account menu: avatar with its attention
// badge, identity over brand or address, the Alt shortcut and, for the
// active account, the selection mark.
class AccountRow : public KitControl {
 public:
  AccountRow(WorkspaceAccount* account, int index, bool active, QWidget* parent = nullptr)
      : KitControl(parent), active_(active), pictures_(new SizedImageLoader(this)) {
    setObjectName(QStringLiteral("shell-switch-") + account->id());
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Session* session = account->session();
    const QCborMap user = session ? session->user() : QCborMap();
    name_ = JsonValues::text(user, QStringLiteral("name"));
    avatarUrl_ = JsonValues::text(user, QStringLiteral("avatar_url"));
    title_ = account->identityLabel();
    subtitle_ = session ? JsonValues::text(session->me(), QStringLiteral("brand")) : QString();
    if (subtitle_.isEmpty() && account->client()) subtitle_ = account->client()->workspace();
    shortcut_ = workspace_shortcuts::workspaceShortcutLabel(index).value_or(QString());
    if (session) count_ = account->unread() + session->activityBadge() + session->focusedMailUnread();
    setAccessibleName(title_);
    setToolTip(subtitle_);
  }
  const QString& shortcut() const { return shortcut_; }
  qint64 count() const { return count_; }
  bool active() const { return active_; }
  QSize sizeHint() const override {
    const int h = QFontMetrics(Theme::font(12)).height() + QFontMetrics(Theme::font(11)).height() + 14;
    return {260, std::max(48, h)};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& t = theme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (active_) p.fillRect(rect(), withOpacity(t.scheme.primary, 0.08));
    if (isEnabled() && (hovered_ || isDown())) p.fillRect(rect(), withOpacity(t.scheme.onSurface, isDown() ? 0.10 : 0.05));
    paintFocusRing(&p, QRectF(rect()).adjusted(2, 2, -2, -2), 6);
    const qreal opacity = isEnabled() ? 1.0 : 0.45;
    p.setOpacity(opacity);
    AvatarLook look;
    look.name = name_;
    look.avatarUrl = avatarUrl_;
    look.size = 28;
    const QRectF avatar(12, (height() - 28) / 2.0, 28, 28);
    paintAvatar(&p, avatar, look, t, pictures_);
    shell_badge::paint(&p, avatar, count_, t, rect());
    qreal right = width() - 12;
    if (active_) {
      icons::paint(&p, QRectF(right - 18, (height() - 18) / 2.0, 18, 18), shell_buttons::checkIcon(), 18, t.scheme.primary);
      right -= 24;
    }
    const QFont small = Theme::font(11);
    if (!shortcut_.isEmpty()) {
      p.setFont(small);
      p.setPen(t.scheme.onSurfaceVariant);
      const qreal w = QFontMetricsF(small).horizontalAdvance(shortcut_);
      p.drawText(QRectF(right - w, 0, w, height()), Qt::AlignVCenter | Qt::AlignRight, shortcut_);
      right -= w + 8;
    }
    const qreal left = avatar.right() + 10;
    const QFont titleFont = Theme::font(12, 500);
    const QFontMetrics tm(titleFont), sm(small);
    const int top = (height() - tm.height() - sm.height()) / 2;
    p.setFont(titleFont);
    p.setPen(t.scheme.onSurface);
    p.drawText(QRectF(left, top, right - left, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tm.elidedText(title_, Qt::ElideRight, int(right - left)));
    p.setFont(small);
    p.setPen(t.scheme.onSurfaceVariant);
    p.drawText(QRectF(left, top + tm.height(), right - left, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               sm.elidedText(subtitle_, Qt::ElideRight, int(right - left)));
  }

 private:
  QString name_, avatarUrl_, title_, subtitle_, shortcut_;
  qint64 count_ = 0;
  bool active_;
  SizedImageLoader* pictures_;
};

// One conversation of the chat menu: avatar, title (bold while unread),
// date, preview and the exact unread count.
class ChatRow : public KitControl {
 public:
  ChatRow(const QCborMap& conversation, QWidget* parent = nullptr)
      : KitControl(parent), conversation_(conversation), pictures_(new SizedImageLoader(this)) {
    setObjectName(shell_buttons::miniChatKey(conversation));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    title_ = JsonValues::text(conversation, QStringLiteral("title"));
    unread_ = shell_buttons::miniChatUnread(conversation);
    date_ = shell_top_bar::shellDate(JsonValues::text(conversation, QStringLiteral("last_message_at")));
    preview_ = JsonValues::text(conversation, QStringLiteral("preview"));
    if (preview_.isEmpty()) preview_ = i18n::text(QStringLiteral("chat.empty"));
    setAccessibleName(title_);
  }
  qint64 unread() const { return unread_; }
  bool bold() const { return unread_ >= 1; }
  const QString& date() const { return date_; }
  QString badge() const { return unread_ > 0 ? QString::number(unread_) : QString(); }
  QSize sizeHint() const override {
    const int h = QFontMetrics(Theme::font(13)).height() + QFontMetrics(Theme::font(12)).height() + 18;
    return {300, std::max(52, h)};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& t = theme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (hovered_ || isDown()) p.fillRect(rect(), withOpacity(t.scheme.onSurface, isDown() ? 0.10 : 0.05));
    paintFocusRing(&p, QRectF(rect()).adjusted(2, 2, -2, -2), 6);
    ConversationAvatarLook look;
    look.conversation = conversation_;
    look.size = 32;
    paintConversationAvatar(&p, QRectF(12, (height() - 32) / 2.0, 32, 32), look, t, pictures_);
    const qreal left = 12 + 32 + 10;
    qreal right = width() - 12;
    const QFont titleFont = Theme::font(13, bold() ? 600 : 400);
    const QFont small = Theme::font(11);
    const QFont previewFont = Theme::font(12);
    const QFontMetrics tm(titleFont), sm(small), pm(previewFont);
    const int top = (height() - tm.height() - pm.height()) / 2;
    // The date at the title's end, the badge at the preview's.
    p.setFont(small);
    p.setPen(t.scheme.onSurfaceVariant);
    const qreal dateWidth = sm.horizontalAdvance(date_);
    p.drawText(QRectF(right - dateWidth, top, dateWidth, tm.height()), Qt::AlignRight | Qt::AlignVCenter, date_);
    const qreal titleRight = right - (date_.isEmpty() ? 0 : dateWidth + 8);
    p.setFont(titleFont);
    p.setPen(t.scheme.onSurface);
    p.drawText(QRectF(left, top, titleRight - left, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tm.elidedText(title_, Qt::ElideRight, int(titleRight - left)));
    qreal previewRight = right;
    if (const QString b = badge(); !b.isEmpty()) {
      QFont badgeFont = Theme::font(10, 600);
      badgeFont.setPixelSize(10);
      const qreal h = 16;
      const qreal w = std::max(h, QFontMetricsF(badgeFont).horizontalAdvance(b) + 10);
      const QRectF pill(right - w, top + tm.height() + (pm.height() - h) / 2, w, h);
      p.setPen(Qt::NoPen);
      p.setBrush(t.scheme.primary);
      p.drawRoundedRect(pill, h / 2, h / 2);
      p.setPen(t.scheme.onPrimary);
      p.setFont(badgeFont);
      p.drawText(pill, Qt::AlignCenter, b);
      previewRight -= w + 8;
    }
    p.setFont(previewFont);
    p.setPen(t.scheme.onSurfaceVariant);
    p.drawText(QRectF(left, top + tm.height(), previewRight - left, pm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               pm.elidedText(preview_, Qt::ElideRight, int(previewRight - left)));
  }

 private:
  QCborMap conversation_;
  QString title_, date_, preview_;
  qint64 unread_ = 0;
  SizedImageLoader* pictures_;
};

}  // namespace shell_buttons_detail

using namespace shell_buttons_detail;

// ---- ShellThemeMenu ----

ShellThemeMenu::ShellThemeMenu(Params params, QWidget* parent) : ShellMenu({QStringLiteral("theme")}, parent) {
  setParams(std::move(params));
}

void ShellThemeMenu::setParams(Params params) {
  // An open menu is rebuilt only when the mode it marks changed.
  const bool changed = params.mode != params_.mode || bool(params.onChange) != bool(params_.onChange);
  params_ = std::move(params);
  ShellMenu::Params menu;
  menu.button = barButtonParams(shell_buttons::themeIcon(params_.mode), QStringLiteral("home.appearance"), params_.dense,
                       params_.onChrome);
  menu.width = 200;
  menu.items = [this](const Close& close) { return build(close); };
  setMenuParams(menu);
  if (changed) rebuild();
}

QWidget* ShellThemeMenu::build(const Close& close) const {
  QVBoxLayout* rows = nullptr;
  QWidget* content = menuColumn(&rows);
  const std::function<void(ThemeMode)> change = params_.onChange;
  for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark, ThemeMode::System}) {
    const QString name = mode == ThemeMode::Light ? QStringLiteral("light")
                         : mode == ThemeMode::Dark ? QStringLiteral("dark")
                                                   : QStringLiteral("system");
    const QString icon = mode == params_.mode ? shell_buttons::checkIcon() : shell_buttons::themeIcon(mode);
    std::function<void()> pick;
    if (change) pick = [change, mode] { change(mode); };
    rows->addWidget(menuRow(QStringLiteral("shell-theme-") + name, i18n::text(QStringLiteral("home.theme.") + name), icon,
                           closingMenu(close, pick)));
  }
  return content;
}

// ---- ShellLanguageMenu ----

ShellLanguageMenu::ShellLanguageMenu(Params params, QWidget* parent) : ShellMenu({QStringLiteral("language")}, parent) {
  setParams(std::move(params));
  TranslationsScope::watch(this, [this] {
    refreshButton();
    rebuild();
  });
}

void ShellLanguageMenu::setParams(Params params) {
  params_ = std::move(params);
  refreshButton();
}

QList<LocaleOption> ShellLanguageMenu::options() const {
  QList<LocaleOption> options = Translations::current().locales();
  if (options.isEmpty()) options.append({QStringLiteral("en"), QStringLiteral("English")});
  return options;
}

void ShellLanguageMenu::refreshButton() {
  const QString code = Translations::current().code();
  ShellMenu::Params menu;
  menu.button = barButtonParams(params_.picker ? QStringLiteral("arrow_drop_down") : QStringLiteral("language"),
                       QStringLiteral("settings.language"), params_.dense, !params_.picker);
  menu.button.text = code.toUpper();
  if (params_.picker) {
    for (const LocaleOption& option : options())
      if (option.code == code && !option.name.isEmpty()) menu.button.text = option.name;
  }
  menu.width = 200;
  menu.items = [this](const Close& close) { return build(close); };
  setMenuParams(menu);
}

QWidget* ShellLanguageMenu::build(const Close& close) const {
  QVBoxLayout* rows = nullptr;
  QWidget* content = menuColumn(&rows);
  const QString current = Translations::current().code();
  QPointer<Session> session = params_.session;
  const std::function<void()> picked = params_.onPicked;
  for (const LocaleOption& option : options()) {
    const QString code = option.code;
    const QString icon = code == current ? shell_buttons::checkIcon() : QStringLiteral("language");
    // Not awaited, and no failure reported: the texts stay as they are.
    const std::function<void()> pick = [session, code, picked] {
      if (picked) picked();
      if (!session || !session->client()) return;
      [](QPointer<Session> s, QString c) -> QCoro::Task<> {
        try {
          if (!s || !s->client()) co_return;
          QCoro::Task<> using_ = Translations::current().use(c, *s->client());
          co_await std::move(using_);
        } catch (const std::exception&) {
        }
      }(session, code);
    };
    rows->addWidget(menuRow(QStringLiteral("shell-language-") + code, option.name.isEmpty() ? code : option.name, icon,
                           closingMenu(close, pick), params_.picker));
  }
  return content;
}

// ---- ShellAccountButton ----

ShellAccountButton::ShellAccountButton(Params params, QWidget* parent)
    : ShellMenu({QStringLiteral("account")}, parent), pictures_(new SizedImageLoader(this)) {
  setParams(std::move(params));
}

namespace shell_buttons_detail {
// Which of the account menu's actions can run: a change rebuilds the open menu.
QString accountActionsShown(const ShellActions& a) {
  QString out;
  for (bool on : {bool(a.profile), bool(a.customize), bool(a.addAccount), bool(a.signOut), bool(a.manageAccounts)})
    out += on ? QLatin1Char('1') : QLatin1Char('0');
  return out;
}
}  // namespace shell_buttons_detail

void ShellAccountButton::setParams(Params params) {
  const bool changed = params.session != params_.session || params.auth != params_.auth ||
                       accountActionsShown(params.actions) != accountActionsShown(params_.actions);
  params_ = std::move(params);
  if (params_.auth != auth_) {
    disconnect(authConnection_);
    auth_ = params_.auth;
    // The open menu follows every change of the accounts (busy, rows, counts).
    if (auth_) authConnection_ = connect(auth_, &AuthController::changed, this, [this] { rebuild(); });
  }
  ShellMenu::Params menu;
  menu.button = barButtonParams(QString(), QStringLiteral("shell.accountMenu"), params_.dense, params_.onChrome);
  menu.width = 280;
  menu.items = [this](const Close& close) { return build(close); };
  setMenuParams(menu);
  if (changed) rebuild();
}

QString ShellAccountButton::userName() const {
  return params_.session ? JsonValues::text(params_.session->user(), QStringLiteral("name")) : QString();
}

void ShellAccountButton::paintContent(QPainter* painter, const QRectF& box, const QColor&) {
  const QCborMap user = params_.session ? params_.session->user() : QCborMap();
  AvatarLook avatar;
  avatar.name = JsonValues::text(user, QStringLiteral("name"));
  avatar.avatarUrl = JsonValues::text(user, QStringLiteral("avatar_url"));
  avatar.size = params_.dense ? 26 : 30;
  const QPointF centre = box.center();
  const QRectF shown(centre.x() - avatar.size / 2, centre.y() - avatar.size / 2, avatar.size, avatar.size);
  paintAvatar(painter, shown, avatar, theme(), pictures_);
}

QWidget* ShellAccountButton::build(const Close& close) {
  QVBoxLayout* rows = nullptr;
  QWidget* content = menuColumn(&rows);
  const bool busy = !auth_ || auth_->busy();
  const QCborMap user = params_.session ? params_.session->user() : QCborMap();
  const QString name = JsonValues::text(user, QStringLiteral("name"));

  // Who is signed in.
  auto* who = new QWidget;
  who->setObjectName(QStringLiteral("shell-account-header"));
  auto* whoRow = new QHBoxLayout(who);
  whoRow->setContentsMargins(14, 6, 14, 8);
  whoRow->setSpacing(10);
  AvatarLook look;
  look.name = name;
  look.avatarUrl = JsonValues::text(user, QStringLiteral("avatar_url"));
  look.size = 32;
  whoRow->addWidget(new KivoAvatar(look, who), 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  auto* nameLabel = new Label(name, who);
  nameLabel->setFont(Theme::font(13, 600));
  nameLabel->setElideMode(Qt::ElideRight);
  nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* email = new Label(JsonValues::text(user, QStringLiteral("email")), who);
  email->setFont(Theme::font(11));
  email->setTextColor(theme().scheme.onSurfaceVariant);
  email->setElideMode(Qt::ElideRight);
  email->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  texts->addWidget(nameLabel);
  texts->addWidget(email);
  whoRow->addLayout(texts, 1);
  rows->addWidget(who);
  rows->addWidget(new KitDivider);

  const ShellActions& a = params_.actions;
  rows->addWidget(menuRow(QStringLiteral("shell-account-profile"), i18n::text(QStringLiteral("shell.profile")),
                         QStringLiteral("person_outline"), closingMenu(close, a.profile)));
  rows->addWidget(menuRow(QStringLiteral("shell-account-customize"), i18n::text(QStringLiteral("sidebar.customize")),
                         QStringLiteral("tune"), closingMenu(close, a.customize)));
  rows->addWidget(menuRow(QStringLiteral("shell-account-add"), i18n::text(QStringLiteral("shell.addAccount")),
                         QStringLiteral("person_add"), busy ? std::function<void()>() : closingMenu(close, a.addAccount)));
  const QString signOut = Translations::current()(QStringLiteral("shell.signOutName"), {{QStringLiteral("name"), name}});
  rows->addWidget(menuRow(QStringLiteral("shell-account-sign-out"), signOut, QStringLiteral("logout"),
                         busy ? std::function<void()>() : closingMenu(close, a.signOut)));
  rows->addWidget(new KitDivider);

  if (auth_) {
    const QString active = auth_->activeId().value_or(QString());
    const QList<WorkspaceAccount*> accounts = auth_->accounts();
    QPointer<ShellAccountButton> self(this);
    QPointer<AuthController> auth = auth_;
    for (int i = 0; i < accounts.size(); ++i) {
      auto* row = new AccountRow(accounts[i], i, accounts[i]->id() == active);
      row->setEnabled(!busy);
      const QString id = accounts[i]->id();
      QObject::connect(row, &QAbstractButton::clicked, row, [close, self, auth, id] {
        close();
        // The menu has gone; a failure shows through the bar's button,
        // which stays while the home screen of this account is shown.
        [](QPointer<ShellAccountButton> button, QPointer<AuthController> controller, QString account) -> QCoro::Task<> {
          if (!controller) co_return;
          try {
            QCoro::Task<> switching = controller->switchAccount(account);
            co_await std::move(switching);
          } catch (const std::exception& error) {
            if (button) theme::showError(button, error);
          }
        }(self, auth, id);
      });
      rows->addWidget(row);
    }
  }
  rows->addWidget(menuRow(QStringLiteral("shell-account-manage"), i18n::text(QStringLiteral("identity.manageAccounts")),
                         QStringLiteral("manage_accounts"), closingMenu(close, a.manageAccounts)));
  return content;
}

// ---- ShellChatButton ----

ShellChatButton::ShellChatButton(Params params, QWidget* parent) : ShellMenu({QStringLiteral("chat")}, parent) {
  setParams(std::move(params));
}

void ShellChatButton::setParams(Params params) {
  params_ = std::move(params);
  if (params_.session != session_) {
    disconnect(inboxConnection_);
    session_ = params_.session;
    if (session_) inboxConnection_ = connect(session_->inbox(), &Resource::changed, this, [this] { follow(true); });
  }
  follow(false);
}

void ShellChatButton::follow(bool inboxChanged) {
  Resource* inbox = session_ ? session_->inbox() : nullptr;
  ShellMenu::Params menu;
  menu.button = barButtonParams(QStringLiteral("chat_bubble_outline"), QStringLiteral("apps.chat.title"), true);
  menu.button.badge = inbox ? JsonValues::number(inbox->data().value_or(QCborMap()), QStringLiteral("unread_total")) : 0;
  menu.width = 320;
  menu.atRightEdge = true;
  QPointer<Session> session = session_;
  menu.onOpen = [session] {
    if (session) session->inbox()->reload();
  };
  menu.items = [this](const Close& close) { return build(close); };
  setMenuParams(menu);
  if (inboxChanged) rebuild();
}

QWidget* ShellChatButton::build(const Close& close) {
  QVBoxLayout* rows = nullptr;
  QWidget* content = menuColumn(&rows);
  rows->setContentsMargins(0, 4, 0, 4);
  auto* openApp = new KitButton(QStringLiteral("shell.openChat"), KitButton::Variant::Text);
  openApp->setObjectName(QStringLiteral("shell-chat-open-app"));
  const std::function<void()> toApp = closingMenu(close, params_.onOpenChatApp);
  QObject::connect(openApp, &QAbstractButton::clicked, openApp, [toApp] {
    if (toApp) toApp();
  });
  rows->addWidget(shell_menu::header(QStringLiteral("apps.chat.title"), openApp));
  rows->addWidget(new KitDivider);

  // The list scrolls within 410.
  auto* scroll = new ShellMenuList(QStringLiteral("shell-chat-list"));
  QVBoxLayout* listRows = scroll->rows();
  Resource* inbox = session_ ? session_->inbox() : nullptr;
  const QList<QCborMap> conversations =
      inbox ? JsonValues::list(inbox->data().value_or(QCborMap()), QStringLiteral("conversations")) : QList<QCborMap>();
  if (inbox && !inbox->error().isEmpty()) {
    Notice::Params notice;
    notice.message = Translations::current().orRaw(inbox->error());
    QPointer<Resource> source = inbox;
    notice.onRetry = [source] {
      if (source) source->reload();
    };
    auto* warning = new Notice(notice);
    warning->setObjectName(QStringLiteral("shell-chat-error"));
    listRows->addWidget(warning);
  }
  if (conversations.isEmpty()) {
    if (inbox && inbox->loading()) {
      auto* busy = new KivoBusyBar(nullptr, session_->clock());
      busy->setObjectName(QStringLiteral("shell-chat-loading"));
      listRows->addWidget(busy);
    } else {
      auto* empty = new Label(i18n::text(QStringLiteral("home.noConversations")));
      empty->setObjectName(QStringLiteral("shell-chat-empty"));
      empty->setContentsMargins(14, 12, 14, 12);
      empty->setTextColor(theme().scheme.onSurfaceVariant);
      listRows->addWidget(empty);
    }
  }
  const std::function<void(const QCborMap&)> openChat = params_.onOpenChat;
  for (int i = 0; i < conversations.size() && i < kRows; ++i) {
    auto* row = new ChatRow(conversations[i]);
    const QCborMap conversation = conversations[i];
    QObject::connect(row, &QAbstractButton::clicked, row, [close, openChat, conversation] {
      close();
      if (openChat) openChat(conversation);
    });
    listRows->addWidget(row);
  }
  scroll->fit(410);
  rows->addWidget(scroll);
  return content;
}

// ---- ShellNotificationButton ----

ShellNotificationButton::ShellNotificationButton(Params params, QWidget* parent)
    : ShellMenu({QStringLiteral("notifications")}, parent) {
  setParams(std::move(params));
}

int ShellNotificationButton::count() const { return session_ && session_->activity() ? session_->activity()->unreadCount() : 0; }

void ShellNotificationButton::setParams(Params params) {
  params_ = std::move(params);
  if (params_.session != session_) {
    disconnect(activityConnection_);
    session_ = params_.session;
    if (session_ && session_->activity())
      activityConnection_ = connect(session_->activity(), &ActivityInbox::changed, this, [this] { follow(); });
  }
  follow();
}

void ShellNotificationButton::follow() {
  ShellMenu::Params menu;
  menu.button = barButtonParams(QStringLiteral("notifications_none"), QStringLiteral("shell.notifications"), params_.dense,
                       params_.onChrome);
  menu.button.badge = count();
  if (!params_.dense) menu.button.iconSize = 22;
  menu.width = 300;
  QPointer<Session> session = session_;
  menu.onOpen = [session] {
    if (session && session->activity()) session->activity()->reload(false);
  };
  const std::function<void()> seeAll = params_.onSeeAll;
  const std::function<void(const NotificationTarget&)> open = params_.onOpenTarget;
  menu.items = [session, seeAll, open](const Close& close) -> QWidget* {
    NotificationPanel::Params panel;
    panel.session = session;
    panel.onSeeAll = closingMenu(close, seeAll);
    panel.close = close;
    panel.onOpenTarget = open;
    return new NotificationPanel(panel);
  };
  setMenuParams(menu);
  // The panel follows the inbox itself; only the button changes here.
}

}  // namespace kivo::ui
