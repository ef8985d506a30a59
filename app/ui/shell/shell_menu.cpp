#include "ui/shell/shell_menu.h"

#include "core/i18n/text.h"
#include "ui/kit/label.h"
#include "ui/kit/overlay_layer.h"
#include "ui/kit/tokens.h"
#include "ui/shell/back_navigation.h"
#include "ui/theme/icons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kivo::ui {

namespace shell_menu_detail {

QPointer<ShellMenu>& openMenu() {
  static QPointer<ShellMenu> menu;
  return menu;
}

// Back requests close the open shell menu first; installed once, it asks
// whichever menu is open at the time.
void installBackHook() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  app_navigation::setCloseShellMenu([] { return ShellMenu::dismissAll(); });
}

}  // namespace shell_menu_detail

// The open menu's frame in the overlay: the surface with an outline border
// around a scroll area that holds the content.
class ShellMenuPopup : public KitWidget {
 public:
  ShellMenuPopup(ShellMenu* menu, QWidget* content) : menu_(menu), content_(content) {
    setObjectName(QStringLiteral("shell-") + menu->menuParams().id + QStringLiteral("-popup"));
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    setContent(content);
    column->addWidget(scroll_);
    refreshEnvironment(true);
  }
  QWidget* content() const { return content_; }
  void setContent(QWidget* content) {
    QWidget* old = scroll_->takeWidget();
    content_ = content;
    content_->setObjectName(QStringLiteral("shell-") + menu_->menuParams().id + QStringLiteral("-menu"));
    content_->setAutoFillBackground(false);
    content_->installEventFilter(this);
    scroll_->setWidget(content_);
    if (old) old->deleteLater();
  }
  // The content's height at the menu's inner width, borders included.
  int contentHeight(int width) const {
    const int inner = std::max(0, width - 2);
    const int h = content_->hasHeightForWidth() ? content_->heightForWidth(inner) : content_->sizeHint().height();
    return std::max(0, h) + 2;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& t = theme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(frame, t.scheme.surface);
    p.setPen(QPen(t.scheme.outlineVariant, 1));
    p.drawPath(frame);
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) {
      QPointer<ShellMenu> menu = menu_;
      menu->close();
      if (menu) menu->setFocus(Qt::OtherFocusReason);
      return;
    }
    KitWidget::keyPressEvent(event);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Rows that appear or go while the menu is open change its height.
    if (watched == content_ && event->type() == QEvent::LayoutRequest && menu_) {
      QPointer<ShellMenu> menu = menu_;
      QMetaObject::invokeMethod(
          this,
          [menu] {
            if (menu) menu->place();
          },
          Qt::QueuedConnection);
    }
    return KitWidget::eventFilter(watched, event);
  }

 private:
  QPointer<ShellMenu> menu_;
  QWidget* content_;
  QScrollArea* scroll_;
};

// ---- ShellMenu ----

ShellMenu::ShellMenu(Params params, QWidget* parent) : ShellBarButton(params.button, parent), menu_(std::move(params)) {
  setObjectName(QStringLiteral("shell-") + menu_.id);
  setCheckable(true);
  connect(this, &QAbstractButton::clicked, this, [this] {
    // The press toggles: a click on the open menu's button closes it.
    if (isOpen()) close();
    else open();
  });
}

ShellMenu::~ShellMenu() {
  if (shell_menu_detail::openMenu() == this) shell_menu_detail::openMenu() = nullptr;
  if (popup_) {
    if (OverlayLayer* layer = OverlayLayer::of(popup_)) layer->remove(popup_);
    delete popup_.data();
  }
}

void ShellMenu::setMenuParams(Params params) {
  const QString id = menu_.id;
  menu_ = std::move(params);
  menu_.id = id;
  setParams(menu_.button);
  if (isOpen()) place();
}

bool ShellMenu::isOpen() const { return bool(popup_); }

QWidget* ShellMenu::content() const { return popup_ ? popup_->content() : nullptr; }

QWidget* ShellMenu::popup() const { return popup_; }

ShellMenu* ShellMenu::current() { return shell_menu_detail::openMenu(); }

bool ShellMenu::dismissAll() {
  QPointer<ShellMenu> menu = shell_menu_detail::openMenu();
  if (!menu || !menu->isOpen()) return false;
  menu->close();
  return true;
}

void ShellMenu::open() {
  if (isOpen() || !window() || !menu_.items) return;
  shell_menu_detail::installBackHook();
  if (ShellMenu* other = current(); other && other != this) other->close();
  shell_menu_detail::openMenu() = this;
  QPointer<ShellMenu> self(this);
  const Close close = [self] {
    if (self) self->close();
  };
  auto* popup = new ShellMenuPopup(this, menu_.items(close));
  popup_ = popup;
  OverlayLayer* layer = OverlayLayer::of(this);
  OverlayLayer::EntryOptions entry;
  entry.opener = this;
  entry.tapGroup = {this};
  entry.onTapOutside = close;
  layer->insert(popup, entry);
  connect(layer, &OverlayLayer::windowResized, popup, [self] {
    if (self) self->place();
  });
  place();
  popup->show();
  popup->raise();
  setChecked(true);
  if (auto onOpen = menu_.onOpen) onOpen();
  Q_EMIT openChanged(true);
  // The menu takes the focus after the frame, when it is still open.
  QPointer<ShellMenuPopup> shown(popup);
  QMetaObject::invokeMethod(
      popup,
      [shown] {
        if (shown && shown->isVisible()) shown->setFocus(Qt::PopupFocusReason);
      },
      Qt::QueuedConnection);
}

void ShellMenu::close() {
  if (!popup_) return;
  QPointer<ShellMenuPopup> popup = popup_;
  popup_ = nullptr;
  if (shell_menu_detail::openMenu() == this) shell_menu_detail::openMenu() = nullptr;
  const bool hadFocus = popup->isAncestorOf(QApplication::focusWidget()) || popup->hasFocus();
  if (OverlayLayer* layer = OverlayLayer::of(popup)) layer->remove(popup);
  popup->hide();
  popup->deleteLater();
  setChecked(false);
  // The focus does not stay on a hidden menu.
  if (hadFocus) setFocus(Qt::OtherFocusReason);
  Q_EMIT openChanged(false);
}

void ShellMenu::rebuild() {
  if (!popup_ || !menu_.items) return;
  QPointer<ShellMenu> self(this);
  // The keyboard stays in the menu when its rows are made again.
  const QWidget* focused = QApplication::focusWidget();
  const bool hadFocus = focused && (focused == popup_ || popup_->isAncestorOf(focused));
  const QString focusedKey = hadFocus ? focused->objectName() : QString();
  popup_->setContent(menu_.items([self] {
    if (self) self->close();
  }));
  place();
  if (hadFocus) {
    QWidget* same = focusedKey.isEmpty() ? nullptr : popup_->content()->findChild<QWidget*>(focusedKey);
    if (same && same->isEnabled()) same->setFocus(Qt::OtherFocusReason);
    else popup_->setFocus(Qt::OtherFocusReason);
  }
}

QRect ShellMenu::placementFor(const QRect& button, const QSize& window, int width, int contentHeight, bool atRightEdge) {
  const int w = std::max(0, std::min(width, window.width() - 2 * kEdge));
  const int h = std::max(0, std::min(contentHeight, int(window.height() * 0.75)));
  int x = atRightEdge ? window.width() - kEdge - w : button.right() + 1 - w;
  x = std::max(0, std::min(x, window.width() - w));
  return {x, button.bottom() + 1 + kGap, w, h};
}

QRect ShellMenu::placement() const {
  if (!popup_ || !popup_->parentWidget()) return {};
  QWidget* host = popup_->parentWidget();
  const QRect button(mapTo(host, QPoint()), size());
  const int w = std::max(0, std::min(menu_.width, host->width() - 2 * kEdge));
  return placementFor(button, host->size(), menu_.width, popup_->contentHeight(w), menu_.atRightEdge);
}

void ShellMenu::place() {
  if (popup_) popup_->setGeometry(placement());
}

// ---- ShellMenuList ----

ShellMenuList::ShellMenuList(const QString& key, QWidget* parent) : QScrollArea(parent) {
  setObjectName(key);
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_ = new QWidget;
  rows_ = new QVBoxLayout(list_);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(0);
  setWidget(list_);
}

void ShellMenuList::fit(int maxHeight) { setFixedHeight(std::min(maxHeight, list_->sizeHint().height())); }

namespace shell_menu {

QWidget* header(const QString& titleKey, QWidget* trailing, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(14, 2, 6, 2);
  auto* title = new Label(i18n::text(titleKey), box);
  title->setObjectName(QStringLiteral("shell-menu-title"));
  title->setFont(Theme::font(13, 600));
  title->setElideMode(Qt::ElideRight);
  title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(title, 1, Qt::AlignVCenter);
  if (trailing) row->addWidget(trailing, 0, Qt::AlignVCenter);
  box->setMinimumHeight(36);
  return box;
}

}  // namespace shell_menu

// ---- MenuAction ----

MenuAction::MenuAction(Params params, QWidget* parent) : KitControl(parent), params_(std::move(params)) {
  setText(params_.label);
  setAccessibleName(params_.label);
  setEnabled(bool(params_.onPressed));
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (auto fn = params_.onPressed) fn();
  });
}

QSize MenuAction::sizeHint() const {
  const QFontMetrics fm(Theme::font(params_.large ? 14 : 13));
  const int h = std::max(params_.large ? 44 : 36, fm.height() + (params_.large ? 20 : 14));
  return {12 + 18 + 12 + fm.horizontalAdvance(params_.label) + 12, h};
}

void MenuAction::paintEvent(QPaintEvent*) {
  const Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (isEnabled() && (hovered_ || isDown())) p.fillRect(rect(), withOpacity(t.scheme.onSurface, isDown() ? 0.10 : 0.05));
  paintFocusRing(&p, QRectF(rect()).adjusted(2, 2, -2, -2), 6);
  const QColor colour = isEnabled() ? t.scheme.onSurface : withOpacity(t.scheme.onSurface, 0.38);
  const qreal icon = params_.large ? 20 : 18;
  int x = 12;
  if (!params_.icon.isEmpty()) {
    icons::paint(&p, QRectF(x, (height() - icon) / 2, icon, icon), params_.icon, icon,
                 isEnabled() ? t.scheme.onSurfaceVariant : colour);
    x += int(icon) + 12;
  }
  const QFont font = Theme::font(params_.large ? 14 : 13);
  p.setFont(font);
  p.setPen(colour);
  const QRect text(x, 0, width() - x - 12, height());
  p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(font).elidedText(params_.label, Qt::ElideRight, text.width()));
}

}  // namespace kivo::ui
