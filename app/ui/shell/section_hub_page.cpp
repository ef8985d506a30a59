#include "ui/shell/section_hub_page.h"

#include "core/app_hub/workspace_app.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/label.h"
#include "ui/kit/page_list.h"
#include "ui/kit/tokens.h"
#include "ui/shell/module_glyph.h"
#include "ui/shell/page_bar.h"
#include "ui/theme/icons.h"

#include <QCborMap>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kivo::ui {

namespace section_hub_page_detail {

constexpr int kHubCardRadius = 12;
constexpr int kHubGlyphTile = 40;
constexpr int kHubCardMinWidth = 280;
constexpr int kHubCardGap = 12;
constexpr int kHubHeroBadge = 56;

// The hero card: a warm gradient behind the app's glyph and texts.
class HubHero : public KitWidget {
 public:
  explicit HubHero(QWidget* parent = nullptr) : KitWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& t = theme();
    const KivoTokens& k = tokens();
    QLinearGradient warm(rect().topLeft(), rect().bottomRight());
    warm.setColorAt(0, lerpColor(t.scheme.surface, k.amber, t.isDark() ? 0.22 : 0.16));
    warm.setColorAt(1, lerpColor(t.scheme.surface, t.scheme.primary, t.isDark() ? 0.14 : 0.07));
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kHubCardRadius, kHubCardRadius);
    p.fillPath(shape, warm);
    p.setPen(QPen(k.border.isValid() ? k.border : t.scheme.outlineVariant, 1));
    p.drawPath(shape);
  }
};

// The accent backdrop behind a glyph: the hero's circular badge or a
// card's soft square tile.
class HubGlyphBackdrop : public KitWidget {
 public:
  HubGlyphBackdrop(int size, bool round, QWidget* parent = nullptr) : KitWidget(parent), round_(round) {
    setFixedSize(size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const bool dark = theme().isDark();
    p.setBrush(withOpacity(module_glyph::accent(theme()), round_ ? (dark ? 0.22 : 0.12) : (dark ? 0.18 : 0.10)));
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (round_) p.drawEllipse(box);
    else p.drawRoundedRect(box, 10, 10);
  }

 private:
  bool round_;
};

}  // namespace section_hub_page_detail

using namespace section_hub_page_detail;

QHash<QString, int>& section_hub::storedScroll() {
  static QHash<QString, int> positions;
  return positions;
}

// ---- SectionHubCard ----------------------------------------------------------

SectionHubCard::SectionHubCard(const SectionHubModule& module, QWidget* parent) : KitControl(parent) {
  setObjectName(QStringLiteral("hub-module-") + module.id);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(module.title);
  setAccessibleDescription(module.description);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 14, 14, 14);
  row->setSpacing(12);
  tile_ = new HubGlyphBackdrop(kHubGlyphTile, false, this);
  auto* tileBox = new QVBoxLayout(tile_);
  tileBox->setContentsMargins(0, 0, 0, 0);
  glyph_ = new KivoModuleGlyph({module.glyph.isEmpty() ? module.id : module.glyph,
                                app_hub::workspaceAppIcon(module.id), false},
                               tile_);
  tileBox->addWidget(glyph_, 0, Qt::AlignCenter);
  row->addWidget(tile_, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(4);
  // One line, elided, so that the chevron follows the title's end.
  title_ = new Label(module.title, this);
  title_->setElideMode(Qt::ElideRight);
  title_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  title_->setMinimumWidth(24);
  chevron_ = new IconView(QStringLiteral("chevron_right"), 16, {}, this);
  titleRow->addWidget(title_, 100);
  titleRow->addWidget(chevron_, 0, Qt::AlignVCenter);
  titleRow->addStretch(1);
  texts->addLayout(titleRow);
  description_ = new Label(module.description, this);
  description_->setWordWrap(true);
  description_->setMaxLines(3);
  description_->setVisible(!module.description.isEmpty());
  texts->addWidget(description_);
  // A button's children would draw in its button text colour.
  title_->setForegroundRole(QPalette::WindowText);
  description_->setForegroundRole(QPalette::WindowText);
  texts->addStretch(1);
  row->addLayout(texts, 1);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  restyle();
}

bool SectionHubCard::event(QEvent* event) {
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange ||
      event->type() == QEvent::ParentChange)
    restyle();
  return KitControl::event(event);
}

void SectionHubCard::restyle() {
  const Theme& t = theme();
  title_->setFont(Theme::font(14, 600));
  title_->setTextColor(t.scheme.onSurface);
  // No wider than its text: the chevron stands right after it.
  title_->setMaximumWidth(QFontMetrics(title_->font()).horizontalAdvance(title_->fullText()) + 2);
  description_->setFont(Theme::font(12.5));
  description_->setTextColor(t.scheme.onSurfaceVariant);
  chevron_->setColor(t.scheme.onSurfaceVariant);
}

void SectionHubCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Theme& t = theme();
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kHubCardRadius, kHubCardRadius);
  p.fillPath(shape, hovered_ || isDown() ? t.scheme.surfaceContainerHigh : t.scheme.surfaceContainerLow);
  p.setPen(QPen(t.scheme.outlineVariant, 1));
  p.drawPath(shape);
  if (hasFocus()) paintFocusRing(&p, QRectF(rect()).adjusted(1, 1, -1, -1), kHubCardRadius);
}

// ---- SectionHubPage ----------------------------------------------------------

QList<QList<SectionHubModule>> SectionHubPage::grouped(const QList<SectionHubModule>& modules) {
  QList<QList<SectionHubModule>> out;
  QHash<QString, int> groupIndex;
  for (const SectionHubModule& module : modules) {
    int index = groupIndex.value(module.group, -1);
    if (index < 0) {
      index = int(out.size());
      groupIndex.insert(module.group, index);
      out.append(QList<SectionHubModule>());
    }
    out[index].append(module);
  }
  return out;
}

SectionHubPage::SectionHubPage(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("section-hub-") + params_.id);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  KivoPageBar::Params bar;
  bar.title = params_.title;
  bar.tabRoot = true;
  bar_ = navigation::kivoPageBar(bar, this);
  column_->addWidget(bar_);
  build();
  refreshEnvironment(true);
}

SectionHubPage::~SectionHubPage() {
  if (!list_) return;
  // Children going away may move the bar: keep the position the user left.
  QScrollBar* bar = list_->scrollArea()->verticalScrollBar();
  bar->disconnect(this);
  section_hub::storedScroll().insert(storageKey(), bar->value());
}

KivoPageList* SectionHubPage::body() const { return list_.data(); }

bool SectionHubPage::wantsHero() const {
  return desktopShellLayout() || !params_.headline.isEmpty() || !params_.subtitle.isEmpty();
}

void SectionHubPage::build() {
  int scroll = section_hub::storedScroll().value(storageKey(), 0);
  if (list_) {
    scroll = list_->scrollArea()->verticalScrollBar()->value();
    list_->scrollArea()->verticalScrollBar()->disconnect(this);
    delete list_;
  }
  hero_ = nullptr;
  heroCount_ = nullptr;
  cards_.clear();
  headings_.clear();
  builtHero_ = wantsHero();
  built_ = true;
  QList<QWidget*> children;
  const Translations& t = TranslationsScope::of(this);
  if (builtHero_) {
    auto* hero = new HubHero;
    hero->setObjectName(QStringLiteral("section-hub-hero-") + params_.id);
    auto* row = new QHBoxLayout(hero);
    row->setContentsMargins(20, 18, 20, 18);
    row->setSpacing(16);
    auto* badge = new HubGlyphBackdrop(kHubHeroBadge, true, hero);
    auto* badgeBox = new QVBoxLayout(badge);
    badgeBox->setContentsMargins(0, 0, 0, 0);
    badgeBox->addWidget(new KivoModuleGlyph({params_.id, app_hub::defaultAppIcon(), true}, badge), 0,
                        Qt::AlignCenter);
    row->addWidget(badge, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* headline = new Label(params_.headline.isEmpty() ? params_.title : params_.headline, hero);
    headline->setObjectName(QStringLiteral("section-hub-headline"));
    headline->setWordWrap(true);
    headline->setFont(Theme::font(22, 700));
    texts->addWidget(headline);
    if (!params_.subtitle.isEmpty()) {
      auto* subtitle = new Label(params_.subtitle, hero);
      subtitle->setObjectName(QStringLiteral("section-hub-subtitle"));
      subtitle->setWordWrap(true);
      subtitle->setFont(Theme::font(14));
      subtitle->setTextColor(theme().scheme.onSurfaceVariant);
      texts->addWidget(subtitle);
    }
    QCborMap count;
    count.insert(QStringLiteral("count"), qint64(params_.modules.size()));
    heroCount_ = new Label(t(params_.modules.size() == 1 ? QStringLiteral("shell.hub.available_one")
                                                          : QStringLiteral("shell.hub.available_other"),
                             count),
                           hero);
    heroCount_->setObjectName(QStringLiteral("section-hub-count"));
    heroCount_->setFont(Theme::font(12, 500));
    heroCount_->setTextColor(theme().scheme.onSurfaceVariant);
    texts->addWidget(heroCount_);
    row->addLayout(texts, 1);
    hero_ = hero;
    children.append(hero);
  }
  for (const QList<SectionHubModule>& group : grouped(params_.modules)) {
    if (!group.first().group.isEmpty()) {
      auto* heading = new Label(group.first().group);
      heading->setObjectName(QStringLiteral("section-hub-group"));
      heading->setFont(Theme::font(15, 600));
      heading->setTextColor(theme().scheme.onSurface);
      heading->setContentsMargins(0, 8, 0, 0);
      headings_.append(heading);
      children.append(heading);
    }
    // The cards of a group wrap into columns at least 280 wide.
    auto* wrap = new QWidget;
    auto* flow = new FlowLayout(wrap, kHubCardGap, kHubCardGap);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setItemWidth([](int, int, int available) {
      const int columns = std::max(1, (available + kHubCardGap) / (kHubCardMinWidth + kHubCardGap));
      return (available - kHubCardGap * (columns - 1)) / columns;
    });
    for (const SectionHubModule& module : group) {
      auto* card = new SectionHubCard(module, wrap);
      const QString id = module.id;
      connect(card, &QAbstractButton::clicked, this, [this, id] { open(id); });
      flow->addWidget(card);
      cards_.append(card);
    }
    children.append(wrap);
  }
  KivoPageList::Params list;
  list.children = children;
  list.padding = QMargins(24, 20, 24, 24);
  list_ = new KivoPageList(list, this);
  list_->setObjectName(QStringLiteral("section-hub-body"));
  column_->addWidget(list_, 1);
  QScrollBar* bar = list_->scrollArea()->verticalScrollBar();
  // Restored once the content has its height.
  QMetaObject::invokeMethod(
      bar, [bar, scroll] { bar->setValue(scroll); }, Qt::QueuedConnection);
  const QString key = storageKey();
  connect(bar, &QScrollBar::valueChanged, this, [key](int value) { section_hub::storedScroll().insert(key, value); });
}

bool SectionHubPage::open(const QString& id) {
  for (const SectionHubModule& module : params_.modules) {
    if (module.id == id && module.open) {
      auto fn = module.open;
      fn();
      return true;
    }
  }
  return false;
}

void SectionHubPage::environmentChanged() {
  if (built_ && wantsHero() != builtHero_) build();
  update();
}

}  // namespace kivo::ui
