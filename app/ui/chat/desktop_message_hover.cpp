#include "ui/chat/desktop_message_hover.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>
#include <kivo/clock.h>

#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/i18n/text.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/overlay_layer.h"
#include "ui/kit/tokens.h"
#include "ui/theme/icons.h"

namespace kivo::ui {

namespace hover_toolbar_detail {
constexpr qreal kIconSize = 15;
constexpr qreal kButtonRadius = 3;
constexpr int kMenuMinWidth = 180;
constexpr int kDividerHeight = 9;
constexpr int kMenuGap = 4;

// The floating card under the toolbar and its menus.
void paintSurface(QPainter& p, const QWidget* w, const Theme& t, qreal radius) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(t.scheme.outlineVariant, 1));
  p.setBrush(t.scheme.surfaceContainerLowest);
  p.drawRoundedRect(QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}
}  // namespace hover_toolbar_detail

using message_actions::MenuEntry;
using message_actions::ToolbarButton;

// ---- HoverToolbarButton ----

HoverToolbarButton::HoverToolbarButton(ToolbarButton button, QWidget* parent)
    : KitControl(parent), button_(std::move(button)) {
  setFocusPolicy(Qt::NoFocus);
  if (!button_.identity.isEmpty())
    setObjectName(button_.identity);
  else if (!button_.action.isEmpty())
    setObjectName(QStringLiteral("message-action-") + button_.action);
  else
    setObjectName(QStringLiteral("message-toolbar-react"));
  const QString tip = button_.emoji.isEmpty() ? i18n::text(button_.tooltipKey) : button_.emoji;
  setToolTip(tip);
  setAccessibleName(tip);
  setCheckable(false);
  setFixedSize(sizeHint());
}

QSize HoverToolbarButton::sizeHint() const { return {message_actions::kButtonSize, message_actions::kButtonSize}; }

bool HoverToolbarButton::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    // Above the button where the screen allows; Qt moves it below otherwise.
    const QFontMetrics metrics(QToolTip::font());
    const int tipHeight = metrics.height() + 8;
    QToolTip::showText(mapToGlobal(QPoint(0, -tipHeight - 20)), toolTip(), this, rect());
    return true;
  }
  return KitControl::event(event);
}

void HoverToolbarButton::paintEvent(QPaintEvent*) {
  namespace detail = hover_toolbar_detail;
  const Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor fill;
  if (button_.selected) fill = withOpacity(t.scheme.primary, 0.12);
  if (isEnabled() && (hovered_ || isDown())) fill = withOpacity(t.scheme.onSurface, isDown() ? 0.10 : 0.06);
  if (fill.isValid()) {
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, detail::kButtonRadius, detail::kButtonRadius);
  }
  if (!button_.emoji.isEmpty()) {
    if (!isEnabled()) p.setOpacity(0.38);
    // Drawn at the icons' size: the user's text scale would crowd the button.
    QFont font = Theme::font(detail::kIconSize);
    font.setPixelSize(int(detail::kIconSize));
    p.setFont(font);
    p.drawText(rect(), Qt::AlignCenter, button_.emoji);
    return;
  }
  QColor color = button_.selected ? t.scheme.primary : t.iconColor;
  if (!isEnabled()) color = withOpacity(t.scheme.onSurface, 0.38);
  icons::paint(&p, rect(), button_.icon, detail::kIconSize, color);
}

// ---- HoverToolbar ----

HoverToolbar::HoverToolbar(DesktopMessageHover* owner, const QList<ToolbarButton>& buttons) : owner_(owner) {
  setObjectName(QStringLiteral("message-toolbar-") +
                JsonValues::text(owner->params().inputs.message, QStringLiteral("id")));
  for (const ToolbarButton& b : buttons) {
    auto* button = new HoverToolbarButton(b, this);
    buttons_ << button;
    const QPointer<DesktopMessageHover> hover(owner);
    connect(button, &QAbstractButton::clicked, this, [hover, button] {
      if (!hover) return;
      const ToolbarButton& what = button->button();
      if (what.kind == ToolbarButton::Kind::ReactionMenu || what.kind == ToolbarButton::Kind::MoreMenu)
        hover->openMenuOf(button);
      else
        hover->run(what.action);
    });
  }
  refreshEnvironment(true);
}

HoverToolbarButton* HoverToolbar::buttonFor(const QString& identityOrAction) const {
  for (HoverToolbarButton* b : buttons_)
    if (b->objectName() == identityOrAction || b->button().action == identityOrAction) return b;
  return nullptr;
}

bool HoverToolbar::event(QEvent* event) {
  if (owner_) {
    if (event->type() == QEvent::Enter) owner_->setHoverToolbar(true);
    if (event->type() == QEvent::Leave) owner_->setHoverToolbar(false);
  }
  return KitWidget::event(event);
}

void HoverToolbar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  hover_toolbar_detail::paintSurface(p, this, theme(), 6);
}

void HoverToolbar::resizeEvent(QResizeEvent*) { placeButtons(); }

void HoverToolbar::placeButtons() {
  const int size = message_actions::kButtonSize;
  const int pad = message_actions::kToolbarPadding;
  const int perLine = std::max(1, (width() - 2 * pad) / size);
  for (int i = 0; i < buttons_.size(); ++i)
    buttons_[i]->move(pad + (i % perLine) * size, pad + (i / perLine) * size);
}

// ---- HoverActionMenu ----

HoverActionMenu::HoverActionMenu(const QList<MenuEntry>& entries, QWidget* parent)
    : KitWidget(parent), entries_(entries) {
  setObjectName(QStringLiteral("message-action-menu"));
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  refreshEnvironment(true);
}

int HoverActionMenu::rowHeight() const {
  // 32 at the default text size; rows grow with larger text.
  return std::max(message_actions::kMenuEntryHeight, QFontMetrics(Theme::font(14)).height() + 12);
}

QRect HoverActionMenu::entryRect(int index) const {
  const int row = rowHeight();
  int y = 4;
  for (int i = 0; i < entries_.size(); ++i) {
    if (entries_[i].dividerBefore) y += hover_toolbar_detail::kDividerHeight;
    if (i == index) return QRect(0, y, width(), row);
    y += row;
  }
  return {};
}

QSize HoverActionMenu::sizeHint() const {
  const QFontMetrics metrics(Theme::font(14));
  int width = hover_toolbar_detail::kMenuMinWidth;
  int height = 8;
  for (const MenuEntry& e : entries_) {
    width = std::max(width, metrics.horizontalAdvance(message_actions::entryText(e)) + 32);
    height += rowHeight() + (e.dividerBefore ? hover_toolbar_detail::kDividerHeight : 0);
  }
  return {width, height};
}

int HoverActionMenu::entryAt(const QPoint& at) const {
  for (int i = 0; i < entries_.size(); ++i)
    if (entryRect(i).contains(at)) return i;
  return -1;
}

void HoverActionMenu::paintEvent(QPaintEvent*) {
  const Theme& t = theme();
  QPainter p(this);
  hover_toolbar_detail::paintSurface(p, this, t, 8);
  p.setFont(Theme::font(14));
  for (int i = 0; i < entries_.size(); ++i) {
    const QRect row = entryRect(i);
    if (entries_[i].dividerBefore) {
      p.setPen(QPen(t.scheme.outlineVariant, 1));
      const int y = row.top() - hover_toolbar_detail::kDividerHeight / 2 - 1;
      p.drawLine(QPointF(8, y + 0.5), QPointF(width() - 8, y + 0.5));
    }
    if (i == hovered_) p.fillRect(row.adjusted(4, 0, -4, 0), withOpacity(t.scheme.onSurface, 0.06));
    p.setPen(entries_[i].destructive ? t.scheme.error : t.scheme.onSurface);
    p.drawText(row.adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft, message_actions::entryText(entries_[i]));
  }
}

void HoverActionMenu::mouseMoveEvent(QMouseEvent* event) {
  const int at = entryAt(event->position().toPoint());
  if (at != hovered_) {
    hovered_ = at;
    update();
  }
}

void HoverActionMenu::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton ? entryAt(event->position().toPoint()) : -1;
  event->accept();
}

void HoverActionMenu::mouseReleaseEvent(QMouseEvent* event) {
  const int at = entryAt(event->position().toPoint());
  const bool chose = pressed_ >= 0 && at == pressed_ && event->button() == Qt::LeftButton;
  pressed_ = -1;
  event->accept();
  if (chose) Q_EMIT chosen(entries_[at].action);
}

void HoverActionMenu::leaveEvent(QEvent*) {
  hovered_ = -1;
  update();
}

// ---- DesktopMessageHover ----

DesktopMessageHover::DesktopMessageHover(Params params, QWidget* child, QWidget* parent, Clock* clock)
    : KitWidget(parent),
      params_(std::move(params)),
      clock_(clock ? clock : Clock::instance()),
      child_(child),
      hideTimer_(clock_->createTimer(this)),
      copiedTimer_(clock_->createTimer(this)) {
  // Focusable, so Escape reaches it and focus keeps the toolbar up.
  setFocusPolicy(Qt::StrongFocus);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  if (child_) box->addWidget(child_);
  connect(hideTimer_, &Timer::timeout, this, [this] { hideToolbar(); });
  connect(copiedTimer_, &Timer::timeout, this, [this] { copied_ = false; });
  focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    const bool focused = now && (now == this || isAncestorOf(now));
    if (focused == focused_) return;
    focused_ = focused;
    if (focused) dismissed_ = false;
    updateVisibility();
  });
  refreshEnvironment(true);
}

DesktopMessageHover::~DesktopMessageHover() {
  disconnect(focusWatch_);
  hideTimer_->stop();
  copiedTimer_->stop();
  followAncestors(false);
  delete menu_.data();
  delete toolbar_.data();
  toolbar_ = nullptr;
}

void DesktopMessageHover::setParams(Params params) {
  params_ = std::move(params);
  if (!toolbarShown()) return;
  // A changed message (saved, pinned) or standing: the toolbar offers anew.
  if (menu_) {
    delete menu_.data();
    menuOpen_ = false;
  }
  delete toolbar_.data();
  showToolbar();
  updateVisibility();
}

bool DesktopMessageHover::toolbarShown() const { return !toolbar_.isNull(); }

void DesktopMessageHover::environmentChanged() { update(); }

bool DesktopMessageHover::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter:
      hoverMessage_ = true;
      dismissed_ = false;
      updateVisibility();
      break;
    case QEvent::Leave:
      hoverMessage_ = false;
      updateVisibility();
      break;
    case QEvent::Move: placeToolbar(); break;
    case QEvent::Hide:
      // A message taken off screen takes its toolbar along.
      hoverMessage_ = false;
      hideTimer_->stop();
      hideToolbar();
      break;
    default: break;
  }
  return KitWidget::event(event);
}

bool DesktopMessageHover::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Move || event->type() == QEvent::Resize) placeToolbar();
  return KitWidget::eventFilter(watched, event);
}

void DesktopMessageHover::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && toolbarShown() && !menuOpen_) {
    hideTimer_->stop();
    dismissed_ = true;
    hideToolbar();
    event->accept();
    return;
  }
  KitWidget::keyPressEvent(event);
}

void DesktopMessageHover::paintEvent(QPaintEvent*) {
  // The compact row is tinted while its toolbar shows.
  if (!params_.inputs.compact || !toolbarShown()) return;
  QPainter p(this);
  p.fillRect(rect(), withOpacity(theme().scheme.onSurface, 0.04));
}

void DesktopMessageHover::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  placeToolbar();
}

void DesktopMessageHover::setHoverToolbar(bool hovered) {
  if (hovered == hoverToolbar_) return;
  hoverToolbar_ = hovered;
  if (hovered) dismissed_ = false;
  updateVisibility();
}

void DesktopMessageHover::updateVisibility() {
  hideTimer_->stop();
  if (dismissed_ || !(hoverMessage_ || hoverToolbar_ || focused_ || menuOpen_)) {
    if (toolbarShown()) hideTimer_->start(kHideDelay);
    return;
  }
  if (!toolbarShown()) showToolbar();
}

void DesktopMessageHover::showToolbar() {
  if (!window()) return;
  toolbar_ = new HoverToolbar(this, message_actions::toolbarButtons(params_.inputs));
  OverlayLayer::EntryOptions entry;
  entry.opener = this;
  OverlayLayer::of(this)->insert(toolbar_, entry);
  setBusy(busy_);
  followAncestors(true);
  placeToolbar();
  update();
}

void DesktopMessageHover::hideToolbar() {
  if (menu_) closeMenu(false);
  followAncestors(false);
  if (HoverToolbar* bar = toolbar_) {
    toolbar_ = nullptr;
    bar->detach();
    if (OverlayLayer::of(bar)->contains(bar)) OverlayLayer::of(bar)->remove(bar);
    bar->hide();
    bar->deleteLater();
  }
  update();
}

void DesktopMessageHover::placeToolbar() {
  if (!toolbar_) return;
  QWidget* win = toolbar_->parentWidget();
  if (!win) return;
  const QRect message(mapTo(window(), QPoint(0, 0)), size());
  const bool alignRight = params_.inputs.mine || params_.inputs.compact;
  const std::optional<int> rowWidth = params_.inputs.compact ? std::optional<int>(width()) : std::nullopt;
  const std::optional<QRect> at =
      message_actions::toolbarRect(message, win->size(), int(toolbar_->buttons().size()), alignRight, rowWidth);
  if (!at) {
    toolbar_->hide();
    return;
  }
  toolbar_->setGeometry(*at);
  toolbar_->show();
  toolbar_->raise();
}

void DesktopMessageHover::followAncestors(bool follow) {
  for (const QPointer<QWidget>& w : followed_)
    if (w) w->removeEventFilter(this);
  followed_.clear();
  if (!follow) return;
  // A scrolled list moves an ancestor, not the message itself.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    w->installEventFilter(this);
    followed_ << w;
  }
}

void DesktopMessageHover::openMenuOf(HoverToolbarButton* button) {
  if (busy_ || !button) return;
  if (menu_) {
    closeMenu(false);
    return;
  }
  const bool reactions = button->button().kind == ToolbarButton::Kind::ReactionMenu;
  auto* menu = new HoverActionMenu(reactions ? message_actions::reactionMenu() : message_actions::moreMenu(params_.inputs));
  menu_ = menu;
  const QPointer<DesktopMessageHover> self(this);
  connect(menu, &HoverActionMenu::chosen, this, [self](const QString& action) {
    if (!self) return;
    const QString chosen = action;  // the menu goes before the action runs
    self->closeMenu(true);
    self->run(chosen, true);
  });
  OverlayLayer* layer = OverlayLayer::of(this);
  OverlayLayer::EntryOptions entry;
  entry.opener = this;
  entry.tapGroup = {button};
  entry.onTapOutside = [self] {
    if (self) self->closeMenu(false);
  };
  layer->insert(menu, entry);
  // Below its button, kept inside the window.
  QWidget* win = layer->window();
  const QSize size = menu->sizeHint();
  const QPoint below = button->mapTo(win, QPoint(0, button->height() + hover_toolbar_detail::kMenuGap));
  const int x = std::clamp(below.x(), 8, std::max(8, win->width() - size.width() - 8));
  const int y = std::clamp(below.y(), 8, std::max(8, win->height() - size.height() - 8));
  menu->setGeometry(QRect(QPoint(x, y), size));
  menu->show();
  menu->raise();
  menuOpen_ = true;
  updateVisibility();
}

void DesktopMessageHover::closeMenu(bool chose) {
  Q_UNUSED(chose);
  if (HoverActionMenu* menu = menu_) {
    menu_ = nullptr;
    if (OverlayLayer::of(menu)->contains(menu)) OverlayLayer::of(menu)->remove(menu);
    menu->hide();
    menu->deleteLater();
  }
  if (!menuOpen_) return;
  menuOpen_ = false;
  updateVisibility();
}

void DesktopMessageHover::setBusy(bool busy) {
  busy_ = busy;
  if (toolbar_)
    for (HoverToolbarButton* b : toolbar_->buttons()) b->setEnabled(!busy);
}

void DesktopMessageHover::run(const QString& action, bool fromMenu) {
  if (busy_) return;
  setBusy(true);
  runAction(this, params_.onAction, action, fromMenu);
}

QCoro::Task<> DesktopMessageHover::runAction(QPointer<DesktopMessageHover> self, ActionHandler handler, QString action,
                                             bool fromMenu) {
  std::optional<QString> failure;
  try {
    if (handler) {
      QCoro::Task<> task = handler(action);
      co_await std::move(task);
    }
  } catch (const std::exception& e) {
    failure = api::errorText(e, i18n::text);
  } catch (...) {
    failure = api::errorText(std::current_exception(), i18n::text);
  }
  if (!self) co_return;
  const bool copy = action == QStringLiteral("copy");
  if (copy && !failure) {
    self->copiedTimer_->stop();
    self->copied_ = true;
    self->copiedTimer_->start(kCopiedTime);
  }
  if (failure)
    MessageBar::post(self, *failure, self->clock_);
  else if (copy && fromMenu && self->copied_)
    MessageBar::post(self, i18n::text(QStringLiteral("chat.messageActions.copied")), self->clock_);
  self->setBusy(false);
}

}  // namespace kivo::ui
