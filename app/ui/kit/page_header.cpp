#include "ui/kit/page_header.h"

#include "ui/kit/controls.h"
#include "ui/kit/filter_wrap.h"
#include "ui/kit/label.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page_actions.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>

namespace kivo::ui {

namespace {

// One crumb of the header's own trail: its label in small muted text;
// tappable (with a hover wash) when it leads somewhere.
class PageHeaderCrumb : public KitControl {
 public:
  PageHeaderCrumb(const QString& label, bool tappable, QWidget* parent) : KitControl(parent), tappable_(tappable) {
    setText(label);
    setAccessibleName(label);
    setFocusPolicy(tappable ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  bool tappable() const { return tappable_; }
  QSize sizeHint() const override {
    const QFont f = Theme::font(11);
    const QFontMetrics fm(f);
    return {fm.horizontalAdvance(text()) + 4, std::max(fm.height(), int(std::ceil(f.pixelSize() * 1.2))) + 4};
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& t = theme();
    QPainter p(this);
    if (tappable_ && (hovered_ || isDown())) {
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(withOpacity(t.scheme.onSurface, isDown() ? 0.10 : 0.06));
      p.drawRoundedRect(QRectF(rect()), 3, 3);
    }
    if (tappable_) paintFocusRing(&p, QRectF(rect()), 3);
    p.setFont(Theme::font(11));
    p.setPen(t.tokensOrDefault().mutedText);
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (tappable_) KitControl::mousePressEvent(e);
  }

 private:
  bool tappable_;
};

}  // namespace

KivoPageHeader::KivoPageHeader(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 1);  // the bottom line
  outer->setSpacing(0);
  body_ = new QWidget;
  compact_ = new KivoCompactControls(body_, this);
  outer->addWidget(compact_);

  titleArea_ = new QWidget(body_);
  auto* titleRow = new QHBoxLayout(titleArea_);
  titleRow->setContentsMargins(0, 0, 0, 0);
  titleRow->setSpacing(4);
  back_ = new KitIconButton({QStringLiteral("arrow_back"), QStringLiteral("Back"), {}}, titleArea_);
  back_->setObjectName(QStringLiteral("page-header-back"));
  connect(back_, &QAbstractButton::clicked, this, [this] { back(); });
  titleRow->addWidget(back_, 0, Qt::AlignVCenter);
  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  crumbs_ = new KivoScrollRow(0, false, titleArea_);
  column->addWidget(crumbs_);
  title_ = new Label({}, titleArea_);
  title_->setElideMode(Qt::ElideRight);
  column->addWidget(title_);
  titleRow->addLayout(column, 1);
  for (QWidget* a : params_.actions) a->setParent(body_);
  rebuildTitleArea();
  arrange(true);
  refreshEnvironment(true);
}

KivoPageHeader::~KivoPageHeader() = default;

void KivoPageHeader::setParams(const Params& params) {
  // Actions out of their container first, so that it can be rebuilt.
  for (QWidget* a : params_.actions) a->setParent(body_);
  for (QWidget* old : params_.actions)
    if (!params.actions.contains(old)) delete old;
  params_ = params;
  for (QWidget* a : params_.actions) a->setParent(body_);
  rebuildTitleArea();
  arrange(true);
}

bool KivoPageHeader::inShell() const {
  ShellTitleScope* scope = ShellTitleScope::maybeOf(this);
  return scope && scope->controller();
}

QWidget* KivoPageHeader::crumbLine() const { return crumbs_; }

int KivoPageHeader::horizontalPadding() const { return desktopShellLayout() ? 16 : 12; }

void KivoPageHeader::popUntil(const std::function<bool(Route*)>& until) {
  if (Navigator* nav = Navigator::of(this)) nav->popUntil(until);
}

void KivoPageHeader::back() {
  for (auto it = params_.crumbs.crbegin(); it != params_.crumbs.crend(); ++it) {
    if (it->until) {
      popUntil(it->until);
      return;
    }
  }
  Navigator* nav = Navigator::of(this);
  if (nav && nav->canPop()) nav->maybePop();
}

ShellTitle KivoPageHeader::shellTitleValue() const {
  ShellTitle t;
  t.text = params_.title;
  t.breadcrumbs = desktopShellLayout();
  if (t.breadcrumbs) {
    QPointer<const KivoPageHeader> guard(this);
    for (const KivoCrumb& c : params_.crumbs) {
      ShellCrumb crumb{c.label, {}};
      if (c.until) {
        auto until = c.until;
        crumb.onPressed = [guard, until] {
          if (guard) const_cast<KivoPageHeader*>(guard.data())->popUntil(until);
        };
      }
      t.ancestors.append(crumb);
    }
  }
  return t;
}

void KivoPageHeader::rebuildTitleArea() {
  for (QWidget* v : crumbViews_) delete v;
  crumbViews_.clear();
  for (int i = 0; i < params_.crumbs.size(); ++i) {
    if (i > 0) {
      auto* separator = new PageHeaderCrumb(QStringLiteral(" \u203A "), false, nullptr);
      separator->setAccessibleName(QString());
      crumbs_->add(separator);
      crumbViews_.append(separator);
    }
    const KivoCrumb& c = params_.crumbs[i];
    auto* view = new PageHeaderCrumb(c.label, bool(c.until), nullptr);
    if (c.until) {
      auto until = c.until;
      connect(view, &QAbstractButton::clicked, this, [this, until] { popUntil(until); });
    }
    crumbs_->add(view);
    crumbViews_.append(view);
  }
  title_->setText(params_.title);
  if (shellTitle_) shellTitle_->setTitle(shellTitleValue());
}

KivoPageHeader::Arrangement KivoPageHeader::arrangementFor(int innerWidth) const {
  if (inShell() && !desktopShellLayout()) return Arrangement::ShellNarrow;
  if (params_.stackActions && innerWidth < 600 && !params_.actions.isEmpty()) return Arrangement::Stacked;
  return Arrangement::Row;
}

void KivoPageHeader::arrange(bool force) {
  const bool shell = inShell();
  const bool wide = desktopShellLayout();
  const int pad = horizontalPadding();
  const Arrangement mode = arrangementFor(width() - 2 * pad);
  if (built_ && !force && mode == arrangement_ && shell == builtInShell_ && wide == builtWide_) return;
  built_ = true;
  arrangement_ = mode;
  builtInShell_ = shell;
  builtWide_ = wide;

  for (QWidget* a : params_.actions) a->setParent(body_);
  delete actionsView_;
  actionsView_ = nullptr;
  delete body_->layout();

  // In the shell the shell's bar shows the title and trail.
  QWidget* lead = titleArea_;
  if (shell) {
    titleArea_->hide();
    if (!shellTitle_) {
      shellTitle_ = new ShellPageTitle(shellTitleValue(), body_);
    } else {
      shellTitle_->setTitle(shellTitleValue());
    }
    shellTitle_->show();
    lead = shellTitle_;
  } else {
    delete shellTitle_;
    shellTitle_ = nullptr;
    titleArea_->show();
  }
  back_->setVisible(params_.showBack && !shell);
  crumbs_->setVisible(wide && !params_.crumbs.isEmpty());

  const bool hasActions = !params_.actions.isEmpty();
  auto actionsLine = [this](bool alignEnd) {
    auto* line = new KivoScrollRow(8, alignEnd, body_);
    line->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    for (QWidget* a : params_.actions) line->add(a);
    return line;
  };
  switch (mode) {
    case Arrangement::ShellNarrow: {
      auto* column = new QVBoxLayout(body_);
      column->setContentsMargins(pad, 0, pad, 0);
      column->setSpacing(0);
      column->addWidget(lead);
      column->addSpacing(8);
      if (params_.stackActions) {
        actionsView_ = new QWidget(body_);
        auto* flow = new FlowLayout(actionsView_, 8, 8);
        for (QWidget* a : params_.actions) {
          flow->addWidget(a);
          a->show();
        }
      } else {
        actionsView_ = actionsLine(false);
      }
      column->addWidget(actionsView_);
      column->addSpacing(8);
      break;
    }
    case Arrangement::Stacked: {
      auto* column = new QVBoxLayout(body_);
      column->setContentsMargins(pad, 0, pad, 0);
      column->setSpacing(0);
      column->addSpacing(6);
      column->addWidget(lead);
      column->addSpacing(6);
      actionsView_ = actionsLine(true);
      column->addWidget(actionsView_);
      break;
    }
    case Arrangement::Row: {
      auto* row = new QHBoxLayout(body_);
      row->setContentsMargins(pad, 0, pad, 0);
      row->setSpacing(0);
      row->addWidget(lead, 1, Qt::AlignVCenter);
      if (hasActions) {
        row->addSpacing(12);
        actionsView_ = actionsLine(true);
        row->addWidget(actionsView_, 0, Qt::AlignVCenter);
      }
      break;
    }
  }
  if (actionsView_) actionsView_->show();
  body_->setMinimumHeight(shell && !hasActions ? 0 : 44);
  updateGeometry();
}

void KivoPageHeader::environmentChanged() {
  const Theme& t = theme();
  title_->setFont(Theme::font(18, 600));
  title_->setTextColor(t.scheme.onSurface);
  // One line at line height 1.2.
  title_->setFixedHeight(std::max(QFontMetrics(title_->font()).height(), int(std::ceil(title_->font().pixelSize() * 1.2))));
  arrange(false);
  if (shellTitle_) shellTitle_->setTitle(shellTitleValue());
  update();
}

bool KivoPageHeader::event(QEvent* event) {
  if (built_ && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)) arrange(false);
  return KitWidget::event(event);
}

void KivoPageHeader::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  arrange(false);
}

void KivoPageHeader::paintEvent(QPaintEvent*) {
  const Theme& t = theme();
  QPainter p(this);
  p.fillRect(rect(), t.scheme.surface);
  const QColor line = t.scheme.outlineVariant.isValid() ? t.scheme.outlineVariant : t.scheme.onBackground;
  p.fillRect(QRect(0, height() - 1, width(), 1), line);
}

}  // namespace kivo::ui
