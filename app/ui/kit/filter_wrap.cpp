#include "ui/kit/filter_wrap.h"

#include "ui/kit/input.h"
#include "ui/kit/add_action.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/tabs.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>

namespace kivo::ui {

namespace filter_wrap {

namespace {

bool isPlainContainer(const QWidget* w) { return w && w->metaObject() == &QWidget::staticMetaObject; }

bool isRowOrWrap(const QLayout* l) {
  if (qobject_cast<const FlowLayout*>(l)) return true;
  auto* box = qobject_cast<const QBoxLayout*>(l);
  return box && (box->direction() == QBoxLayout::LeftToRight || box->direction() == QBoxLayout::RightToLeft);
}

QList<QWidget*> layoutWidgets(const QLayout* l) {
  QList<QWidget*> out;
  for (int i = 0; i < l->count(); ++i)
    if (QWidget* w = l->itemAt(i)->widget()) out.append(w);
  return out;
}

}  // namespace

QWidget* inner(QWidget* view) {
  while (isPlainContainer(view)) {
    QLayout* l = view->layout();
    if (!l || isRowOrWrap(l) || l->count() != 1 || !l->itemAt(0)->widget()) break;
    view = l->itemAt(0)->widget();
  }
  return view;
}

bool isAddKey(const QString& key) {
  static const QRegularExpression rule(QStringLiteral("(^|-)(create|new|add)(-|$)"));
  return rule.match(key).hasMatch();
}

std::optional<ShellAction> asAdd(QWidget* view) {
  QWidget* in = inner(view);
  if (auto* add = qobject_cast<KivoAddAction*>(in)) return add->action();
  // A labelled button whose content is only its text (no icon).
  if (auto* b = qobject_cast<KitButton*>(in); b && b->params().icon.isEmpty() && !b->text().isEmpty() &&
                                              isAddKey(b->objectName())) {
    QPointer<KitButton> guard(b);
    return ShellAction{ShellAction::Kind::Add, b->text(), QStringLiteral("add"), std::nullopt, b->objectName(),
                       [guard] {
                         if (guard) guard->click();
                       }};
  }
  return std::nullopt;
}

bool isTrack(QWidget* view) { return qobject_cast<SelectionTrack*>(inner(view)) != nullptr; }

bool keyed(QWidget* view) {
  auto* edit = qobject_cast<QLineEdit*>(inner(view));
  return edit && edit->objectName().contains(QLatin1String("search"));
}

bool choiceGroup(QWidget* view) {
  QWidget* in = inner(view);
  if (!isPlainContainer(in) || !in->layout() || !isRowOrWrap(in->layout())) return false;
  const QList<QWidget*> children = layoutWidgets(in->layout());
  if (children.isEmpty()) return false;
  for (QWidget* c : children)
    if (kind(c) != FilterKind::choice) return false;
  return true;
}

QList<QWidget*> flatten(QWidget* view) {
  if (!choiceGroup(view)) return {view};
  QList<QWidget*> out;
  for (QWidget* c : layoutWidgets(inner(view)->layout())) out += flatten(c);
  return out;
}

bool barIcon(QWidget* view) {
  QWidget* in = inner(view);
  return qobject_cast<KitIconButton*>(in) || qobject_cast<QToolButton*>(in);
}

ShellAction iconAction(QWidget* view) {
  QWidget* in = inner(view);
  QPointer<QAbstractButton> guard(qobject_cast<QAbstractButton*>(in));
  ShellAction a{ShellAction::Kind::Icon, in->toolTip(), {}, std::nullopt, in->objectName(), [guard] {
                  if (guard) guard->click();
                }};
  a.onPressedFrom = [guard](QWidget* anchor) {
    if (auto* icon = qobject_cast<KitIconButton*>(guard.data()))
      icon->pressFrom(anchor);
    else if (guard)
      guard->click();
  };
  if (auto* ib = qobject_cast<KitIconButton*>(in)) {
    a.icon = ib->params().icon;
    a.badge = ib->params().badge;
  }
  a.enabled = in->isEnabled();
  if (a.label.isEmpty()) a.label = in->accessibleName();
  return a;
}

FilterKind kind(QWidget* view) {
  if (!view) return FilterKind::field;
  if (asAdd(view)) return FilterKind::add;
  QWidget* in = inner(view);
  if (qobject_cast<KitChip*>(in) || qobject_cast<SelectionTrack*>(in)) return FilterKind::choice;
  if (auto* b = qobject_cast<KitButton*>(in))
    return b->variant() == KitButton::Variant::Text ? FilterKind::choice : FilterKind::command;
  if (choiceGroup(view)) return FilterKind::choice;
  if (barIcon(view)) return FilterKind::command;
  if (auto* input = qobject_cast<KivoInput*>(in); input && input->params().prefixIcon == QLatin1String("search"))
    return FilterKind::search;
  if (keyed(view)) return FilterKind::search;
  return FilterKind::field;
}

}  // namespace filter_wrap

// ---- LayoutLoans ----

void LayoutLoans::take(QWidget* widget) {
  QWidget* parent = widget->parentWidget();
  QLayout* layout = parent ? parent->layout() : nullptr;
  Loan loan{widget, parent};
  if (layout) {
    loan.index = layout->indexOf(widget);
    if (loan.index >= 0) {
      if (auto* box = qobject_cast<QBoxLayout*>(layout)) loan.stretch = box->stretch(loan.index);
      loan.alignment = layout->itemAt(loan.index)->alignment();
      layout->removeWidget(widget);
    }
  }
  loans_.append(loan);
}

void LayoutLoans::restoreAll() {
  while (!loans_.isEmpty()) {
    const Loan loan = loans_.takeLast();
    if (!loan.widget || !loan.parent) continue;
    QLayout* layout = loan.parent->layout();
    if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
      box->insertWidget(loan.index, loan.widget, loan.stretch, loan.alignment);
    } else if (auto* flow = qobject_cast<FlowLayout*>(layout)) {
      flow->insertWidget(loan.index, loan.widget);
    } else if (layout) {
      layout->addWidget(loan.widget);
    } else {
      loan.widget->setParent(loan.parent);
    }
    loan.widget->show();
  }
}

// ---- KivoScrollRow ----

KivoScrollRow::KivoScrollRow(int spacing, bool alignEnd, QWidget* parent) : QScrollArea(parent), alignEnd_(alignEnd) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(true);
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  row_ = new QWidget;
  row_->setAutoFillBackground(false);
  rowLayout_ = new QHBoxLayout(row_);
  rowLayout_->setContentsMargins(0, 0, 0, 0);
  rowLayout_->setSpacing(spacing);
  rowLayout_->addStretch(1);
  setWidget(row_);
  row_->setAutoFillBackground(false);  // setWidget turns it on
  row_->installEventFilter(this);
}

void KivoScrollRow::add(QWidget* widget) {
  if (alignEnd_) {
    rowLayout_->addWidget(widget, 0, Qt::AlignVCenter);
  } else {
    rowLayout_->insertWidget(rowLayout_->count() - 1, widget, 0, Qt::AlignVCenter);
  }
  widget->show();
  fit();
}

QList<QWidget*> KivoScrollRow::widgets() const {
  QList<QWidget*> out;
  for (int i = 0; i < rowLayout_->count(); ++i)
    if (QWidget* w = rowLayout_->itemAt(i)->widget()) out.append(w);
  return out;
}

QSize KivoScrollRow::sizeHint() const { return rowLayout_->sizeHint(); }
QSize KivoScrollRow::minimumSizeHint() const { return {0, rowLayout_->sizeHint().height()}; }

bool KivoScrollRow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == row_ && event->type() == QEvent::LayoutRequest) fit();
  return QScrollArea::eventFilter(watched, event);
}

void KivoScrollRow::fit() {
  row_->setMinimumWidth(rowLayout_->sizeHint().width());
  updateGeometry();
}

// ---- KivoFilterWrap ----

namespace {

// The filters toggle: an outlined icon button, shown selected while open.
class FilterWrapToggle : public KitIconButton {
 public:
  explicit FilterWrapToggle(QWidget* parent)
      : KitIconButton({QStringLiteral("filter_list"), QStringLiteral("common.filters"), {}}, parent) {
    setCheckable(true);
    setObjectName(QStringLiteral("filters-toggle"));
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    const Theme& t = theme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = std::min<qreal>(t.iconButton.radius, r.height() / 2);
    p.setPen(QPen(t.scheme.outlineVariant, 1));
    p.setBrush(isChecked() ? withOpacity(t.scheme.primary, 0.12) : QColor(Qt::transparent));
    p.drawRoundedRect(r, radius, radius);
    p.end();
    KitIconButton::paintEvent(e);
  }
};

QWidget* filterWrapLine(QWidget* parent, int spacing) {
  auto* line = new QWidget(parent);
  auto* l = new QHBoxLayout(line);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(spacing);
  return line;
}

void placeShown(QBoxLayout* layout, QWidget* w, int stretch = 0, Qt::Alignment alignment = {}) {
  layout->addWidget(w, stretch, alignment);
  w->show();
}

}  // namespace

KivoFilterWrap::KivoFilterWrap(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  for (QWidget* c : params_.children) c->setParent(this);
  arrange(true);
  refreshEnvironment(true);
}

KivoFilterWrap::~KivoFilterWrap() = default;

void KivoFilterWrap::setParams(const Params& params) {
  dismantle();
  for (QWidget* old : params_.children)
    if (!params.children.contains(old)) delete old;
  params_ = params;
  for (QWidget* c : params_.children) c->setParent(this);
  arrange(true);
}

QList<QWidget*> KivoFilterWrap::takeChildren() {
  dismantle();
  built_ = false;
  QList<QWidget*> out = params_.children;
  params_.children.clear();
  for (QWidget* c : out) c->setParent(nullptr);
  arrange(true);
  return out;
}

std::optional<FilterKind> KivoFilterWrap::kindOf(QWidget* view) {
  const FilterKind k = filter_wrap::kind(view);
  if (k == FilterKind::field) return std::nullopt;
  return k;
}

bool KivoFilterWrap::showsInline(const QWidget* context, const QList<QWidget*>& children, bool headingIcons) {
  if (!ShellPageActions::hoists(context)) return true;
  for (QWidget* c : children) {
    if (filter_wrap::kind(c) == FilterKind::add) continue;
    if (headingIcons && filter_wrap::barIcon(c)) continue;
    return true;
  }
  return false;
}

QAbstractButton* KivoFilterWrap::filtersToggle() const { return toggle_; }

QList<QWidget*> KivoFilterWrap::lines() const { return lines_; }

void KivoFilterWrap::environmentChanged() { arrange(false); }

void KivoFilterWrap::arrange(bool force) {
  const bool narrow = !desktopShellLayout();
  const bool hoisting = narrow && ShellPageActions::hoists(this);
  if (built_ && !force && narrow == narrow_ && hoisting == hoisting_) return;
  dismantle();
  narrow_ = narrow;
  hoisting_ = hoisting;
  built_ = true;
  content_ = new QWidget(this);
  layout()->addWidget(content_);
  if (narrow) {
    buildNarrow();
  } else {
    buildWide();
  }
  content_->show();
  updateGeometry();
}

void KivoFilterWrap::widen(QWidget* widget) {
  widened_.append({widget, widget->minimumWidth(), widget->maximumWidth(), widget->sizePolicy()});
  widget->setMinimumWidth(0);
  widget->setMaximumWidth(QWIDGETSIZE_MAX);
  QSizePolicy policy = widget->sizePolicy();
  policy.setHorizontalPolicy(QSizePolicy::Expanding);
  widget->setSizePolicy(policy);
}

void KivoFilterWrap::dismantle() {
  for (const Widened& w : widened_) {
    if (!w.widget) continue;
    w.widget->setMinimumWidth(w.minimumWidth);
    w.widget->setMaximumWidth(w.maximumWidth);
    w.widget->setSizePolicy(w.policy);
  }
  widened_.clear();
  loans_.restoreAll();
  for (QWidget* c : params_.children) {
    if (c->parentWidget() != this) c->setParent(this);
    c->hide();
  }
  delete content_;
  content_ = nullptr;
  folded_ = nullptr;
  shellActions_ = nullptr;
  lines_.clear();
  hidden_.clear();
}

void KivoFilterWrap::buildWide() {
  auto* flow = new FlowLayout(content_, params_.spacing, params_.runSpacing);
  flow->setCrossAlignment(params_.crossAxisAlignment);
  for (QWidget* c : params_.children) {
    flow->addWidget(c);
    c->show();
  }
  lines_ = {content_};
}

void KivoFilterWrap::buildNarrow() {
  using filter_wrap::kind;
  QList<ShellAction> shell;
  QList<QWidget*> choices, inlineActions, folded;
  QWidget* search = nullptr;
  for (QWidget* child : params_.children) {
    switch (kind(child)) {
      case FilterKind::add:
        if (hoisting_) {
          shell.append(*filter_wrap::asAdd(child));
          hidden_.append(child);
        } else {
          inlineActions.append(child);
        }
        break;
      case FilterKind::choice: {
        const QList<QWidget*> flat = filter_wrap::flatten(child);
        if (flat.size() == 1 && flat.first() == child) {
          choices.append(child);
        } else {
          // The group's chips join the chip line one by one; the emptied
          // group stays out of sight until they go back.
          for (QWidget* chip : flat) loans_.take(chip);
          choices += flat;
          hidden_.append(child);
        }
        break;
      }
      case FilterKind::command:
        if (hoisting_ && params_.headingIcons && filter_wrap::barIcon(child)) {
          shell.append(filter_wrap::iconAction(child));
          hidden_.append(child);
        } else {
          inlineActions.append(child);
        }
        break;
      case FilterKind::search:
        if (!search) {
          search = child;
        } else {
          folded.append(child);
        }
        break;
      case FilterKind::field: folded.append(child); break;
    }
  }
  const bool hasToggle = !folded.isEmpty() && search;
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  // Choice lines: each track on its own line, the other choices in one
  // scrolling line; the first is followed by the inline actions.
  QList<QWidget*> choiceLines;
  KivoScrollRow* chips = nullptr;
  for (QWidget* c : choices) {
    if (filter_wrap::isTrack(c)) {
      choiceLines.append(c);
    } else {
      if (!chips) chips = new KivoScrollRow(8, false, content_);
      chips->add(c);
    }
  }
  if (chips) choiceLines.append(chips);
  for (int i = 0; i < choiceLines.size(); ++i) {
    QWidget* line = filterWrapLine(content_, 8);
    auto* row = static_cast<QHBoxLayout*>(line->layout());
    widen(choiceLines[i]);
    placeShown(row, choiceLines[i], 1);
    if (i == 0)
      for (QWidget* a : inlineActions) placeShown(row, a, 0, Qt::AlignVCenter);
    column->addWidget(line);
    lines_.append(line);
  }
  if (choiceLines.isEmpty() && !search && !inlineActions.isEmpty()) {
    auto* wrap = new QWidget(content_);
    auto* flow = new FlowLayout(wrap, 8, 8);
    flow->setCrossAlignment(FlowLayout::RunAlignment::Center);
    for (QWidget* a : inlineActions) {
      flow->addWidget(a);
      a->show();
    }
    column->addWidget(wrap);
    lines_.append(wrap);
  }
  if (search) {
    QWidget* line = filterWrapLine(content_, 8);
    auto* row = static_cast<QHBoxLayout*>(line->layout());
    widen(search);
    placeShown(row, search, 1);
    if (choiceLines.isEmpty())
      for (QWidget* a : inlineActions) placeShown(row, a, 0, Qt::AlignVCenter);
    if (hasToggle) {
      auto* toggle = new FilterWrapToggle(line);
      toggle->setChecked(expanded_);
      connect(toggle, &QAbstractButton::clicked, this, [this] {
        expanded_ = !expanded_;
        if (toggle_) toggle_->setChecked(expanded_);
        if (folded_) folded_->setVisible(expanded_);
        updateGeometry();
      });
      toggle_ = toggle;
      placeShown(row, toggle, 0, Qt::AlignVCenter);
    }
    column->addWidget(line);
    lines_.append(line);
  }
  if (!folded.isEmpty()) {
    folded_ = new QWidget(content_);
    auto* stack = new QVBoxLayout(folded_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    for (QWidget* f : folded) {
      // A checkbox keeps its own size at the start edge.
      const bool ownSize = qobject_cast<QCheckBox*>(filter_wrap::inner(f)) != nullptr;
      if (!ownSize) widen(f);
      placeShown(stack, f, 0, ownSize ? Qt::AlignLeft : Qt::Alignment());
    }
    column->addWidget(folded_);
    lines_.append(folded_);
    folded_->setVisible(expanded_ || !hasToggle);
  }
  for (QWidget* h : hidden_) h->hide();
  if (!shell.isEmpty()) {
    shellActions_ = new ShellPageActions(shell, content_);
    shellActions_->show();
  }
}

bool KivoFilterWrap::event(QEvent* event) {
  if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
    // A scope or route above may have appeared: hoisting may have changed.
    if (built_) arrange(false);
  }
  return KitWidget::event(event);
}

// ---- KivoHeadingWrap ----

KivoHeadingWrap::KivoHeadingWrap(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  for (QWidget* c : params_.children) c->setParent(this);
  arrange(true);
  refreshEnvironment(true);
}

KivoHeadingWrap::~KivoHeadingWrap() = default;

void KivoHeadingWrap::setParams(const Params& params) {
  dismantle();
  for (QWidget* old : params_.children)
    if (!params.children.contains(old)) delete old;
  params_ = params;
  for (QWidget* c : params_.children) c->setParent(this);
  arrange(true);
}

QList<QWidget*> KivoHeadingWrap::takeChildren() {
  dismantle();
  built_ = false;
  hoistsTitle_ = false;
  QList<QWidget*> out = params_.children;
  params_.children.clear();
  for (QWidget* c : out) c->setParent(nullptr);
  arrange(true);
  return out;
}

void KivoHeadingWrap::environmentChanged() { arrange(false); }

bool KivoHeadingWrap::event(QEvent* event) {
  if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
    if (built_) arrange(false);
  }
  return KitWidget::event(event);
}

void KivoHeadingWrap::arrange(bool force) {
  auto* title = params_.children.isEmpty() ? nullptr : qobject_cast<QLabel*>(params_.children.first());
  const QString titleText = !title ? QString() : qobject_cast<Label*>(title) ? static_cast<Label*>(title)->fullText() : title->text();
  const bool hoist = !desktopShellLayout() && ShellPageActions::hoists(this) && !titleText.isEmpty();
  if (built_ && !force && hoist == hoistsTitle_) return;
  dismantle();
  built_ = true;
  hoistsTitle_ = hoist;
  content_ = new QWidget(this);
  layout()->addWidget(content_);
  if (hoist) {
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    pageTitle_ = new ShellPageTitle({titleText, false, {}}, content_);
    pageTitle_->show();
    title->hide();
    if (params_.children.size() > 1) {
      filterWrap_ = new KivoFilterWrap({params_.children.mid(1), 0, 0, FlowLayout::RunAlignment::Start, true}, content_);
      column->addWidget(filterWrap_);
    }
  } else {
    auto* flow = new FlowLayout(content_, params_.spacing, params_.runSpacing);
    flow->setRunAlignment(params_.alignment);
    flow->setCrossAlignment(FlowLayout::RunAlignment::Center);
    for (QWidget* c : params_.children) {
      flow->addWidget(c);
      c->show();
    }
  }
  content_->show();
  updateGeometry();
}

void KivoHeadingWrap::dismantle() {
  if (filterWrap_) {
    for (QWidget* c : filterWrap_->takeChildren()) c->setParent(this);
  }
  for (QWidget* c : params_.children)
    if (c->parentWidget() != this) c->setParent(this);
  delete content_;
  content_ = nullptr;
  pageTitle_ = nullptr;
  filterWrap_ = nullptr;
}

}  // namespace kivo::ui
