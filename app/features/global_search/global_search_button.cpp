#include "features/global_search/global_search_button.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "core/global_search/global_search.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "features/global_search/search_scope.h"
#include "ui/kit/controls.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

namespace kivo::features {

namespace global_search_button_detail {

// A button drawn like a search field: icon, placeholder, shortcut badge.
class SearchFieldButton : public QAbstractButton {
 public:
  explicit SearchFieldButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
  }
  QSize sizeHint() const override {
    const QFontMetrics metrics(ui::Theme::font(13));
    return {240, std::max(32, metrics.height() + 14)};
  }
  QSize minimumSizeHint() const override { return {120, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ui::Theme& theme = ui::Theme::of(this);
    const Translations& t = TranslationsScope::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(hasFocus() ? theme.scheme.primary : theme.scheme.outlineVariant, 1));
    painter.setBrush(underMouse() && isEnabled() ? theme.scheme.surfaceContainerHigh : theme.scheme.surfaceContainerLow);
    painter.drawRoundedRect(box, 6, 6);
    const QColor muted = theme.scheme.onSurfaceVariant;
    const int iconSize = 16;
    ui::icons::paint(&painter, QRectF(10, (height() - iconSize) / 2.0, iconSize, iconSize), QStringLiteral("search"), iconSize, muted);

    const QFont badgeFont = ui::Theme::font(11, 500);
    const QString badge = global_search::globalSearchShortcut(t);
    const QFontMetrics badgeMetrics(badgeFont);
    const int badgeWidth = badgeMetrics.horizontalAdvance(badge) + 12;
    const int badgeHeight = badgeMetrics.height() + 4;
    const QRectF badgeBox(width() - badgeWidth - 8, (height() - badgeHeight) / 2.0, badgeWidth, badgeHeight);
    painter.setPen(QPen(theme.scheme.outlineVariant, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(badgeBox, 4, 4);
    painter.setFont(badgeFont);
    painter.setPen(muted);
    painter.drawText(badgeBox, Qt::AlignCenter, badge);

    const QFont textFont = ui::Theme::font(13);
    painter.setFont(textFont);
    const QRect textBox(10 + iconSize + 8, 0, int(badgeBox.left()) - (10 + iconSize + 8) - 8, height());
    const QString text = QFontMetrics(textFont).elidedText(t(QStringLiteral("shell_nav.palette.placeholder")),
                                                           Qt::ElideRight, std::max(0, textBox.width()));
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, text);
  }
};

}  // namespace global_search_button_detail

GlobalSearchButton::GlobalSearchButton(bool compact, QWidget* parent) : KitWidget(parent), compact_(compact) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  if (compact_) {
    button_ = new ui::KitIconButton({QStringLiteral("search"), QStringLiteral("shell_nav.palette.open"), {}}, this);
    button_->setObjectName(QStringLiteral("global-search-mobile"));
  } else {
    button_ = new global_search_button_detail::SearchFieldButton(this);
    button_->setObjectName(QStringLiteral("global-search-button"));
    button_->setAccessibleName(TranslationsScope::of(this)(QStringLiteral("shell_nav.palette.placeholder")));
  }
  connect(button_, &QAbstractButton::clicked, this, &GlobalSearchButton::open);
  row->addWidget(button_);
  refreshEnvironment(true);
}

void GlobalSearchButton::environmentChanged() {
  attach();
  KitWidget::environmentChanged();
}

void GlobalSearchButton::showEvent(QShowEvent* event) {
  // The scope above is settled once the button is shown in its tree.
  attach();
  KitWidget::showEvent(event);
}

void GlobalSearchButton::attach() {
  SearchScope* scope = SearchScope::of(this);
  if (scope != scope_) {
    QObject::disconnect(scopeChanged_);
    scope_ = scope;
    if (scope) scopeChanged_ = connect(scope, &SearchScope::changed, this, [this] { attach(); });
  }
  button_->setEnabled(scope_ && scope_->open());
}

void GlobalSearchButton::open() {
  attach();
  if (!scope_) return;
  if (const std::function<void()> fn = scope_->open()) fn();
}

}  // namespace kivo::features
