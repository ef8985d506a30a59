#include "features/home/me_page.h"

#include "core/api/json_values.h"
#include "core/auth/auth_controller.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"
#include "features/auth/login_screen.h"
#include "ui/kit/card.h"
#include "ui/kit/centered.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/navigator.h"
#include "ui/root/desktop_host.h"
#include "ui/shell/module_registry.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace kivo::features {

using ui::KitButton;
using ui::Label;

MePage::MePage(Session* session, AuthController* controller, ui::DesktopHost* desktop, ui::ThemeMode theme,
                       std::function<void(ui::ThemeMode)> onThemeChange, QString suggestedWorkspace,
                       QWidget* parent)
    : KitWidget(parent),
      session_(session),
      controller_(controller),
      desktop_(desktop),
      theme_(theme),
      onThemeChange_(std::move(onThemeChange)),
      suggestedWorkspace_(std::move(suggestedWorkspace)) {
  setObjectName(QStringLiteral("me-page"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(32, 32, 32, 32);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  welcome_ = new Label(QString(), content);
  name_ = new Label(QString(), content);
  name_->setObjectName(QStringLiteral("home-user-name"));
  detail_ = new Label(QString(), content);
  detail_->setObjectName(QStringLiteral("home-user-detail"));
  detail_->setWordWrap(true);
  column->addWidget(welcome_);
  column->addWidget(name_);
  column->addWidget(detail_);
  column->addSpacing(12);
  switchTitle_ = new Label(QString(), content);
  column->addWidget(switchTitle_);
  switchBox_ = new QWidget(content);
  auto* switchColumn = new QVBoxLayout(switchBox_);
  switchColumn->setContentsMargins(0, 0, 0, 0);
  column->addWidget(switchBox_);
  auto* actions = new QHBoxLayout;
  addAccount_ = new KitButton({KitButton::Variant::Outlined, QStringLiteral("shell.addAccount"), {}, QStringLiteral("add")},
                              content);
  addAccount_->setObjectName(QStringLiteral("home-add-account"));
  signOut_ = new KitButton({KitButton::Variant::Filled, QStringLiteral("identity.signOut"), {}, QStringLiteral("logout")},
                           content);
  signOut_->setObjectName(QStringLiteral("home-sign-out"));
  actions->addWidget(addAccount_);
  actions->addStretch(1);
  actions->addWidget(signOut_);
  column->addSpacing(12);
  column->addLayout(actions);
  // The desktop's own settings: start at login, then software updates
  // (which hides itself while updates are unavailable).
  if (desktop_) {
    desktopSettings_ = new QWidget(content);
    desktopSettings_->setObjectName(QStringLiteral("home-desktop-settings"));
    auto* settings = new QVBoxLayout(desktopSettings_);
    settings->setContentsMargins(0, 12, 0, 0);
    settings->setSpacing(8);
    ui::ModuleContext context;
    context.session = session;
    context.auth = controller;
    context.desktop = desktop;
    for (const char* name : {"StartAtLoginSettings", "DesktopUpdateSettings"})
      settings->addWidget(ui::ModuleRegistry::instance().create(QString::fromLatin1(name), context));
    column->addWidget(desktopSettings_);
    quit_ = new KitButton({KitButton::Variant::Text, {}, {}, QStringLiteral("power_settings_new")}, content);
    quit_->setObjectName(QStringLiteral("home-quit"));
    connect(quit_, &QAbstractButton::clicked, this, [this] {
      [](QPointer<ui::DesktopHost> host) -> QCoro::Task<> {
        if (host) co_await host->quit();
      }(desktop_);
    });
    column->addWidget(quit_, 0, Qt::AlignLeft);
  }
  auto* card = new ui::KivoCard({content, QMargins(28, 28, 28, 28)});
  outer->addStretch(1);
  outer->addWidget(new ui::KivoCentered({card, 560}, this));
  outer->addStretch(2);
  connect(signOut_, &QAbstractButton::clicked, this, &MePage::signOut);
  connect(addAccount_, &QAbstractButton::clicked, this, &MePage::addAccount);
  if (controller_) connect(controller_, &AuthController::changed, this, &MePage::sync);
  TranslationsScope::watch(this, [this] { sync(); });
  refreshEnvironment(true);
}

Session* MePage::session() const { return session_; }

void MePage::sync() {
  const Translations& t = TranslationsScope::of(this);
  welcome_->setText(t(QStringLiteral("home.welcome")));
  const QCborMap user = session_ ? session_->user() : QCborMap();
  const QString name = JsonValues::text(user, QStringLiteral("name"));
  const QString email = JsonValues::text(user, QStringLiteral("email"));
  name_->setText(name.isEmpty() ? JsonValues::text(user, QStringLiteral("username")) : name);
  QCborMap args;
  args.insert(QStringLiteral("email"), email);
  args.insert(QStringLiteral("workspace"), session_ ? session_->client()->workspace() : QString());
  detail_->setText(t(QStringLiteral("home.signedInAs"), args));

  // Other signed-in accounts.
  qDeleteAll(switches_);
  switches_.clear();
  const bool busy = !controller_ || controller_->busy();
  if (controller_) {
    for (WorkspaceAccount* account : controller_->accounts()) {
      if (!account->session() || account->session() == session_.data()) continue;
      const QCborMap other = account->session()->user();
      QCborMap a;
      a.insert(QStringLiteral("name"), JsonValues::text(other, QStringLiteral("name")));
      a.insert(QStringLiteral("workspace"), account->session()->client()->workspace());
      auto* button = new KitButton({KitButton::Variant::Text, {}, t(QStringLiteral("home.switchTo"), a),
                                    QStringLiteral("swap_horiz")},
                                   switchBox_);
      button->setObjectName(QStringLiteral("home-switch-") + account->id());
      const QString id = account->id();
      connect(button, &QAbstractButton::clicked, this, [this, id] { switchTo(id); });
      button->setEnabled(!busy);
      switchBox_->layout()->addWidget(button);
      switches_.append(button);
    }
  }
  switchTitle_->setText(t(QStringLiteral("home.otherAccounts")));
  switchTitle_->setVisible(!switches_.isEmpty());
  switchBox_->setVisible(!switches_.isEmpty());
  addAccount_->setEnabled(!busy);
  signOut_->setEnabled(!busy);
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

void MePage::signOut() {
  [](QPointer<AuthController> c) -> QCoro::Task<> {
    try {
      if (c) co_await c->signOut();
    } catch (const std::exception&) {
      // The account is gone locally; the server may not have heard of it.
    }
  }(controller_);
}

void MePage::switchTo(const QString& accountId) {
  [](QPointer<AuthController> c, QString id) -> QCoro::Task<> {
    if (c) co_await c->switchAccount(id);
  }(controller_, accountId);
}

void MePage::addAccount() {
  auto* navigator = ui::Navigator::of(this);
  if (!navigator || !controller_) return;
  // The cancel button closes the page; a sign-in replaces the whole stack.
  auto holder = std::make_shared<QPointer<ui::Route>>();
  auto* page = new LoginScreen(controller_, suggestedWorkspace_, [holder] {
    if (*holder && (*holder)->navigator()) (*holder)->navigator()->removeRoute(*holder);
  });
  *holder = navigator->push(new ui::Route(ui::Route::Kind::Page, page, QStringLiteral("add-account")));
}

void MePage::environmentChanged() {
  const ui::Theme& th = theme();
  welcome_->setFont(ui::Theme::font(14, 500));
  welcome_->setTextColor(th.scheme.onSurfaceVariant);
  name_->setFont(ui::Theme::font(26, 600));
  detail_->setTextColor(th.scheme.onSurfaceVariant);
  switchTitle_->setFont(ui::Theme::font(13, 600));
  update();
}

void MePage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ui::theme::pageCanvas(this));
}

}  // namespace kivo::features
