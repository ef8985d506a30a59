#include "features/finance/finance_sections.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "ui/kit/label.h"
#include "ui/theme/icons.h"

namespace kivo::finance {

FinanceSection::FinanceSection(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  auto* outer = new QVBoxLayout(this);
  // The card's own padding, and the 20 below it.
  outer->setContentsMargins(16, 14, 16, 16 + 20);
  outer->setSpacing(2);
  auto* titleRow = new QHBoxLayout;
  title_ = new ui::Label(params_.title, this);
  title_->setObjectName(QStringLiteral("finance-section-title"));
  title_->setWordWrap(true);
  titleRow->addWidget(title_, 1);
  if (params_.trailing) {
    params_.trailing->setParent(this);
    titleRow->addWidget(params_.trailing, 0, Qt::AlignVCenter);
  }
  outer->addLayout(titleRow);
  subtitle_ = new ui::Label(params_.subtitle, this);
  subtitle_->setObjectName(QStringLiteral("finance-section-subtitle"));
  subtitle_->setWordWrap(true);
  subtitle_->setVisible(!params_.subtitle.isEmpty());
  outer->addWidget(subtitle_);
  if (params_.child) {
    outer->addSpacing(10);
    params_.child->setParent(this);
    outer->addWidget(params_.child);
  }
  refreshEnvironment(true);
}

void FinanceSection::environmentChanged() {
  const ui::Theme& th = theme();
  title_->setTextStyle(th.text.titleMedium, th.scheme.onSurface);
  subtitle_->setFont(ui::Theme::font(12));
  subtitle_->setTextColor(th.scheme.onSurfaceVariant);
  update();
}

void FinanceSection::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(theme().scheme.outlineVariant, 1));
  p.setBrush(theme().scheme.surface);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - 20), 10, 10);
}

FinanceNotice::FinanceNotice(const QString& message, bool error, QWidget* parent)
    : KitWidget(parent), message_(message), error_(error) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(10);
  icon_ = new ui::IconView(QStringLiteral("info"), 18, {}, this);
  row->addWidget(icon_, 0, Qt::AlignTop);
  text_ = new ui::Label(QString(), this);
  text_->setObjectName(QStringLiteral("finance-notice-text"));
  text_->setWordWrap(true);
  row->addWidget(text_, 1);
  TranslationsScope::watch(this, [this] { text_->setText(shownText()); });
  text_->setText(shownText());
  refreshEnvironment(true);
}

QString FinanceNotice::shownText() const { return TranslationsScope::of(this).orRaw(message_); }

void FinanceNotice::environmentChanged() {
  const ui::Theme& th = theme();
  const QColor fg = error_ ? th.scheme.onErrorContainer : th.scheme.onSurface;
  text_->setFont(ui::Theme::font(13));
  text_->setTextColor(fg);
  icon_->setColor(error_ ? th.scheme.error : th.scheme.primary);
  update();
}

void FinanceNotice::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(error_ ? theme().scheme.errorContainer : theme().scheme.surfaceContainer);
  p.drawRoundedRect(QRectF(rect()), 8, 8);
}

}  // namespace kivo::finance

namespace kivo::finance_documents {

QString financeMessage(const QString& message, const Translations& translations, const QCborMap& arguments) {
  if (!translations.has(message)) return message;
  QCborMap translated;
  for (auto it = arguments.begin(); it != arguments.end(); ++it)
    translated.insert(it.key(), it.value().isString() ? QCborValue(translations.orRaw(it.value().toString())) : it.value());
  return translations(message, translated);
}

}  // namespace kivo::finance_documents
