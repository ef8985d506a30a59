#include "ui/shell/breadcrumbs.h"

#include "core/i18n/text.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/navigator.h"
#include "ui/kit/tokens.h"
#include "ui/theme/icons.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace kivo::ui {

namespace breadcrumbs_detail {

constexpr qreal kCrumbText = 13;
constexpr int kPartGap = 2;

// Shares `room` among the crumbs: each gets its least width, then what is
// left goes out in equal parts, none beyond what its label wants, so short
// labels stay whole while long ones elide. Below the sum of the least
// widths every crumb shrinks in proportion.
QList<int> crumbWidths(const QList<int>& want, const QList<int>& least, int room) {
  QList<int> widths = least;
  int leastSum = 0;
  for (int w : least) leastSum += w;
  if (room <= leastSum) {
    for (int& w : widths) w = leastSum > 0 ? int(qint64(w) * std::max(0, room) / leastSum) : 0;
    return widths;
  }
  int left = room - leastSum;
  while (left > 0) {
    int open = 0;
    for (int i = 0; i < widths.size(); ++i) open += widths[i] < want[i];
    if (open == 0) break;
    const int share = std::max(1, left / open);
    for (int i = 0; i < widths.size() && left > 0; ++i) {
      const int add = std::min({share, want[i] - widths[i], left});
      if (add <= 0) continue;
      widths[i] += add;
      left -= add;
    }
  }
  return widths;
}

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
    // Rounded up: a label given its rounded-down width would be elided.
    const QFontMetricsF fm(Theme::font(kCrumbText));
    return {int(std::ceil(fm.horizontalAdvance(text()))) + 12, int(std::ceil(fm.height())) + 8};
  }
  QSize minimumSizeHint() const override {
    const QFontMetrics fm(Theme::font(kCrumbText));
    const QSize whole = sizeHint();
    return {std::min(whole.width(), fm.horizontalAdvance(QStringLiteral("…")) + 12), whole.height()};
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
               QFontMetricsF(f).elidedText(text(), Qt::ElideRight, box.width()));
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
  title_ = new Label({}, this);
  title_->setElideMode(Qt::ElideRight);
  title_->setObjectName(QStringLiteral("breadcrumbs-title"));
  title_->setAccessibleDescription(QStringLiteral("heading"));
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
  for (const KivoCrumb& c : params_.ancestors) {
    auto* button = new breadcrumbs_detail::CrumbButton(c.label, bool(c.until), this);
    if (c.until) {
      const KivoCrumb crumb = c;
      connect(button, &QAbstractButton::clicked, this, [this, crumb] { KivoBreadcrumb::follow(this, crumb); });
    }
    auto* chevron = new IconView(QStringLiteral("chevron_right"), 16, tokens().mutedText, this);
    button->show();
    chevron->show();
    buttons_.append(button);
    parts_ << button << chevron;
  }
  title_->setText(params_.title);
  updateGeometry();
  placeParts();
}

int KivoBreadcrumbs::titleWidth() const {
  return int(std::ceil(QFontMetricsF(title_->font()).horizontalAdvance(params_.title))) + 2;
}

void KivoBreadcrumbs::placeParts() {
  // The page's own title takes the room it needs first; the crumbs share
  // what is left and elide, and the title elides only once every crumb is
  // down to its least width.
  const int w = width();
  int fixed = breadcrumbs_detail::kPartGap * int(parts_.size());
  QList<int> want;
  QList<int> least;
  int leastSum = 0;
  // The parts alternate: a crumb, then its chevron.
  for (qsizetype i = 0; i < parts_.size(); ++i) {
    QWidget* part = parts_[i];
    if (i % 2 == 0) {
      want.append(part->sizeHint().width());
      least.append(part->minimumSizeHint().width());
      leastSum += least.last();
    } else {
      fixed += part->sizeHint().width();
    }
  }
  const int title = std::clamp(w - fixed - leastSum, 0, titleWidth());
  const QList<int> crumbs = breadcrumbs_detail::crumbWidths(want, least, w - fixed - title);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  int x = 0;
  auto put = [&](QWidget* widget, int width) {
    const int height = std::min(this->height(), widget->sizeHint().height());
    const QRect box(x, (this->height() - height) / 2, width, height);
    widget->setGeometry(rtl ? QRect(w - box.right() - 1, box.top(), box.width(), box.height()) : box);
    x += width;
  };
  for (qsizetype i = 0; i < parts_.size(); ++i) {
    QWidget* part = parts_[i];
    put(part, i % 2 == 0 ? crumbs[i / 2] : part->sizeHint().width());
    x += breadcrumbs_detail::kPartGap;
  }
  put(title_, title);
}

void KivoBreadcrumbs::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  placeParts();
}

QSize KivoBreadcrumbs::sizeHint() const {
  const int spacing = breadcrumbs_detail::kPartGap;
  int width = 0;
  int height = QFontMetrics(title_->font()).height();
  for (QWidget* part : parts_) {
    const QSize hint = part->sizeHint();
    width += hint.width() + spacing;
    height = std::max(height, hint.height());
  }
  width += titleWidth();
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
  placeParts();
}

}  // namespace kivo::ui
