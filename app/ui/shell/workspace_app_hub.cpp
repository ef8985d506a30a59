#include "ui/shell/workspace_app_hub.h"

#include "core/app_hub/app_hub.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/session/session.h"
#include "ui/kit/controls.h"
#include "ui/kit/input.h"
#include "ui/kit/label.h"
#include "ui/kit/loading.h"
#include "ui/kit/modal.h"
#include "ui/kit/notices.h"
#include "ui/kit/tabs.h"
#include "ui/kit/tokens.h"
#include "ui/shell/module_glyph.h"
#include "ui/theme/icons.h"

#include <QCborMap>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace kivo::ui {

namespace workspace_app_hub_detail {

constexpr int kHubColumnGap = 12;
constexpr int kHubRowGap = 10;
constexpr int kHubPad = 12;
constexpr int kHubPinSize = 28;
constexpr int kHubTileRadius = 12;
constexpr int kHubTitleLines = 2;
constexpr int kHubBlurbLines = 3;

QFont hubTitleFont() { return Theme::font(14, 600); }
QFont hubBlurbFont() { return Theme::font(12); }

int hubBlockHeight(int tileWidth) { return std::clamp(int(std::lround(tileWidth * 0.39)), 64, 120); }

QString hubAppTitle(const WorkspaceApp& app) { return i18n::text(app_hub::workspaceAppTitleKey(app.id)); }

}  // namespace workspace_app_hub_detail

using namespace workspace_app_hub_detail;

// ---- The grid -------------------------------------------------------------------

WorkspaceAppHubGrid::WorkspaceAppHubGrid(Params params, QWidget* parent)
    : KitWidget(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("app-hub-grid"));
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  refreshEnvironment(true);
}

void WorkspaceAppHubGrid::setParams(Params params) {
  params_ = std::move(params);
  placedWidth_ = -1;
  focus_ = std::clamp(focus_, 0, std::max(0, int(params_.apps.size()) - 1));
  hover_ = -1;
  updateGeometry();
  update();
}

int WorkspaceAppHubGrid::desktopColumns(qreal width, qreal s14) {
  const qreal s = std::clamp(s14 / 14.0, 1.0, 2.0);
  return std::clamp(int(std::floor(width / (200.0 * s))), 1, 10);
}

int WorkspaceAppHubGrid::compactColumns(qreal width, qreal s14) { return width < 300 || s14 > 21 ? 1 : 2; }

QColor WorkspaceAppHubGrid::accent(const WorkspaceApp& app) {
  static const QHash<QString, QRgb> kByApp = {
      {QStringLiteral("projects"), 0x6565A8},    {QStringLiteral("calendar"), 0x28867B},
      {QStringLiteral("leave"), 0x28867B},       {QStringLiteral("contacts"), 0x28867B},
      {QStringLiteral("shifts"), 0x28867B},      {QStringLiteral("files"), 0xB58028},
      {QStringLiteral("saved"), 0xB58028},       {QStringLiteral("discussions"), 0xB58028},
      {QStringLiteral("learning"), 0xB58028},
  };
  if (const auto it = kByApp.constFind(app.id); it != kByApp.constEnd()) return QColor::fromRgb(*it);
  if (app.group == QLatin1String(workspace_apps::kMyWork)) return QColor::fromRgb(0xC15B47);
  return QColor::fromRgb(0x3268C6);
}

bool WorkspaceAppHubGrid::largeGlyph(const QString& id) {
  static const QStringList kLarge = {
      "my-work",     "dashboard", "approvals", "chat",      "mail",    "calendar",    "files",
      "mdm",         "hr",        "finance",   "procurement", "sales", "commerce",    "loyalty",
      "inventory",   "warehouse", "quality",   "maintenance", "transport", "manufacturing", "planning",
      "property",    "legal",     "it",        "system",    "knowledge-base"};
  return kLarge.contains(id);
}

int WorkspaceAppHubGrid::columns() const {
  const qreal s14 = 14.0 * textScale();
  return params_.desktop ? desktopColumns(width(), s14) : compactColumns(width(), s14);
}

int WorkspaceAppHubGrid::tileHeight(const WorkspaceApp& app, int tileWidth) const {
  const int textWidth = std::max(1, tileWidth - 2 * kHubPad);
  const int titleLines = wrapped_text::lineCount(hubAppTitle(app), hubTitleFont(), textWidth, QTextOption::WordWrap, kHubTitleLines);
  const int blurbLines = wrapped_text::lineCount(i18n::text(app.blurbKey()), hubBlurbFont(), textWidth,
                                                 QTextOption::WordWrap, kHubBlurbLines);
  const int texts = titleLines * QFontMetrics(hubTitleFont()).lineSpacing() + 4 +
                    blurbLines * QFontMetrics(hubBlurbFont()).lineSpacing();
  if (params_.desktop) return std::max(tileWidth, hubBlockHeight(tileWidth) + kHubPad + texts + kHubPad);
  return kHubPad + kHubPinSize + 8 + texts + kHubPad;
}

QList<WorkspaceAppHubGrid::Placed> WorkspaceAppHubGrid::place(int width) const {
  if (width == placedWidth_) return placed_;
  QList<Placed> out;
  const qreal s14 = 14.0 * textScale();
  const int cols = params_.desktop ? desktopColumns(width, s14) : compactColumns(width, s14);
  const qreal tileWidth = (width - kHubColumnGap * (cols - 1)) / qreal(cols);
  int top = 0;
  for (int start = 0; start < params_.apps.size(); start += cols) {
    // The tiles of a row share the height of the tallest.
    int rowHeight = 0;
    const int end = std::min(int(params_.apps.size()), start + cols);
    for (int i = start; i < end; ++i) rowHeight = std::max(rowHeight, tileHeight(params_.apps[i], int(tileWidth)));
    for (int i = start; i < end; ++i) {
      const int column = i - start;
      const int left = int(std::lround(column * (tileWidth + kHubColumnGap)));
      const int right = int(std::lround(column * (tileWidth + kHubColumnGap) + tileWidth));
      Placed p;
      p.tile = QRect(left, top, right - left, rowHeight);
      p.pin = params_.desktop ? QRect(p.tile.right() - 6 - kHubPinSize + 1, top + 6, kHubPinSize, kHubPinSize)
                              : QRect(p.tile.right() - kHubPad - kHubPinSize + 1, top + kHubPad, kHubPinSize, kHubPinSize);
      out.append(p);
    }
    top += rowHeight + kHubRowGap;
  }
  placed_ = out;
  placedWidth_ = width;
  return out;
}

int WorkspaceAppHubGrid::heightForWidth(int width) const {
  const QList<Placed> placed = place(width);
  return placed.isEmpty() ? 0 : placed.last().tile.bottom() + 1 + kHubRowGap;
}

QSize WorkspaceAppHubGrid::sizeHint() const {
  const int w = width() > 0 ? width() : 640;
  return {w, heightForWidth(w)};
}

QRect WorkspaceAppHubGrid::tileRect(const QString& id) const {
  const QList<Placed> placed = place(width());
  for (int i = 0; i < params_.apps.size() && i < placed.size(); ++i)
    if (params_.apps[i].id == id) return placed[i].tile;
  return {};
}

QRect WorkspaceAppHubGrid::pinRect(const QString& id) const {
  const QList<Placed> placed = place(width());
  for (int i = 0; i < params_.apps.size() && i < placed.size(); ++i)
    if (params_.apps[i].id == id) return placed[i].pin;
  return {};
}

QString WorkspaceAppHubGrid::pinTooltip(const WorkspaceApp& app) const {
  QCborMap args;
  args.insert(QStringLiteral("app"), hubAppTitle(app));
  const bool pinned = params_.pinned.contains(app.id);
  return TranslationsScope::of(this)(pinned ? QStringLiteral("apps.unpin") : QStringLiteral("apps.pin"), args);
}

int WorkspaceAppHubGrid::hitTile(const QPoint& pos, bool* onPin) const {
  const QList<Placed> placed = place(width());
  for (int i = 0; i < placed.size(); ++i) {
    if (!placed[i].tile.contains(pos)) continue;
    if (onPin) *onPin = placed[i].pin.adjusted(-2, -2, 2, 2).contains(pos);
    return i;
  }
  return -1;
}

void WorkspaceAppHubGrid::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Theme& t = theme();
  const QList<Placed> placed = place(width());
  const QColor glyphColor = module_glyph::accent(t);
  for (int i = 0; i < placed.size() && i < params_.apps.size(); ++i) {
    const QRect tile = placed[i].tile;
    if (!event->rect().intersects(tile)) continue;
    const WorkspaceApp& app = params_.apps[i];
    const QColor accentColor = accent(app);
    const bool hovered = i == hover_;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5), kHubTileRadius, kHubTileRadius);
    p.fillPath(shape, hovered && !hoverPin_ ? t.scheme.surfaceContainerHigh : t.scheme.surfaceContainerLow);
    int textTop = 0;
    if (params_.desktop) {
      const QRectF block(tile.left(), tile.top(), tile.width(), hubBlockHeight(tile.width()));
      p.save();
      p.setClipPath(shape);
      p.fillRect(block, withOpacity(accentColor, 0.08));
      p.restore();
      const bool large = largeGlyph(app.id);
      module_glyph::paint(&p, block, app_hub::workspaceAppGlyphKey(app.id), app_hub::workspaceAppIcon(app.id),
                          large ? module_glyph::kLargeSize : module_glyph::kSmallSize, glyphColor);
      textTop = int(block.bottom()) + kHubPad;
    } else {
      const QRectF icon(tile.left() + kHubPad, tile.top() + kHubPad + 2, 24, 24);
      icons::paint(&p, icon, app_hub::workspaceAppIcon(app.id), 22, accentColor);
      textTop = tile.top() + kHubPad + kHubPinSize + 8;
    }
    // The pin: filled in the accent colour when pinned, muted otherwise.
    const QRect pin = placed[i].pin;
    const bool pinned = params_.pinned.contains(app.id);
    if (hovered && hoverPin_ && !params_.saving) {
      p.setPen(Qt::NoPen);
      p.setBrush(withOpacity(t.scheme.onSurface, 0.08));
      p.drawEllipse(QRectF(pin));
    }
    QColor pinColor = pinned ? accentColor : t.scheme.onSurfaceVariant;
    if (!pinned) pinColor = withOpacity(pinColor, 0.55);
    if (params_.saving) pinColor = withOpacity(pinColor, 0.38);
    icons::paint(&p, QRectF(pin), QStringLiteral("push_pin"), 18, pinColor);
    // Title and blurb.
    const int textWidth = tile.width() - 2 * kHubPad;
    p.setFont(hubTitleFont());
    p.setPen(t.scheme.onSurface);
    const QString title = wrapped_text::clampLines(hubAppTitle(app), hubTitleFont(), textWidth, kHubTitleLines);
    const QRect titleRect(tile.left() + kHubPad, textTop, textWidth, tile.bottom() - textTop);
    QRect used;
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, title, &used);
    p.setFont(hubBlurbFont());
    p.setPen(t.scheme.onSurfaceVariant);
    const QString blurb = wrapped_text::clampLines(i18n::text(app.blurbKey()), hubBlurbFont(), textWidth, kHubBlurbLines);
    p.drawText(QRect(tile.left() + kHubPad, used.bottom() + 1 + 4, textWidth, tile.bottom() - used.bottom()),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, blurb);
    p.setPen(QPen(t.scheme.outlineVariant, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    if (hasFocus() && i == focus_) {
      p.setPen(QPen(t.scheme.primary, 2));
      p.drawRoundedRect(QRectF(tile).adjusted(1, 1, -1, -1), kHubTileRadius, kHubTileRadius);
    }
  }
}

void WorkspaceAppHubGrid::mouseMoveEvent(QMouseEvent* event) {
  bool onPin = false;
  const int hit = hitTile(event->position().toPoint(), &onPin);
  if (hit != hover_ || onPin != hoverPin_) {
    hover_ = hit;
    hoverPin_ = onPin;
    setCursor(hit >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
  }
}

void WorkspaceAppHubGrid::leaveEvent(QEvent* event) {
  hover_ = -1;
  hoverPin_ = false;
  update();
  KitWidget::leaveEvent(event);
}

void WorkspaceAppHubGrid::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = hitTile(event->position().toPoint(), &pressedPin_);
}

void WorkspaceAppHubGrid::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  bool onPin = false;
  const int hit = hitTile(event->position().toPoint(), &onPin);
  const int pressed = pressed_;
  pressed_ = -1;
  if (hit < 0 || hit != pressed || onPin != pressedPin_ || hit >= params_.apps.size()) return;
  focus_ = hit;
  const WorkspaceApp app = params_.apps[hit];
  if (onPin) {
    if (params_.saving) return;
    if (auto fn = params_.onPin) fn(app);
  } else if (auto fn = params_.onOpen) {
    fn(app);
  }
}

void WorkspaceAppHubGrid::keyPressEvent(QKeyEvent* event) {
  const int count = int(params_.apps.size());
  if (count == 0) return KitWidget::keyPressEvent(event);
  const int cols = std::max(1, columns());
  int next = focus_;
  switch (event->key()) {
    case Qt::Key_Left: next = focus_ - 1; break;
    case Qt::Key_Right: next = focus_ + 1; break;
    case Qt::Key_Up: next = focus_ - cols; break;
    case Qt::Key_Down: next = focus_ + cols; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (auto fn = params_.onOpen) fn(params_.apps[focus_]);
      return;
    default:
      return KitWidget::keyPressEvent(event);
  }
  if (next >= 0 && next < count) {
    focus_ = next;
    update();
  }
}

void WorkspaceAppHubGrid::focusInEvent(QFocusEvent* event) {
  update();
  KitWidget::focusInEvent(event);
}

void WorkspaceAppHubGrid::focusOutEvent(QFocusEvent* event) {
  update();
  KitWidget::focusOutEvent(event);
}

bool WorkspaceAppHubGrid::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    bool onPin = false;
    const int hit = hitTile(help->pos(), &onPin);
    if (hit >= 0 && hit < params_.apps.size()) {
      const WorkspaceApp& app = params_.apps[hit];
      QToolTip::showText(help->globalPos(), onPin ? pinTooltip(app) : hubAppTitle(app), this,
                         onPin ? placed_[hit].pin : placed_[hit].tile);
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  if (event->type() == QEvent::Resize) placedWidth_ = -1;
  return KitWidget::event(event);
}

void WorkspaceAppHubGrid::environmentChanged() {
  placedWidth_ = -1;
  updateGeometry();
  update();
}

// ---- The hub ----------------------------------------------------------------------

WorkspaceAppHub::WorkspaceAppHub(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("app-hub"));
  searchText_ = new TextController({}, this);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(10);

  auto* header = new QHBoxLayout;
  header->setSpacing(4);
  title_ = new Label;
  title_->setObjectName(QStringLiteral("workspace-apps-title"));
  header->addWidget(title_, 1);
  arrange_ = new KitIconButton({QStringLiteral("swap_vert"), QStringLiteral("apps.arrange"), {}}, this);
  arrange_->setObjectName(QStringLiteral("app-hub-arrange"));
  refresh_ = new KitIconButton({QStringLiteral("refresh"), QStringLiteral("apps.refreshAccess"), {}}, this);
  refresh_->setObjectName(QStringLiteral("app-hub-refresh"));
  header->addWidget(arrange_);
  header->addWidget(refresh_);
  column_->addLayout(header);

  clear_ = new KitIconButton({QStringLiteral("close"), QStringLiteral("apps.clearSearch"), {}});
  clear_->setObjectName(QStringLiteral("app-hub-clear"));
  KivoInput::Params input;
  input.controller = searchText_;
  input.hint = i18n::text(QStringLiteral("apps.search"));
  input.prefixIcon = QStringLiteral("search");
  input.showLabel = false;
  input.showCounter = false;
  input.suffix = clear_;
  input.key = QStringLiteral("app-hub-search");
  search_ = new KivoInput(input, this);
  column_->addWidget(search_);

  tabs_ = new KivoTabs({}, this);
  tabs_->setObjectName(QStringLiteral("app-hub-tabs"));
  column_->addWidget(tabs_);
  error_ = new Notice({}, this);
  error_->setObjectName(QStringLiteral("app-hub-error"));
  column_->addWidget(error_);
  busy_ = new KivoBusyBar(this);
  busy_->setObjectName(QStringLiteral("app-hub-busy"));
  column_->addWidget(busy_);
  empty_ = new EmptyState({}, this);
  empty_->setObjectName(QStringLiteral("app-hub-empty"));
  column_->addWidget(empty_);
  grid_ = new WorkspaceAppHubGrid({}, this);
  column_->addWidget(grid_);

  QPointer<WorkspaceAppHub> self(this);
  connect(arrange_, &QAbstractButton::clicked, this, [self] {
    if (self) self->arrangePins();
  });
  connect(refresh_, &QAbstractButton::clicked, this, [self] {
    if (self && self->hub_) self->hub_->refresh();
  });
  connect(clear_, &QAbstractButton::clicked, this, [self] {
    if (self) self->setSearchText({});
  });
  connect(searchText_, &TextController::changed, this, &WorkspaceAppHub::rebuild);
  TranslationsScope::watch(this, [this] { rebuild(); });
  setParams(params_);
  refreshEnvironment(true);
}

WorkspaceAppHub::~WorkspaceAppHub() {
  if (hub_) hub_->dispose();
}

void WorkspaceAppHub::setParams(Params params) {
  const bool newSession = params.session != params_.session || !hub_;
  params_ = std::move(params);
  if (newSession) {
    if (hub_) {
      hub_->dispose();
      hub_->deleteLater();
    }
    hub_ = params_.session ? new AppHub(params_.session, this) : nullptr;
    if (hub_) connect(hub_, &AppHub::changed, this, &WorkspaceAppHub::rebuild);
  }
  rebuild();
}

AppHub* WorkspaceAppHub::hub() const { return hub_; }

QString WorkspaceAppHub::searchText() const { return searchText_->text(); }

void WorkspaceAppHub::setSearchText(const QString& text) { searchText_->setText(text); }

void WorkspaceAppHub::setFilter(const QString& filter) {
  if (filter == filter_) return;
  filter_ = filter;
  rebuild();
}

QStringList WorkspaceAppHub::tabs() const {
  if (desktopLayout()) return {QStringLiteral("all"), QStringLiteral("pinned")};
  return {QStringLiteral("all"), QStringLiteral("pinned"), QString::fromLatin1(workspace_apps::kCollaborate),
          QString::fromLatin1(workspace_apps::kMyWork)};
}

QList<WorkspaceApp> WorkspaceAppHub::available() const {
  if (!hub_) return {};
  return desktopLayout() ? hub_->desktopAvailable() : hub_->available();
}

QList<WorkspaceApp> WorkspaceAppHub::pinned() const {
  QList<WorkspaceApp> out;
  if (!hub_) return out;
  const QList<WorkspaceApp> apps = available();
  for (const QString& id : hub_->pins())
    for (const WorkspaceApp& app : apps)
      if (app.id == id) out.append(app);
  return out;
}

bool WorkspaceAppHub::shown(const WorkspaceApp& app) const {
  // Collaboration apps the desktop sidebar shows stay out of the hub.
  if (!desktopLayout() || app.group != QLatin1String(workspace_apps::kCollaborate)) return true;
  return hub_ && hub_->hiddenSidebar().contains(app.id);
}

QList<WorkspaceApp> WorkspaceAppHub::visible() const {
  const Translations& t = TranslationsScope::of(this);
  const QList<WorkspaceApp> from = filter_ == QLatin1String("pinned") ? pinned() : available();
  const QString query = searchText_->text();
  QList<WorkspaceApp> out;
  for (const WorkspaceApp& app : from) {
    if (!shown(app)) continue;
    const bool inFilter =
        filter_ == QLatin1String("all") || filter_ == QLatin1String("pinned") || filter_ == app.group;
    if (inFilter && app.matches(query, t)) out.append(app);
  }
  return out;
}

void WorkspaceAppHub::open(const QString& id) {
  // Access may have been withdrawn since the tile was drawn.
  for (const WorkspaceApp& app : available()) {
    if (app.id != id) continue;
    if (auto fn = params_.onOpen) fn(app);
    return;
  }
}

void WorkspaceAppHub::rebuild() {
  const Translations& t = TranslationsScope::of(this);
  const bool desktop = desktopLayout();
  builtDesktop_ = desktop;
  const QStringList tabIds = tabs();
  if (!tabIds.contains(filter_)) filter_ = QStringLiteral("all");

  title_->setText(t(QStringLiteral("apps.title")));
  if (const QString hint = t(QStringLiteral("apps.search")); search_->params().hint != hint) {
    KivoInput::Params input = search_->params();
    input.hint = hint;
    search_->setParams(input);
  }
  int pinnedShown = 0;
  for (const WorkspaceApp& app : pinned())
    if (shown(app)) ++pinnedShown;
  const bool saving = hub_ && hub_->saving();
  const bool refreshing = hub_ && hub_->refreshing();
  arrange_->setVisible(pinnedShown >= 2);
  arrange_->setEnabled(!saving);
  refresh_->setEnabled(!refreshing && hub_ != nullptr);
  clear_->setVisible(!searchText_->text().isEmpty());

  QList<KivoSegment> segments;
  for (const QString& id : tabIds) {
    KivoSegment s;
    s.value = id;
    s.label = t(id == QLatin1String("all") || id == QLatin1String("pinned") ? QStringLiteral("apps.filter.") + id
                                                                             : QStringLiteral("apps.category.") + id);
    s.key = QStringLiteral("app-hub-tab-") + id;
    segments.append(s);
  }
  QPointer<WorkspaceAppHub> self(this);
  tabs_->setParams({segments, filter_, [self](const QVariant& value) {
                      if (self) self->setFilter(value.toString());
                    }});

  const QString error = hub_ ? hub_->error() : QString();
  error_->setVisible(!error.isEmpty());
  if (!error.isEmpty()) error_->setParams({t.orRaw(error), NoticeTone::warning, {}, nullptr, QMargins()});
  busy_->setVisible(refreshing);

  const QList<WorkspaceApp> apps = visible();
  const bool searching = !searchText_->text().isEmpty();
  if (apps.isEmpty()) {
    const bool pinnedHint = filter_ == QLatin1String("pinned") && !searching;
    EmptyState::Params e;
    e.title = t(pinnedHint ? QStringLiteral("apps.empty.pinned.title") : QStringLiteral("apps.empty.none.title"));
    e.message = t(pinnedHint ? QStringLiteral("apps.empty.pinned.body") : QStringLiteral("apps.empty.none.body"));
    e.icon = app_hub::defaultAppIcon();
    e.search = searching;
    empty_->setParams(e);
  }
  empty_->setVisible(apps.isEmpty());
  WorkspaceAppHubGrid::Params grid;
  grid.apps = apps;
  grid.pinned = hub_ ? hub_->pins() : QStringList();
  grid.desktop = desktop;
  grid.saving = saving;
  grid.onOpen = [self](const WorkspaceApp& app) {
    if (self) self->open(app.id);
  };
  grid.onPin = [self, desktop](const WorkspaceApp& app) {
    if (self && self->hub_) self->hub_->toggle(app.id, desktop);
  };
  grid_->setParams(grid);
  grid_->setVisible(!apps.isEmpty());
}

void WorkspaceAppHub::environmentChanged() {
  const Theme& th = theme();
  title_->setFont(Theme::font(16, 600));
  title_->setTextColor(th.scheme.onSurface);
  if (builtDesktop_ != desktopLayout()) rebuild();
}

namespace workspace_app_hub_detail {

// The arrange dialog's list: rows with the app's icon, title and a drag
// handle; dragging a row by its handle moves it to where it is dropped.
class ArrangeList : public QWidget {
 public:
  static constexpr int kRowHeight = 52;
  explicit ArrangeList(QList<WorkspaceApp> apps, QWidget* parent = nullptr)
      : QWidget(parent), apps_(std::move(apps)) {
    setObjectName(QStringLiteral("app-hub-arrange-list"));
    setMouseTracking(true);
    setFixedHeight(std::clamp(int(apps_.size()) * 64, 120, 400));
  }
  QStringList ids() const {
    QStringList out;
    for (const WorkspaceApp& app : apps_) out.append(app.id);
    return out;
  }
  QRect rowRect(int index) const { return {0, index * kRowHeight - scroll_, width(), kRowHeight}; }
  QRect handleRect(int index) const {
    const QRect r = rowRect(index);
    return {r.right() - 40, r.top(), 40, r.height()};
  }
  void move(int from, int to) {
    if (from < 0 || from >= apps_.size()) return;
    to = std::clamp(to, 0, int(apps_.size()) - 1);
    if (from != to) apps_.move(from, to);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& t = Theme::of(this);
    for (int i = 0; i < apps_.size(); ++i) {
      const QRect r = rowRect(i);
      if (!r.intersects(rect())) continue;
      if (i == dragFrom_) p.fillRect(r, withOpacity(t.scheme.primary, 0.08));
      icons::paint(&p, QRectF(r.left() + 8, r.center().y() - 12, 24, 24), app_hub::workspaceAppIcon(apps_[i].id),
                   22, WorkspaceAppHubGrid::accent(apps_[i]));
      p.setFont(Theme::font(14, 500));
      p.setPen(t.scheme.onSurface);
      const QRect text(r.left() + 44, r.top(), r.width() - 44 - 44, r.height());
      p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                 QFontMetrics(p.font()).elidedText(hubAppTitle(apps_[i]), Qt::ElideRight, text.width()));
      icons::paint(&p, QRectF(handleRect(i)), QStringLiteral("drag_indicator"), 20, t.scheme.onSurfaceVariant);
      if (i + 1 < apps_.size()) p.fillRect(QRect(r.left() + 44, r.bottom(), r.width() - 44, 1), t.scheme.outlineVariant);
    }
    if (dragFrom_ >= 0 && dragTo_ >= 0) {
      const int y = rowRect(dragTo_ > dragFrom_ ? dragTo_ + 1 : dragTo_).top();
      p.fillRect(QRect(0, y - 1, width(), 2), t.scheme.primary);
    }
  }
  void mousePressEvent(QMouseEvent* event) override {
    for (int i = 0; i < apps_.size(); ++i)
      if (handleRect(i).contains(event->position().toPoint())) dragFrom_ = dragTo_ = i;
    update();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    const QPoint pos = event->position().toPoint();
    bool overHandle = false;
    for (int i = 0; i < apps_.size(); ++i) overHandle = overHandle || handleRect(i).contains(pos);
    setCursor(dragFrom_ >= 0 ? Qt::ClosedHandCursor : overHandle ? Qt::OpenHandCursor : Qt::ArrowCursor);
    if (dragFrom_ < 0) return;
    dragTo_ = std::clamp((pos.y() + scroll_) / kRowHeight, 0, int(apps_.size()) - 1);
    update();
  }
  void mouseReleaseEvent(QMouseEvent*) override {
    if (dragFrom_ >= 0) move(dragFrom_, dragTo_);
    dragFrom_ = dragTo_ = -1;
    update();
  }
  void wheelEvent(QWheelEvent* event) override {
    const int range = std::max(0, int(apps_.size()) * kRowHeight - height());
    scroll_ = std::clamp(scroll_ - event->angleDelta().y() / 3, 0, range);
    update();
  }

 private:
  QList<WorkspaceApp> apps_;
  int dragFrom_ = -1;
  int dragTo_ = -1;
  int scroll_ = 0;
};

}  // namespace workspace_app_hub_detail

QCoro::Task<> WorkspaceAppHub::arrangePins() {
  QPointer<WorkspaceAppHub> self(this);
  QPointer<AppHub> hub = hub_;
  if (!hub) co_return;
  co_await hub->ready();
  if (!self || !hub) co_return;
  QList<WorkspaceApp> arranged;
  for (const WorkspaceApp& app : self->pinned())
    if (self->shown(app)) arranged.append(app);
  QStringList inDialog;
  for (const WorkspaceApp& app : arranged) inDialog.append(app.id);
  const std::function<QWidget*()> build = [arranged]() -> QWidget* {
    auto* list = new ArrangeList(arranged);
    auto* cancel = new KitButton(QStringLiteral("common.cancel"), KitButton::Variant::Text);
    cancel->setObjectName(QStringLiteral("app-hub-arrange-cancel"));
    auto* save = new KitButton(QStringLiteral("common.save"), KitButton::Variant::Filled);
    save->setObjectName(QStringLiteral("app-hub-arrange-save"));
    KivoModal::Params m;
    m.title = i18n::text(QStringLiteral("apps.arrange"));
    m.body = list;
    m.actions = {cancel, save};
    m.width = 420;
    auto* modal = new KivoModal(m);
    modal->setObjectName(QStringLiteral("app-hub-arrange-dialog"));
    QObject::connect(cancel, &QAbstractButton::clicked, modal, [modal] { modal::closeDialog(modal); });
    QObject::connect(save, &QAbstractButton::clicked, modal,
                     [modal, list] { modal::closeDialog(modal, QVariant(list->ids())); });
    return modal;
  };
  QCoro::Task<QVariant> dialog = modal::showKivoDialog(self, build);
  const QVariant result = co_await std::move(dialog);
  if (!self || !hub || !result.isValid()) co_return;
  // The arranged ids first, then every other pin in its earlier order.
  QStringList next = result.toStringList();
  for (const QString& id : hub->pins())
    if (!inDialog.contains(id)) next.append(id);
  QCoro::Task<> saving = hub->setPins(next);
  co_await std::move(saving);
}

}  // namespace kivo::ui
