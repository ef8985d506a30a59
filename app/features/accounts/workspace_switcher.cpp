#include "features/accounts/workspace_switcher.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>

#include "core/api/api_client.h"
#include "core/api/json_values.h"
#include "core/auth/account_attention.h"
#include "core/auth/auth_controller.h"
#include "core/auth/workspace_account.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/session/session.h"
#include "core/session/shared_completion.h"
#include "ui/kit/count_pill.h"
#include "ui/kit/label.h"
#include "ui/kit/navigator.h"
#include "ui/kit/overlay_layer.h"
#include "ui/kit/scope.h"
#include "ui/kit/tokens.h"
#include "ui/media/avatar.h"
#include "ui/shell/module_registry.h"
#include "ui/shell/workspace_shortcuts.h"
#include "ui/theme/icons.h"

namespace kivo::features {

using ui::Theme;

namespace switcher_detail {
QString brandOf(Session* session) {
  const QString brand = session ? session->brand() : QString();
  return brand.isEmpty() ? QStringLiteral("Kivo") : brand;
}
QString hostOf(WorkspaceAccount* account) {
  ApiClient* client = account ? account->client() : nullptr;
  return client ? QUrl(client->workspace()).host() : QString();
}
QFont brandFont() { return Theme::font(13, 600); }
QFont lineFont() { return Theme::font(11.5); }
QFont captionFont() { return Theme::font(11.5, 500); }
int rowHeight() {
  // The three lines clear the highlight's rounded edge by 6 above and below.
  const int lines = QFontMetrics(brandFont()).height() + 2 * QFontMetrics(lineFont()).height();
  return std::max(WorkspaceSwitcherRow::kHeight, lines + 14);
}
// The root navigator: the outermost one above `widget`.
ui::Navigator* rootNavigator(QWidget* widget) {
  ui::Navigator* nav = ui::Navigator::of(widget);
  while (nav) {
    ui::Navigator* outer = ui::findScope<ui::Navigator>(nav);
    if (!outer) break;
    nav = outer;
  }
  return nav;
}
}  // namespace switcher_detail

// ---- WorkspaceSwitcherRow ----

WorkspaceSwitcherRow::WorkspaceSwitcherRow(WorkspaceAccount* account, int index, bool active, QWidget* parent)
    : KitControl(parent), active_(active), pictures_(new ui::SizedImageLoader(this)) {
  Session* session = account->session();
  const QCborMap user = session ? session->user() : QCborMap();
  name_ = JsonValues::text(user, QStringLiteral("name"));
  avatarUrl_ = JsonValues::text(user, QStringLiteral("avatar_url"));
  brand_ = switcher_detail::brandOf(session);
  identity_ = account->identityLabel();
  host_ = switcher_detail::hostOf(account);
  shortcut_ = ui::workspace_shortcuts::workspaceShortcutLabel(index).value_or(QString());
  const kivo::accounts::AttentionCounts counts = kivo::accounts::attentionCounts(account);
  badge_ = kivo::accounts::attentionBadge(counts.total(), true);
  const QString summary = kivo::accounts::attentionSummary(counts, Translations::current());
  setObjectName(QStringLiteral("switch-workspace-") + account->id());
  setToolTip(summary);
  setAccessibleName(brand_ + QStringLiteral(", ") + identity_);
  setAccessibleDescription(summary);
  // The active account is the selected row for assistive technology.
  setCheckable(true);
  setChecked(active_);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(switcher_detail::rowHeight());
}

QSize WorkspaceSwitcherRow::sizeHint() const { return {WorkspaceSwitcher::kMaxWidth, switcher_detail::rowHeight()}; }

void WorkspaceSwitcherRow::paintEvent(QPaintEvent*) {
  using namespace switcher_detail;
  const Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(8, 1, -8, -1);
  if (active_) {
    p.setPen(Qt::NoPen);
    p.setBrush(ui::withOpacity(t.scheme.primary, 0.07));
    p.drawRoundedRect(box, 10, 10);
  }
  if (isEnabled() && (hovered_ || isDown())) {
    p.setPen(Qt::NoPen);
    p.setBrush(ui::withOpacity(t.scheme.onSurface, isDown() ? 0.10 : 0.05));
    p.drawRoundedRect(box, 10, 10);
  }
  if (hasFocus()) paintFocusRing(&p, box, 10);
  p.setOpacity(isEnabled() ? 1.0 : 0.5);

  ui::AvatarLook avatar;
  avatar.name = name_;
  avatar.avatarUrl = avatarUrl_;
  avatar.size = 36;
  const QRectF avatarBox(box.left() + 8, box.center().y() - 18, 36, 36);
  ui::paintAvatar(&p, avatarBox, avatar, t, pictures_);

  // Trailing parts, right to left: check, badge, shortcut.
  qreal right = box.right() - 10;
  if (active_) {
    const QRectF check(right - 18, box.center().y() - 9, 18, 18);
    ui::icons::paint(&p, check, QStringLiteral("check"), 18, t.scheme.primary);
    right = check.left() - 8;
  }
  if (!badge_.isEmpty())
    right = ui::count_pill::paint(&p, right, box.center().y(), badge_, t, ui::count_pill::Size::Small).left() - 8;
  if (!shortcut_.isEmpty()) {
    const QFont f = Theme::font(11);
    const qreal w = QFontMetricsF(f).horizontalAdvance(shortcut_);
    p.setFont(f);
    p.setPen(t.scheme.onSurfaceVariant);
    p.drawText(QRectF(right - w, box.top(), w, box.height()), Qt::AlignRight | Qt::AlignVCenter, shortcut_);
    right -= w + 8;
  }

  // Three single lines: brand, identity label, host.
  const qreal left = avatarBox.right() + 12;
  const qreal width = std::max<qreal>(0, right - left);
  const QFont bf = brandFont();
  const QFont lf = lineFont();
  const qreal bh = QFontMetricsF(bf).height();
  const qreal lh = QFontMetricsF(lf).height();
  qreal y = box.center().y() - (bh + 2 * lh) / 2;
  const auto line = [&](const QString& text, const QFont& font, const QColor& color, qreal height) {
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRectF(left, y, width, height), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(font).elidedText(text, Qt::ElideRight, width));
    y += height;
  };
  line(brand_, bf, t.scheme.onSurface, bh);
  line(identity_, lf, t.scheme.onSurface, lh);
  line(host_, lf, t.scheme.onSurfaceVariant, lh);
}

// ---- WorkspaceActionButton ----

WorkspaceActionButton::WorkspaceActionButton(QString icon, QString captionKey, QWidget* parent)
    : KitControl(parent), icon_(std::move(icon)), captionKey_(std::move(captionKey)) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(i18n::text(captionKey_));
}

QSize WorkspaceActionButton::sizeHint() const {
  const int caption = QFontMetrics(switcher_detail::captionFont()).height();
  return {100, 8 + 22 + 4 + 2 * caption + 8};
}

void WorkspaceActionButton::paintEvent(QPaintEvent*) {
  const Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(2, 0, -2, 0);
  if (isEnabled() && (hovered_ || isDown())) {
    p.setPen(Qt::NoPen);
    p.setBrush(ui::withOpacity(t.scheme.onSurface, isDown() ? 0.10 : 0.05));
    p.drawRoundedRect(box, 10, 10);
  }
  if (hasFocus()) paintFocusRing(&p, box, 10);
  const QColor iconColor = isEnabled() ? t.scheme.primary : ui::withOpacity(t.scheme.onSurface, 0.38);
  ui::icons::paint(&p, QRectF(box.center().x() - 11, box.top() + 8, 22, 22), icon_, 22, iconColor);
  const QString caption = i18n::text(captionKey_);
  setAccessibleName(caption);
  const QFont f = switcher_detail::captionFont();
  p.setFont(f);
  p.setPen(isEnabled() ? t.scheme.onSurface : ui::withOpacity(t.scheme.onSurface, 0.38));
  // Up to two centred lines under the icon.
  const QRectF text(box.left() + 4, box.top() + 34, box.width() - 8, box.bottom() - box.top() - 38);
  p.drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, caption);
}

// ---- WorkspaceSwitcher ----

struct WorkspaceSwitcher::Outcome {
  std::shared_ptr<SharedCompletion> done = std::make_shared<SharedCompletion>();
  QString value;
};

WorkspaceSwitcher::WorkspaceSwitcher(AuthController* controller, QWidget* anchor)
    : controller_(controller), anchor_(anchor), outcome_(std::make_shared<Outcome>()) {
  setObjectName(QStringLiteral("workspace-switcher"));
  setFocusPolicy(Qt::StrongFocus);
  if (anchor && anchor->window()) openedAnchor_ = QRect(anchor->mapTo(anchor->window(), QPoint()), anchor->size());
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 8, 0, 8);
  column->setSpacing(0);
  title_ = new ui::Label(QString(), this);
  title_->setObjectName(QStringLiteral("workspace-switcher-title"));
  title_->setElideMode(Qt::ElideRight);
  title_->setContentsMargins(16, 0, 16, 0);
  column->addWidget(title_);
  rowsBox_ = new QWidget(this);
  auto* rowsColumn = new QVBoxLayout(rowsBox_);
  rowsColumn->setContentsMargins(0, 0, 0, 0);
  rowsColumn->setSpacing(0);
  column->addWidget(rowsBox_);
  column->addSpacing(16);  // the divider is painted in this gap
  actionsRow_ = new QWidget(this);
  actionsRow_->setObjectName(QStringLiteral("workspace-switcher-actions"));
  auto* actions = new QHBoxLayout(actionsRow_);
  actions->setContentsMargins(8, 0, 8, 0);
  actions->setSpacing(4);
  const struct {
    const char* value;
    const char* icon;
    const char* caption;
  } kActions[] = {{"add", "person_add", "identity.addAccount"},
                  {"manage", "manage_accounts", "identity.manageAccounts"},
                  {"settings", "settings", "identity.settings"}};
  for (const auto& a : kActions) {
    auto* button = new WorkspaceActionButton(QLatin1String(a.icon), QLatin1String(a.caption), actionsRow_);
    const QString value = QLatin1String(a.value);
    button->setObjectName(QStringLiteral("workspace-switcher-") + value);
    connect(button, &QAbstractButton::clicked, this, [this, value] { finish(value); });
    actions->addWidget(button, 1);
    actions_.append(button);
  }
  column->addWidget(actionsRow_);
  if (controller_) connect(controller_, &AuthController::changed, this, &WorkspaceSwitcher::rebuild);
  TranslationsScope::watch(this, [this] { rebuild(); });
  rebuild();
}

WorkspaceSwitcher::~WorkspaceSwitcher() {
  // A menu that goes with its window still answers its waiter.
  outcome_->done->finish();
}

void WorkspaceSwitcher::rebuild() {
  const Translations& t = TranslationsScope::of(this);
  title_->setText(t(QStringLiteral("identity.workspaces")));
  const bool busy = !controller_ || controller_->busy();
  const QString active = controller_ ? controller_->activeId().value_or(QString()) : QString();
  const QPointer<QWidget> focused = QWidget::focusWidget();
  QString focusedName = focused && rowsBox_->isAncestorOf(focused) ? focused->objectName() : QString();
  qDeleteAll(rows_);
  rows_.clear();
  const QList<WorkspaceAccount*> accounts = controller_ ? controller_->accounts() : QList<WorkspaceAccount*>();
  for (int i = 0; i < accounts.size(); ++i) {
    WorkspaceAccount* account = accounts[i];
    auto* row = new WorkspaceSwitcherRow(account, i, account->id() == active, rowsBox_);
    row->setEnabled(!busy);
    const QString value = QStringLiteral("account:") + account->id();
    connect(row, &QAbstractButton::clicked, this, [this, value] { finish(value); });
    rowsBox_->layout()->addWidget(row);
    // Shown now, not on the layout's queued show: a rebuild while the menu
    // is open (an account's counts changed) would otherwise leave the rows
    // hidden for a pass, and unable to take the focus restored below.
    row->show();
    rows_.append(row);
    if (row->objectName() == focusedName) row->setFocus();
  }
  for (WorkspaceActionButton* button : actions_) {
    button->setEnabled(!busy);
    button->update();
  }
  environmentChanged();
  place();
}

void WorkspaceSwitcher::environmentChanged() {
  const Theme& t = theme();
  title_->setFont(Theme::font(12.5, 600));
  title_->setTextColor(t.scheme.onSurfaceVariant);
  title_->setMinimumHeight(std::max(36, QFontMetrics(title_->font()).height() + 12));
  for (WorkspaceSwitcherRow* row : rows_) row->setFixedHeight(switcher_detail::rowHeight());
  for (WorkspaceActionButton* button : actions_) button->setFixedHeight(button->sizeHint().height());
  update();
  place();
}

void WorkspaceSwitcher::open() {
  QWidget* anchor = anchor_;
  if (!anchor) return;
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  ui::OverlayLayer* layer = ui::OverlayLayer::of(anchor);
  ui::OverlayLayer::EntryOptions entry;
  entry.opener = anchor;
  entry.tapGroup = {anchor};
  QPointer<WorkspaceSwitcher> self(this);
  entry.onTapOutside = [self] {
    if (self) self->finish({});
  };
  layer->insert(this, entry);
  connect(layer, &ui::OverlayLayer::windowResized, this, &WorkspaceSwitcher::place);
  anchor->installEventFilter(this);
  place();
  show();
  raise();
  // The keyboard starts on the active account (else the first row).
  QWidget* first = rows_.isEmpty() ? static_cast<QWidget*>(actions_.value(0)) : rows_.first();
  for (WorkspaceSwitcherRow* row : rows_)
    if (row->active()) first = row;
  if (first && first->isEnabled()) first->setFocus(Qt::PopupFocusReason);
  else setFocus(Qt::PopupFocusReason);
}

QRect WorkspaceSwitcher::placement() const {
  QWidget* window = parentWidget() ? parentWidget() : (anchor_ ? anchor_->window() : nullptr);
  if (!window) return {};
  QRect anchorRect = openedAnchor_;
  if (anchor_ && anchor_->isVisible() && anchor_->window() == window)
    anchorRect = QRect(anchor_->mapTo(window, QPoint()), anchor_->size());
  const int w = std::max(0, std::min(kMaxWidth, window->width() - 24));
  const int wanted = layout() ? layout()->totalHeightForWidth(w) : sizeHint().height();
  const int h = std::min(std::max(wanted, layout() ? layout()->totalMinimumSize().height() : 0),
                         std::max(0, window->height() - 8));
  // Left edge at the anchor's, 6 below it; kept inside the window so no
  // part of the menu is cut off.
  int x = std::min(anchorRect.left(), window->width() - w - 12);
  int y = anchorRect.bottom() + 1 + kGap;
  if (y + h > window->height() - 4) y = std::max(4, window->height() - 4 - h);
  return QRect(std::max(0, x), y, w, h);
}

void WorkspaceSwitcher::place() {
  if (!parentWidget()) return;
  setGeometry(placement());
}

void WorkspaceSwitcher::finish(const QString& value) {
  if (outcome_->done->done()) return;
  outcome_->value = value;
  if (anchor_) anchor_->removeEventFilter(this);
  ui::OverlayLayer::of(this)->remove(this);
  hide();
  outcome_->done->finish();
}

QCoro::Task<> WorkspaceSwitcher::closed() const {
  std::shared_ptr<Outcome> outcome = outcome_;
  co_await SharedCompletion::wait(outcome->done, false);
}

QString WorkspaceSwitcher::value() const { return outcome_->value; }

WorkspaceActionButton* WorkspaceSwitcher::action(const QString& value) const {
  return findChild<WorkspaceActionButton*>(QStringLiteral("workspace-switcher-") + value);
}

void WorkspaceSwitcher::paintEvent(QPaintEvent*) {
  const Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath frame;
  frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  p.fillPath(frame, t.scheme.surface);
  p.setPen(QPen(t.scheme.outlineVariant, 1));
  p.drawPath(frame);
  // The divider between the accounts and the actions.
  const int y = actionsRow_->geometry().top() - 8;
  p.fillRect(QRect(0, y, width(), 1), t.scheme.outlineVariant);
}

void WorkspaceSwitcher::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape: finish({}); return;
    case Qt::Key_Down:
    case Qt::Key_Up: focusNextPrevChild(event->key() == Qt::Key_Down); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (auto* button = qobject_cast<QAbstractButton*>(focusWidget()); button && isAncestorOf(button) && button->isEnabled())
        button->click();
      return;
    default: KitWidget::keyPressEvent(event);
  }
}

bool WorkspaceSwitcher::eventFilter(QObject* watched, QEvent* event) {
  if (watched == anchor_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) place();
  return KitWidget::eventFilter(watched, event);
}

namespace accounts {

QCoro::Task<> showWorkspaceSwitcher(QWidget* context, AuthController* controller, std::function<void()> onManage,
                                    std::function<void()> onSettings) {
  if (!context || !controller) co_return;
  QPointer<QWidget> anchor(context);
  QPointer<AuthController> auth(controller);
  auto* switcher = new WorkspaceSwitcher(controller, context);
  QPointer<WorkspaceSwitcher> menu(switcher);
  switcher->open();
  QCoro::Task<> closing = switcher->closed();
  co_await std::move(closing);
  const QString value = menu ? menu->value() : QString();
  if (menu) menu->deleteLater();
  if (value.isEmpty() || !anchor || !auth) co_return;
  if (value == QLatin1String("add")) {
    ui::Navigator* nav = switcher_detail::rootNavigator(anchor);
    if (!nav) co_return;
    auto holder = std::make_shared<QPointer<ui::Route>>();
    ui::ModuleContext login;
    login.auth = auth;
    login.onClose = [holder] {
      if (*holder && (*holder)->navigator()) (*holder)->navigator()->removeRoute(*holder);
    };
    QWidget* page = ui::ModuleRegistry::instance().create(QStringLiteral("LoginScreen"), login);
    auto* route = new ui::Route(ui::Route::Kind::Page, page, QStringLiteral("add-account"));
    *holder = route;
    QCoro::Task<QVariant> pushed = nav->pushForResult(route);
    co_await std::move(pushed);
  } else if (value == QLatin1String("manage")) {
    if (onManage) onManage();
  } else if (value == QLatin1String("settings")) {
    if (onSettings) onSettings();
  } else if (value.startsWith(QLatin1String("account:"))) {
    try {
      QCoro::Task<> switching = auth->switchAccount(value.mid(8));
      co_await std::move(switching);
    } catch (const std::exception& e) {
      if (anchor) ui::theme::showError(anchor, e);
    }
  }
}

}  // namespace accounts

}  // namespace kivo::features
