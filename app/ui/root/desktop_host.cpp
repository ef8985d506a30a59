#include "ui/root/desktop_host.h"

#include "core/desktop_updates/desktop_updates.h"
#include "core/start_at_login/start_at_login.h"

#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/desktop/desktop_notifier.h"
#include "core/i18n/translations.h"
#include "core/storage/store.h"
#include "ui/theme/product_mark.h"

#include <kivo/channel.h>
#include <kivo/clock.h>

#include <QAction>
#include <QApplication>
#include <QCborMap>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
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

QCborMap boundsRecord(const QRect& r) {
  QCborMap bounds;
  bounds.insert(QStringLiteral("x"), r.x());
  bounds.insert(QStringLiteral("y"), r.y());
  bounds.insert(QStringLiteral("width"), r.width());
  bounds.insert(QStringLiteral("height"), r.height());
  return bounds;
}

// Runs a task of the host without waiting for it.
void detach(QPointer<DesktopHost> host, std::function<QCoro::Task<>(DesktopHost*)> work) {
  [](QPointer<DesktopHost> h, std::function<QCoro::Task<>(DesktopHost*)> fn) -> QCoro::Task<> {
    if (h) co_await fn(h.data());
  }(std::move(host), std::move(work));
}


}  // namespace desktop_host_detail

using desktop_host_detail::detach;

DesktopHost::DesktopHost(std::shared_ptr<Store> store, QMainWindow* window, channel::Messenger* messenger,
                         Options options, QObject* parent)
    : QObject(parent),
      store_(std::move(store)),
      window_(window),
      messenger_(messenger),
      options_(std::move(options)),
      clock_(options_.clock ? options_.clock : Clock::instance()),
      startAtLogin_(new StartAtLogin(messenger, messenger ? StartAtLogin::defaultPlatform() : StartAtLogin::Platform::None,
                                     this)),
      updates_(new DesktopUpdates(messenger, this)) {
  connect(startAtLogin_, &StartAtLogin::changed, this, &DesktopHost::loginChanged);
}

DesktopHost::~DesktopHost() {
  if (window_) window_->removeEventFilter(this);
  delete tray_;
  delete menu_;
}

// ---- Start-up ------------------------------------------------------------------

QCoro::Task<> DesktopHost::initialize() {
  if (!desktop::isDesktop()) co_return;
  QPointer<DesktopHost> self(this);
  // A hidden window must not end the run: only quit() does.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  if (window_) {
    // Close, focus and move events are ours from here on; moves and resizes
    // during the set-up are not saved (restoringBounds_).
    window_->installEventFilter(this);
    setUpWindow();
    co_await restoreBounds();
    if (!self) co_return;
    show();
    // Moves and resizes from here on are the user's.
    restoringBounds_ = false;
    // The first paint comes later, through the event loop: the filter sees it.
    // A window that is never painted (hidden at once, no compositor frame)
    // must not hold back what waits for the first frame for long.
    clock_->singleShot(kFirstFrameLimit, this, [this] { scheduleAfterFirstFrame(); });
  }
  restoringBounds_ = false;
  try {
    auto read = store_->read(QString::fromLatin1(kNotificationsKey));
    const auto flag = co_await std::move(read);
    if (!self) co_return;
    notifications_ = flag && *flag == QLatin1String("true");
  } catch (const std::exception& e) {
    qWarning().noquote() << "Notifications setting unavailable:" << e.what();
  }
  if (!self) co_return;
  if (notifications_) setUpNotifier();
  // Without a window there is no frame to wait for.
  if (!window_) scheduleAfterFirstFrame();
}

void DesktopHost::setUpWindow() {
  QMainWindow* w = window_;
  w->setWindowState(w->windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
  w->setWindowTitle(desktop_host_detail::kProduct);
  w->setMinimumSize(kMinWidth, kMinHeight);
  // Centred on the display under the pointer (else the first one).
  const QList<QRect> areas = screenAreas();
  QRect area = areas.isEmpty() ? QRect(0, 0, kDefaultWidth, kDefaultHeight) : areas.first();
  for (const QRect& a : areas) {
    if (a.contains(QCursor::pos())) {
      area = a;
      break;
    }
  }
  const QSize size(std::max(kMinWidth, std::min(kDefaultWidth, area.width())),
                   std::max(kMinHeight, std::min(kDefaultHeight, area.height())));
  QRect bounds(QPoint(), size);
  bounds.moveCenter(area.center());
  w->setGeometry(bounds);
  // Quitting from the window itself, also where there is no tray.
  auto* quitAction = new QAction(w);
  quitAction->setObjectName(QStringLiteral("window-quit"));
  quitAction->setShortcut(QKeySequence::Quit);
  quitAction->setShortcutContext(Qt::WindowShortcut);
  w->addAction(quitAction);
  QPointer<DesktopHost> self(this);
  connect(quitAction, &QAction::triggered, this, [self] { detach(self, [](DesktopHost* h) { return h->quit(); }); });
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
  if (options_.tray) setUpTray();
  // The start-at-login state arrives later; the tray menu is rebuilt then.
  detach(this, [](DesktopHost* h) { return h->refreshStartAtLogin(); });
}

void DesktopHost::show() {
  if (!window_ || !desktop::isDesktop()) return;
  if (window_->isMinimized()) window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
  if (!window_->isVisible()) window_->show();
  window_->raise();
  window_->activateWindow();
}

void DesktopHost::setUpNotifier() {
  if (!options_.notifier)
    options_.notifier = std::make_shared<FreedesktopNotifier>(desktop_host_detail::kProduct);
}

void DesktopHost::setNotificationsEnabled(bool enabled) {
  notifications_ = enabled;
  if (enabled) setUpNotifier();
}

// ---- Tray ----------------------------------------------------------------------

void DesktopHost::setUpTray() {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    qWarning().noquote() << "Tray unavailable: the platform has no system tray";
    return;
  }
  // The panel follows the desktop's colour scheme, which the application
  // palette reflects: a dark panel takes the light letter.
  const QColor panel = QGuiApplication::palette().color(QPalette::Window);
  tray_ = new QSystemTrayIcon(productTrayMark(darkPanel(panel)));
  tray_->setToolTip(desktop_host_detail::kProduct);
  menu_ = new QMenu;
  tray_->setContextMenu(menu_);
  QPointer<DesktopHost> self(this);
  connect(tray_, &QSystemTrayIcon::activated, this, [self](QSystemTrayIcon::ActivationReason reason) {
    if (!self) return;
    // The right button opens the context menu by itself.
    if (reason == QSystemTrayIcon::Trigger) self->trayPressed(true);
    else if (reason == QSystemTrayIcon::Context) self->trayPressed(false);
  });
  refreshTrayMenu();
  tray_->show();
}

QList<DesktopHost::TrayRow> DesktopHost::trayRows(const LoginState& login, const Translations& t) {
  using Kind = TrayRow::Kind;
  const QCborMap app = desktop_host_detail::productArgument();
  QList<TrayRow> rows;
  rows.append({QStringLiteral("show"), Kind::Action, t(QStringLiteral("desktop.tray.open"), app)});
  rows.append({QString(), Kind::Separator, QString(), false, false});
  const bool approval = login.status == QLatin1String("requiresApproval");
  if (login.status != QLatin1String("unsupported")) {
    rows.append({QStringLiteral("startAtLogin"), Kind::Checkbox, t(QStringLiteral("desktop.login.title")),
                 login.status == QLatin1String("enabled") || approval, !login.busy});
  }
  if (approval) rows.append({QString(), Kind::Action, t(QStringLiteral("desktop.login.approval")), false, false});
  if (!login.errorKey.isEmpty()) rows.append({QString(), Kind::Action, t.orRaw(login.errorKey), false, false});
  rows.append({QStringLiteral("quit"), Kind::Action, t(QStringLiteral("desktop.tray.quit"), app)});
  return rows;
}

void DesktopHost::refreshTrayMenu() {
  if (!menu_ || !desktop::isDesktop()) return;
  try {
    menu_->clear();
    QPointer<DesktopHost> self(this);
    for (const TrayRow& row : trayRows(login_, Translations::current())) {
      if (row.kind == TrayRow::Kind::Separator) {
        menu_->addSeparator();
        continue;
      }
      QAction* action = menu_->addAction(row.label);
      if (!row.key.isEmpty()) action->setObjectName(QStringLiteral("tray-") + row.key);
      action->setCheckable(row.kind == TrayRow::Kind::Checkbox);
      action->setChecked(row.checked);
      action->setEnabled(row.enabled);
      if (row.key.isEmpty()) continue;
      const QString key = row.key;
      connect(action, &QAction::triggered, this, [self, key] {
        if (self) self->trayItemClicked(key);
      });
    }
  } catch (const std::exception& e) {
    qWarning().noquote() << "Tray menu unavailable:" << e.what();
  }
  Q_EMIT trayMenuRebuilt();
}

void DesktopHost::trayPressed(bool popUp) {
  detach(this, [](DesktopHost* h) { return h->refreshStartAtLogin(); });
  if (popUp && menu_) menu_->popup(QCursor::pos());
}

void DesktopHost::trayItemClicked(const QString& key) {
  if (key == QLatin1String("startAtLogin")) {
    const bool on = login_.status == QLatin1String("enabled") || login_.status == QLatin1String("requiresApproval");
    detach(this, [on](DesktopHost* h) { return h->setStartAtLogin(!on); });
  } else if (key == QLatin1String("show")) {
    show();
  } else if (key == QLatin1String("quit")) {
    detach(this, [](DesktopHost* h) { return h->quit(); });
  }
}

// ---- Start at login ------------------------------------------------------------

QCoro::Task<> DesktopHost::refreshStartAtLogin() { return startAtLogin_->refresh(); }

QCoro::Task<> DesktopHost::setStartAtLogin(bool enabled) { return startAtLogin_->setEnabled(enabled); }

void DesktopHost::loginChanged() {
  static const QString kTexts[] = {QStringLiteral("unsupported"), QStringLiteral("disabled"),
                                   QStringLiteral("enabled"), QStringLiteral("requiresApproval")};
  LoginState next;
  next.status = kTexts[int(startAtLogin_->status())];
  next.busy = startAtLogin_->busy();
  next.errorKey = startAtLogin_->errorKey();
  if (next == login_) return;
  login_ = next;
  refreshTrayMenu();
  Q_EMIT loginStateChanged();
}

// ---- Bounds --------------------------------------------------------------------

QList<QRect> DesktopHost::screenAreas() const {
  if (options_.screens) return options_.screens();
  QList<QRect> areas;
  for (QScreen* screen : QGuiApplication::screens()) {
    QRect area = screen->availableGeometry();
    if (area.isEmpty()) area = screen->geometry();
    areas.append(area);
  }
  return areas;
}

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
  if (!window_ || !desktop::isDesktop()) co_return;
  QPointer<DesktopHost> self(this);
  std::optional<QString> stored;
  try {
    auto read = store_->read(QString::fromLatin1(kBoundsKey));
    stored = co_await std::move(read);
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
  const QRect fitted = fittedBounds(QRect(int(x), int(y), int(w), int(h)), screenAreas());
  if (fitted.isEmpty()) co_return;
  // The record as saved, with the fitted bounds: unknown members stay.
  QCborMap last = bounds;
  last.remove(QStringLiteral("maximized"));
  const QCborMap fittedRecord = desktop_host_detail::boundsRecord(fitted);
  for (auto it = fittedRecord.constBegin(); it != fittedRecord.constEnd(); ++it) last.insert(it.key(), it.value());
  lastBounds_ = last;
  window_->setGeometry(fitted);
  if (JsonValues::flag(bounds, QStringLiteral("maximized")))
    window_->setWindowState(window_->windowState() | Qt::WindowMaximized);
}

QCoro::Task<> DesktopHost::saveBounds() {
  if (!window_ || !desktop::isDesktop()) co_return;
  if (saveTimer_) saveTimer_->stop();
  const Qt::WindowStates state = window_->windowState();
  if (state & (Qt::WindowMinimized | Qt::WindowFullScreen)) co_return;
  const bool maximized = state & Qt::WindowMaximized;
  // A maximised window keeps the normal bounds it had before.
  if (!maximized) lastBounds_ = desktop_host_detail::boundsRecord(window_->geometry());
  if (lastBounds_.isEmpty()) co_return;
  QCborMap record = lastBounds_;
  record.insert(QStringLiteral("maximized"), maximized);
  try {
    auto write = store_->write(QString::fromLatin1(kBoundsKey), QString::fromUtf8(json::encode(record)));
    co_await std::move(write);
  } catch (const std::exception&) {
    // The previous record stays.
  }
}

void DesktopHost::saveBoundsSoon() {
  if (restoringBounds_ || quitting_) return;
  if (!saveTimer_) {
    saveTimer_ = clock_->createTimer(this);
    saveTimer_->setSingleShot(true);
    QPointer<DesktopHost> self(this);
    connect(saveTimer_, &Timer::timeout, this,
            [self] { detach(self, [](DesktopHost* h) { return h->saveBounds(); }); });
  }
  saveTimer_->start(kSaveDelay);
}

// ---- Window events and quitting --------------------------------------------------

QCoro::Task<> DesktopHost::quit() {
  if (quitting_) co_return;
  quitting_ = true;
  QPointer<DesktopHost> self(this);
  if (saveTimer_) saveTimer_->stop();
  co_await saveBounds();
  if (self && onQuit) {
    // A failing hook (a flush that cannot write) must not leave Quit doing
    // nothing: it is logged and the window still closes.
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

void DesktopHost::focusChanged(bool focused) {
  if (focused_ == focused) return;
  focused_ = focused;
  if (focused) detach(this, [](DesktopHost* h) { return h->refreshStartAtLogin(); });
  if (auto fn = onForegroundChanged) fn(focused);
}

void DesktopHost::closeRequested() {
  detach(this, [](DesktopHost* h) { return h->saveBounds(); });
  focused_ = false;
  if (auto fn = onForegroundChanged) fn(false);
  window_->hide();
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
        saveBoundsSoon();
        break;
      case QEvent::WindowActivate:
        focusChanged(true);
        break;
      case QEvent::WindowDeactivate:
        focusChanged(false);
        break;
      case QEvent::Close:
        if (!allowClose_) {
          // The close button hides the window; the tray, a notification or
          // launching Kivo again brings it back.
          event->ignore();
          closeRequested();
          return true;
        }
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

// ---- New messages ----------------------------------------------------------------

void DesktopHost::updateUnread(const QList<QCborMap>& conversations) {
  if (!desktop::isDesktop() || hubAlerts_) return;
  const bool primed = unread_.has_value();
  QHash<qint64, qint64> counts = unread_.value_or(QHash<qint64, qint64>());
  for (const QCborMap& conversation : conversations) {
    const qint64 id = JsonValues::number(conversation, QStringLiteral("id"));
    const qint64 unread = JsonValues::number(conversation, QStringLiteral("unread"));
    if (primed && !focused_ && notifications_ && !JsonValues::flag(conversation, QStringLiteral("muted")) &&
        counts.value(id, 0) < unread) {
      const QString title = JsonValues::text(conversation, QStringLiteral("title"));
      notify(title.isEmpty() ? desktop_host_detail::kProduct : title, id);
    }
    counts.insert(id, unread);
  }
  unread_ = counts;
}

QCoro::Task<> DesktopHost::notify(QString title, qint64 conversationId) {
  setUpNotifier();
  std::shared_ptr<DesktopNotifier> notifier = options_.notifier;
  QPointer<DesktopHost> self(this);
  auto onClick = [self, conversationId] {
    if (!self) return;
    self->show();
    if (auto fn = self->onOpenConversation) fn(conversationId);
  };
  try {
    auto shown = notifier->show(title, Translations::current()(QStringLiteral("desktop.notification.newMessage")),
                                true, onClick);
    co_await std::move(shown);
  } catch (const std::exception& e) {
    qWarning().noquote() << "Notification unavailable:" << e.what();
  }
}

void DesktopHost::resetAccount() {
  unread_.reset();
  onOpenConversation = nullptr;
}

}  // namespace kivo::ui
