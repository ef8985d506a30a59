#include "ui/shell/section_workspace.h"

#include "core/i18n/text.h"
#include "ui/kit/label.h"
#include "ui/kit/navigator.h"
#include "ui/kit/tokens.h"
#include "ui/theme/icons.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace kivo::ui {

namespace section_workspace_detail {
constexpr int kSectionBarHeight = 48;
constexpr int kSectionEntryRadius = 8;
constexpr qreal kSectionCaretSize = 18;
constexpr qreal kSectionChevronSize = 16;
}  // namespace section_workspace_detail

using namespace section_workspace_detail;

// ---- SectionSidebarEntry -------------------------------------------------------

SectionSidebarEntry::SectionSidebarEntry(const SectionItem& item, bool selected, QWidget* parent)
    : KitControl(parent), selected_(selected) {
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(item.label);
  setCheckable(false);
  if (!item.description.isEmpty()) setToolTip(item.description);
  auto* row = new QHBoxLayout(this);
  // The label lines up with the title and headings (18 from the edge).
  row->setContentsMargins(18, 8, 18, 8);
  label_ = new Label(item.label, this);
  label_->setWordWrap(true);
  label_->setMaxLines(2);
  // A button's children would draw in its button text colour.
  label_->setForegroundRole(QPalette::WindowText);
  row->addWidget(label_);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  restyle();
}

void SectionSidebarEntry::restyle() {
  const Theme& t = theme();
  label_->setFont(Theme::font(13, selected_ ? 600 : 400));
  label_->setTextColor(selected_ ? t.scheme.primary : t.scheme.onSurface);
}

bool SectionSidebarEntry::event(QEvent* event) {
  // The theme that applies is known once the entry stands in the tree.
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::PaletteChange ||
      event->type() == QEvent::Show)
    restyle();
  return KitControl::event(event);
}

void SectionSidebarEntry::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Theme& t = theme();
  const QRectF box = QRectF(rect()).adjusted(6, 1, -6, -1);
  if (selected_) {
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(t.scheme.primary, t.isDark() ? 0.20 : 0.10));
    p.drawRoundedRect(box, kSectionEntryRadius, kSectionEntryRadius);
  } else if (hovered_) {
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(t.scheme.onSurface, 0.05));
    p.drawRoundedRect(box, kSectionEntryRadius, kSectionEntryRadius);
  }
  if (hasFocus()) paintFocusRing(&p, box, kSectionEntryRadius);
}

// ---- SectionMenuButton ---------------------------------------------------------

SectionMenuButton::SectionMenuButton(QString title, Params params, QWidget* parent)
    : KivoMenuButton(std::move(params), parent), title_(std::move(title)) {
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void SectionMenuButton::setSelectedLabel(const QString& label) {
  selected_ = label;
  updateGeometry();
  update();
}

QString SectionMenuButton::shownText() const {
  return selected_.isEmpty() ? title_ : title_ + QStringLiteral(" › ") + selected_;
}

QSize SectionMenuButton::sizeHint() const {
  const QFontMetrics titleMetrics(Theme::font(14, 600));
  const QFontMetrics labelMetrics(Theme::font(14));
  int w = 12 + titleMetrics.horizontalAdvance(title_);
  if (!selected_.isEmpty()) w += 4 + int(kSectionChevronSize) + 4 + labelMetrics.horizontalAdvance(selected_);
  w += 4 + int(kSectionCaretSize) + 8;
  return {w, 36};
}

QSize SectionMenuButton::minimumSizeHint() const { return {80, 36}; }

void SectionMenuButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Theme& t = theme();
  if (hovered_ || isMenuOpen()) {
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(t.scheme.onSurface, 0.06));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }
  // Title, chevron and label share the room before the caret; the label
  // gives way first.
  const QFont titleFont = Theme::font(14, 600);
  const QFont labelFont = Theme::font(14);
  const int room = width() - 12 - 4 - int(kSectionCaretSize) - 8;
  int x = 12;
  const QFontMetrics tm(titleFont);
  const int titleWidth = std::min(tm.horizontalAdvance(title_), room);
  p.setFont(titleFont);
  p.setPen(t.scheme.onSurface);
  p.drawText(QRect(x, 0, titleWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
             tm.elidedText(title_, Qt::ElideRight, titleWidth));
  x += titleWidth;
  if (!selected_.isEmpty() && room - titleWidth > kSectionChevronSize + 8) {
    x += 4;
    icons::paint(&p, QRectF(x, (height() - kSectionChevronSize) / 2, kSectionChevronSize, kSectionChevronSize),
                 QStringLiteral("chevron_right"), kSectionChevronSize, t.scheme.onSurfaceVariant);
    x += int(kSectionChevronSize) + 4;
    const QFontMetrics lm(labelFont);
    const int labelWidth = std::max(0, 12 + room - x);
    p.setFont(labelFont);
    p.setPen(t.scheme.onSurfaceVariant);
    p.drawText(QRect(x, 0, labelWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
               lm.elidedText(selected_, Qt::ElideRight, labelWidth));
    x += std::min(labelWidth, lm.horizontalAdvance(selected_));
  }
  icons::paint(&p, QRectF(x + 4, (height() - kSectionCaretSize) / 2, kSectionCaretSize, kSectionCaretSize),
               QStringLiteral("arrow_drop_down"), kSectionCaretSize, t.scheme.onSurfaceVariant);
  if (hasFocus()) paintFocusRing(&p, QRectF(rect()).adjusted(1, 1, -1, -1), 8);
}

// ---- SectionWorkspace ----------------------------------------------------------

SectionWorkspace::SectionWorkspace(Params params, QWidget* parent)
    : NestedBackHandler(parent), params_(std::move(params)) {
  setObjectName(params_.id + QStringLiteral("-workspace"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  bar_ = new QWidget(this);
  bar_->setObjectName(params_.id + QStringLiteral("-section-bar"));
  bar_->setFixedHeight(kSectionBarHeight);
  auto* barRow = new QHBoxLayout(bar_);
  barRow->setContentsMargins(12, 6, 12, 7);
  KivoMenuButton::Params menu;
  menu.icon = QStringLiteral("arrow_drop_down");
  menu.tooltipKey = params_.title;
  QPointer<SectionWorkspace> self(this);
  menu.items = [self] { return self ? self->menuItems() : QList<KivoMenuButton::Item>{}; };
  menu_ = new SectionMenuButton(params_.title, menu, bar_);
  menu_->setObjectName(params_.id + QStringLiteral("-navigation"));
  barRow->addWidget(menu_);
  barRow->addStretch(1);
  column->addWidget(bar_);

  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  sidebar_ = new QWidget(this);
  sidebar_->setObjectName(params_.id + QStringLiteral("-sidebar"));
  sidebar_->setFixedWidth(kSidebarWidth);
  auto* sideColumn = new QVBoxLayout(sidebar_);
  sideColumn->setContentsMargins(0, 16, 1, 0);
  sideColumn->setSpacing(8);
  sidebarTitle_ = new Label(params_.title, sidebar_);
  sidebarTitle_->setObjectName(params_.id + QStringLiteral("-navigation"));
  sidebarTitle_->setElideMode(Qt::ElideRight);
  sidebarTitle_->setContentsMargins(18, 0, 12, 0);
  sideColumn->addWidget(sidebarTitle_);
  sidebarScroll_ = new QScrollArea(sidebar_);
  sidebarScroll_->setFrameShape(QFrame::NoFrame);
  sidebarScroll_->setWidgetResizable(true);
  sidebarScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  sidebarScroll_->viewport()->setAutoFillBackground(false);
  sideColumn->addWidget(sidebarScroll_, 1);
  row->addWidget(sidebar_);

  content_ = new QWidget(this);
  content_->setObjectName(params_.id + QStringLiteral("-content"));
  stack_ = new QStackedLayout(content_);
  stack_->setContentsMargins(0, 0, 0, 0);
  row->addWidget(content_, 1);
  column->addLayout(row, 1);

  // The selection is chosen once.
  if (params_.initial && hasItem(*params_.initial)) selected_ = *params_.initial;
  else if (!params_.items.isEmpty()) selected_ = params_.items.first().key;
  sidebarForm_ = true;
  bar_->hide();
  sync();
}

SectionWorkspace::~SectionWorkspace() = default;

void SectionWorkspace::setParams(Params params) {
  // The selection was chosen once: a new `initial` is not applied.
  params_ = std::move(params);
  sidebarTitle_->setText(params_.title);
  sync();
}

bool SectionWorkspace::hasItem(const QString& key) const {
  for (const SectionItem& item : params_.items)
    if (item.key == key) return true;
  return false;
}

QStringList SectionWorkspace::keptSections() const {
  QStringList out;
  for (const Section& s : sections_) out.append(s.key);
  return out;
}

Navigator* SectionWorkspace::navigatorOf(const QString& key) const {
  for (const Section& s : sections_)
    if (s.key == key) return s.navigator;
  return nullptr;
}

QWidget* SectionWorkspace::layerOf(const QString& key) const {
  for (const Section& s : sections_)
    if (s.key == key) return s.layer;
  return nullptr;
}

SectionSidebarEntry* SectionWorkspace::entry(const QString& key) const {
  return entries_ ? entries_->findChild<SectionSidebarEntry*>(params_.id + QStringLiteral("-nav-") + key) : nullptr;
}

void SectionWorkspace::sync() {
  // The shown section gets its navigator; sections whose key left the items go.
  if (selected_ && !navigatorOf(*selected_) && hasItem(*selected_)) {
    Section section;
    section.key = *selected_;
    auto* layer = new QWidget;
    layer->setObjectName(QStringLiteral("section-") + section.key);
    auto* box = new QVBoxLayout(layer);
    box->setContentsMargins(0, 0, 0, 0);
    auto* navigator = new Navigator(layer);
    navigator->setObjectName(params_.id + QStringLiteral("-section-navigator"));
    box->addWidget(navigator);
    QWidget* page = params_.builder ? params_.builder(section.key) : new QWidget;
    navigator->push(new Route(Route::Kind::Page, page, section.key));
    const QString key = section.key;
    connect(navigator, &Navigator::routesChanged, this, [this, key] {
      if (selected_ && *selected_ == key) backStateChanged();
    });
    section.layer = layer;
    section.navigator = navigator;
    stack_->addWidget(layer);
    sections_.push_back(section);
  }
  for (auto it = sections_.begin(); it != sections_.end();) {
    if (hasItem(it->key)) {
      ++it;
      continue;
    }
    if (it->layer) {
      stack_->removeWidget(it->layer);
      it->layer->deleteLater();
    }
    it = sections_.erase(it);
  }
  showSelected();
  buildList();
}

void SectionWorkspace::showSelected() {
  QWidget* layer = selected_ ? layerOf(*selected_) : nullptr;
  if (layer) {
    stack_->setCurrentWidget(layer);
    return;
  }
  if (!empty_) {
    empty_ = params_.empty ? params_.empty() : new QWidget;
    empty_->setObjectName(params_.id + QStringLiteral("-empty"));
    stack_->addWidget(empty_);
  }
  stack_->setCurrentWidget(empty_);
}

void SectionWorkspace::buildList() {
  QString selectedLabel;
  auto* entries = new QWidget;
  entries->setAutoFillBackground(false);
  auto* list = new QVBoxLayout(entries);
  list->setContentsMargins(0, 0, 0, 12);
  list->setSpacing(2);
  const Theme& t = Theme::of(this);
  for (int i = 0; i < params_.items.size(); ++i) {
    const SectionItem& item = params_.items[i];
    if (section_hub::headingBefore(params_.items, i)) {
      auto* heading = new Label(item.group.toUpper(), entries);
      heading->setObjectName(params_.id + QStringLiteral("-group"));
      heading->setFont(Theme::font(11, 600));
      heading->setTextColor(t.scheme.onSurfaceVariant);
      heading->setElideMode(Qt::ElideRight);
      heading->setContentsMargins(18, i == 0 ? 4 : 12, 12, 4);
      list->addWidget(heading);
    }
    const bool isSelected = selected_ && *selected_ == item.key;
    if (isSelected) selectedLabel = item.label;
    auto* entry = new SectionSidebarEntry(item, isSelected, entries);
    entry->setObjectName(params_.id + QStringLiteral("-nav-") + item.key);
    const QString key = item.key;
    connect(entry, &QAbstractButton::clicked, this, [this, key] { select(key); });
    list->addWidget(entry);
  }
  list->addStretch(1);
  sidebarScroll_->setWidget(entries);  // deletes the previous list
  entries->setAutoFillBackground(false);  // the sidebar paints its own
  entries_ = entries;
  menu_->setSelectedLabel(selectedLabel);
  const Theme& th = Theme::of(this);
  sidebarTitle_->setFont(Theme::font(15, 600));
  sidebarTitle_->setTextColor(th.scheme.onSurface);
}

QList<KivoMenuButton::Item> SectionWorkspace::menuItems() const {
  QList<KivoMenuButton::Item> out;
  QPointer<SectionWorkspace> self(const_cast<SectionWorkspace*>(this));
  for (int i = 0; i < params_.items.size(); ++i) {
    const SectionItem& item = params_.items[i];
    if (section_hub::headingBefore(params_.items, i)) {
      KivoMenuButton::Item heading;
      heading.label = item.group;
      heading.enabled = false;
      out.append(heading);
    }
    KivoMenuButton::Item entry;
    entry.key = params_.id + QStringLiteral("-nav-") + item.key;
    entry.label = item.label;
    if (selected_ && *selected_ == item.key) entry.meta = QStringLiteral("✓");
    const QString key = item.key;
    entry.onSelected = [self, key] {
      if (self) self->select(key);
    };
    out.append(entry);
  }
  return out;
}

void SectionWorkspace::select(const QString& key) {
  if (!hasItem(key)) return;
  if (selected_ && *selected_ == key) {
    // Again: back to the section's first page.
    if (Navigator* navigator = navigatorOf(key)) {
      Route* first = navigator->routes().isEmpty() ? nullptr : navigator->routes().first();
      navigator->popUntil([first](Route* r) { return r == first; });
    }
    return;
  }
  selected_ = key;
  sync();
  announceAfterFrame();
}

void SectionWorkspace::announceAfterFrame() {
  // Enclosing back handling learns at once whether a back request now
  // belongs to the shown section.
  QPointer<SectionWorkspace> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self || !self->isVisible() || !self->selected_ || !self->navigatorOf(*self->selected_)) return;
    self->backStateChanged();
  });
}

bool SectionWorkspace::canHandleBack() const {
  Navigator* navigator = selected_ ? navigatorOf(*selected_) : nullptr;
  return navigator && back_navigation::canPop(navigator);
}

bool SectionWorkspace::handleBack() {
  Navigator* navigator = selected_ ? navigatorOf(*selected_) : nullptr;
  return navigator && back_navigation::pop(navigator);
}

void SectionWorkspace::resizeEvent(QResizeEvent* event) {
  NestedBackHandler::resizeEvent(event);
  const bool wide = width() >= kSidebarMinWidth;
  if (wide == sidebarForm_) return;
  sidebarForm_ = wide;
  if (!wide) menu_->closeMenu();
  sidebar_->setVisible(wide);
  bar_->setVisible(!wide);
}

void SectionWorkspace::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const Theme& t = Theme::of(this);
  const QColor border = t.scheme.outlineVariant;
  if (sidebarForm_) {
    p.fillRect(sidebar_->geometry(), t.scheme.surface);
    p.fillRect(QRect(sidebar_->geometry().right(), 0, 1, height()), border);
  } else {
    p.fillRect(bar_->geometry(), t.scheme.surface);
    p.fillRect(QRect(0, bar_->geometry().bottom(), width(), 1), border);
  }
}

}  // namespace kivo::ui
