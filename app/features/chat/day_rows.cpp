#include "features/chat/day_rows.h"

#include "core/i18n/text.h"
#include "ui/kit/overlay_layer.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

#include <QEnterEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace kivo::features {

namespace day_rows_detail {
constexpr int kPillRadius = 12;
constexpr int kPillPadX = 10;
constexpr int kPillPadY = 4;
constexpr int kRuleIconSize = 14;
constexpr int kMenuWidth = 220;
constexpr int kMenuPadX = 14;
constexpr char kMenuIcon[] = "expand_more";

QFont pillFont(const ui::Theme& theme) { return ui::Theme::font(theme.text.labelMedium.size > 0 ? theme.text.labelMedium.size : 12, 600); }

QColor mutedColor(const ui::Theme& theme) {
  return theme.scheme.onSurfaceVariant.isValid() ? theme.scheme.onSurfaceVariant : theme.scheme.onSurface;
}
}  // namespace day_rows_detail

namespace day_rows {

QList<DayJumpEntry> jumpEntries() {
  using K = DayJumpEntry::Kind;
  return {{K::Header, {}, QStringLiteral("chat.jump.title"), 28},
          {K::Choice, QStringLiteral("recent"), QStringLiteral("chat.jump.recent"), 36},
          {K::Choice, QStringLiteral("week"), QStringLiteral("chat.jump.lastWeek"), 36},
          {K::Choice, QStringLiteral("month"), QStringLiteral("chat.jump.lastMonth"), 36},
          {K::Choice, QStringLiteral("beginning"), QStringLiteral("chat.jump.beginning"), 36},
          {K::Divider, {}, {}, 16},
          {K::Choice, QStringLiteral("date"), QStringLiteral("chat.jump.date"), 36}};
}

QColor ruleLineColor(const ui::Theme& theme) {
  return theme.scheme.outlineVariant.isValid() ? theme.scheme.outlineVariant : theme.scheme.onBackground;
}

}  // namespace day_rows

// ---- DayJumpMenu

DayJumpMenu::DayJumpMenu(QWidget* parent) : KitWidget(parent), entries_(day_rows::jumpEntries()) {
  setObjectName(QStringLiteral("day-jump-menu"));
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
  refreshEnvironment(true);
}

QRect DayJumpMenu::entryRect(int index) const {
  int y = 6;
  for (int i = 0; i < index && i < entries_.size(); ++i) y += entries_[i].height;
  return QRect(0, y, width(), index < entries_.size() ? entries_[index].height : 0);
}

QSize DayJumpMenu::sizeHint() const {
  const QFontMetricsF metrics(ui::Theme::font(theme().text.bodyMedium));
  qreal widest = 0;
  int height = 12;
  for (const DayJumpEntry& entry : entries_) {
    height += entry.height;
    if (!entry.key.isEmpty()) widest = std::max(widest, metrics.horizontalAdvance(i18n::text(entry.key)));
  }
  return {std::max(day_rows_detail::kMenuWidth, int(std::ceil(widest)) + 2 * day_rows_detail::kMenuPadX), height};
}

int DayJumpMenu::entryAt(const QPoint& at) const {
  for (int i = 0; i < entries_.size(); ++i)
    if (entryRect(i).contains(at)) return i;
  return -1;
}

void DayJumpMenu::paintEvent(QPaintEvent*) {
  using namespace day_rows_detail;
  const ui::Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(day_rows::ruleLineColor(t), 1));
  p.setBrush(t.scheme.surface);
  p.drawRoundedRect(box, 8, 8);
  for (int i = 0; i < entries_.size(); ++i) {
    const DayJumpEntry& entry = entries_[i];
    const QRect r = entryRect(i);
    switch (entry.kind) {
      case DayJumpEntry::Kind::Divider:
        p.setPen(QPen(day_rows::ruleLineColor(t), 1));
        p.drawLine(QPointF(0, r.center().y() + 0.5), QPointF(width(), r.center().y() + 0.5));
        break;
      case DayJumpEntry::Kind::Header:
        p.setFont(ui::Theme::font(t.text.labelSmall));
        p.setPen(mutedColor(t));
        p.drawText(r.adjusted(kMenuPadX, 0, -kMenuPadX, 0), Qt::AlignVCenter | Qt::AlignLeft, i18n::text(entry.key));
        break;
      case DayJumpEntry::Kind::Choice:
        if (i == hovered_) {
          QColor tint = t.scheme.onSurface;
          tint.setAlphaF(0.08);
          p.fillRect(r, tint);
        }
        p.setFont(ui::Theme::font(t.text.bodyMedium));
        p.setPen(t.scheme.onSurface);
        p.drawText(r.adjusted(kMenuPadX, 0, -kMenuPadX, 0), Qt::AlignVCenter | Qt::AlignLeft, i18n::text(entry.key));
        break;
    }
  }
}

void DayJumpMenu::mouseMoveEvent(QMouseEvent* event) {
  int at = entryAt(event->position().toPoint());
  if (at >= 0 && entries_[at].kind != DayJumpEntry::Kind::Choice) at = -1;
  if (at != hovered_) {
    hovered_ = at;
    update();
  }
}

void DayJumpMenu::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int at = entryAt(event->position().toPoint());
  // The header and the divider are not choices.
  if (at < 0 || entries_[at].kind != DayJumpEntry::Kind::Choice) return;
  Q_EMIT chosen(entries_[at].value);
}

void DayJumpMenu::leaveEvent(QEvent*) {
  hovered_ = -1;
  update();
}

// ---- DayRuleButton

DayRuleButton::DayRuleButton(QString label, QWidget* parent) : KitControl(parent), label_(std::move(label)) {
  setObjectName(QStringLiteral("day-rule-") + label_);
  setToolTip(i18n::text(QStringLiteral("chat.jump.title")));
  setAccessibleName(label_);
  setCursor(Qt::PointingHandCursor);
  // Reached by the keyboard; a click opens the menu without keeping focus.
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize DayRuleButton::sizeHint() const {
  using namespace day_rows_detail;
  const QFontMetricsF metrics(pillFont(theme()));
  const qreal w = kPillPadX + metrics.horizontalAdvance(label_) + 2 + kRuleIconSize + kPillPadX - 4;
  const qreal h = std::max<qreal>(metrics.height(), kRuleIconSize) + 2 * kPillPadY;
  return QSizeF(w, h).toSize() + QSize(1, 1);
}

void DayRuleButton::paintEvent(QPaintEvent*) {
  using namespace day_rows_detail;
  const ui::Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal radius = std::min<qreal>(kPillRadius, box.height() / 2);
  p.setPen(QPen(day_rows::ruleLineColor(t), 1));
  QColor fill = t.scheme.surface;
  p.setBrush(fill);
  p.drawRoundedRect(box, radius, radius);
  if (hovered_ || isDown()) {
    QColor tint = t.scheme.onSurface;
    tint.setAlphaF(isDown() ? 0.12 : 0.06);
    p.setBrush(tint);
    p.drawRoundedRect(box, radius, radius);
  }
  p.setFont(pillFont(t));
  p.setPen(t.scheme.onSurface);
  const QRectF text = box.adjusted(kPillPadX, 0, -(kRuleIconSize + kPillPadX - 2), 0);
  p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, label_);
  ui::icons::paint(&p, QRectF(box.right() - kPillPadX + 4 - kRuleIconSize, box.center().y() - kRuleIconSize / 2.0,
                              kRuleIconSize, kRuleIconSize),
                   QString::fromLatin1(kMenuIcon), kRuleIconSize, mutedColor(t));
  if (hasFocus()) paintFocusRing(&p, box, radius);
}

// ---- DayRule

DayRule::DayRule(QString label, JumpHandler onJump, QWidget* parent)
    : KitWidget(parent), label_(std::move(label)), onJump_(std::move(onJump)), button_(new DayRuleButton(label_, this)) {
  setObjectName(QStringLiteral("day-separator"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 8, 16, 8);
  row->setSpacing(10);
  row->addStretch(1);
  row->addWidget(button_, 0, Qt::AlignVCenter);
  row->addStretch(1);
  connect(button_, &QAbstractButton::clicked, this, [this] { openMenu(); });
  refreshEnvironment(true);
}

DayRule::~DayRule() { closeMenu(); }

void DayRule::paintEvent(QPaintEvent*) {
  // The two lines either side of the pill.
  QPainter p(this);
  p.setPen(QPen(day_rows::ruleLineColor(theme()), 1));
  const qreal y = button_->geometry().center().y() + 0.5;
  const QMargins m = layout()->contentsMargins();
  const int gap = layout()->spacing();
  if (button_->x() - gap > m.left()) p.drawLine(QPointF(m.left(), y), QPointF(button_->x() - gap, y));
  const int right = button_->geometry().right() + 1 + gap;
  if (width() - m.right() > right) p.drawLine(QPointF(right, y), QPointF(width() - m.right(), y));
}

void DayRule::openMenu() {
  if (menu_) return;
  ui::OverlayLayer* layer = ui::OverlayLayer::of(this);
  if (!layer || !layer->window()) return;
  auto* menu = new DayJumpMenu;
  menu_ = menu;
  QPointer<DayRule> self(this);
  connect(menu, &DayJumpMenu::chosen, this, [self](const QString& value) {
    if (!self) return;
    self->closeMenu();
    if (auto fn = self->onJump_) fn(value);
  });
  ui::OverlayLayer::EntryOptions entry;
  entry.opener = this;
  entry.tapGroup = {button_};
  entry.onTapOutside = [self] {
    if (self) self->closeMenu();
  };
  layer->insert(menu, entry);
  place();
  menu->show();
  menu->raise();
}

void DayRule::place() {
  if (!menu_) return;
  QWidget* window = menu_->parentWidget();
  if (!window) return;
  const QSize size = menu_->sizeHint();
  const QPoint below = button_->mapTo(window, QPoint(button_->width() / 2, button_->height() + 4));
  int x = below.x() - size.width() / 2;
  x = std::clamp(x, 8, std::max(8, window->width() - size.width() - 8));
  int y = below.y();
  if (y + size.height() > window->height() - 8) y = std::max(8, window->height() - size.height() - 8);
  menu_->setGeometry(QRect(QPoint(x, y), size));
}

void DayRule::closeMenu() {
  if (!menu_) return;
  DayJumpMenu* menu = menu_;
  menu_ = nullptr;
  if (ui::OverlayLayer* layer = ui::OverlayLayer::of(menu); layer && layer->contains(menu)) layer->remove(menu);
  menu->hide();
  menu->deleteLater();
}

// ---- DayPill

DayPill::DayPill(QString label, bool floating, QWidget* parent)
    : KitWidget(parent), label_(std::move(label)), floating_(floating) {
  setObjectName(QStringLiteral("day-pill"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  refreshEnvironment(true);
}

void DayPill::setLabel(const QString& label) {
  if (label == label_) return;
  label_ = label;
  updateGeometry();
  update();
}

QSize DayPill::sizeHint() const {
  using namespace day_rows_detail;
  const QFontMetricsF metrics(pillFont(theme()));
  const int room = floating_ ? kShadowRoom : 0;
  return QSize(int(std::ceil(metrics.horizontalAdvance(label_))) + 2 * kPillPadX + 2 * room,
               int(std::ceil(metrics.height())) + 2 * kPillPadY + 2 * room);
}

void DayPill::environmentChanged() {
  updateGeometry();
  update();
}

void DayPill::paintEvent(QPaintEvent*) {
  using namespace day_rows_detail;
  const ui::Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int room = floating_ ? kShadowRoom : 0;
  const QRectF box = QRectF(rect()).adjusted(room + 0.5, room + 0.5, -room - 0.5, -room - 0.5);
  const qreal radius = std::min<qreal>(kPillRadius, box.height() / 2);
  if (floating_) {
    // A soft shadow: black at 12 % fading out over 6 px, no offset.
    p.setPen(Qt::NoPen);
    for (int i = kShadowRoom; i >= 1; --i) {
      QColor shade(0, 0, 0);
      shade.setAlphaF(0.12 * (1.0 - qreal(i) / (kShadowRoom + 1)) / 2.0);
      p.setBrush(shade);
      p.drawRoundedRect(box.adjusted(-i, -i, i, i), radius + i, radius + i);
    }
  }
  QColor border = day_rows::ruleLineColor(t);
  border.setAlphaF(border.alphaF() * 0.6);
  p.setPen(QPen(border, 1));
  p.setBrush(t.scheme.surface);
  p.drawRoundedRect(box, radius, radius);
  p.setFont(pillFont(t));
  p.setPen(mutedColor(t));
  p.drawText(box, Qt::AlignCenter, label_);
}

// ---- DayRowRegistry, DayRow

void DayRowRegistry::add(DayRow* row) {
  if (!rows_.contains(row)) rows_.append(row);
}

void DayRowRegistry::remove(DayRow* row) { rows_.removeAll(row); }

DayRow::DayRow(std::optional<QDateTime> day, DayRowRegistry* registry, QWidget* child, QWidget* parent)
    : QWidget(parent), day_(std::move(day)), registry_(registry), child_(child) {
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  if (child_) box->addWidget(child_);
  if (registry_) registry_->add(this);
}

DayRow::~DayRow() {
  if (registry_) registry_->remove(this);
}

// ---- RowHover

RowHover::RowHover(Builder builder, QWidget* parent) : QWidget(parent), builder_(std::move(builder)) {
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  setAttribute(Qt::WA_Hover);
  build();
}

void RowHover::setBuilder(Builder builder) {
  builder_ = std::move(builder);
  build();
}

void RowHover::build() {
  if (!builder_) return;
  auto builder = builder_;  // a rebuild may replace it
  QWidget* fresh = builder(hovered_, child_);
  if (fresh == child_) return;
  if (QWidget* old = child_) {
    layout()->removeWidget(old);
    old->hide();
    old->deleteLater();
  }
  child_ = fresh;
  if (fresh) static_cast<QVBoxLayout*>(layout())->addWidget(fresh);
}

bool RowHover::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter:
      if (!hovered_) {
        hovered_ = true;
        build();
      }
      break;
    case QEvent::Leave:
      if (hovered_) {
        hovered_ = false;
        build();
      }
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

}  // namespace kivo::features
