#include "ui/docked/docked_windows_layer.h"

#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/session/session.h"
#include "ui/docked/docked_panel.h"
#include "ui/kit/app_navigation.h"
#include "ui/kit/navigator.h"
#include "ui/kit/tokens.h"
#include "ui/shell/module_registry.h"

#include <QCborMap>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kivo::ui {

// ---- DockOverflow -----------------------------------------------------------------

DockOverflow::DockOverflow(Params params, QWidget* parent) : KivoMenuButton(std::move(params), parent) {
  setObjectName(QStringLiteral("docked-overflow"));
  setFixedSize(docked_row::kOverflowButton);
}

void DockOverflow::setCount(int count) {
  count_ = count;
  QCborMap args;
  args.insert(QStringLiteral("count"), count);
  setToolTip(TranslationsScope::of(this)(QStringLiteral("dockedWindows.more"), args));
  setAccessibleName(toolTip());
  update();
}

void DockOverflow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Theme& t = theme();
  QPainterPath card;
  card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  p.fillPath(card, hovered_ || isMenuOpen() ? t.scheme.surfaceContainerHigh : t.scheme.surface);
  p.setPen(QPen(withOpacity(QColor(Qt::black), 0.18), 1));
  p.drawPath(card);
  p.setFont(Theme::font(13, 600));
  p.setPen(t.scheme.onSurface);
  p.drawText(rect(), Qt::AlignCenter, QStringLiteral("+") + QString::number(count_));
  if (hasFocus()) paintFocusRing(&p, QRectF(rect()).adjusted(1, 1, -1, -1), 10);
}

// ---- AccountWindows ---------------------------------------------------------------

AccountWindows::AccountWindows(DockedWindowsController* controller, Session* session, QWidget* parent)
    : KitWidget(parent), controller_(controller), session_(session) {
  setObjectName(QStringLiteral("docked-account-windows"));
  setAttribute(Qt::WA_NoSystemBackground);
  // The mail client's compose windows, under the docked windows. Its
  // stand-in takes no room.
  if (controller_ && !ModuleRegistry::instance().isPlaceholder(QStringLiteral("MailDraftWindows"))) {
    DockedAccount& account = controller_->account(session);
    ModuleContext context;
    context.session = session;
    context.model = account.mail;
    QPointer<DockedWindowsController> owner = controller_;
    QPointer<Session> s(session);
    context.onResult = [owner, s](const QString& text) {
      DockedAccount* record = owner ? owner->accountOf(s) : nullptr;
      if (record && record->onSendResult) record->onSendResult(text);
    };
    compose_ = ModuleRegistry::instance().create(QStringLiteral("MailDraftWindows"), context, this);
  }
  KivoMenuButton::Params menu;
  QPointer<AccountWindows> self(this);
  menu.items = [self] {
    QList<KivoMenuButton::Item> items;
    if (!self) return items;
    const QList<DockedWindowRef> hidden = self->placement_.overflow;
    // Newest first.
    for (auto it = hidden.crbegin(); it != hidden.crend(); ++it) {
      const DockedWindowRef window = *it;
      KivoMenuButton::Item item;
      item.key = QStringLiteral("docked-overflow-") + QString::number(window->id);
      item.label = window->title;
      item.onSelected = [self, window] {
        if (self && self->controller_) self->controller_->bringForward(self->session_, window);
      };
      items.append(item);
    }
    return items;
  };
  overflow_ = new DockOverflow(menu, this);
  overflow_->hide();
}

DockedPanel* AccountWindows::panelOf(const DockedWindowRef& window) const {
  const auto it = panels_.find(window.get());
  return it == panels_.end() ? nullptr : it->second;
}

QList<DockedPanel*> AccountWindows::panels() const {
  QList<DockedPanel*> out;
  for (const auto& [window, panel] : panels_) out.append(panel);
  return out;
}

void AccountWindows::setArea(QSize area) {
  area_ = area;
}

void AccountWindows::sync(bool shown) {
  shown_ = shown;
  DockedAccount* account = controller_ ? controller_->accountOf(session_) : nullptr;
  const QList<DockedWindowRef> windows = account ? account->windows : QList<DockedWindowRef>();
  // Panels of windows that went.
  for (auto it = panels_.begin(); it != panels_.end();) {
    const bool kept = std::any_of(windows.begin(), windows.end(),
                                  [&](const DockedWindowRef& w) { return w.get() == it->first; });
    if (kept) {
      ++it;
      continue;
    }
    it->second->hide();
    it->second->deleteLater();
    it = panels_.erase(it);
  }
  placement_ = docked_row::place(windows, area_);
  const QSize contentSize(area_.width(), std::max(area_.height() - 32, 0));
  const bool anyMaximized = placement_.maximized != nullptr;
  if (compose_) compose_->setVisible(!anyMaximized);
  for (const DockedWindowRef& window : windows) {
    DockedPanel*& panel = panels_[window.get()];
    if (!panel) panel = new DockedPanel(controller_, session_, window, this);
    const int index = int(placement_.visible.indexOf(window));
    const bool isMaximized = window == placement_.maximized;
    // Newer windows stand above older ones.
    panel->raise();
    if (isMaximized) {
      panel->setGeometry(QRect(QPoint(0, 0), area_));
      panel->show();
    } else if (index >= 0 && !anyMaximized) {
      panel->setGeometry(placement_.rects[index]);
      panel->show();
    } else {
      // Overflowed, or behind a maximised window: kept alive offstage.
      panel->hide();
    }
    const bool active = !window->collapsed && (!anyMaximized || isMaximized);
    panel->sync(shown_, active, contentSize);
  }
  overflow_->setCount(int(placement_.overflow.size()));
  overflow_->setVisible(!placement_.overflowButton.isEmpty());
  if (!placement_.overflowButton.isEmpty()) overflow_->setGeometry(placement_.overflowButton);
  overflow_->raise();
  if (placement_.overflowButton.isEmpty()) overflow_->closeMenu();
}

QRegion AccountWindows::drawn() const {
  QRegion region;
  if (placement_.maximized) return QRegion(QRect(QPoint(0, 0), area_));
  for (const QRect& r : placement_.rects) region += r;
  if (!placement_.overflowButton.isEmpty()) region += placement_.overflowButton;
  if (compose_ && compose_->isVisible()) region += compose_->childrenRegion().translated(compose_->pos());
  return region;
}

void AccountWindows::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  if (compose_) compose_->setGeometry(rect());
  if (size() == area_) return;
  area_ = size();
  sync(shown_);
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* layer = qobject_cast<DockedWindowsLayer*>(w)) {
      layer->refreshMask();
      break;
    }
  }
}

// ---- DockedWindowsLayer -------------------------------------------------------------

DockedWindowsLayer::DockedWindowsLayer(DockedWindowsController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("docked-windows-layer"));
  setAttribute(Qt::WA_NoSystemBackground);
  if (parent) {
    parent->installEventFilter(this);
    setGeometry(parent->rect());
  }
  if (controller_) connect(controller_, &DockedWindowsController::changed, this, &DockedWindowsLayer::rebuild);
  rebuild();
}

DockedWindowsLayer::~DockedWindowsLayer() = default;

QWidget* DockedWindowsLayer::entryOf(const Session* session) const {
  DockedAccount* account = controller_ ? controller_->accountOf(session) : nullptr;
  return account ? entries_.value(account).scope : nullptr;
}

AccountWindows* DockedWindowsLayer::windowsOf(const Session* session) const {
  DockedAccount* account = controller_ ? controller_->accountOf(session) : nullptr;
  return account ? entries_.value(account).windows : nullptr;
}

Navigator* DockedWindowsLayer::navigatorOf(const Session* session) const {
  DockedAccount* account = controller_ ? controller_->accountOf(session) : nullptr;
  return account ? entries_.value(account).navigator : nullptr;
}

void DockedWindowsLayer::rebuild() {
  const QList<DockedAccount*> accounts = controller_ && !controller_->disposed() ? controller_->accounts()
                                                                                  : QList<DockedAccount*>();
  // Entries of records that went (or whose address a new record took).
  for (auto it = entries_.begin(); it != entries_.end();) {
    const DockedAccount* key = it.key();
    const bool kept = accounts.contains(const_cast<DockedAccount*>(key)) && it->windows &&
                      controller_->accountOf(key->session) == key;
    if (kept) {
      ++it;
      continue;
    }
    if (it->scope) {
      it->scope->hide();
      it->scope->deleteLater();
    }
    it = entries_.erase(it);
  }
  Session* active = controller_ ? controller_->activeSession() : nullptr;
  for (DockedAccount* account : accounts) {
    Entry& entry = entries_[account];
    if (!entry.scope) {
      entry.windows = new AccountWindows(controller_, account->session);
      entry.navigator = new Navigator;
      entry.navigator->setObjectName(QStringLiteral("docked-navigator"));
      entry.navigator->push(new Route(Route::Kind::Page, entry.windows, QStringLiteral("dock")));
      entry.scope = new AppNavigationScope(entry.navigator, this);
      entry.scope->setObjectName(QStringLiteral("docked-entry"));
      // A back request in the layer goes nowhere: each window minimises itself.
      AppNavigationScope::Callbacks callbacks;
      callbacks.backToApp = [] {};
      entry.scope->setCallbacks(callbacks);
      connect(entry.navigator, &Navigator::routesChanged, this, &DockedWindowsLayer::refreshMask);
    }
    const bool shown = account->session && account->session == active;
    entry.scope->setHostVisible(shown);
    entry.scope->setGeometry(rect());
    entry.scope->setVisible(shown);
    // The entry fills the layer; its page is laid out when shown.
    entry.windows->setArea(size());
    entry.windows->sync(shown);
  }
  refreshMask();
  raise();
}

void DockedWindowsLayer::refreshMask() {
  QRegion region;
  Session* active = controller_ ? controller_->activeSession() : nullptr;
  for (auto it = entries_.cbegin(); it != entries_.cend(); ++it) {
    if (!it->scope || !it->scope->isVisibleTo(this) || !it.key()->session || it.key()->session != active) continue;
    // A dialog a window opened covers the whole layer.
    if (it->navigator && it->navigator->routes().size() > 1) {
      region = QRegion(rect());
      break;
    }
    region += it->windows->drawn().translated(it->windows->mapTo(this, QPoint(0, 0)));
  }
  if (region.isEmpty()) {
    hide();
    return;
  }
  setMask(region);
  show();
  raise();
}

bool DockedWindowsLayer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget()) {
    if (event->type() == QEvent::Resize) {
      setGeometry(parentWidget()->rect());
      for (const Entry& entry : std::as_const(entries_))
        if (entry.scope) entry.scope->setGeometry(rect());
      for (const Entry& entry : std::as_const(entries_)) {
        if (!entry.windows) continue;
        entry.windows->setArea(size());
        entry.windows->sync(entry.scope && entry.scope->isVisibleTo(this));
      }
      refreshMask();
    } else if (event->type() == QEvent::ChildAdded && isVisible()) {
      // Later children of the root area stay under the layer.
      QMetaObject::invokeMethod(this, [this] { raise(); }, Qt::QueuedConnection);
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace kivo::ui
