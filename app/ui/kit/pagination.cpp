#include "ui/kit/pagination.h"

#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"

#include <QBoxLayout>
#include <QCborMap>
#include <QLocale>
#include <QPainter>

namespace kivo::ui {

namespace {

constexpr int kPaginationPadH = 16;
constexpr int kPaginationPadV = 10;

}  // namespace

KivoPagination::KivoPagination(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  content_ = new QWidget(this);
  box_ = new QBoxLayout(QBoxLayout::LeftToRight, content_);
  box_->setContentsMargins(0, 0, 0, 0);
  summary_ = new Label({}, content_);
  summary_->setWordWrap(true);
  buttons_ = new QWidget(content_);
  auto* row = new QHBoxLayout(buttons_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  previous_ = new KitButton({}, buttons_);
  next_ = new KitButton({}, buttons_);
  row->addWidget(previous_);
  row->addWidget(next_);
  connect(previous_, &QAbstractButton::clicked, this, [this] {
    if (params_.onPage) params_.onPage(params_.page - 1);
  });
  connect(next_, &QAbstractButton::clicked, this, [this] {
    if (params_.onPage) params_.onPage(params_.page + 1);
  });
  apply();
  refreshEnvironment(true);
  TranslationsScope::watch(this, [this] { apply(); });
}

void KivoPagination::setParams(const Params& params) {
  params_ = params;
  apply();
}

QString KivoPagination::summaryText(qint64 page, qint64 lastPage, std::optional<qint64> total) {
  const QLocale locale;
  const Translations& t = Translations::current();
  if (!total) return t(QStringLiteral("common.pagination.page_only"), {{QStringLiteral("page"), locale.toString(page)}});
  return t(QStringLiteral("common.pagination.summary"),
                         {{QStringLiteral("page"), locale.toString(page)},
                          {QStringLiteral("last"), locale.toString(lastPage)},
                          {QStringLiteral("total"), locale.toString(*total)}});
}

bool KivoPagination::oneRow(int innerWidth, double textScale) { return innerWidth >= 420 && 12 * textScale <= 18; }

bool KivoPagination::isShown() const { return params_.lastPage > 1 || params_.alwaysShow; }

void KivoPagination::apply() {
  content_->setVisible(isShown());
  summary_->setText(summaryText(params_.page, params_.lastPage, params_.total));
  const QColor fg = theme().scheme.onSurfaceVariant.isValid() ? theme().scheme.onSurfaceVariant : theme().scheme.onSurface;
  KitButton::Params prev{KitButton::Variant::Text, QStringLiteral("common.pagination.previous"), {},
                         QStringLiteral("arrow_back"), false, fg, 12, false};
  KitButton::Params next{KitButton::Variant::Text, QStringLiteral("common.pagination.next"), {},
                         QStringLiteral("arrow_forward"), false, fg, 12, true};
  previous_->setParams(prev);
  next_->setParams(next);
  previous_->setObjectName(params_.previousKey);
  next_->setObjectName(params_.nextKey);
  const bool hasNext = params_.hasMore ? *params_.hasMore : params_.page < params_.lastPage;
  previous_->setEnabled(params_.enabled && params_.page > 1);
  next_->setEnabled(params_.enabled && hasNext);
  arrange();
  updateGeometry();
  update();
}

void KivoPagination::arrange() {
  const bool row = oneRow(width() - 2 * kPaginationPadH, textScale());
  if (row == oneRow_ && box_->count() > 0) return;
  oneRow_ = row;
  box_->removeWidget(summary_);
  box_->removeWidget(buttons_);
  if (row) {
    box_->setDirection(QBoxLayout::LeftToRight);
    box_->setSpacing(12);
    box_->addWidget(summary_, 1, Qt::AlignVCenter);
    box_->addWidget(buttons_, 0, Qt::AlignVCenter);
  } else {
    box_->setDirection(QBoxLayout::TopToBottom);
    box_->setSpacing(8);
    box_->addWidget(summary_);
    box_->addWidget(buttons_, 0, Qt::AlignRight);
  }
  updateGeometry();
}

QSize KivoPagination::sizeHint() const {
  if (!isShown()) return {0, 0};
  const QSize c = box_->sizeHint();
  const int w = c.width() + 2 * kPaginationPadH;
  // Once laid out, the height at the bar's own width (its fixed vertical
  // policy caps it at this height; the summary may wrap).
  if (testAttribute(Qt::WA_Resized)) return {w, heightForWidth(width())};
  return {w, c.height() + 2 * kPaginationPadV + 1};
}

QSize KivoPagination::minimumSizeHint() const {
  if (!isShown()) return {0, 0};
  return {0, sizeHint().height()};
}

bool KivoPagination::hasHeightForWidth() const { return isShown(); }

int KivoPagination::heightForWidth(int width) const {
  if (!isShown()) return 0;
  const int inner = width - 2 * kPaginationPadH;
  if (oneRow(inner, textScale())) {
    return std::max(summary_->heightForWidth(std::max(1, inner - buttons_->sizeHint().width() - 12)),
                    buttons_->sizeHint().height()) +
           2 * kPaginationPadV + 1;
  }
  return summary_->heightForWidth(std::max(1, inner)) + 8 + buttons_->sizeHint().height() + 2 * kPaginationPadV + 1;
}

void KivoPagination::environmentChanged() {
  const Theme& t = theme();
  summary_->setFont(Theme::font(12));
  summary_->setTextColor(t.scheme.onSurfaceVariant.isValid() ? t.scheme.onSurfaceVariant : t.scheme.onSurface);
  apply();
}

void KivoPagination::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  // Content below the one-pixel line, inside the padding.
  content_->setGeometry(kPaginationPadH, 1 + kPaginationPadV, std::max(0, width() - 2 * kPaginationPadH),
                        std::max(0, height() - 1 - 2 * kPaginationPadV));
  const bool before = oneRow_;
  arrange();
  if (before != oneRow_) updateGeometry();
}

void KivoPagination::paintEvent(QPaintEvent*) {
  if (!isShown()) return;
  const Theme& t = theme();
  QPainter p(this);
  const QColor line = t.scheme.outlineVariant.isValid() ? t.scheme.outlineVariant : t.scheme.onBackground;
  p.fillRect(QRect(0, 0, width(), 1), line);
}

}  // namespace kivo::ui
