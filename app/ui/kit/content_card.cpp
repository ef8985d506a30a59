#include "ui/kit/content_card.h"

#include "ui/theme/icons.h"
#include "ui/kit/heading_row_layout.h"
#include "ui/kit/label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace kivo::ui {

namespace {
class ContentCardBadge : public QWidget {
 public:
  using QWidget::QWidget;
  QColor fill;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
  }
};
}  // namespace

ContentCard::ContentCard(Params params, QWidget* parent) : KitWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 16);  // the gap below the card
  surface_ = new QWidget(this);
  outer->addWidget(surface_);
  auto* column = new QVBoxLayout(surface_);
  column->setContentsMargins(18, 18, 18, 18);
  column->setSpacing(0);
  heading_ = new QWidget(surface_);
  auto* headingBlock = new QWidget(heading_);
  auto* headingRow = new QHBoxLayout(headingBlock);
  headingRow->setContentsMargins(0, 0, 0, 0);
  headingRow->setSpacing(10);
  badge_ = new ContentCardBadge(headingBlock);
  auto* badgeLayout = new QVBoxLayout(badge_);
  badgeLayout->setContentsMargins(8, 8, 8, 8);
  glyph_ = new IconView({}, 19, {}, badge_);
  badgeLayout->addWidget(glyph_);
  title_ = new Label({}, headingBlock);
  title_->setWordWrap(true);
  title_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  headingRow->addWidget(badge_, 0, Qt::AlignVCenter);
  headingRow->addWidget(title_, 1);
  auto* headingLayout = new HeadingRowLayout(heading_, headingBlock, kSideBySideWidth, 12, 8);
  headingLayout->setContentsMargins(0, 0, 0, 16);
  column->addWidget(heading_);
  contentBox_ = new QWidget(surface_);
  auto* contentLayout = new QVBoxLayout(contentBox_);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  column->addWidget(contentBox_);
  setParams(params);
  refreshEnvironment(true);
}

void ContentCard::setParams(const Params& params) {
  auto* headingLayout = static_cast<HeadingRowLayout*>(heading_->layout());
  if (params.action != params_.action) {
    delete params_.action;
    headingLayout->setTrailing(params.action);
  }
  if (params.content != params_.content) {
    delete params_.content;
    if (params.content) contentBox_->layout()->addWidget(params.content);
  }
  params_ = params;
  const bool hasTitle = !params_.title.isEmpty();
  // Without a title there is no heading row: neither icon nor action shows.
  heading_->setVisible(hasTitle);
  title_->setText(params_.title);
  badge_->setVisible(!params_.icon.isEmpty());
  glyph_->setGlyph(params_.icon);
}

void ContentCard::environmentChanged() {
  const Theme& t = theme();
  static_cast<ContentCardBadge*>(badge_)->fill = withOpacity(t.scheme.primary, 0.07);
  glyph_->setColor(t.scheme.primary);
  title_->setFont(Theme::font(t.text.titleSmall.size > 0 ? t.text.titleSmall.size : 14, 600));
  title_->setTextColor(t.scheme.onSurface);
  update();
}

void ContentCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(theme().scheme.surface);
  p.drawRoundedRect(QRectF(surface_->geometry()), 18, 18);
}

}  // namespace kivo::ui
