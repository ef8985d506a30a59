#include "ui/shell/shell_title_bar.h"

#include "core/i18n/text.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/page_actions.h"
#include "ui/shell/shell_chrome.h"

#include <QHBoxLayout>
#include <QPainter>

namespace kivo::ui {

namespace shell_title_bar_detail {
// What a control shows; a change of any part rebuilds the controls.
QString signature(const ShellAction& a) {
  return QString::number(int(a.kind)) + QLatin1Char('|') + a.key + QLatin1Char('|') + a.icon + QLatin1Char('|') +
         a.label + QLatin1Char('|') + QString::number(a.iconSize.value_or(-1));
}

// What a kept control follows in place: whether it can be pressed, and its badge.
void follow(QWidget* control, const ShellAction& a) {
  control->setEnabled(bool(a.onPressed) && a.enabled);
  if (auto* bar = qobject_cast<ShellBarButton*>(control); bar && bar->params().badge != a.badge) {
    ShellBarButton::Params p = bar->params();
    p.badge = a.badge;
    bar->setParams(p);
  } else if (auto* icon = qobject_cast<KitIconButton*>(control); icon && icon->params().badge != a.badge) {
    KitIconButton::Params p = icon->params();
    p.badge = a.badge;
    icon->setParams(p);
  }
}
}  // namespace shell_title_bar_detail

ShellTitleBar::ShellTitleBar(Params params, QWidget* parent) : KitWidget(parent) {
  setObjectName(QStringLiteral("shell-title-bar"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setFixedHeight(48);
  row_ = new QHBoxLayout(this);
  row_->setSpacing(4);
  title_ = new Label({}, this);
  title_->setObjectName(QStringLiteral("shell-title"));
  title_->setElideMode(Qt::ElideRight);
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row_->addWidget(title_, 1, Qt::AlignVCenter);
  actions_ = new QWidget(this);
  actions_->setObjectName(QStringLiteral("shell-title-actions"));
  actionsRow_ = new QHBoxLayout(actions_);
  actionsRow_->setContentsMargins(8, 0, 0, 0);
  actionsRow_->setSpacing(2);
  actions_->hide();
  row_->addWidget(actions_, 0, Qt::AlignVCenter);
  setParams(params);
  refreshEnvironment(true);
}

void ShellTitleBar::setParams(const Params& params) {
  const bool restyle = params.bare != params_.bare || params.titleSize != params_.titleSize ||
                       params.chrome != params_.chrome || params.topActionsOnly != params_.topActionsOnly;
  if (restyle) shownControls_.clear();
  params_ = params;
  actions_->setObjectName(params_.actionsKey);
  if (params_.bare) {
    // Inside another bar it takes that bar's height.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
  } else {
    setFixedHeight(48);
  }
  row_->setContentsMargins(params_.bare ? 0 : 16, 0, params_.bare ? 0 : 16, params_.bare ? 0 : 1);
  if (params.controller != controller_) {
    disconnect(connection_);
    controller_ = params.controller;
    if (controller_) connection_ = connect(controller_, &ShellTitleController::changed, this, [this] { follow(); });
  }
  if (restyle) environmentChanged();
  else follow();
}

QString ShellTitleBar::shownTitle() const {
  if (controller_ && controller_->title()) return controller_->title()->text;
  return i18n::text(params_.fallbackTitle);
}

QList<ShellAction> ShellTitleBar::shownActions() const {
  if (!controller_) return {};
  return params_.topActionsOnly ? controller_->topActions() : controller_->actions();
}

QList<QWidget*> ShellTitleBar::controls() const {
  QList<QWidget*> out;
  if (leading_) out.append(leading_);
  for (int i = 0; i < actionsRow_->count(); ++i)
    if (QWidget* w = actionsRow_->itemAt(i)->widget()) out.append(w);
  return out;
}

void ShellTitleBar::follow() {
  const QString text = shownTitle();
  if (title_->fullText() != text) title_->setText(text);
  rebuildControls();
}

QWidget* ShellTitleBar::makeControl(const ShellAction& action, int index, bool leading) {
  // Presses read the controller's current actions: a page may register new
  // callbacks that show the same control.
  QPointer<ShellTitleController> controller = controller_;
  const bool top = params_.topActionsOnly;
  QAbstractButton* button = nullptr;
  if (params_.chrome) {
    // Inside the shell's bar every control is a bare icon button.
    ShellBarButton::Params p;
    p.icon = action.kind == ShellAction::Kind::Icon || !action.icon.isEmpty() ? action.icon : QStringLiteral("add");
    if (p.icon.isEmpty()) p.icon = QStringLiteral("add");
    p.tooltipKey = action.label;
    p.iconSize = action.iconSize.value_or(18);
    p.badge = action.badge;
    button = new ShellBarButton(p);
  } else if (action.kind == ShellAction::Kind::Icon) {
    button = new KitIconButton({action.icon, action.label, {}, 0, action.badge});
  } else {
    KitButton::Params p;
    p.labelKey = action.label;
    p.icon = action.icon.isEmpty() ? QStringLiteral("add") : action.icon;
    button = new KitButton(p);
  }
  button->setObjectName(action.key);
  button->setEnabled(bool(action.onPressed) && action.enabled);
  const QPointer<QAbstractButton> self(button);
  connect(button, &QAbstractButton::clicked, this, [controller, index, leading, top, self] {
    if (!controller) return;
    std::function<void()> fn;
    std::function<void(QWidget*)> from;
    const QList<ShellAction>& actions = top ? controller->topActions() : controller->actions();
    if (leading) {
      if (controller->leading()) fn = controller->leading()->onPressed;
    } else if (index < actions.size()) {
      fn = actions[index].onPressed;
      from = actions[index].onPressedFrom;
    }
    // A menu opens under this control, not under the hidden original.
    if (from && self)
      from(self);
    else if (fn)
      fn();
  });
  return button;
}

void ShellTitleBar::rebuildControls() {
  QStringList wanted;
  std::optional<ShellAction> leading;
  QList<ShellAction> actions;
  if (controller_) leading = controller_->leading();
  actions = shownActions();
  wanted.append(leading ? shell_title_bar_detail::signature(*leading) : QString());
  for (const ShellAction& a : actions) wanted.append(shell_title_bar_detail::signature(a));
  if (wanted == shownControls_) {
    // Same controls: only whether each can be pressed and its badge may have changed.
    if (leading_ && leading) shell_title_bar_detail::follow(leading_, *leading);
    for (int i = 0; i < actions.size() && i < actionsRow_->count(); ++i)
      if (QWidget* w = actionsRow_->itemAt(i)->widget()) shell_title_bar_detail::follow(w, actions[i]);
    return;
  }
  shownControls_ = wanted;
  delete leading_;
  leading_ = nullptr;
  while (QLayoutItem* item = actionsRow_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (leading) {
    leading_ = makeControl(*leading, 0, true);
    leading_->setParent(this);
    row_->insertWidget(0, leading_, 0, Qt::AlignVCenter);
  }
  for (int i = 0; i < actions.size(); ++i) actionsRow_->addWidget(makeControl(actions[i], i, false));
  actions_->setVisible(!actions.isEmpty());
}

void ShellTitleBar::environmentChanged() {
  title_->setFont(Theme::font(params_.titleSize, 600));
  title_->setTextColor(params_.chrome ? QColor(Qt::white) : theme().scheme.onSurface);
  follow();
  update();
}

void ShellTitleBar::paintEvent(QPaintEvent*) {
  if (params_.bare) return;
  QPainter p(this);
  const Theme& t = theme();
  p.fillRect(rect(), t.scheme.surface);
  p.fillRect(QRect(0, height() - 1, width(), 1), t.scheme.outlineVariant);
}

}  // namespace kivo::ui
