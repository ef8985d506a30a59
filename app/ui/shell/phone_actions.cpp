#include "ui/shell/phone_actions.h"

#include "ui/kit/add_action.h"
#include "ui/kit/filter_wrap.h"
#include "ui/kit/overlay_layer.h"
#include "ui/kit/popover_list.h"
#include "ui/theme/theme.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <cmath>

namespace kivo::ui {

KivoMenuButton::KivoMenuButton(Params params, QWidget* parent)
    : KitIconButton({params.icon, params.tooltipKey, {}}, parent), params_(std::move(params)) {
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (isMenuOpen()) closeMenu();
    else openMenu();
  });
}

KivoMenuButton::~KivoMenuButton() {
  if (popover_) {
    OverlayLayer::of(popover_)->remove(popover_);
    delete popover_.data();
  }
  qApp->removeEventFilter(this);
}

bool KivoMenuButton::isMenuOpen() const { return popover_ != nullptr; }

KivoPopoverList* KivoMenuButton::popover() const { return popover_; }

void KivoMenuButton::pressFrom(QWidget* anchor) {
  if (isMenuOpen()) closeMenu();
  else openMenu(anchor);
}

void KivoMenuButton::openMenu(QWidget* anchor) {
  closeMenu();
  anchor_ = anchor;
  items_ = params_.items ? params_.items() : QList<Item>{};
  QList<KivoOption> options;
  for (int i = 0; i < items_.size(); ++i) {
    KivoOption o;
    o.value = i;
    o.key = items_[i].key;
    o.label = items_[i].label;
    o.meta = items_[i].meta;
    o.disabled = !items_[i].enabled;
    options.append(o);
  }
  QPointer<KivoMenuButton> self(this);
  KivoPopoverList::Params list;
  list.items = options;
  list.onPick = [self](const KivoOption& picked) {
    if (self) self->choose(picked.value.toInt());
  };
  popover_ = new KivoPopoverList(list);
  popover_->setObjectName(objectName().isEmpty() ? QStringLiteral("menu") : objectName() + QStringLiteral("-menu"));
  OverlayLayer::EntryOptions entry;
  entry.opener = this;
  entry.tapGroup = {this};
  if (anchor) entry.tapGroup.append(anchor);
  entry.onTapOutside = [self] {
    if (self) self->closeMenu();
  };
  OverlayLayer::of(this)->insert(popover_, entry);
  place();
  // Escape closes the menu wherever the keyboard focus is.
  qApp->installEventFilter(this);
}

void KivoMenuButton::closeMenu() {
  qApp->removeEventFilter(this);
  if (!popover_) return;
  KivoPopoverList* list = popover_;
  popover_ = nullptr;
  OverlayLayer::of(list)->remove(list);
  list->deleteLater();
}

void KivoMenuButton::choose(int index) {
  if (!popover_ || index < 0 || index >= items_.size() || !items_[index].enabled) return;
  auto selected = items_[index].onSelected;
  closeMenu();
  if (selected) selected();
}

void KivoMenuButton::place() {
  if (!popover_) return;
  QWidget* win = window();
  const QFontMetricsF fm(Theme::font(13));
  const QFontMetricsF metaFm(Theme::font(11));
  qreal rowWidth = 0;
  for (const Item& item : items_) {
    qreal row = fm.horizontalAdvance(item.label);
    if (!item.meta.isEmpty()) {
      // The list gives the secondary text at most half the row, 12 after the label.
      const qreal meta = metaFm.horizontalAdvance(item.meta) + 1;
      row = std::max(row + 12 + meta, 2 * meta);
    }
    rowWidth = std::max(rowWidth, row);
  }
  const int w = std::clamp(int(std::ceil(rowWidth)) + 48, 160, 320);
  popover_->resize(w, 100);
  const int h = std::min(popover_->contentHeight(), std::max(0, win->height() - 16));
  // Under the button, its right edge on the button's; at the window's top
  // right when the button itself is not on screen (its bar rose into the shell's).
  // The stand-in that was pressed comes first.
  const QWidget* under = anchor_ && anchor_->isVisible() && anchor_->window() == win ? anchor_.data() : this;
  QPoint at = under->isVisible() ? under->mapTo(win, QPoint(under->width() - w, under->height() + 4))
                                 : QPoint(win->width() - w - 8, 8);
  at.setX(std::clamp(at.x(), 8, std::max(8, win->width() - w - 8)));
  at.setY(std::clamp(at.y(), 8, std::max(8, win->height() - h - 8)));
  popover_->setGeometry(QRect(at, QSize(w, h)));
  popover_->settle();
}

bool KivoMenuButton::eventFilter(QObject* watched, QEvent* event) {
  if (popover_ && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    auto* target = qobject_cast<QWidget*>(watched);
    if (target && target->window() == window()) {
      closeMenu();
      return true;
    }
  }
  return KitIconButton::eventFilter(watched, event);
}

namespace navigation {

bool isFixedSpacer(const QWidget* widget) {
  return widget && widget->metaObject() == &QWidget::staticMetaObject && !widget->layout() &&
         widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty() &&
         widget->minimumSize() == widget->maximumSize();
}

bool isIconLike(QWidget* widget) {
  QWidget* in = filter_wrap::inner(widget);
  return filter_wrap::barIcon(in) || qobject_cast<KivoAddAction*>(in) || isFixedSpacer(in);
}

namespace phone_actions_detail {
QAbstractButton* labelledButton(QWidget* widget) {
  QWidget* in = filter_wrap::inner(widget);
  if (auto* b = qobject_cast<KitButton*>(in)) return b;
  if (auto* b = qobject_cast<QPushButton*>(in)) return b;
  return nullptr;
}
}  // namespace phone_actions_detail

PhoneActions phoneActions(const QList<QWidget*>& actions) {
  PhoneActions out;
  for (QWidget* a : actions) {
    if (!a) continue;
    QWidget* in = filter_wrap::inner(a);
    if (isIconLike(a)) {
      out.iconLike.append(isFixedSpacer(in) ? a : in);
    } else if (QAbstractButton* b = phone_actions_detail::labelledButton(a)) {
      out.labelled.append(b);
    } else {
      out.other.append(a);
    }
  }
  if (!out.labelled.isEmpty()) {
    out.more = moreMenu(out.labelled);
    out.iconLike.append(out.more);
  }
  return out;
}

KivoMenuButton* moreMenu(const QList<QAbstractButton*>& labelled) {
  QList<QPointer<QAbstractButton>> buttons;
  for (QAbstractButton* b : labelled) buttons.append(b);
  KivoMenuButton::Params params;
  params.items = [buttons] {
    QList<KivoMenuButton::Item> items;
    for (const QPointer<QAbstractButton>& b : buttons) {
      if (!b) continue;
      QPointer<QAbstractButton> guard = b;
      items.append({b->objectName(), b->text(), b->isEnabled(), [guard] {
                      if (guard) guard->click();
                    }});
    }
    return items;
  };
  auto* more = new KivoMenuButton(params);
  more->setObjectName(QLatin1String(kPageActionsMore));
  return more;
}

bool iconOnly(const QList<QWidget*>& actions) {
  for (QWidget* a : actions) {
    QWidget* in = filter_wrap::inner(a);
    if (qobject_cast<KitIconButton*>(in) || isFixedSpacer(in)) continue;
    // A menu button in icon form: no text of its own.
    if (auto* tool = qobject_cast<QToolButton*>(in);
        tool && (tool->text().isEmpty() || tool->toolButtonStyle() == Qt::ToolButtonIconOnly))
      continue;
    return false;
  }
  return true;
}

}  // namespace navigation

}  // namespace kivo::ui
