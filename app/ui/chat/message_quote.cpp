#include "ui/chat/message_quote.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

#include "core/api/json_values.h"
#include "core/i18n/text.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/tokens.h"

namespace kivo::ui {

namespace message_quote {

QString authorLine(const QCborMap& quoted, qint64 myUserId) {
  const QCborMap author = JsonValues::obj(quoted, QStringLiteral("author"));
  qint64 id = JsonValues::number(author, QStringLiteral("id"));
  if (id < 1) id = JsonValues::number(quoted, QStringLiteral("author_id"));
  if (id > 0 && id == myUserId) return i18n::text(QStringLiteral("chat.you"));
  const QString fallback = i18n::text(QStringLiteral("chat.message"));
  const QString name = JsonValues::text(
      author, QStringLiteral("name"), JsonValues::text(quoted, QStringLiteral("author_name"), fallback));
  return name.isEmpty() ? fallback : name;
}

QString textLine(const QCborMap& quoted) {
  if (JsonValues::flag(quoted, QStringLiteral("deleted"))) return i18n::text(QStringLiteral("chat.deleted"));
  const QString text =
      JsonValues::text(quoted, QStringLiteral("preview"), JsonValues::text(quoted, QStringLiteral("body"))).trimmed();
  if (!text.isEmpty()) return text;
  QList<QCborMap> files = JsonValues::list(quoted, QStringLiteral("attachments"));
  if (files.isEmpty()) files = JsonValues::list(quoted, QStringLiteral("files"));
  const QString attachment = i18n::text(QStringLiteral("social.attachment"));
  if (!files.isEmpty()) {
    const QCborMap& first = files.first();
    return JsonValues::text(
        first, QStringLiteral("filename"),
        JsonValues::text(first, QStringLiteral("name"), JsonValues::text(first, QStringLiteral("original_name"), attachment)));
  }
  if (!JsonValues::obj(quoted, QStringLiteral("poll")).isEmpty()) return i18n::text(QStringLiteral("chat.quoted.poll"));
  if (JsonValues::text(quoted, QStringLiteral("type")) == QStringLiteral("sticker"))
    return i18n::text(QStringLiteral("chat.sticker"));
  return attachment;
}

}  // namespace message_quote

namespace message_quote_detail {
constexpr int kBarWidth = 3;
constexpr qreal kRadius = 8;
}  // namespace message_quote_detail

MessageQuote::MessageQuote(Params params, QWidget* parent) : KitWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(message_quote_detail::kBarWidth + 8, 6, 8, 6);
  row->setSpacing(4);
  auto* lines = new QVBoxLayout;
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(1);
  author_ = new Label(QString(), this);
  author_->setElideMode(Qt::ElideRight);
  text_ = new Label(QString(), this);
  text_->setWordWrap(true);
  text_->setMaxLines(2);
  lines->addWidget(author_);
  lines->addWidget(text_);
  row->addLayout(lines, 1);
  setParams(std::move(params));
  refreshEnvironment(true);
}

void MessageQuote::setParams(Params params) {
  params_ = std::move(params);
  if (params_.onCancel && !close_) {
    close_ = new KitIconButton({QStringLiteral("close"), QStringLiteral("chat.quoted.cancel"), {}}, this);
    close_->setObjectName(QStringLiteral("message-quote-cancel"));
    connect(close_, &QAbstractButton::clicked, this, [this] {
      if (auto cancel = params_.onCancel) cancel();
    });
    static_cast<QHBoxLayout*>(layout())->addWidget(close_, 0, Qt::AlignVCenter);
  } else if (!params_.onCancel && close_) {
    delete close_;
    close_ = nullptr;
  }
  // With a close button the block fills what it is given; else it hugs its text.
  setSizePolicy(params_.onCancel ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Preferred);
  setCursor(params_.onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
  apply();
}

void MessageQuote::apply() {
  author_->setText(message_quote::authorLine(params_.quoted, params_.myUserId));
  text_->setText(message_quote::textLine(params_.quoted));
  updateGeometry();
}

QSize MessageQuote::sizeHint() const {
  const QMargins margins = layout()->contentsMargins();
  const int lines = std::max(QFontMetrics(author_->font()).horizontalAdvance(author_->fullText()),
                             QFontMetrics(text_->font()).horizontalAdvance(text_->fullText()));
  int width = margins.left() + lines + margins.right() + 1;
  if (close_) width += layout()->spacing() + close_->sizeHint().width();
  const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                   : layout()->totalSizeHint().height();
  return {width, height};
}

void MessageQuote::environmentChanged() {
  const Theme& t = theme();
  const bool desktop = desktopLayout();
  author_->setTextStyle(TextStyle{desktop ? 12.0 : 15.0, 600, 0, {}}, t.scheme.primary);
  text_->setTextStyle(TextStyle{desktop ? 13.0 : 17.0, 400, 0, {}}, t.scheme.onSurface);
  apply();
  update();
}

void MessageQuote::paintEvent(QPaintEvent*) {
  namespace detail = message_quote_detail;
  const Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath block;
  block.addRoundedRect(QRectF(rect()), detail::kRadius, detail::kRadius);
  p.setClipPath(block);
  p.fillRect(rect(), withOpacity(t.scheme.onSurface, 0.05));
  p.fillRect(QRect(0, 0, detail::kBarWidth, height()), t.scheme.primary);
}

void MessageQuote::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void MessageQuote::mouseReleaseEvent(QMouseEvent* event) {
  const bool tapped = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  event->accept();
  if (!tapped) return;
  if (auto tap = params_.onTap) tap();
}

}  // namespace kivo::ui
