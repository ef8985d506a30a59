#include "ui/kit/message_bar.h"

#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/overlay_layer.h"
#include "ui/kit/scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <kivo/clock.h>

namespace kivo::ui {

namespace {
constexpr char kCurrentBarProperty[] = "_kivo_message_bar";

QWidget* messageHostOf(const QWidget* context) {
  if (auto* h = findScope<MessageBarHost>(context, true)) return h;
  return const_cast<QWidget*>(context)->window();
}
}  // namespace

MessageBar::MessageBar(QWidget* host, const QString& text, Placement placement)
    : host_(host), placement_(std::move(placement)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 14, placement_.closable ? 8 : 16, 14);
  label_ = new Label(text, this);
  label_->setWordWrap(true);
  layout->addWidget(label_, 1);
  if (placement_.closable) {
    close_ = new KitIconButton({QStringLiteral("close"), QStringLiteral("common.close"), {}, 18}, this);
    close_->setObjectName(QStringLiteral("message-bar-close"));
    layout->addWidget(close_, 0, Qt::AlignVCenter);
    connect(close_, &QAbstractButton::clicked, this, &MessageBar::dismiss);
  }
  setAccessibleName(text);
  setFocusPolicy(Qt::NoFocus);
  refreshEnvironment(true);
}

QString MessageBar::text() const { return label_->fullText(); }

MessageBar* MessageBar::current(const QWidget* context) {
  QWidget* host = messageHostOf(context);
  return qobject_cast<MessageBar*>(host->property(kCurrentBarProperty).value<QObject*>());
}

MessageBar* MessageBar::post(const QWidget* context, const QString& text, Clock* clock) {
  return post(context, text, clock, {});
}

MessageBar* MessageBar::post(const QWidget* context, const QString& text, Clock* clock, Placement placement) {
  QWidget* host = messageHostOf(context);
  if (MessageBar* old = current(context)) {
    OverlayLayer::of(host)->remove(old);
    old->deleteLater();
  }
  auto* bar = new MessageBar(host, text, std::move(placement));
  host->setProperty(kCurrentBarProperty, QVariant::fromValue<QObject*>(bar));
  OverlayLayer* layer = OverlayLayer::of(host);
  layer->insert(bar, {.opener = host});
  connect(layer, &OverlayLayer::windowResized, bar, &MessageBar::place);
  bar->place();
  (clock ? clock : Clock::instance())->singleShot(kDisplayTime, bar, [bar] { bar->dismiss(); });
  return bar;
}

void MessageBar::dismiss() {
  if (host_ && current(host_) == this) host_->setProperty(kCurrentBarProperty, QVariant());
  OverlayLayer::of(this)->remove(this);
  hide();
  deleteLater();
}

void MessageBar::place() {
  if (!host_) return;
  const QRect area(host_->mapTo(window(), QPoint(0, 0)), host_->size());
  if (placement_.margins) {
    const QMargins m = placement_.margins(area.size());
    const int width = std::max(0, area.width() - m.left() - m.right());
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry(area.x() + m.left(), area.y() + area.height() - m.bottom() - height, width, height);
    return;
  }
  const int width = std::min(area.width() - 32, 560);
  const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
  setGeometry(area.x() + (area.width() - width) / 2, area.bottom() - 16 - height, width, height);
}

void MessageBar::environmentChanged() {
  const Theme& t = theme();
  label_->setFont(Theme::font(t.messageBarTextSize));
  label_->setTextColor(t.messageBarText);
  if (close_) {
    KitIconButton::Params p = close_->params();
    p.color = t.messageBarText;
    close_->setParams(p);
  }
  update();
}

void MessageBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 6, 6);
  p.fillPath(path, theme().messageBarBackground);
}

}  // namespace kivo::ui
