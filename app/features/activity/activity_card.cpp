#include "features/activity/activity_card.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/api/json_values.h"
#include "core/activity/activity_inbox.h"
#include "core/i18n/text.h"
#include "core/notification_target/notification_target.h"
#include "features/activity/activity_date.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/theme/icons.h"

namespace kivo::activity {

namespace activity_card_detail {

QColor accentAt(qreal alpha) {
  QColor c = QColor::fromRgba(kActivityAccent);
  c.setAlphaF(float(alpha));
  return c;
}

// `over` blended onto `base` (both opaque results).
QColor blended(const QColor& base, const QColor& over) {
  const qreal a = over.alphaF();
  return QColor::fromRgbF(float(base.redF() * (1 - a) + over.redF() * a), float(base.greenF() * (1 - a) + over.greenF() * a),
                          float(base.blueF() * (1 - a) + over.blueF() * a));
}

// The 40 × 40 tile behind the card's icon: 9 % of the accent, radius 10.
class ActivityIconTile : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(accentAt(0.09));
    p.drawRoundedRect(QRectF(rect()), 10, 10);
  }
};

}  // namespace activity_card_detail

using namespace activity_card_detail;

ActivityCard::ActivityCard(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  const QCborMap& item = params_.item;
  const qint64 id = JsonValues::number(item, QStringLiteral("id"));
  setObjectName(QStringLiteral("activity-card-") + QString::number(id));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(params_.tapEnabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setAccessibleName(JsonValues::text(item, QStringLiteral("title")));
  approval_ = notification_target::approvalRoute(JsonValues::text(item, QStringLiteral("url"))).has_value();

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 12, 8, 12);
  row->setSpacing(12);
  tile_ = new ActivityIconTile(this);
  tile_->setFixedSize(40, 40);
  auto* tileLayout = new QHBoxLayout(tile_);
  tileLayout->setContentsMargins(0, 0, 0, 0);
  icon_ = new ui::IconView(approval_ ? QStringLiteral("approval") : QStringLiteral("notifications"), 21,
                           QColor::fromRgba(kActivityAccent), tile_);
  icon_->setObjectName(approval_ ? QStringLiteral("activity-icon-approval") : QStringLiteral("activity-icon-notification"));
  tileLayout->addWidget(icon_, 0, Qt::AlignCenter);
  row->addWidget(tile_, 0, Qt::AlignTop);

  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(3);
  const QString title = JsonValues::text(item, QStringLiteral("title"));
  title_ = new ui::Label(title.isEmpty() ? i18n::text(QStringLiteral("activity.workspaceUpdate")) : title, this);
  title_->setObjectName(QStringLiteral("activity-card-title"));
  title_->setWordWrap(true);
  column->addWidget(title_);
  body_ = new ui::Label(JsonValues::text(item, QStringLiteral("body")), this);
  body_->setObjectName(QStringLiteral("activity-card-body"));
  body_->setWordWrap(true);
  body_->setMaxLines(3);
  body_->setVisible(!body_->text().isEmpty());
  column->addWidget(body_);
  date_ = new ui::Label(activityDate(JsonValues::text(item, QStringLiteral("created_at"))), this);
  date_->setObjectName(QStringLiteral("activity-card-date"));
  column->addWidget(date_);
  row->addLayout(column, 1);

  if (unread()) {
    markRead_ = new ui::KitIconButton({QStringLiteral("done"), QStringLiteral("chat.markRead"), {}}, this);
    markRead_->setObjectName(QStringLiteral("activity-card-read-") + QString::number(id));
    markRead_->setEnabled(params_.markReadEnabled);
    connect(markRead_, &QAbstractButton::clicked, this, [this] {
      if (auto fn = params_.onMarkRead) fn();
    });
    row->addWidget(markRead_, 0, Qt::AlignTop);
  }
  refreshEnvironment(true);
}

bool ActivityCard::unread() const { return !ActivityInbox::isRead(params_.item); }

QColor ActivityCard::background() const {
  const QColor surface = theme().scheme.surface;
  return unread() ? blended(surface, accentAt(0.045)) : surface;
}

void ActivityCard::environmentChanged() {
  const ui::Theme& th = theme();
  title_->setFont(ui::Theme::font(14, unread() ? 600 : 500));
  title_->setTextColor(th.scheme.onSurface);
  body_->setFont(ui::Theme::font(13));
  body_->setTextColor(th.scheme.onSurfaceVariant);
  date_->setFont(ui::Theme::font(11));
  date_->setTextColor(th.scheme.onSurfaceVariant);
  if (markRead_) markRead_->setParams({QStringLiteral("done"), QStringLiteral("chat.markRead"), {}});
  updateGeometry();
  update();
}

void ActivityCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(theme().scheme.outlineVariant, 1));
  p.setBrush(background());
  p.drawRoundedRect(box, 12, 12);
  if (hasFocus()) {
    p.setPen(QPen(theme().scheme.primary, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 11, 11);
  }
}

void ActivityCard::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void ActivityCard::mouseReleaseEvent(QMouseEvent* event) {
  const bool was = pressed_;
  pressed_ = false;
  if (was && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tap();
  event->accept();
}

void ActivityCard::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    tap();
    return;
  }
  KitWidget::keyPressEvent(event);
}

void ActivityCard::tap() {
  if (!params_.tapEnabled) return;
  if (auto fn = params_.onOpen) fn();
}

}  // namespace kivo::activity
