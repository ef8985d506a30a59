#include "ui/kit/page_body.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace kivo::ui {

KivoPageBody::KivoPageBody(Params params, QWidget* parent) : KitWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  content_ = new QWidget;
  content_->setAutoFillBackground(false);
  column_ = new QVBoxLayout(content_);
  column_->setSpacing(16);
  column_->addStretch(1);
  scroll_->setWidget(content_);
  content_->setAutoFillBackground(false);  // setWidget turns it on
  outer->addWidget(scroll_);
  setParams(params);
  refreshEnvironment(true);
}

void KivoPageBody::setParams(const Params& params) {
  for (QWidget* old : params_.children)
    if (!params.children.contains(old)) delete old;
  params_ = params;
  for (int i = 0; i < params_.children.size(); ++i) {
    QWidget* c = params_.children[i];
    column_->removeWidget(c);
    column_->insertWidget(i, c);
    c->show();
  }
}

void KivoPageBody::environmentChanged() {
  const int pad = desktopLayout() ? 16 : 8;
  column_->setContentsMargins(pad, pad, pad, pad);
  QPalette p = scroll_->viewport()->palette();
  p.setColor(QPalette::Window, theme().scaffoldBackground);
  scroll_->viewport()->setPalette(p);
  scroll_->viewport()->setAutoFillBackground(true);
}

}  // namespace kivo::ui
