#include "features/chat/message_row.h"

#include "core/api/json_values.h"
#include "core/chat/chat_day_label.h"
#include "core/chat_display/message_blocks.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/session/session.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace kivo::features {

namespace message_row_detail {
QFont tagFont(const ui::Theme& theme) { return ui::Theme::font(theme.text.labelSmall.size > 0 ? theme.text.labelSmall.size : 11, 700); }
}  // namespace message_row_detail

namespace chat_rows {

bool startsBlock(const QList<QCborMap>& messages, int index, std::optional<qint64> threadParentId) {
  if (index < 0 || index >= messages.size()) return true;
  const QCborMap& message = messages[index];
  const std::optional<QCborMap> previous = index > 0 ? std::optional(messages[index - 1]) : std::nullopt;
  if (startsMessageBlock(message, previous)) return true;
  if (!threadParentId) return false;
  if (JsonValues::number(message, QStringLiteral("id")) == *threadParentId) return true;
  return previous && JsonValues::number(*previous, QStringLiteral("id")) == *threadParentId;
}

std::optional<QDateTime> separatorDay(const QList<QCborMap>& messages, int index) {
  if (index < 0 || index >= messages.size()) return std::nullopt;
  const std::optional<QDateTime> local = message_tile::localTime(messages[index]);
  if (!local) return std::nullopt;
  if (index == 0) return local;
  const std::optional<QDateTime> before = message_tile::localTime(messages[index - 1]);
  if (!before || before->date() != local->date()) return local;
  return std::nullopt;
}

MessageTileInputs tileInputs(const PaneRows& pane, const QList<QCborMap>& messages, int index,
                             const QList<QCborMap>& gallery, int lastOwnIndex, const ListContext& context) {
  const QCborMap& message = messages[index];
  const qint64 id = JsonValues::number(message, QStringLiteral("id"));
  MessageTileInputs inputs;
  inputs.message = message;
  inputs.translation = pane.translations.value(id);
  inputs.conversationId = pane.conversationId;
  inputs.gallery = gallery;
  inputs.session = pane.session;
  inputs.mayManage = pane.mayManage;
  inputs.mayPost = JsonValues::flag(context.conversation, QStringLiteral("can_post"));
  inputs.member = context.member;
  inputs.highlighted = pane.anchorId && *pane.anchorId == id;
  inputs.mainPane = !pane.threadParentId;
  inputs.compact = pane.compact;
  inputs.startsBlock = startsBlock(messages, index, pane.threadParentId);
  const QString reaction = JsonValues::text(context.conversation, QStringLiteral("default_reaction"));
  inputs.defaultReaction = reaction.isEmpty() ? QStringLiteral("\U0001F44D") : reaction;
  inputs.readStates = context.readers;
  inputs.threadParentId = pane.threadParentId;
  inputs.showReceipt = index == lastOwnIndex;
  if (auto action = pane.onAction)
    inputs.onAction = [action, message](QString name) { return action(std::move(name), message); };
  if (auto quote = pane.onQuote) inputs.onQuote = [quote, message] { quote(message); };
  if (auto vote = pane.onVote) inputs.onVote = [vote, message](qint64 option) { vote(message, option); };
  return inputs;
}

QWidget* messageRow(const PaneRows& pane, const QList<QCborMap>& messages, int index, const QList<QCborMap>& gallery,
                    int lastOwnIndex, std::optional<qint64> newMessagesId, const ListContext& context) {
  if (index < 0 || index >= messages.size()) return nullptr;
  const QCborMap& message = messages[index];
  if (JsonValues::flag(message, QStringLiteral("_pending")) && pane.pendingRow)
    return pane.pendingRow(message, index > 0 ? std::optional(messages[index - 1]) : std::nullopt);
  const qint64 id = JsonValues::number(message, QStringLiteral("id"));

  auto* column = new QWidget;
  auto* box = new QVBoxLayout(column);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  const std::optional<QDateTime> day = separatorDay(messages, index);
  if (day) box->addWidget(new DayRule(kivo::chat::chatDayLabel(Translations::current(), *day), pane.onJump));
  if (newMessagesId && *newMessagesId == id) box->addWidget(new NewMessagesRule);

  auto* tile = new MessageTile(tileInputs(pane, messages, index, gallery, lastOwnIndex, context), nullptr, pane.body);
  if (pane.selecting) {
    auto toggle = pane.onToggleSelected;
    box->addWidget(new SelectionRow(pane.selectedIds.contains(id), tile, [toggle, id] {
      if (toggle) toggle(id);
    }));
  } else {
    box->addWidget(tile);
  }
  // The row's day: its message's local time, also without a separator.
  return new DayRow(message_tile::localTime(message), pane.dayRows, column);
}

}  // namespace chat_rows

// ---- NewMessagesRule

NewMessagesRule::NewMessagesRule(QWidget* parent) : KitWidget(parent) {
  setObjectName(QStringLiteral("new-messages-rule"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setAccessibleName(tag());
  refreshEnvironment(true);
}

QString NewMessagesRule::tag() const { return i18n::text(QStringLiteral("chat.newTag")); }

QSize NewMessagesRule::sizeHint() const {
  const QFontMetricsF metrics(message_row_detail::tagFont(theme()));
  return {200, int(std::ceil(metrics.height())) + 4 + 8};
}

void NewMessagesRule::environmentChanged() {
  updateGeometry();
  update();
}

void NewMessagesRule::paintEvent(QPaintEvent*) {
  const QColor accent = QColor::fromRgba(message_tile::kAccent);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QFont font = message_row_detail::tagFont(theme());
  const QFontMetricsF metrics(font);
  const QString text = tag();
  const qreal tagW = metrics.horizontalAdvance(text) + 10;
  const qreal tagH = metrics.height() + 4;
  const QRectF tagBox(width() - 16 - tagW, (height() - tagH) / 2.0, tagW, tagH);
  p.setPen(QPen(accent, 1));
  const qreal y = std::floor(height() / 2.0) + 0.5;
  p.drawLine(QPointF(16, y), QPointF(tagBox.left(), y));
  p.setPen(Qt::NoPen);
  p.setBrush(accent);
  p.drawRoundedRect(tagBox, 4, 4);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(tagBox, Qt::AlignCenter, text);
}

// ---- SelectionCheck, SelectionRow

SelectionCheck::SelectionCheck(bool checked, QWidget* parent) : KitControl(parent) {
  setCheckable(true);
  setChecked(checked);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SelectionCheck::paintEvent(QPaintEvent*) {
  const ui::Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(width() / 2.0 - 9 + 0.5, height() / 2.0 - 9 + 0.5, 17, 17);
  if (isChecked()) {
    p.setPen(Qt::NoPen);
    p.setBrush(t.scheme.primary);
    p.drawRoundedRect(box, 3, 3);
    ui::icons::paint(&p, box, QStringLiteral("check"), 14, t.scheme.onPrimary);
  } else {
    p.setPen(QPen(hovered_ ? t.scheme.onSurface : t.scheme.outline, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 3, 3);
  }
  if (hasFocus()) paintFocusRing(&p, box.adjusted(-2, -2, 2, 2), 4);
}

SelectionRow::SelectionRow(bool selected, QWidget* tile, std::function<void()> onToggle, QWidget* parent)
    : QWidget(parent), check_(new SelectionCheck(selected, this)), tile_(tile), onToggle_(std::move(onToggle)) {
  setObjectName(QStringLiteral("selection-row"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(check_, 0, Qt::AlignTop);
  row->addWidget(tile_, 1);
  // Links and buttons inside the message do nothing while selecting.
  tile_->setAttribute(Qt::WA_TransparentForMouseEvents);
  setCursor(Qt::PointingHandCursor);
  connect(check_, &QAbstractButton::toggled, this, [this] {
    if (auto fn = onToggle_) fn();
  });
}

void SelectionRow::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void SelectionRow::mouseReleaseEvent(QMouseEvent* event) {
  const bool tap = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  event->accept();
  // Toggling the check box tells the owner.
  if (tap) check_->toggle();
}

}  // namespace kivo::features
