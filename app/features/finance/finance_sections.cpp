#include "features/finance/finance_sections.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "ui/kit/label.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

namespace kivo::finance {

FinanceSection::FinanceSection(Params params, QWidget* parent) : KitWidget(parent) {
  setObjectName(QStringLiteral("finance-section"));
  auto* column = new QVBoxLayout(this);
  // 20 below the card, 16 inside it.
  column->setContentsMargins(16, 14, 16, 16 + 20);
  column->setSpacing(6);
  auto* titleRow = new QHBoxLayout;
  title_ = new ui::Label(params.title, this);
  title_->setObjectName(QStringLiteral("finance-section-title"));
  title_->setWordWrap(true);
  titleRow->addWidget(title_, 1);
  if (params.trailing) {
    params.trailing->setParent(this);
    titleRow->addWidget(params.trailing, 0, Qt::AlignVCenter);
  }
  column->addLayout(titleRow);
  if (!params.subtitle.isEmpty()) {
    subtitle_ = new ui::Label(params.subtitle, this);
    subtitle_->setObjectName(QStringLiteral("finance-section-subtitle"));
    subtitle_->setWordWrap(true);
    column->addWidget(subtitle_);
  }
  if (params.child) {
    params.child->setParent(this);
    column->addSpacing(6);
    column->addWidget(params.child);
  }
  refreshEnvironment(true);
}

void FinanceSection::environmentChanged() {
  const ui::Theme& theme = ui::Theme::of(this);
  title_->setTextStyle(theme.text.titleMedium, theme.scheme.onSurface);
  if (subtitle_) subtitle_->setTextStyle(theme.text.bodySmall, theme.scheme.onSurfaceVariant);
  update();
}

void FinanceSection::paintEvent(QPaintEvent*) {
  const ui::Theme& theme = ui::Theme::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(theme.scheme.outlineVariant, 1));
  painter.setBrush(theme.scheme.surface);
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -20.5), theme.cardRadius, theme.cardRadius);
}

FinanceNotice::FinanceNotice(QString message, bool error, QWidget* parent)
    : KitWidget(parent), message_(std::move(message)), error_(error) {
  setObjectName(QStringLiteral("finance-notice"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(10);
  icon_ = new ui::IconView(QStringLiteral("info_outline"), 18, {}, this);
  row->addWidget(icon_, 0, Qt::AlignTop);
  text_ = new ui::Label(QString(), this);
  text_->setWordWrap(true);
  row->addWidget(text_, 1);
  TranslationsScope::watch(this, [this] { retranslate(); });
  refreshEnvironment(true);
  retranslate();
}

void FinanceNotice::setMessage(const QString& message, bool error) {
  message_ = message;
  error_ = error;
  environmentChanged();
  retranslate();
}

QString FinanceNotice::shownText() const { return text_->fullText(); }

void FinanceNotice::retranslate() { text_->setText(TranslationsScope::of(this).orRaw(message_)); }

void FinanceNotice::environmentChanged() {
  const ui::Theme& theme = ui::Theme::of(this);
  const QColor on = error_ ? theme.scheme.onErrorContainer : theme.scheme.onPrimaryContainer;
  icon_->setColor(on);
  text_->setTextStyle(theme.text.bodyMedium, on);
  update();
}

void FinanceNotice::paintEvent(QPaintEvent*) {
  const ui::Theme& theme = ui::Theme::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(error_ ? theme.scheme.errorContainer : theme.scheme.primaryContainer);
  painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

}  // namespace kivo::finance
