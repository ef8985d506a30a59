#include "features/library/link_preview_card.h"

#include "core/api/api_client.h"
#include "core/api/api_transfers.h"
#include "core/api/json_values.h"
#include "core/session/session.h"
#include "features/record_links/record_links.h"
#include "ui/kit/label.h"
#include "ui/media/sized_image.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace kivo::library {

namespace link_preview_card_detail {

constexpr int kBorderWidth = 3;
constexpr int kTopSpace = 8;
constexpr int kPictureGap = 8;
constexpr int kInnerPadding = 8;

std::optional<QUrl> resolved(const Session* session, const QCborMap& preview, const QString& key) {
  if (!session || !session->client()) return std::nullopt;
  return api::attachmentUri(JsonValues::text(preview, key), session->client()->workspace());
}

}  // namespace link_preview_card_detail

LinkPreviewCard::LinkPreviewCard(Session* session, const QCborMap& preview, QWidget* parent) : KitWidget(parent) {
  using namespace link_preview_card_detail;
  link_ = resolved(session, preview, QStringLiteral("url"));
  if (!link_) {
    // No usable page address: the card shows nothing and takes no space.
    setFixedSize(0, 0);
    hide();
    return;
  }
  picture_ = resolved(session, preview, QStringLiteral("image_url"));
  const QString host = link_->host();

  setCursor(Qt::PointingHandCursor);
  setMaximumWidth(kMaxWidth);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  setToolTip(link_->toDisplayString());

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kBorderWidth + kInnerPadding, kTopSpace, 0, 0);
  row->setSpacing(kPictureGap);

  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  site_ = new ui::Label(JsonValues::text(preview, QStringLiteral("site_name"), host), this);
  site_->setElideMode(Qt::ElideRight);
  title_ = new ui::Label(JsonValues::text(preview, QStringLiteral("title"), host), this);
  title_->setWordWrap(true);
  title_->setMaxLines(2);
  column->addWidget(site_);
  column->addWidget(title_);
  const QString description = JsonValues::text(preview, QStringLiteral("description"));
  if (!description.isEmpty()) {
    description_ = new ui::Label(description, this);
    description_->setWordWrap(true);
    description_->setMaxLines(3);
    column->addWidget(description_);
  }
  column->addStretch(1);
  row->addLayout(column, 1);

  if (picture_) {
    ui::SizedNetworkImage::Params params;
    params.url = picture_->toString();
    params.width = kPictureSize;
    params.height = kPictureSize;
    params.fit = ui::BoxFit::cover;
    // A picture that fails to load leaves an empty box.
    params.errorBuilder = [] { return new QWidget; };
    image_ = new ui::SizedNetworkImage(params, this);
    image_->setFixedSize(kPictureSize, kPictureSize);
    image_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(image_, 0, Qt::AlignTop);
  }
  refreshEnvironment(true);
}

QSize LinkPreviewCard::sizeHint() const {
  if (!link_) return {0, 0};
  QSize hint = KitWidget::sizeHint();
  hint.setWidth(std::min(hint.width(), kMaxWidth));
  return hint;
}

QSize LinkPreviewCard::minimumSizeHint() const {
  if (!link_) return {0, 0};
  return KitWidget::minimumSizeHint();
}

void LinkPreviewCard::environmentChanged() {
  if (!link_) return;
  const ui::Theme& t = theme();
  site_->setTextStyle(ui::TextStyle{10, 400, 0, t.scheme.onSurfaceVariant});
  title_->setTextStyle(ui::TextStyle{12, 600, 0, t.scheme.onSurface});
  if (description_) description_->setTextStyle(ui::TextStyle{11, 400, 0, t.scheme.onSurfaceVariant});
  update();
}

void LinkPreviewCard::paintEvent(QPaintEvent*) {
  using namespace link_preview_card_detail;
  if (!link_) return;
  QPainter painter(this);
  // The leading border only, beside the texts (below the space above the card).
  const QRect border(layoutDirection() == Qt::RightToLeft ? width() - kBorderWidth : 0, kTopSpace, kBorderWidth,
                     height() - kTopSpace);
  painter.fillRect(border, theme().scheme.outlineVariant);
}

void LinkPreviewCard::mouseReleaseEvent(QMouseEvent* event) {
  if (link_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    // Outside the app: the platform's browser.
    record_links::externalOpener()(*link_);
    event->accept();
    return;
  }
  KitWidget::mouseReleaseEvent(event);
}

}  // namespace kivo::library
