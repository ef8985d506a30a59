#include "ui/root/desktop_host.h"

#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/i18n/translations.h"
#include "core/start_at_login/start_at_login.h"
#include "core/storage/store.h"
#include "ui/theme/product_mark.h"

#include <kivo/channel.h>
#include <kivo/clock.h>

#include <QAction>
#include <QApplication>
#include <QCborMap>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWindow>
#include <QCoro/QCoroSignal>
#include <QtDebug>
#include <cmath>

namespace kivo::desktop {

bool isDesktop() {
#if defined(Q_OS_MACOS) || defined(Q_OS_WIN) || defined(Q_OS_LINUX)
  return true;
#else
  return false;
#endif
}

}  // namespace kivo::desktop

namespace kivo::ui {

namespace desktop_host_detail {

const QString kProduct = QStringLiteral("Kivo");

QCborMap productArgument() {
  QCborMap args;
  args.insert(QStringLiteral("app"), kProduct);
  return args;
}

double boundsNumber(const QCborMap& bounds, const char* key) {
  const QCborValue v = bounds.value(QString::fromLatin1(key));
  return v.isInteger() ? double(v.toInteger()) : v.isDouble() ? v.toDouble() : NAN;
}

}  // namespace desktop_host_detail

DesktopHost::DesktopHost(std::shared_ptr<Store> store, QMainWindow* window, channel::Messenger* messenger,
                         Options options, QObject* parent)
    : QObject(parent),
      store_(std::move(store)),
      window_(window),
      messenger_(messenger),
      options_(options),
      clock_(options.clock ? options.clock : Clock::instance()),
      // Without a native side there is no login item to read.
      startAtLogin_(new StartAtLogin(messenger, messenger ? StartAtLogin::defaultPlatform() : StartAtLogin::Platform::None,
                                     this)) {
  connect(startAtLogin_, &StartAtLogin::changed, this, &DesktopHost::refreshTrayMenu);
}

DesktopHost::~DesktopHost() {
  if (window_) window_->removeEventFilter(this);
  delete tray_;
  delete menu_;
}

QCoro::Task<> DesktopHost::initialize() {
  if (!desktop::isDesktop()) co_return;
  QPointer<DesktopHost> self(this);
  if (window_) {
    co_await restoreBounds();
    if (!self) co_return;
    showWindow();
    // The first paint comes later, through the event loop: the filter sees it.
    // A window that is never painted (hidden at once, no compositor frame)
    // must not hold back what waits for the first frame for long.
    window_->installEventFilter(this);
    clock_->singleShot(kFirstFrameLimit, this, [this] { scheduleAfterFirstFrame(); });
  }
  try {
    const auto flag = co_await store_->read(QString::fromLatin1(kNotificationsKey));
    if (!self) co_return;
    notifications_ = flag && *flag == QLatin1String("true");
  } catch (const std::exception& e) {
    qWarning().noquote() << "Notifications setting unavailable:" << e.what();
  }
  if (!self) co_return;
  // Without a window there is no frame to wait for.
  if (!window_) scheduleAfterFirstFrame();
}

void DesktopHost::scheduleAfterFirstFrame() {
  if (afterFirstFrameScheduled_) return;
  afterFirstFrameScheduled_ = true;
  QPointer<DesktopHost> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (self) self->afterFirstFrame();
      },
      Qt::QueuedConnection);
}

QCoro::Task<> DesktopHost::waitForFirstFrame() {
  if (firstFrameDone_ || !window_ || !desktop::isDesktop()) co_return;
  co_await qCoro(this, &DesktopHost::firstFrameShown);
}

void DesktopHost::afterFirstFrame() {
  firstFrameDone_ = true;
  Q_EMIT firstFrameShown();
  // The product mark is drawn with the app's typeface, and the platform may
  // answer the tray question over D-Bus: neither holds up the first frame.
  const QIcon mark = productMark();
  if (window_) window_->setWindowIcon(mark);
  if (options_.tray) setUpTray(mark);
  // The start-at-login state arrives later; the tray menu is rebuilt then.
  [](QPointer<DesktopHost> host) -> QCoro::Task<> {
    if (host) co_await host->refreshStartAtLogin();
  }(this);
}

void DesktopHost::showWindow() {
  if (!window_) return;
  if (!window_->isVisible()) window_->show();
  window_->raise();
  window_->activateWindow();
}

void DesktopHost::setUpTray(const QIcon& mark) {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    qWarning().noquote() << "Tray unavailable: the platform has no system tray";
    return;
  }
  tray_ = new QSystemTrayIcon(mark);
  tray_->setToolTip(desktop_host_detail::kProduct);
  menu_ = new QMenu;
  tray_->setContextMenu(menu_);
  QPointer<DesktopHost> self(this);
  connect(tray_, &QSystemTrayIcon::activated, this, [self](QSystemTrayIcon::ActivationReason reason) {
    if (!self) return;
    // The menu about to open shows the login item as it is now.
    [](QPointer<DesktopHost> host) -> QCoro::Task<> {
      if (host) co_await host->refreshStartAtLogin();
    }(self);
    if (reason == QSystemTrayIcon::Trigger) self->showWindow();
  });
  // A hidden window must not end the run; quitting goes through quit().
  QApplication::setQuitOnLastWindowClosed(false);
  refreshTrayMenu();
  tray_->show();
}

void DesktopHost::refreshTrayMenu() {
  if (!menu_) return;
  const Translations& t = Translations::current();
  menu_->clear();
  QPointer<DesktopHost> self(this);
  QAction* open = menu_->addAction(t(QStringLiteral("desktop.tray.open"), desktop_host_detail::productArgument()));
  open->setObjectName(QStringLiteral("tray-open"));
  connect(open, &QAction::triggered, this, [self] {
    if (self) self->showWindow();
  });
  menu_->addSeparator();
  const StartAtLogin::Status login = startAtLogin_->status();
  if (login != StartAtLogin::Status::Unsupported) {
    QAction* item = menu_->addAction(t(QStringLiteral("desktop.login.title")));
    item->setObjectName(QStringLiteral("tray-start-at-login"));
    item->setCheckable(true);
    item->setChecked(startAtLogin_->on());
    item->setEnabled(!startAtLogin_->busy());
    // The opposite of what the item showed, whatever Qt toggled it to.
    const bool wanted = !startAtLogin_->on();
    QPointer<StartAtLogin> state(startAtLogin_);
    connect(item, &QAction::triggered, this, [state, wanted] {
      if (state) state->setEnabled(wanted);
    });
  }
  if (login == StartAtLogin::Status::RequiresApproval) {
    menu_->addAction(t(QStringLiteral("desktop.login.approval")))->setEnabled(false);
  }
  if (!startAtLogin_->errorKey().isEmpty()) {
    QAction* error = menu_->addAction(t.orRaw(startAtLogin_->errorKey()));
    error->setObjectName(QStringLiteral("tray-start-at-login-error"));
    error->setEnabled(false);
  }
  QAction* quitAction =
      menu_->addAction(t(QStringLiteral("desktop.tray.quit"), desktop_host_detail::productArgument()));
  quitAction->setObjectName(QStringLiteral("tray-quit"));
  connect(quitAction, &QAction::triggered, this, [self] {
    if (!self) return;
    [](QPointer<DesktopHost> host) -> QCoro::Task<> {
      if (host) co_await host->quit();
    }(self);
  });
  Q_EMIT trayMenuRebuilt();
}

QCoro::Task<> DesktopHost::refreshStartAtLogin() { return startAtLogin_->refresh(); }

QRect DesktopHost::fittedBounds(const QRect& saved, const QList<QRect>& screens) {
  if (saved.width() < kMinWidth || saved.height() < kMinHeight) return {};
  const QRect band(saved.topLeft(), QSize(100, 40));
  for (const QRect& area : screens) {
    if (!area.intersects(band)) continue;
    const int width = std::max(kMinWidth, std::min(saved.width(), area.width()));
    const int height = std::max(kMinHeight, std::min(saved.height(), area.height()));
    const int x = std::max(area.left(), std::min(saved.x(), area.right() + 1 - width));
    const int y = std::max(area.top(), std::min(saved.y(), area.bottom() + 1 - height));
    return {x, y, width, height};
  }
  return {};
}

QCoro::Task<> DesktopHost::restoreBounds() {
  if (!window_) co_return;
  QPointer<DesktopHost> self(this);
  std::optional<QString> stored;
  try {
    stored = co_await store_->read(QString::fromLatin1(kBoundsKey));
  } catch (const std::exception&) {
    co_return;
  }
  if (!self || !window_ || !stored) co_return;
  const auto decoded = json::decode(stored->toUtf8());
  if (!decoded || !decoded->isMap()) co_return;
  const QCborMap bounds = decoded->toMap();
  using desktop_host_detail::boundsNumber;
  const double x = boundsNumber(bounds, "x"), y = boundsNumber(bounds, "y"), w = boundsNumber(bounds, "width"),
               h = boundsNumber(bounds, "height");
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) co_return;
  if (std::abs(x) > 1e6 || std::abs(y) > 1e6 || w > 1e6 || h > 1e6) co_return;
  QList<QRect> areas;
  for (QScreen* screen : QGuiApplication::screens()) areas.append(screen->availableGeometry());
  const QRect fitted = fittedBounds(QRect(int(x), int(y), int(w), int(h)), areas);
  if (fitted.isEmpty()) co_return;
  restoring_ = true;
  window_->setGeometry(fitted);
  if (JsonValues::flag(bounds, QStringLiteral("maximized"))) window_->setWindowState(Qt::WindowMaximized);
  restoring_ = false;
}

QCoro::Task<> DesktopHost::saveBounds() {
  if (!window_) co_return;
  if (saveTimer_) saveTimer_->stop();
  const Qt::WindowStates state = window_->windowState();
  if (state & (Qt::WindowMinimized | Qt::WindowFullScreen)) co_return;
  const bool maximized = state & Qt::WindowMaximized;
  const QRect r = maximized ? window_->normalGeometry() : window_->geometry();
  QCborMap bounds;
  bounds.insert(QStringLiteral("x"), r.x());
  bounds.insert(QStringLiteral("y"), r.y());
  bounds.insert(QStringLiteral("width"), r.width());
  bounds.insert(QStringLiteral("height"), r.height());
  bounds.insert(QStringLiteral("maximized"), maximized);
  try {
    co_await store_->write(QString::fromLatin1(kBoundsKey), QString::fromUtf8(json::encode(bounds)));
  } catch (const std::exception&) {
  }
}

void DesktopHost::scheduleSave() {
  if (restoring_ || quitting_) return;
  if (!saveTimer_) {
    saveTimer_ = clock_->createTimer(this);
    saveTimer_->setSingleShot(true);
    QPointer<DesktopHost> self(this);
    connect(saveTimer_, &Timer::timeout, this, [self] {
      if (!self) return;
      [](QPointer<DesktopHost> host) -> QCoro::Task<> {
        if (host) co_await host->saveBounds();
      }(self);
    });
  }
  saveTimer_->start(kSaveDelay);
}

QCoro::Task<> DesktopHost::quit() {
  if (quitting_) co_return;
  quitting_ = true;
  QPointer<DesktopHost> self(this);
  if (saveTimer_) saveTimer_->stop();
  co_await saveBounds();
  if (self && onQuit) {
    try {
      co_await onQuit();
    } catch (const std::exception& e) {
      qWarning().noquote() << "Quit hook failed:" << e.what();
    }
  }
  if (!self) co_return;
  allowClose_ = true;
  if (tray_) tray_->hide();
  delete tray_;
  tray_ = nullptr;
  if (window_) window_->close();
  if (quitApplication) QCoreApplication::quit();
}

bool DesktopHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    switch (event->type()) {
      case QEvent::UpdateRequest:
        // The window's first paint: what waits for it runs once it is done.
        scheduleAfterFirstFrame();
        break;
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::WindowStateChange:
        scheduleSave();
        break;
      case QEvent::Close:
        if (!allowClose_) {
          event->ignore();
          if (tray_) {
            window_->hide();
          } else {
            QPointer<DesktopHost> self(this);
            [](QPointer<DesktopHost> host) -> QCoro::Task<> {
              if (host) co_await host->quit();
            }(self);
          }
          return true;
        }
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

void DesktopHost::updateUnread(const QList<QCborMap>& conversations) {
  const bool first = !unread_.has_value();
  QHash<qint64, qint64> counts;
  QList<QCborMap> grown;
  for (const QCborMap& conversation : conversations) {
    const qint64 id = JsonValues::number(conversation, QStringLiteral("id"));
    const qint64 unread = JsonValues::number(conversation, QStringLiteral("unread"));
    counts.insert(id, unread);
    if (first || JsonValues::flag(conversation, QStringLiteral("muted"))) continue;
    if (unread > unread_->value(id, 0)) grown.append(conversation);
  }
  unread_ = counts;
  const bool focused = window_ && window_->isActiveWindow();
  if (!grown.isEmpty() && notifications_ && !focused) Q_EMIT newMessages(grown);
}

void DesktopHost::resetAccount() {
  unread_.reset();
  onNotificationClick = nullptr;
}

void DesktopHost::notificationClicked(qint64 conversationId) {
  showWindow();
  if (onNotificationClick) onNotificationClick(conversationId);
}

}  // namespace kivo::ui
