#include "ui/root/desktop_update_banner.h"

#include "core/desktop_updates/desktop_updates.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "ui/kit/controls.h"
#include "ui/kit/divider.h"
#include "ui/kit/label.h"
#include "ui/kit/overlay_layer.h"
#include "ui/theme/icons.h"

#include <QApplication>
#include <QCborMap>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kivo::ui {

DesktopUpdateBanner::DesktopUpdateBanner(DesktopUpdates* updates, QWidget* parent)
    : KitWidget(parent), updates_(updates) {
  setObjectName(QStringLiteral("desktop-update-layer"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  strip_ = new QWidget(this);
  strip_->setObjectName(QStringLiteral("desktop-update-banner"));
  strip_->setAutoFillBackground(true);
  auto* row = new QHBoxLayout(strip_);
  row->setContentsMargins(16, 8, 12, 8);
  row->setSpacing(12);
  icon_ = new IconView(QStringLiteral("system_update_alt"), 20, {}, strip_);
  text_ = new Label(QString(), strip_);
  text_->setObjectName(QStringLiteral("desktop-update-text"));
  text_->setWordWrap(true);
  button_ = new KitButton(KitButton::Params{KitButton::Variant::Filled, QStringLiteral("desktopUpdates.restart")}, strip_);
  button_->setObjectName(QStringLiteral("desktop-update-button"));
  row->addWidget(icon_, 0, Qt::AlignVCenter);
  row->addWidget(text_, 1, Qt::AlignVCenter);
  row->addWidget(button_, 0, Qt::AlignVCenter);
  column->addWidget(strip_);
  divider_ = new KitDivider(0, 1.0, this);
  column->addWidget(divider_);

  content_ = new QWidget(this);
  content_->setObjectName(QStringLiteral("desktop-update-content"));
  contentColumn_ = new QVBoxLayout(content_);
  contentColumn_->setContentsMargins(0, 0, 0, 0);
  contentColumn_->setSpacing(0);
  column->addWidget(content_, 1);

  connect(button_, &QAbstractButton::clicked, this, [this] {
    if (!updates_) return;
    [](QPointer<DesktopUpdates> updates) -> QCoro::Task<> {
      try {
        if (updates) co_await updates->restart();
      } catch (const std::exception& e) {
        qWarning().noquote() << "Restart to update failed:" << e.what();
      }
    }(updates_);
  });
  if (updates_) connect(updates_, &DesktopUpdates::changed, this, &DesktopUpdateBanner::sync);
  TranslationsScope::watch(this, [this] { sync(); });
  sync();
  refreshEnvironment(true);
}

DesktopUpdateBanner::~DesktopUpdateBanner() { setBlocking(false); }

QWidget* DesktopUpdateBanner::strip() const { return strip_->isVisibleTo(this) ? strip_ : nullptr; }

void DesktopUpdateBanner::setChild(QWidget* child) {
  if (child == child_) return;
  if (child_) {
    contentColumn_->removeWidget(child_);
    child_->hide();
    child_->deleteLater();
  }
  child_ = child;
  if (child_) {
    contentColumn_->addWidget(child_, 1);
    child_->show();
  }
}

void DesktopUpdateBanner::sync() {
  const DesktopUpdatePhase phase = updates_ ? updates_->phase() : DesktopUpdatePhase::Unavailable;
  const bool shown = phase == DesktopUpdatePhase::Ready || phase == DesktopUpdatePhase::Available ||
                     phase == DesktopUpdatePhase::Restarting;
  strip_->setVisible(shown);
  divider_->setVisible(shown);
  setBlocking(phase == DesktopUpdatePhase::Restarting);
  if (!shown) return;
  const Translations& t = TranslationsScope::of(this);
  QString text;
  if (!updates_->error().isEmpty()) {
    text = t.orRaw(updates_->error());
  } else if (phase == DesktopUpdatePhase::Restarting) {
    text = t(QStringLiteral("desktopUpdates.saving"));
  } else {
    QCborMap args;
    args.insert(QStringLiteral("version"), updates_->version());
    text = t(phase == DesktopUpdatePhase::Ready ? QStringLiteral("desktopUpdates.readyBanner")
                                                : QStringLiteral("desktopUpdates.availableBanner"),
             args);
  }
  text_->setText(text);
  KitButton::Params params = button_->params();
  params.labelKey = phase == DesktopUpdatePhase::Available ? QStringLiteral("desktopUpdates.review")
                                                           : QStringLiteral("desktopUpdates.restart");
  button_->setParams(params);
  button_->setEnabled(!updates_->busy());
}

void DesktopUpdateBanner::environmentChanged() {
  const Theme& th = theme();
  QPalette palette = strip_->palette();
  palette.setColor(QPalette::Window, th.scheme.primaryContainer);
  strip_->setPalette(palette);
  text_->setTextColor(th.scheme.onPrimaryContainer);
  icon_->setColor(th.scheme.onPrimaryContainer);
  icon_->setIconSize(20 * textScale());
  update();
}

void DesktopUpdateBanner::setBlocking(bool blocking) {
  if (blocking == blocking_) return;
  blocking_ = blocking;
  if (blocking) {
    qApp->installEventFilter(this);
    // Keys go to the focus widget: none inside the content any more.
    if (QWidget* focus = QApplication::focusWidget(); focus && blockedTarget(focus)) focus->clearFocus();
  } else {
    qApp->removeEventFilter(this);
  }
}

bool DesktopUpdateBanner::blockedTarget(QObject* target) const {
  if (!target->isWidgetType()) return false;
  const auto* widget = static_cast<const QWidget*>(target);
  if (content_->isAncestorOf(widget) || widget == content_) return true;
  // Dialogs and popovers of the content live in the window's overlay layer.
  if (widget->window() != window() || strip_->isAncestorOf(widget) || widget == strip_) return false;
  for (QWidget* entry : OverlayLayer::of(this)->entries())
    if (entry == widget || entry->isAncestorOf(widget)) return true;
  const QWidget* parent = widget;
  while (parent && !qobject_cast<const ModalBarrier*>(parent)) parent = parent->parentWidget();
  return parent != nullptr;
}

bool DesktopUpdateBanner::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::ContextMenu:
    case QEvent::FocusIn:
      if (blockedTarget(watched)) {
        if (event->type() == QEvent::FocusIn) {
          // Tab may still move the focus in: hand it back after this event.
          QPointer<QWidget> widget = static_cast<QWidget*>(watched);
          QMetaObject::invokeMethod(
              this, [widget] { if (widget) widget->clearFocus(); }, Qt::QueuedConnection);
          return false;
        }
        return true;
      }
      break;
    default:
      break;
  }
  return KitWidget::eventFilter(watched, event);
}

}  // namespace kivo::ui
