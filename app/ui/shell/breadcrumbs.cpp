#include "ui/shell/breadcrumbs.h"

#include "core/i18n/text.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/navigator.h"
#include "ui/kit/tokens.h"
#include "ui/theme/icons.h"

#include <QHBoxLayout>
#include <QPainter>

namespace kivo::ui {

namespace breadcrumbs_detail {

constexpr qreal kCrumbText = 13;

// An ancestor: its label in muted text on one line, elided when short of
// room; tappable (with a hover wash) when it leads somewhere.
class CrumbButton : public KitControl {
 public:
  CrumbButton(const QString& label, bool tappable, QWidget* parent) : KitControl(parent) {
    setText(label);
    setToolTip(label);
    setAccessibleName(label);
    setEnabled(tappable);
    setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override {
    const QFontMetrics fm(Theme::font(kCrumbText));
    return {fm.horizontalAdvance(text()) + 12, fm.height() + 8};
  }
  QSize minimumSizeHint() const override {
    const QFontMetrics fm(Theme::font(kCrumbText));
    return {std::min(sizeHint().width(), fm.horizontalAdvance(QStringLiteral("…")) + 12), fm.height() + 8};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& t = theme();
    QPainter p(this);
    if (isEnabled() && (hovered_ || isDown())) {
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(withOpacity(t.scheme.onSurface, isDown() ? 0.10 : 0.06));
      p.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    if (isEnabled()) paintFocusRing(&p, QRectF(rect()), 4);
    const QFont f = Theme::font(kCrumbText);
    p.setFont(f);
    p.setPen(t.tokensOrDefault().mutedText);
    const QRect box = rect().adjusted(6, 0, -6, 0);
    p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               QFontMetrics(f).elidedText(text(), Qt::ElideRight, box.width()));
  }
};

}  // namespace breadcrumbs_detail

KivoCrumb KivoBreadcrumb::toRoute(const QWidget* context, const QString& label) {
  QPointer<Navigator> nav = Navigator::of(context);
  QPointer<Route> route = Navigator::routeOf(context);
  if (!nav || !route) return {label, {}};
  return {label, [nav, route](Route* top) {
            // Nothing to go back to: stop at once (pop nothing).
            if (!nav || !route || !route->isActive() || !top || top->navigator() != route->navigator()) return true;
            return top == route;
          }};
}

void KivoBreadcrumb::follow(const QWidget* from, const KivoCrumb& crumb) {
  if (!crumb.until) return;
  if (Navigator* nav = Navigator::of(from)) nav->popUntil(crumb.until);
}

QList<ShellCrumb> KivoBreadcrumb::forShell(const QWidget* from, const QList<KivoCrumb>& ancestors) {
  QList<ShellCrumb> out;
  QPointer<const QWidget> guard(from);
  for (const KivoCrumb& c : ancestors) {
    ShellCrumb crumb{c.label, {}};
    if (c.until) {
      crumb.onPressed = [guard, c] {
        if (guard) follow(guard, c);
      };
    }
    out.append(crumb);
  }
  return out;
}

KivoBreadcrumbs::KivoBreadcrumbs(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  title_ = new Label({}, this);
  title_->setElideMode(Qt::ElideRight);
  title_->setObjectName(QStringLiteral("breadcrumbs-title"));
  title_->setAccessibleDescription(QStringLiteral("heading"));
  row->addWidget(title_, 2);
  setAccessibleName(i18n::text(QStringLiteral("navigation.breadcrumbs")));
  rebuild();
  refreshEnvironment(true);
}

void KivoBreadcrumbs::setParams(const Params& params) {
  params_ = params;
  rebuild();
}

void KivoBreadcrumbs::rebuild() {
  qDeleteAll(parts_);
  parts_.clear();
  buttons_.clear();
  auto* row = static_cast<QHBoxLayout*>(layout());
  int at = 0;
  for (const KivoCrumb& c : params_.ancestors) {
    auto* button = new breadcrumbs_detail::CrumbButton(c.label, bool(c.until), this);
    if (c.until) {
      const KivoCrumb crumb = c;
      connect(button, &QAbstractButton::clicked, this, [this, crumb] { KivoBreadcrumb::follow(this, crumb); });
    }
    auto* chevron = new IconView(QStringLiteral("chevron_right"), 16, tokens().mutedText, this);
    row->insertWidget(at++, button, 1);
    row->insertWidget(at++, chevron, 0, Qt::AlignVCenter);
    buttons_.append(button);
    parts_ << button << chevron;
  }
  title_->setText(params_.title);
  updateGeometry();
}

QSize KivoBreadcrumbs::sizeHint() const {
  const int spacing = layout()->spacing();
  int width = 0;
  int height = QFontMetrics(title_->font()).height();
  for (QWidget* part : parts_) {
    const QSize hint = part->sizeHint();
    width += hint.width() + spacing;
    height = std::max(height, hint.height());
  }
  width += QFontMetrics(title_->font()).horizontalAdvance(params_.title) + 2;
  return {width, height};
}

QSize KivoBreadcrumbs::minimumSizeHint() const { return {0, sizeHint().height()}; }

void KivoBreadcrumbs::environmentChanged() {
  title_->setFont(Theme::font(breadcrumbs_detail::kCrumbText + 2, 600));
  title_->setTextColor(theme().scheme.onSurface);
  for (QWidget* w : parts_) {
    if (auto* chevron = qobject_cast<IconView*>(w)) chevron->setColor(tokens().mutedText);
    w->update();
  }
  updateGeometry();
}

}  // namespace kivo::ui
