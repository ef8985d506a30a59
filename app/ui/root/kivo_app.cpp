#include "ui/root/kivo_app.h"
#include "ui/shell/home_screen.h"

#include "core/api/api_exception.h"
#include "core/api/api_client.h"
#include "core/api/json_values.h"
#include "core/transfers/downloads_controller.h"
#include "core/auth/auth_controller.h"
#include "core/auth/auth_scope.h"
#include "core/auth/workspace_account.h"
#include "core/calls/call_controller.h"
#include "core/calls/call_desk.h"
#include "core/communications/communications.h"
#include "core/desktop_updates/desktop_updates.h"
#include "core/playback/ring_playback.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"
#include "core/storage/store.h"
#include "features/auth/change_password_screen.h"
#include "features/auth/login_screen.h"
#include "features/auth/restore_accounts_screen.h"
#include "ui/docked/docked_windows_controller.h"
#include "ui/docked/docked_windows_layer.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/navigator.h"
#include "ui/root/call_layer.h"
#include "ui/root/downloads_tray.h"
#include "ui/root/desktop_host.h"
#include "ui/root/desktop_update_banner.h"
#include "ui/root/root_layers.h"
#include "ui/root/theme_fade.h"
#include "ui/root/startup_splash.h"
#include "ui/shell/workspace_command_root.h"
#include "ui/shell/workspace_shortcuts.h"
#include "ui/shell/workspace_watermark.h"

#include <QApplication>
#include <QEvent>
#include <QVBoxLayout>
#include <QtDebug>

namespace kivo::ui {

KivoApp::KivoApp(AuthController* auth, DesktopHost* desktop, Translations* translations, ThemeMode theme,
                 std::shared_ptr<Store> store, QString suggestedWorkspace, QWidget* parent)
    : QWidget(parent),
      auth_(auth),
      desktop_(desktop),
      translations_(translations),
      store_(std::move(store)),
      suggestedWorkspace_(std::move(suggestedWorkspace)),
      theme_(theme) {
  setObjectName(QStringLiteral("kivo-app"));
  setWindowTitle(QStringLiteral("Kivo"));
  // The docked windows live as long as the app, above every other scope.
  dockedWindows_ = new DockedWindowsController(this);
  new DockedWindowsScope(this, dockedWindows_);
  if (translations_) new TranslationsScope(this, translations_);
  new AuthScope(this, auth_);
  communications_ = new Communications(auth_, hubOptions(), this);
  new CommunicationsScope(this, communications_);
  // Presses and scrolls anywhere in the app, dialogs included, are user
  // activity for presence.
  qApp->installEventFilter(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // The account keys see what nothing below consumed; the command root
  // gives every screen the registry, binds the keys and holds the menu bar.
  commands_ = new WorkspaceCommands(store_, this);
  commands_->load();
  shortcuts_ = new WorkspaceShortcuts(auth_);
  commandRoot_ = new WorkspaceCommandRoot(commands_, auth_);
  commandRoot_->onQuit = [self = QPointer<KivoApp>(this)] {
    if (self && self->desktop_) self->desktop_->quit();
  };
  commandRoot_->onAbout = [self = QPointer<KivoApp>(this)] {
    if (!self) return;
    if (auto* home = qobject_cast<HomeScreen*>(self->screenWidget())) home->connectionInfo();
  };
  shortcuts_->setChild(commandRoot_);
  column->addWidget(shortcuts_);
  // Message bars float over the whole app.
  auto* host = new MessageBarHost;
  commandRoot_->setChild(host);
  auto* hostColumn = new QVBoxLayout(host);
  hostColumn->setContentsMargins(0, 0, 0, 0);
  notices_ = new StartupNotices(host);
  hostColumn->addWidget(notices_);
  DesktopUpdates* desktopUpdates = desktop_ ? desktop_->updates() : nullptr;
  updates_ = new DesktopUpdateBanner(desktopUpdates, host);
  docked_ = new DockedBackground;
  docked_->setController(dockedWindows_);
  impersonation_ = new ImpersonationBanner(auth_);
  updates_->setChild(docked_);
  docked_->setChild(impersonation_);
  // The call layer stacks the call and meeting overlays and the watermark
  // over the content stack (banners, navigator, docked windows).
  callLayer_ = new CallLayer(host);
  callLayer_->setContentChild(updates_);
  hostColumn->addWidget(callLayer_, 1);
  // The downloads of every account float over the screens, under the docked windows.
  downloadsTray_ = new DownloadsTray(nullptr, desktop_ ? desktop_->messenger() : nullptr, callLayer_->content());
  dockedLayer_ = new DockedWindowsLayer(dockedWindows_, callLayer_->content());
  // Over everything, the docked windows and dialogs included, while the look changes.
  themeFade_ = new ThemeFade(this);
  applyTheme();
  if (auth_) connect(auth_, &AuthController::changed, this, &KivoApp::authChanged);
  authChanged();
  if (desktopUpdates) {
    // The updater restarts the app only once this view has saved the work.
    desktopUpdates->prepareForRestart = [self = QPointer<KivoApp>(this)] { return prepareRestart(self); };
    desktopUpdates->start();
  }
}

Communications::Options KivoApp::hubOptions() {
  Communications::Options options;
  const QPointer<KivoApp> self(this);
  options.openNotification = [self](QString accountId, NotificationTarget target) {
    return openNotification(self, std::move(accountId), std::move(target));
  };
  if (!desktop_) return options;
  const QPointer<DesktopHost> desktop(desktop_);
  options.messenger = desktop->messenger();
  // Incoming calls ring through libmpv, loaded on the first ring.
  options.ringPlayer = playback::mpvRingPlayerFactory();
  options.host.focused = [desktop] { return !desktop || desktop->focused(); };
  options.host.setNotificationsEnabled = [desktop](bool on) {
    if (desktop) desktop->setNotificationsEnabled(on);
  };
  options.host.setHubAlerts = [desktop](bool on) {
    if (desktop) desktop->setHubAlerts(on);
  };
  options.host.setForegroundCallback = [desktop](std::function<void(bool)> callback) {
    if (desktop) desktop->onForegroundChanged = std::move(callback);
  };
  options.host.show = [desktop]() -> QCoro::Task<> {
    if (desktop) desktop->show();
    return []() -> QCoro::Task<> { co_return; }();
  };
  return options;
}

QCoro::Task<> KivoApp::openNotification(QPointer<KivoApp> self, QString accountId, NotificationTarget target) {
  if (!self || !self->auth_) co_return;
  if (self->auth_->activeId() != accountId) {
    co_await self->auth_->switchAccount(accountId);
    if (!self) co_return;
  }
  if (auto* home = qobject_cast<HomeScreen*>(self->screenWidget())) co_await home->openNotification(target);
}

QCoro::Task<> KivoApp::prepareRestart(QPointer<KivoApp> self) {
  if (!self) throw KeyedStateError(QStringLiteral("desktopUpdates.stillStarting"));
  co_await self->restartGuard();
}

Session* KivoApp::session() const { return session_; }

KivoApp::~KivoApp() {
  qApp->removeEventFilter(this);
  if (desktop_) {
    if (DesktopUpdates* updates = desktop_->updates()) {
      updates->prepareForRestart = nullptr;
      updates->dispose();
    }
  }
  commands_->dispose();
  communications_->close();
  dockedWindows_->dispose();
  // A refresh still waiting for the server ends with the view (the app is
  // quitting): its requests fail as cancelled instead of staying suspended.
  for (const std::weak_ptr<ApiClient>& weak : refreshClients_)
    if (const std::shared_ptr<ApiClient> client = weak.lock()) client->close();
}

bool KivoApp::inThisApp(const QWidget* widget) const {
  // A dialog window belongs to the app when its owner chain leads here.
  for (const QWidget* w = widget ? widget->window() : nullptr; w;
       w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
    if (w == window()) return true;
  }
  return false;
}

bool KivoApp::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
      if (watched->isWidgetType() && inThisApp(static_cast<QWidget*>(watched))) communications_->activity();
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void KivoApp::showStartupNotice(const QString& text) {
  notices_->add(text);
}

QCoro::Task<> KivoApp::restartGuard() {
  QPointer<AuthController> auth = auth_;
  if (!auth) co_return;
  if (auth->restoring()) throw KeyedStateError(QStringLiteral("desktopUpdates.restoringAccounts"));
  const CallDesk* calls = callLayer_->desk();
  if (communications_->hasBusyCall() || (calls && calls->anyCallOrRinging()))
    throw KeyedStateError(QStringLiteral("desktopUpdates.finishCall"));
  for (WorkspaceAccount* account : auth->accounts())
    if (account->session()->hasActiveUploads())
      throw KeyedStateError(QStringLiteral("desktopUpdates.waitUploads"));
  QPointer<DesktopHost> desktop = desktop_;
  co_await auth->flush();
  if (desktop) co_await desktop->saveBounds();
}

std::optional<ThemeMode> KivoApp::themeModeNamed(const QString& name) {
  if (name == QLatin1String("system")) return ThemeMode::System;
  if (name == QLatin1String("light")) return ThemeMode::Light;
  if (name == QLatin1String("dark")) return ThemeMode::Dark;
  return std::nullopt;
}

QString KivoApp::themeModeName(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::Light:
      return QStringLiteral("light");
    case ThemeMode::Dark:
      return QStringLiteral("dark");
    case ThemeMode::System:
      break;
  }
  return QStringLiteral("system");
}

Navigator* KivoApp::navigator() const { return navigator_; }

QWidget* KivoApp::screenWidget() const {
  if (!navigator_ || navigator_->routes().isEmpty()) return nullptr;
  return navigator_->routes().first()->content();
}

void KivoApp::applyTheme() {
  auto* controller = ThemeController::instance();
  controller->setThemeMode(theme_);
  controller->applyToApplication();
}

void KivoApp::changeTheme(ThemeMode mode) {
  theme_ = mode;
  applyTheme();
  if (!store_) return;
  [](std::shared_ptr<Store> store, QString name) -> QCoro::Task<> {
    try {
      co_await store->write(QString::fromLatin1(kThemeKey), name);
    } catch (const std::exception& e) {
      qWarning().noquote() << "Appearance preference could not be saved:" << e.what();
    }
  }(store_, themeModeName(mode));
}

QCoro::Task<> KivoApp::restoreTheme() {
  if (!store_) co_return;
  QPointer<KivoApp> self(this);
  std::optional<QString> stored;
  try {
    stored = co_await store_->read(QString::fromLatin1(kThemeKey));
  } catch (const std::exception&) {
    co_return;
  }
  if (!self || !stored) co_return;
  if (const auto mode = themeModeNamed(*stored)) {
    self->theme_ = *mode;
    self->applyTheme();
  }
}

void KivoApp::authChanged() {
  if (!auth_) return;
  if (!auth_->restoring() && !auth_->blocked() && !themeRestored_) {
    themeRestored_ = true;
    // The upgrade may have brought the previous app's theme.
    [](QPointer<KivoApp> self) -> QCoro::Task<> {
      if (self) co_await self->restoreTheme();
    }(this);
  }
  Session* visible = auth_->session();
  QList<Session*> signedIn;
  for (WorkspaceAccount* account : auth_->accounts()) signedIn.append(account->session());
  if (visible && !signedIn.contains(visible)) signedIn.append(visible);
  dockedWindows_->syncAccounts(signedIn, visible);
  if (visible != session_.data()) {
    session_ = visible;
    if (visible && translations_) {
      if (ApiClient* account = visible->client()) {
        // The refresh runs on a client of its own, so it may outlive the
        // session; it only updates the shared translations.
        auto client = std::make_shared<ApiClient>(account->workspace(), account->token());
        std::erase_if(refreshClients_, [](const std::weak_ptr<ApiClient>& weak) { return weak.expired(); });
        refreshClients_.push_back(client);
        [](QPointer<Translations> translations, std::shared_ptr<ApiClient> client) -> QCoro::Task<> {
          if (translations && client) co_await translations->refresh(*client);
        }(translations_, std::move(client));
      }
    }
  }
  rebuild();
  syncCalls();
  syncWatermark();
}

void KivoApp::syncCalls() {
  // The call side of the hub; the active account may have changed without a
  // change of the desk.
  CallDesk* desk = communications_->desk();
  if (desk && desk != callLayer_->desk())
    connect(desk, &CallDesk::changed, this, &KivoApp::syncWatermark, Qt::UniqueConnection);
  callLayer_->setDesk(desk);
  callLayer_->sync();
}

WorkspaceWatermark* KivoApp::watermark() const { return watermark_; }

void KivoApp::syncWatermark() {
  Session* visible = screen_ == Screen::Home ? session_.data() : nullptr;
  // During a call the watermark names the account of the call on show.
  const CallController* call = callLayer_->desk() ? callLayer_->desk()->overlay() : nullptr;
  if (visible && call && call->activeCall() && call->session()) visible = call->session();
  // One watermark per signed-in session: a switch starts a new one.
  if (watermark_ && watermark_->property("kivoSession").value<QObject*>() != visible) {
    watermark_->hide();
    watermark_->deleteLater();
    watermark_ = nullptr;
  }
  if (!visible) return;
  if (!watermark_) {
    watermark_ = new WorkspaceWatermark(visible->clock(), callLayer_);
    callLayer_->setWatermark(watermark_);
    watermark_->setProperty("kivoSession", QVariant::fromValue<QObject*>(visible));
    // The me record is read again with every refresh of the session.
    connect(visible, &Session::updates, watermark_, [self = QPointer<KivoApp>(this)] {
      if (self) self->syncWatermark();
    });
  }
  const QCborMap me = visible->me();
  watermark_->setMaps(JsonValues::obj(me, QStringLiteral("user")),
                      JsonValues::obj(JsonValues::obj(me, QStringLiteral("settings")), QStringLiteral("watermark")));
}

KivoApp::Screen KivoApp::chooseScreen() const {
  if (!auth_ || auth_->restoring()) return Screen::Splash;
  if (auth_->blocked()) return Screen::RestoreAccounts;
  if (!session_) return Screen::SignIn;
  if (!auth_->impersonation() && JsonValues::flag(session_->user(), QStringLiteral("must_change_password")))
    return Screen::ChangePassword;
  return Screen::Home;
}

QWidget* KivoApp::buildScreen(Screen screen) {
  switch (screen) {
    case Screen::Splash:
      return new KivoStartupSplash;
    case Screen::RestoreAccounts:
      return new features::RestoreAccountsScreen(auth_);
    case Screen::SignIn:
      return new features::LoginScreen(auth_, suggestedWorkspace_);
    case Screen::ChangePassword:
      return new features::ChangePasswordScreen(auth_, session_);
    case Screen::Home: {
      QPointer<KivoApp> self(this);
      HomeScreen::Params params;
      params.session = session_;
      params.auth = auth_;
      params.desktop = desktop_;
      params.theme = theme_;
      params.onThemeChange = [self](ThemeMode mode) {
        if (self) self->changeTheme(mode);
      };
      params.suggestedWorkspace = suggestedWorkspace_;
      return new HomeScreen(params);
    }
  }
  return nullptr;
}

void KivoApp::rebuild() {
  const Screen wanted = chooseScreen();
  if (built_ && wanted == screen_ && screenSession_ == session_) return;
  built_ = true;
  screen_ = wanted;
  screenSession_ = session_;
  // A fresh navigator for every screen or session: routes of one account
  // never survive into another.
  auto* navigator = new Navigator;
  navigator->setObjectName(QStringLiteral("app-navigator"));
  navigator->push(new Route(Route::Kind::Page, buildScreen(wanted), QStringLiteral("home")));
  navigator_ = navigator;
  if (wanted == Screen::Splash) {
    statusBar_ = nullptr;
    impersonation_->setChild(navigator);
  } else {
    auto* bar = new KivoStatusBar(navigator);
    statusBar_ = bar;
    impersonation_->setChild(bar);
  }
  Q_EMIT screenChanged();
}

}  // namespace kivo::ui
