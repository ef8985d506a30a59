#include "ui/kit/card.h"

#include "ui/kit/label.h"
#include "ui/kit/scope.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kivo::ui {

KivoCard::KivoCard(Params params, QWidget* parent) : KitWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(1, 1, 1, 1);  // inside the outline
  scope_ = new CardScope(this);
  outer->addWidget(scope_);
  auto* inner = new QVBoxLayout(scope_);
  inner->setSpacing(0);
  setParams(params);
  refreshEnvironment(true);
}

void KivoCard::setParams(const Params& params) {
  auto* inner = static_cast<QVBoxLayout*>(scope_->layout());
  if (params.child != params_.child) {
    if (params_.child) delete params_.child;
    if (params.child) inner->addWidget(params.child);
  }
  inner->setContentsMargins(params.padding);
  params_ = params;
}

QWidget* KivoCard::takeChild() {
  QWidget* child = params_.child;
  params_.child = nullptr;
  if (child) {
    scope_->layout()->removeWidget(child);
    child->setParent(nullptr);
  }
  return child;
}

bool KivoCard::contains(const QWidget* widget) { return findScope<CardScope>(widget) != nullptr; }

void KivoCard::paintEvent(QPaintEvent*) {
  const Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor outline = t.scheme.outlineVariant.isValid() ? t.scheme.outlineVariant : t.scheme.onBackground;
  p.setPen(QPen(outline, 1));
  p.setBrush(t.scheme.surface);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), t.cardRadius, t.cardRadius);
}

KivoCardHeader::KivoCardHeader(const QString& title, QWidget* parent) : KitWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 12, 16, 13);
  title_ = new Label(title, this);
  title_->setWordWrap(true);
  layout->addWidget(title_);
  refreshEnvironment(true);
}

void KivoCardHeader::setTitle(const QString& title) { title_->setText(title); }

void KivoCardHeader::environmentChanged() {
  title_->setFont(Theme::font(16, 600));
  title_->setTextColor(theme().scheme.onSurface);
  update();
}

void KivoCardHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(QRect(0, height() - 1, width(), 1), theme().scheme.outlineVariant);
}

}  // namespace kivo::ui
