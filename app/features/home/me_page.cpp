#include "features/home/me_page.h"

#include "core/api/api_client.h"
#include "core/api/json_values.h"
#include "core/auth/auth_controller.h"
#include "core/chat_display/chat_display_preference.h"
#include "core/communications/communications.h"
#include "core/communications/notification_settings.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/session/session.h"
#include "ui/kit/card.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "ui/kit/list_tile.h"
#include "ui/kit/select.h"
#include "ui/media/avatar.h"
#include "ui/root/desktop_host.h"
#include "ui/shell/modal_page.h"
#include "ui/shell/module_registry.h"
#include "ui/theme/icons.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kivo::features {

using ui::KitButton;
using ui::KitListTile;
using ui::Label;

namespace me_page_detail {

// The avatar as a button: the picture drawn by its child, the press its own.
class AvatarButton : public QAbstractButton {
 public:
  AvatarButton(ui::KivoAvatar* avatar, QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("me-avatar"));
    setCursor(Qt::PointingHandCursor);
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(avatar);
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  QSize sizeHint() const override { return layout()->sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {}
};

// A select kept at the row's fixed width: the tile places its trailing
// widget by its hint, so the hint says that width too.
class FixedWidthBox : public QWidget {
 public:
  FixedWidthBox(QWidget* child, int width) {
    setFixedWidth(width);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(child);
  }
  QSize sizeHint() const override { return {width(), layout()->sizeHint().height()}; }
};

QWidget* fixedWidth(QWidget* child, int width) { return new FixedWidthBox(child, width); }

QString themeName(ui::ThemeMode mode) {
  switch (mode) {
    case ui::ThemeMode::Light:
      return QStringLiteral("light");
    case ui::ThemeMode::Dark:
      return QStringLiteral("dark");
    case ui::ThemeMode::System:
      break;
  }
  return QStringLiteral("system");
}

enum Switch { NotificationsSwitch, SoundSwitch, PreviewSwitch };

}  // namespace me_page_detail

MePage::MePage(Params params, QWidget* parent)
    : KitWidget(parent),
      params_(std::move(params)),
      session_(params_.session),
      controller_(params_.auth),
      desktop_(params_.desktop) {
  setObjectName(QStringLiteral("me-page"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("me-scroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->viewport()->setAutoFillBackground(false);
  outer->addWidget(scroll);
  auto* canvas = new QWidget;
  canvas->setAutoFillBackground(false);
  auto* canvasRow = new QHBoxLayout(canvas);
  canvasRow->setContentsMargins(24, 24, 24, 32);
  content_ = new QWidget(canvas);
  content_->setObjectName(QStringLiteral("me-content"));
  // Aligned left, as wide as it may be (760 on the wide shell): the spacer takes the rest.
  canvasRow->addWidget(content_, 1);
  canvasRow->addStretch(0);
  scroll->setWidget(canvas);

  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  title_ = new Label(QString(), content_);
  title_->setObjectName(QStringLiteral("me-title"));
  column->addWidget(title_);

  // Identity: avatar (the workspace switcher), name, address, brand, QR approval.
  auto* identity = new QWidget;
  auto* identityRow = new QHBoxLayout(identity);
  identityRow->setContentsMargins(0, 0, 0, 0);
  identityRow->setSpacing(14);
  ui::AvatarLook look;
  look.size = 36;
  avatar_ = new ui::KivoAvatar(look);
  auto* avatarButton = new me_page_detail::AvatarButton(avatar_, identity);
  avatarButton_ = avatarButton;
  connect(avatarButton, &QAbstractButton::clicked, this, [this] {
    if (auto fn = params_.onAccounts) fn(avatarButton_);
  });
  identityRow->addWidget(avatarButton, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  name_ = new Label(QString(), identity);
  name_->setObjectName(QStringLiteral("me-name"));
  name_->setElideMode(Qt::ElideRight);
  email_ = new Label(QString(), identity);
  email_->setObjectName(QStringLiteral("me-email"));
  email_->setElideMode(Qt::ElideRight);
  brand_ = new Label(QString(), identity);
  brand_->setObjectName(QStringLiteral("me-brand"));
  brand_->setElideMode(Qt::ElideRight);
  for (Label* l : {name_, email_, brand_}) {
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(l);
  }
  identityRow->addLayout(texts, 1);
  scanQr_ = new ui::KitIconButton({QStringLiteral("qr_code_scanner"), QStringLiteral("identity.scanQr")}, identity);
  scanQr_->setObjectName(QStringLiteral("me-scan-qr"));
  connect(scanQr_, &QAbstractButton::clicked, this, [this] {
    ui::ModuleContext context;
    context.session = session_;
    context.scanFirst = true;
    ui::ModuleRegistry::instance().showDialog(this, QStringLiteral("qr_approval.showQrApproval"), context);
  });
  identityRow->addWidget(scanQr_, 0, Qt::AlignVCenter);
  column->addWidget(new ui::KivoCard({identity, QMargins(16, 14, 12, 14)}));

  auto* settings = new QWidget;
  buildSettings(settings);
  column->addWidget(new ui::KivoCard({settings, QMargins(0, 6, 0, 6)}));

  signOut_ = new KitButton({KitButton::Variant::Outlined, QStringLiteral("identity.signOut"), {}, QStringLiteral("logout")},
                           content_);
  signOut_->setObjectName(QStringLiteral("me-sign-out"));
  connect(signOut_, &QAbstractButton::clicked, this, [this] {
    if (params_.signingOut && params_.signingOut()) return;
    if (auto fn = params_.onSignOut) fn();
  });
  column->addWidget(signOut_, 0, Qt::AlignLeft);
  if (desktop_) {
    quit_ = new KitButton({KitButton::Variant::Text, {}, {}, QStringLiteral("power_settings_new")}, content_);
    quit_->setObjectName(QStringLiteral("home-quit"));
    connect(quit_, &QAbstractButton::clicked, this, [this] {
      [](QPointer<ui::DesktopHost> host) -> QCoro::Task<> {
        if (host) co_await host->quit();
      }(desktop_);
    });
    column->addWidget(quit_, 0, Qt::AlignLeft);
  }
  column->addStretch(1);

  // The flag is the home screen's: follow it wherever a sign-out started.
  if (QObject* source = params_.signingOutSource;
      source && source->metaObject()->indexOfSignal("signingOutChanged()") >= 0)
    connect(source, SIGNAL(signingOutChanged()), this, SLOT(sync()));
  if (session_) {
    if (ChatDisplayPreference* display = session_->chatDisplay())
      connect(display, &ChatDisplayPreference::changed, this, &MePage::sync);
    connect(session_, &Session::updates, this, &MePage::sync);
  }
  if (controller_) connect(controller_, &AuthController::changed, this, &MePage::sync);
  connect(ui::ThemeController::instance(), &ui::ThemeController::changed, this, &MePage::sync);
  TranslationsScope::watch(this, [this] { sync(); });
  refreshEnvironment(true);
}

Session* MePage::session() const { return session_; }

NotificationSettings* MePage::notifications() const {
  Communications* hub = CommunicationsScope::maybeOf(this);
  return hub ? hub->notificationSettings() : nullptr;
}

QWidget* MePage::row(const QString& name) const { return findChild<QWidget*>(name); }

KitListTile* MePage::addRow(const QString& name, const QString& icon, bool chevron, std::function<void()> action) {
  auto* tile = new KitListTile({QString(), QString(), icon}, settingsColumn_);
  tile->setObjectName(name);
  if (chevron) tile->setTrailing(new ui::IconView(QStringLiteral("chevron_right"), 18));
  if (action) connect(tile, &QAbstractButton::clicked, this, [action] { action(); });
  settingsColumn_->layout()->addWidget(tile);
  return tile;
}

void MePage::buildSettings(QWidget* card) {
  settingsColumn_ = card;
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  QPointer<MePage> self(this);

  addRow(QStringLiteral("me-profile"), QStringLiteral("badge"), true, [self] {
    if (!self || !self->session_) return;
    ui::ModuleContext context;
    context.session = self->session_;
    QPointer<Session> session = self->session_;
    ui::navigation::showKivoModal(self, [context] {
      return ui::ModuleRegistry::instance().create(QStringLiteral("ProfileScreen"), context);
    });
  });
  addRow(QStringLiteral("me-availability"), QStringLiteral("circle"), true, [self] {
    if (!self) return;
    ui::ModuleContext context;
    context.session = self->session_;
    ui::ModuleRegistry::instance().showDialog(self, QStringLiteral("chat_people.editPresence"), context);
  });
  addRow(QStringLiteral("me-sidebar"), QStringLiteral("dashboard_customize"), true, [self] {
    if (!self) return;
    if (auto fn = self->params_.onArrangeSidebar) fn();
  });

  KitListTile* language = addRow(QStringLiteral("me-language"), QStringLiteral("language"), false, {});
  language_ = new ui::KivoKitSelect({});
  language_->setObjectName(QStringLiteral("me-language-select"));
  language->setTrailing(me_page_detail::fixedWidth(language_, kSelectWidth));

  KitListTile* appearance = addRow(QStringLiteral("me-appearance"), QStringLiteral("palette"), false, {});
  appearance_ = new ui::KivoKitSelect({});
  appearance_->setObjectName(QStringLiteral("me-appearance-select"));
  appearance->setTrailing(me_page_detail::fixedWidth(appearance_, kSelectWidth));

  KitListTile* layout = addRow(QStringLiteral("me-message-layout"), QStringLiteral("view_agenda"), false, {});
  layout_ = new ui::KivoKitSelect({});
  layout_->setObjectName(QStringLiteral("me-message-layout-select"));
  layout->setTrailing(me_page_detail::fixedWidth(layout_, kSelectWidth));

  // The notification switches act on the hub and then show what it holds.
  const auto switchRow = [this](const QString& name, const QString& icon, int which) {
    auto* tile = new KitListTile({QString(), QString(), icon, KitListTile::Variant::Switch}, settingsColumn_);
    tile->setObjectName(name);
    connect(tile, &QAbstractButton::clicked, this, [this, which](bool on) { setSwitch(which, on); });
    settingsColumn_->layout()->addWidget(tile);
  };
  switchRow(QStringLiteral("me-notifications"), QStringLiteral("notifications"), me_page_detail::NotificationsSwitch);
  switchRow(QStringLiteral("me-notification-sounds"), QStringLiteral("volume_up"), me_page_detail::SoundSwitch);
  switchRow(QStringLiteral("me-message-previews"), QStringLiteral("visibility"), me_page_detail::PreviewSwitch);
  auto* errorRow = new QWidget(card);
  errorRow->setObjectName(QStringLiteral("me-notification-error"));
  auto* errorLine = new QHBoxLayout(errorRow);
  errorLine->setContentsMargins(16, 4, 12, 4);
  notificationError_ = new Label(QString(), errorRow);
  notificationError_->setWordWrap(true);
  retry_ = new KitButton({KitButton::Variant::Text, QStringLiteral("common.retry")}, errorRow);
  retry_->setObjectName(QStringLiteral("me-notification-retry"));
  connect(retry_, &QAbstractButton::clicked, this, [this] {
    if (Communications* hub = CommunicationsScope::maybeOf(this)) hub->initialize();
  });
  errorLine->addWidget(notificationError_, 1);
  errorLine->addWidget(retry_);
  column->addWidget(errorRow);

  addRow(QStringLiteral("me-about"), QStringLiteral("info"), true, [self] {
    if (!self) return;
    if (auto fn = self->params_.onConnectionInfo) fn();
  });
  // The desktop's own settings: start at login, then software updates
  // (which hides itself while updates are unavailable).
  if (desktop_) {
    desktopSettings_ = new QWidget(card);
    desktopSettings_->setObjectName(QStringLiteral("home-desktop-settings"));
    auto* rows = new QVBoxLayout(desktopSettings_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    ui::ModuleContext context;
    context.session = session_;
    context.auth = controller_;
    context.desktop = desktop_;
    for (const char* name : {"StartAtLoginSettings", "DesktopUpdateSettings"})
      rows->addWidget(ui::ModuleRegistry::instance().create(QString::fromLatin1(name), context));
    column->addWidget(desktopSettings_);
  }
  addRow(QStringLiteral("me-workspace"), QStringLiteral("apps"), false, {});
  ui::ModuleContext impersonation;
  impersonation.session = session_;
  impersonation.auth = controller_;
  QWidget* tile = ui::ModuleRegistry::instance().create(QStringLiteral("ImpersonateUserTile"), impersonation, card);
  tile->setObjectName(QStringLiteral("me-impersonate"));
  column->addWidget(tile);
  addRow(QStringLiteral("me-accounts"), QStringLiteral("group"), true, [self] {
    if (!self) return;
    if (auto fn = self->params_.onManageAccounts) fn();
  });
  addRow(QStringLiteral("me-watermark"), QStringLiteral("branding_watermark"), false, {});
}

void MePage::setSwitch(int which, bool on) {
  Communications* hub = CommunicationsScope::maybeOf(this);
  if (!hub) return;
  QCoro::Task<> change = which == me_page_detail::NotificationsSwitch ? hub->setEnabled(on)
                         : which == me_page_detail::SoundSwitch       ? hub->setSound(on)
                                                                      : hub->setPreview(on);
  [](QPointer<MePage> self, QCoro::Task<> change) -> QCoro::Task<> {
    try {
      co_await std::move(change);
    } catch (const std::exception& e) {
      if (self) ui::theme::showError(self, e);
    }
    if (self) self->sync();
  }(this, std::move(change));
  sync();
}

void MePage::sync() {
  const Translations& t = TranslationsScope::of(this);
  const auto tile = [this](const char* name) { return findChild<KitListTile*>(QString::fromLatin1(name)); };
  const auto title = [&](const char* name, const char* key, const QString& subtitle = {}) {
    if (KitListTile* row = tile(name)) {
      KitListTile::Params p = row->params();
      p.title = t(QString::fromLatin1(key));
      p.subtitle = subtitle;
      row->setParams(p);
    }
  };
  title_->setText(t(QStringLiteral("home.me")));
  const QCborMap me = session_ ? session_->me() : QCborMap();
  const QCborMap user = JsonValues::obj(me, QStringLiteral("user"));
  const QString name = JsonValues::text(user, QStringLiteral("name"));
  name_->setText(name);
  email_->setText(JsonValues::text(user, QStringLiteral("email")));
  brand_->setText(JsonValues::text(me, QStringLiteral("brand"), QStringLiteral("Kivo")));
  ui::AvatarLook look = avatar_->params();
  look.name = name;
  look.avatarUrl = JsonValues::text(user, QStringLiteral("avatar_url"));
  look.size = desktopShellLayout() ? 36 : 62;
  if (look.name != avatar_->params().name || look.avatarUrl != avatar_->params().avatarUrl ||
      look.size != avatar_->params().size)
    avatar_->setParams(look);
  avatarButton_->setToolTip(t(QStringLiteral("home.switchWorkspace")));

  title("me-profile", "home.profileAndCard");
  title("me-availability", "home.availability");
  title("me-sidebar", "sidebar.title", t(QStringLiteral("p3Desktop.sidebar.landingRule")));

  // Language: the current locale when offered, else English.
  Translations& current = Translations::current();
  QList<ui::KivoOption> languages;
  bool offered = false;
  for (const LocaleOption& option : current.locales()) {
    ui::KivoOption o;
    o.value = option.code;
    o.label = option.name;
    o.key = QStringLiteral("me-language-") + option.code;
    languages.append(o);
    offered = offered || option.code == current.code();
  }
  if (languages.isEmpty()) {
    ui::KivoOption english;
    english.value = QStringLiteral("en");
    english.label = QStringLiteral("English");
    languages.append(english);
  }
  title("me-language", "settings.language");
  ui::KivoKitSelect::Params lang;
  lang.options = languages;
  lang.value = offered ? current.code() : QStringLiteral("en");
  lang.onChanged = [self = QPointer<MePage>(this)](const QVariant& value) {
    if (!self || !self->session_ || !self->session_->client()) return;
    [](QString code, QPointer<Session> session) -> QCoro::Task<> {
      try {
        if (session && session->client()) co_await Translations::current().use(code, *session->client());
      } catch (const std::exception& e) {
        qWarning().noquote() << "Language could not be changed:" << e.what();
      }
    }(value.toString(), self->session_);
  };
  language_->setParams(lang);

  title("me-appearance", "home.appearance");
  ui::KivoKitSelect::Params themes;
  for (ui::ThemeMode mode : {ui::ThemeMode::System, ui::ThemeMode::Light, ui::ThemeMode::Dark}) {
    ui::KivoOption o;
    o.value = me_page_detail::themeName(mode);
    o.label = t(QStringLiteral("home.theme.") + me_page_detail::themeName(mode));
    o.key = QStringLiteral("me-theme-") + me_page_detail::themeName(mode);
    themes.options.append(o);
  }
  themes.value = me_page_detail::themeName(ui::ThemeController::instance()->themeMode());
  themes.onChanged = [self = QPointer<MePage>(this)](const QVariant& value) {
    if (!self) return;
    const QString name = value.toString();
    const ui::ThemeMode mode = name == QLatin1String("light") ? ui::ThemeMode::Light
                               : name == QLatin1String("dark") ? ui::ThemeMode::Dark
                                                                : ui::ThemeMode::System;
    if (auto fn = self->params_.onThemeChange) fn(mode);
  };
  appearance_->setParams(themes);

  // The chat message layout: wide windows only.
  ChatDisplayPreference* display = session_ ? session_->chatDisplay() : nullptr;
  const ChatDisplayMode mode = display ? display->on(desktopLayout()) : ChatDisplayMode::compact;
  title("me-message-layout", "chat.messageLayout", t(chat_display::descriptionKey(mode)));
  ui::KivoKitSelect::Params layout;
  for (ChatDisplayMode m : {ChatDisplayMode::expanded, ChatDisplayMode::compact}) {
    ui::KivoOption o;
    o.value = chat_display::modeName(m);
    o.label = t(chat_display::labelKey(m));
    o.key = QStringLiteral("me-layout-") + chat_display::modeName(m);
    layout.options.append(o);
  }
  layout.value = chat_display::modeName(mode);
  if (display) {
    layout.onChanged = [display = QPointer<ChatDisplayPreference>(display)](const QVariant& value) {
      if (display)
        display->setMode(value.toString() == QLatin1String("expanded") ? ChatDisplayMode::expanded
                                                                       : ChatDisplayMode::compact);
    };
  }
  layout_->setParams(layout);
  if (KitListTile* row = tile("me-message-layout")) row->setVisible(desktopShellLayout());

  // Notification switches: only with a communications hub in scope.
  Communications* hub = CommunicationsScope::maybeOf(this);
  NotificationSettings* n = notifications();
  if (hub && hub != watchedHub_) {
    if (watchedHub_) disconnect(watchedHub_, nullptr, this, nullptr);
    watchedHub_ = hub;
    connect(hub, &Communications::changed, this, &MePage::sync);
  }
  const auto switchTile = [&](const char* name, const char* key, bool checked, bool enabled) {
    KitListTile* row = tile(name);
    if (!row) return;
    KitListTile::Params p = row->params();
    p.title = t(QString::fromLatin1(key));
    p.checked = checked;
    row->setParams(p);
    row->setEnabled(enabled);
    row->setVisible(n != nullptr);
  };
  const bool on = n && n->enabled();
  switchTile("me-notifications", "home.notifications", on, n != nullptr);
  switchTile("me-notification-sounds", "home.notificationSounds", n && n->sound(), on);
  switchTile("me-message-previews", "home.messagePreviews", n && n->preview(), on);
  // The hub's failure first (its start), else the switches' own.
  QString error = hub ? hub->error() : QString();
  if (error.isEmpty() && n) error = n->error();
  notificationError_->setText(error.isEmpty() ? QString() : t.orRaw(error));
  notificationError_->setTextColor(theme().scheme.error);
  if (QWidget* errorRow = row(QStringLiteral("me-notification-error"))) errorRow->setVisible(!error.isEmpty());

  title("me-about", "home.aboutConnection");
  title("me-workspace", "tabs.workspace", session_ && session_->client() ? session_->client()->workspace() : QString());
  title("me-accounts", "identity.accountsTitle");
  const bool watermark = JsonValues::flag(
      JsonValues::obj(JsonValues::obj(me, QStringLiteral("settings")), QStringLiteral("watermark")),
      QStringLiteral("enabled"));
  title("me-watermark", "home.watermark", t(watermark ? QStringLiteral("home.watermarkOn") : QStringLiteral("home.watermarkOff")));

  const bool signingOut = params_.signingOut && params_.signingOut();
  KitButton::Params out = signOut_->params();
  out.labelKey = signingOut ? QStringLiteral("home.signingOut") : QStringLiteral("identity.signOut");
  signOut_->setParams(out);
  signOut_->setEnabled(!signingOut);
  if (quit_) {
    QCborMap app;
    app.insert(QStringLiteral("app"), QStringLiteral("Kivo"));
    KitButton::Params quit = quit_->params();
    quit.label = t(QStringLiteral("desktop.tray.quit"), app);
    quit_->setParams(quit);
    // With a tray, quitting is the tray's.
    quit_->setVisible(desktop_ && !desktop_->hasTray());
  }
}

void MePage::environmentChanged() {
  const ui::Theme& th = theme();
  title_->setFont(ui::Theme::font(22, 600));
  title_->setTextColor(th.scheme.onSurface);
  name_->setFont(ui::Theme::font(15, 600));
  email_->setFont(ui::Theme::font(13, 400));
  email_->setTextColor(th.scheme.onSurfaceVariant);
  brand_->setFont(ui::Theme::font(12, 400));
  brand_->setTextColor(th.scheme.onSurfaceVariant);
  // At most 760 wide from the wide shell on; the whole width below it.
  content_->setMaximumWidth(desktopShellLayout() ? kMaxWidth : QWIDGETSIZE_MAX);
  signOut_->setSizePolicy(desktopShellLayout() ? QSizePolicy::Preferred : QSizePolicy::Expanding, QSizePolicy::Fixed);
  if (auto* column = static_cast<QVBoxLayout*>(content_->layout()))
    column->setAlignment(signOut_, desktopShellLayout() ? Qt::AlignLeft : Qt::Alignment());
  sync();
  update();
}

void MePage::showEvent(QShowEvent* event) {
  KitWidget::showEvent(event);
  // The hub's scope is found only once the page stands in the shell.
  sync();
}

void MePage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ui::theme::pageCanvas(this));
}

}  // namespace kivo::features
