#include "ui/kit/panel.h"

#include "ui/kit/divider.h"
#include "ui/kit/heading_row_layout.h"
#include "ui/kit/label.h"

#include <QVBoxLayout>

namespace kivo::ui {

KivoPanel::KivoPanel(Params params, QWidget* parent) : KitWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  card_ = new KivoCard({content, {}}, this);
  outer->addWidget(card_);

  header_ = new QWidget(content);
  auto* heading = new QWidget(header_);
  auto* headingColumn = new QVBoxLayout(heading);
  headingColumn->setContentsMargins(0, 0, 0, 0);
  headingColumn->setSpacing(2);
  title_ = new Label({}, heading);
  title_->setWordWrap(true);
  subtitle_ = new Label({}, heading);
  subtitle_->setWordWrap(true);
  headingColumn->addWidget(title_);
  headingColumn->addWidget(subtitle_);
  auto* headerLayout = new HeadingRowLayout(header_, heading, kSideBySideWidth, 12, 8);
  headerLayout->setContentsMargins(16, 10, 16, 10);
  column->addWidget(header_);
  column->addWidget(new KitDivider(0, 1.0, content));
  body_ = new QWidget(content);
  body_->setLayout(new QVBoxLayout);
  body_->layout()->setContentsMargins(0, 0, 0, 0);
  column->addWidget(body_, 1);
  setParams(params);
  refreshEnvironment(true);
}

void KivoPanel::setParams(const Params& params) {
  title_->setText(params.title);
  subtitle_->setText(params.subtitle);
  subtitle_->setVisible(!params.subtitle.isEmpty());
  auto* headerLayout = static_cast<HeadingRowLayout*>(header_->layout());
  if (params.trailing != params_.trailing) {
    if (params_.trailing) delete params_.trailing;
    headerLayout->setTrailing(params.trailing);
    if (params.trailing) params.trailing->show();
  }
  if (params.child != params_.child) {
    if (params_.child) delete params_.child;
    if (params.child) body_->layout()->addWidget(params.child);
  }
  body_->layout()->setContentsMargins(params.padding);
  params_ = params;
}

void KivoPanel::environmentChanged() {
  const Theme& t = theme();
  title_->setFont(Theme::font(13, 600));
  title_->setTextColor(t.scheme.onSurface);
  subtitle_->setFont(Theme::font(11));
  subtitle_->setTextColor(t.scheme.onSurfaceVariant);
}

}  // namespace kivo::ui
