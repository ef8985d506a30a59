#include "features/chat/pending_row.h"

#include <QCborValue>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/api/json_values.h"
#include "core/chat/chat_pane_layout.h"
#include "core/chat/chat_pane_state.h"
#include "core/chat_display/message_blocks.h"
#include "core/i18n/text.h"
#include "features/chat/chat_icon_button.h"
#include "features/chat/message_body.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/media/avatar.h"
#include "ui/theme/theme.h"

namespace kivo::features {

namespace pending_row_detail {

ui::KivoAvatar* authorAvatar(const QCborMap& author, qreal size, bool hue, QWidget* parent) {
  ui::AvatarLook look;
  look.name = JsonValues::text(author, QStringLiteral("name"));
  look.avatarUrl = JsonValues::text(author, QStringLiteral("avatar_url"));
  const QCborValue h = author.value(QStringLiteral("avatar_hue"));
  if (hue && h.isInteger()) look.hue = int(h.toInteger());
  look.size = size;
  return new ui::KivoAvatar(look, parent);
}

}  // namespace pending_row_detail

PendingRow::PendingRow(Params params, QWidget* parent) : ui::KitWidget(parent), params_(std::move(params)) {
  using namespace pending_row_detail;
  const QString ref = JsonValues::text(params_.message, QStringLiteral("client_ref"));
  setObjectName(QStringLiteral("pending-") + ref);
  const QCborMap author = JsonValues::obj(params_.message, QStringLiteral("author"));
  start_ = startsMessageBlock(params_.message, params_.previous);

  auto* statusLine = new QWidget(this);
  statusLine->setObjectName(QStringLiteral("pending-status-") + ref);
  auto* statusRow = new QHBoxLayout(statusLine);
  statusRow->setContentsMargins(0, 0, 0, 0);
  statusRow->setSpacing(2);
  status_ = new ui::Label(statusText(), statusLine);
  status_->setElideMode(Qt::ElideRight);
  retry_ = chatIconButton(QStringLiteral("refresh"), QStringLiteral("chat.retryMessage"), QStringLiteral("pending-retry"),
                          statusLine, 16);
  remove_ = chatIconButton(QStringLiteral("close"), QStringLiteral("chat.removePending"), QStringLiteral("pending-remove"),
                           statusLine, 16);
  retry_->setVisible(failed());
  if (params_.onRetry) connect(retry_, &QAbstractButton::clicked, this, [this] { params_.onRetry(); });
  if (params_.onRemove) connect(remove_, &QAbstractButton::clicked, this, [this] { params_.onRemove(); });

  body_ = new ui::Label(JsonValues::text(params_.message, QStringLiteral("body")), this);
  body_->setWordWrap(true);
  body_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* row = new QHBoxLayout(this);
  if (params_.compact) {
    row->setContentsMargins(16, start_ ? 8 : 1, 16, 1);
    row->setSpacing(8);
    auto* avatarColumn = new QWidget(this);
    avatarColumn->setFixedWidth(36);
    auto* avatarBox = new QVBoxLayout(avatarColumn);
    avatarBox->setContentsMargins(0, 2, 0, 0);
    if (start_) avatarBox->addWidget(authorAvatar(author, 36, true, avatarColumn));
    avatarBox->addStretch(1);
    row->addWidget(avatarColumn);
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    if (start_) {
      auto* head = new QHBoxLayout();
      head->setSpacing(8);
      name_ = new ui::Label(JsonValues::text(author, QStringLiteral("name")), this);
      name_->setElideMode(Qt::ElideRight);
      head->addWidget(name_);
      statusRow->insertStretch(-1, 1);
      head->addWidget(statusLine, 1);
      column->addLayout(head);
      column->addWidget(body_);
    } else {
      column->addWidget(body_);
      statusRow->addStretch(1);
      column->addWidget(statusLine);
    }
    statusRow->insertWidget(0, status_);
    statusRow->insertWidget(1, retry_);
    statusRow->insertWidget(2, remove_);
    row->addLayout(column, 1);
  } else {
    row->setContentsMargins(16, start_ ? 8 : 2, 12, 2);
    row->setSpacing(8);
    row->addStretch(1);
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    bubble_ = new QWidget(this);
    bubble_->setObjectName(QStringLiteral("pending-bubble"));
    bubble_->setMaximumWidth(kBubbleMax);
    auto* bubbleBox = new QVBoxLayout(bubble_);
    bubbleBox->setContentsMargins(MessageBody::kPadX, MessageBody::kPadY, MessageBody::kPadX, MessageBody::kPadY);
    body_->setParent(bubble_);
    bubbleBox->addWidget(body_);
    column->addWidget(bubble_, 0, Qt::AlignRight);
    statusRow->addStretch(1);
    statusRow->addWidget(status_);
    statusRow->addWidget(retry_);
    statusRow->addWidget(remove_);
    column->addWidget(statusLine, 0, Qt::AlignRight);
    row->addLayout(column);
    auto* avatarBox = new QVBoxLayout();
    avatarBox->addStretch(1);
    avatarBox->addWidget(authorAvatar(author, 26, false, this));
    row->addLayout(avatarBox);
  }
  refreshEnvironment(true);
}

bool PendingRow::failed() const {
  const QCborValue failed = params_.message.value(QStringLiteral("failed"));
  return !failed.isUndefined() && !failed.isNull() && !(failed.isString() && failed.toString().isEmpty());
}

QString PendingRow::statusText() const { return i18n::text(chat::pendingStatus(params_.message)); }

void PendingRow::environmentChanged() {
  const ui::Theme& t = theme();
  ui::TextStyle status;
  status.size = 11;
  status_->setTextStyle(status, failed() && params_.compact ? t.scheme.error : t.scheme.onSurfaceVariant);
  QColor bodyColor = t.scheme.onSurface;
  // Dimmed while it is being sent; a failed send reads at full strength.
  if (!failed() && params_.compact) bodyColor.setAlphaF(0.6);
  body_->setTextStyle(messageBodyStyle(params_.compact), bodyColor);
  if (name_) {
    ui::TextStyle name = t.text.labelLarge;
    name.weight = 700;
    name_->setTextStyle(name, t.scheme.onSurface);
  }
  update();
}

void PendingRow::paintEvent(QPaintEvent*) {
  if (!bubble_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor tint = theme().scheme.primary;
  tint.setAlphaF(0.10);
  p.setPen(Qt::NoPen);
  p.setBrush(tint);
  p.drawRoundedRect(QRectF(bubble_->geometry()), 14, 14);
}

}  // namespace kivo::features
