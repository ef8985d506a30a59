#include "features/global_search/global_search_palette.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "core/api/api_transfers.h"
#include "core/api/json_values.h"
#include "core/app_hub/workspace_app.h"
#include "core/global_search/global_search_controller.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/session/session.h"
#include "core/api/api_client.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/input.h"
#include "ui/kit/label.h"
#include "ui/kit/loading.h"
#include "ui/kit/table_lazy.h"
#include "ui/kit/text_field.h"
#include "ui/media/avatar.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

namespace kivo::features {

namespace global_search_palette_detail {

// The painted surface of the palette: rounded and outlined when floating.
class PaletteSurface : public QWidget {
 public:
  PaletteSurface(bool floating, QWidget* parent) : QWidget(parent), floating_(floating) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const ui::Theme& theme = ui::Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (floating_) {
      painter.setPen(QPen(theme.scheme.outlineVariant, 1));
      painter.setBrush(theme.scheme.surface);
      painter.drawRoundedRect(box, 8, 8);
    } else {
      painter.fillRect(rect(), theme.scheme.surface);
    }
  }

 private:
  bool floating_;
};

// One hit of the list. Hovering selects it; a press opens it.
class PaletteRow : public QWidget {
 public:
  PaletteRow(std::function<void()> onHover, std::function<void()> onOpen, QWidget* parent)
      : QWidget(parent), onHover_(std::move(onHover)), onOpen_(std::move(onOpen)) {
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
  }
  void setSelected(bool selected, const QColor& color) {
    if (selected_ == selected && color_ == color) return;
    selected_ = selected;
    color_ = color;
    update();
  }
  bool selected() const { return selected_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!selected_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    painter.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), 6, 6);
  }
  void enterEvent(QEnterEvent*) override {
    if (auto fn = onHover_) fn();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      if (auto fn = onOpen_) fn();
    }
  }

 private:
  std::function<void()> onHover_;
  std::function<void()> onOpen_;
  bool selected_ = false;
  QColor color_;
};

// The initials with a space between every two characters, so the avatar
// shows exactly those.
QString spacedInitials(const QString& initials) {
  QStringList parts;
  for (const QChar c : initials) parts << QString(c);
  return parts.join(QLatin1Char(' '));
}

}  // namespace global_search_palette_detail

using namespace global_search_palette_detail;

GlobalSearchPalette::GlobalSearchPalette(GlobalSearchController* controller, bool floating,
                                         std::function<void(std::optional<SearchSelection>)> close, QWidget* parent)
    : KitWidget(parent), controller_(controller), floating_(floating), close_(std::move(close)) {
  setObjectName(QStringLiteral("global-search-host-barrier"));
  setFocusPolicy(Qt::NoFocus);
  surface_ = new PaletteSurface(floating, this);
  surface_->setObjectName(floating ? QStringLiteral("global-search-palette") : QStringLiteral("global-search-fullscreen"));
  auto* column = new QVBoxLayout(surface_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Header: search icon, query field, close button.
  auto* header = new QWidget(surface_);
  header_ = header;
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(14, floating ? 6 : 10, 8, floating ? 6 : 10);
  headerRow->setSpacing(8);
  headerRow->addWidget(new ui::IconView(QStringLiteral("search"), 20, {}, header));
  query_ = new ui::TextController(controller_ ? controller_->query() : QString(), this);
  ui::KivoInput::Params input;
  input.controller = query_;
  input.hint = TranslationsScope::of(this)(QStringLiteral("shell_nav.palette.placeholder"));
  input.bare = true;
  input.showLabel = false;
  input.showCounter = false;
  input.maxLength = kMaxQuery;
  input.capitalization = ui::TextCapitalization::none;
  input.autofocus = true;
  input.key = QStringLiteral("global-search-input");
  QPointer<GlobalSearchPalette> self(this);
  input.onChanged = [self](const QString& text) {
    if (self && self->controller_) self->controller_->setQuery(text);
  };
  input_ = new ui::KivoInput(input, header);
  headerRow->addWidget(input_, 1);
  closeButton_ = new ui::KitIconButton({QStringLiteral("close"), QStringLiteral("shell_nav.palette.close"), {}}, header);
  closeButton_->setObjectName(QStringLiteral("global-search-close"));
  connect(closeButton_, &QAbstractButton::clicked, this, [self] {
    if (self) self->finish(std::nullopt);
  });
  headerRow->addWidget(closeButton_);
  column->addWidget(header);

  busy_ = new ui::KivoBusyBar(surface_, controller_ && controller_->session() ? controller_->session()->clock() : nullptr);
  busy_->setObjectName(QStringLiteral("global-search-searching"));
  busy_->setFixedHeight(2);
  column->addWidget(busy_);

  list_ = new ui::KivoLazyColumn(surface_);
  list_->setObjectName(QStringLiteral("global-search-list"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setContentMargins(QMargins(0, 4, 0, 8));
  list_->setBuilder([self](int index, int width) -> QWidget* { return self ? self->buildItem(index, width) : nullptr; });
  column->addWidget(list_, 1);
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [self] {
    if (self) self->updateSticky();
  });
  // Measured rows change the content's height: the floating surface follows it.
  connect(list_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [self] {
    if (self) self->place();
  });

  sticky_ = new ui::Label(QString(), surface_);
  sticky_->setObjectName(QStringLiteral("global-search-sticky"));
  sticky_->setAutoFillBackground(true);
  sticky_->hide();

  // Footer: the key hint (floating) and the count.
  auto* footer = new QWidget(surface_);
  footer_ = footer;
  footer->setObjectName(QStringLiteral("global-search-footer"));
  auto* footerRow = new QHBoxLayout(footer);
  footerRow->setContentsMargins(14, 6, 14, 8);
  footerRow->setSpacing(4);
  hintRow_ = new QWidget(footer);
  auto* hintLayout = new QHBoxLayout(hintRow_);
  hintLayout->setContentsMargins(0, 0, 0, 0);
  hintLayout->setSpacing(2);
  hintLayout->addWidget(new ui::IconView(QStringLiteral("arrow_upward"), 14, {}, hintRow_));
  hintLayout->addWidget(new ui::IconView(QStringLiteral("arrow_downward"), 14, {}, hintRow_));
  hint_ = new ui::Label(QString(), hintRow_);
  hint_->setElideMode(Qt::ElideRight);
  hintLayout->addWidget(hint_, 1);
  footerRow->addWidget(hintRow_, 1);
  hintRow_->setVisible(floating);
  if (!floating) footerRow->addStretch(1);
  count_ = new ui::Label(QString(), footer);
  count_->setObjectName(QStringLiteral("global-search-count"));
  footerRow->addWidget(count_);
  column->addWidget(footer);

  if (ui::KitTextField* field = input_->lineEdit()) field->installEventFilter(this);
  if (controller_) connect(controller_, &GlobalSearchController::changed, this, &GlobalSearchPalette::rebuild);
  TranslationsScope::watch(this, [self] {
    if (self) self->retranslate();
  });
  refreshEnvironment(true);
  retranslate();
}

GlobalSearchPalette::~GlobalSearchPalette() = default;

QSize GlobalSearchPalette::sizeHint() const {
  // The dialog covers its navigator; the palette places its surface itself.
  return {1 << 20, 1 << 20};
}

int GlobalSearchPalette::headerBand() const {
  return int(std::ceil(ui::LayoutEnvironment::instance()->textScale() * 14)) + 14;
}

void GlobalSearchPalette::environmentChanged() {
  const ui::Theme& theme = ui::Theme::of(this);
  QPalette stickyPalette = sticky_->palette();
  stickyPalette.setColor(QPalette::Window, theme.scheme.surface);
  sticky_->setPalette(stickyPalette);
  sticky_->setTextStyle({12, 600}, theme.scheme.onSurfaceVariant);
  sticky_->setContentsMargins(14, 0, 14, 0);
  hint_->setTextStyle({12, 400}, theme.scheme.onSurfaceVariant);
  count_->setTextStyle({12, 400}, theme.scheme.onSurfaceVariant);
  if (!rows_.isEmpty() || !items_.isEmpty()) list_->refresh();
  place();
  update();
}

void GlobalSearchPalette::retranslate() {
  const Translations& t = TranslationsScope::of(this);
  // The hint's text with its leading arrows drawn as icons, read out whole.
  const QString hint = t(QStringLiteral("shell_nav.palette.keys_hint"));
  QString shown = hint;
  if (const qsizetype at = shown.indexOf(QStringLiteral("↑ ↓")); at >= 0) shown.remove(at, 3);
  hint_->setText(shown.trimmed());
  hintRow_->setAccessibleName(hint);
  busy_->setAccessibleName(t(QStringLiteral("shell_nav.palette.searching")));
  ui::KivoInput::Params input = input_->params();
  input.hint = t(QStringLiteral("shell_nav.palette.placeholder"));
  if (input.hint != input_->params().hint) input_->setParams(input);
  setAccessibleName(t(QStringLiteral("shell_nav.palette.close")));
  signature_.clear();
  rebuild();
}

QStringList GlobalSearchPalette::statusLines() const {
  QStringList lines;
  for (const Item& item : items_)
    if (item.kind == Item::Kind::Status) lines << item.text;
  return lines;
}

QString GlobalSearchPalette::countText() const { return count_->fullText(); }

void GlobalSearchPalette::rebuild() {
  if (!controller_ || finished_) return;
  const Translations& t = TranslationsScope::of(this);
  rows_ = global_search_results::results(*controller_, t);
  const QString trimmed = controller_->query().trimmed();

  QList<Item> items;
  QString section;
  for (int i = 0; i < rows_.size(); ++i) {
    if (i == 0 || rows_[i].section != section) {
      section = rows_[i].section;
      items.append({Item::Kind::Header, -1, section, false});
    }
    items.append({Item::Kind::Row, i, {}, false});
  }
  const bool searching = controller_->searching();
  if (rows_.isEmpty() && !searching) {
    if (!trimmed.isEmpty()) {
      items.append({Item::Kind::Status, -1, t(QStringLiteral("shell_nav.palette.no_results"), {{QStringLiteral("query"), trimmed}}), false});
    } else {
      items.append({Item::Kind::Status, -1, t(QStringLiteral("shell_nav.palette.empty_hint")), false});
      items.append({Item::Kind::Status, -1, t(QStringLiteral("shell_nav.palette.no_pins_hint")), false});
    }
  }
  if (trimmed.size() == 1)
    items.append({Item::Kind::Status, -1, t(QStringLiteral("shell_nav.palette.records_short")), false});
  if (!controller_->recordsError().isEmpty())
    items.append({Item::Kind::Status, -1, t(controller_->recordsError()), true});
  if (!controller_->pinsError().isEmpty())
    items.append({Item::Kind::Status, -1,
                  t(controller_->pinsError(), {{QStringLiteral("count"), QString::number(GlobalSearchController::kMaxPins)}}),
                  true});
  const QStringList previousStatus = statusLines();
  items_ = items;

  const QString next = global_search_results::signature(controller_->query(), rows_);
  const bool changedRows = next != signature_;
  signature_ = next;
  if (changedRows) {
    selected_ = 0;
    keyboard_ = false;
  }
  list_->setCount(int(items_.size()));
  if (changedRows) {
    QPointer<GlobalSearchPalette> self(this);
    QMetaObject::invokeMethod(this, [self] {
      if (self) self->list_->verticalScrollBar()->setValue(0);
    }, Qt::QueuedConnection);
  }

  const QString count = rows_.size() == 1
                            ? t(QStringLiteral("shell_nav.palette.results_one"), {{QStringLiteral("count"), QStringLiteral("1")}})
                            : t(QStringLiteral("shell_nav.palette.results_other"),
                                {{QStringLiteral("count"), QString::number(rows_.size())}});
  if (count_->fullText() != count) {
    count_->setText(count);
    count_->setAccessibleName(count);
    QAccessibleEvent event(count_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
  }
  if (statusLines() != previousStatus) {
    QAccessibleEvent event(list_, QAccessible::DescriptionChanged);
    list_->setAccessibleDescription(statusLines().join(QLatin1Char('\n')));
    QAccessible::updateAccessibility(&event);
  }
  busy_->setVisible(searching);
  showSelection();
  updateSticky();
  place();
}

QWidget* GlobalSearchPalette::buildItem(int index, int width) {
  if (index < 0 || index >= items_.size()) return nullptr;
  const Item& item = items_[index];
  if (item.kind == Item::Kind::Row) return buildRow(item.row, width);
  if (item.kind == Item::Kind::Header) return buildHeader(item.text, width);
  const ui::Theme& theme = ui::Theme::of(this);
  auto* line = new ui::Label(item.text);
  line->setObjectName(QStringLiteral("global-search-status"));
  line->setWordWrap(true);
  line->setTextStyle({13, 400}, item.error ? theme.scheme.error : theme.scheme.onSurfaceVariant);
  line->setContentsMargins(14, 6, 14, 6);
  line->setAccessibleName(item.text);
  return line;
}

QWidget* GlobalSearchPalette::buildHeader(const QString& section, int) {
  const ui::Theme& theme = ui::Theme::of(this);
  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("global-search-section-") + section);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(14, 0, 10, 0);
  auto* label = new ui::Label(section.toUpper(), header);
  label->setTextStyle({12, 600}, theme.scheme.onSurfaceVariant);
  row->addWidget(label, 1);
  const Translations& t = TranslationsScope::of(this);
  if (section == t(QStringLiteral("shell_nav.palette.recent")) && controller_ && controller_->query().trimmed().isEmpty()) {
    auto* clear = new ui::KitButton({ui::KitButton::Variant::Text, QStringLiteral("shell_nav.palette.clear_recent")}, header);
    clear->setObjectName(QStringLiteral("global-search-clear-recent"));
    QPointer<GlobalSearchController> controller = controller_;
    connect(clear, &QAbstractButton::clicked, header, [controller] {
      if (controller) controller->clearRecents();
    });
    row->addWidget(clear);
  }
  header->setFixedHeight(std::max(headerBand(), header->sizeHint().height()));
  return header;
}

QWidget* GlobalSearchPalette::buildRow(int index, int) {
  const SearchResult& result = rows_[index];
  const ui::Theme& theme = ui::Theme::of(this);
  const Translations& t = TranslationsScope::of(this);
  QPointer<GlobalSearchPalette> self(this);
  auto* row = new PaletteRow([self, index] { if (self) self->select(index); },
                             [self, index] { if (self) self->open(index); }, nullptr);
  // Two pages may share a key: later rows of one id get a suffix.
  QString key = QStringLiteral("global-search-row-") + result.id;
  int same = 0;
  for (int i = 0; i < index; ++i)
    if (rows_[i].id == result.id) ++same;
  if (same > 0) key += QStringLiteral("#") + QString::number(same + 1);
  row->setObjectName(key);
  row->setAccessibleName(result.title);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(14, floating_ ? 5 : 8, 10, floating_ ? 5 : 8);
  layout->setSpacing(floating_ ? 10 : 14);

  const bool person = result.person();
  const qreal avatarSize = floating_ ? 22 : 30;
  if (person) {
    const QCborMap avatar = JsonValues::obj(*result.record, QStringLiteral("avatar"));
    const QString initials = JsonValues::text(avatar, QStringLiteral("initials"));
    ui::AvatarLook look;
    look.name = initials.isEmpty() ? result.title : spacedInitials(initials);
    look.size = avatarSize;
    const QString src = JsonValues::text(avatar, QStringLiteral("src"));
    if (!src.isEmpty() && controller_ && controller_->session() && controller_->session()->client()) {
      if (const std::optional<QUrl> url = api::attachmentUri(src, controller_->session()->client()->workspace()))
        look.avatarUrl = url->toString();
    }
    auto* picture = new ui::KivoAvatar(look, row);
    picture->setObjectName(QStringLiteral("global-search-avatar"));
    layout->addWidget(picture);
  } else {
    const QString glyph = result.page ? app_hub::workspaceAppIcon(result.page->app) : QStringLiteral("description");
    auto* icon = new ui::IconView(glyph, floating_ ? 18 : 22, theme.scheme.onSurfaceVariant, row);
    icon->setFixedSize(int(avatarSize), int(avatarSize));
    layout->addWidget(icon);
  }

  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  auto* title = new ui::Label(result.title, row);
  title->setElideMode(Qt::ElideRight);
  title->setTextStyle({floating_ ? 14.0 : 16.0, 500}, theme.scheme.onSurface);
  texts->addWidget(title);
  if (!result.subtitle.isEmpty()) {
    auto* subtitle = new ui::Label(result.subtitle, row);
    subtitle->setElideMode(Qt::ElideRight);
    subtitle->setTextStyle({floating_ ? 12.0 : 14.0, 400}, theme.scheme.onSurfaceVariant);
    texts->addWidget(subtitle);
  }
  if (result.external) {
    auto* note = new ui::Label(t(QStringLiteral("shell_nav.palette.opens_browser")), row);
    note->setElideMode(Qt::ElideRight);
    note->setTextStyle({11, 400}, theme.scheme.onSurfaceVariant);
    texts->addWidget(note);
  }
  layout->addLayout(texts, 1);

  const QSize actionSize = floating_ ? QSize(30, 28) : QSize(40, 40);
  const auto action = [&](const QString& icon, const QString& label, const QString& name, bool active) {
    auto* button = new ui::KitIconButton({icon, label, active ? theme.scheme.primary : QColor()}, row);
    button->setObjectName(name);
    button->setFixedSize(actionSize);
    button->setToolTip(label);
    button->setAccessibleName(label);
    layout->addWidget(button);
    return button;
  };
  if (person) {
    auto* profile = action(QStringLiteral("person"), t(QStringLiteral("shell_nav.palette.open_profile")),
                           QStringLiteral("global-search-profile"), false);
    connect(profile, &QAbstractButton::clicked, row, [self, index] { if (self) self->open(index); });
    const QCborValue canMessage = result.record->value(QLatin1String("can_message"));
    const qint64 userId = JsonValues::number(*result.record, QStringLiteral("id"));
    if ((canMessage.isTrue() || (canMessage.isInteger() && canMessage.toInteger() == 1)) && userId > 0) {
      auto* message = action(QStringLiteral("chat_bubble_outline"),
                             t(QStringLiteral("shell_nav.palette.message"), {{QStringLiteral("name"), result.title}}),
                             QStringLiteral("global-search-message"), false);
      connect(message, &QAbstractButton::clicked, row, [self, userId] {
        if (!self) return;
        SearchSelection selection;
        selection.userId = userId;
        self->finish(selection);
      });
    }
  } else if (result.external) {
    auto* note = action(QStringLiteral("open_in_new"), t(QStringLiteral("shell_nav.palette.opens_browser")),
                        QStringLiteral("global-search-external"), false);
    note->setEnabled(false);
  }
  if (result.page && result.page->pinKey && controller_) {
    const QString pinKey = *result.page->pinKey;
    const bool pinned = controller_->pins().contains(pinKey);
    auto* pin = action(QStringLiteral("push_pin"),
                       t(pinned ? QStringLiteral("shell_nav.palette.unpin") : QStringLiteral("shell_nav.palette.pin"),
                         {{QStringLiteral("label"), result.title}}),
                       QStringLiteral("global-search-pin"), pinned);
    pin->setEnabled(!controller_->pinBusy() && controller_->pinsLoaded());
    QPointer<GlobalSearchController> controller = controller_;
    connect(pin, &QAbstractButton::clicked, row, [controller, pinKey] {
      if (controller) controller->togglePin(pinKey);
    });
  }
  const bool shown = index == selected_ && (floating_ || keyboard_);
  row->setSelected(shown, theme.scheme.secondaryContainer);
  return row;
}

void GlobalSearchPalette::showSelection() {
  const ui::Theme& theme = ui::Theme::of(this);
  for (int index : list_->liveIndexes()) {
    const Item& item = items_.value(index);
    if (item.kind != Item::Kind::Row) continue;
    if (auto* row = dynamic_cast<PaletteRow*>(list_->widgetAt(index))) {
      const bool shown = item.row == selected_ && (floating_ || keyboard_);
      row->setSelected(shown, theme.scheme.secondaryContainer);
      if (shown && keyboard_) {
        QAccessibleEvent event(row, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
      }
    }
  }
}

void GlobalSearchPalette::select(int index) {
  if (index < 0 || index >= rows_.size() || index == selected_) return;
  selected_ = index;
  showSelection();
}

void GlobalSearchPalette::move(int step) {
  if (rows_.isEmpty()) return;
  const int n = int(rows_.size());
  selected_ = ((selected_ + step) % n + n) % n;
  keyboard_ = true;
  showSelection();
  QPointer<GlobalSearchPalette> self(this);
  QMetaObject::invokeMethod(this, [self] {
    if (self) self->scrollSelectedIntoView();
  }, Qt::QueuedConnection);
}

void GlobalSearchPalette::scrollSelectedIntoView() {
  int itemIndex = -1;
  for (int i = 0; i < items_.size(); ++i)
    if (items_[i].kind == Item::Kind::Row && items_[i].row == selected_) itemIndex = i;
  if (itemIndex < 0) return;
  QScrollBar* bar = list_->verticalScrollBar();
  const qint64 top = list_->itemTop(itemIndex);
  const qint64 bottom = itemIndex + 1 < list_->count() ? list_->itemTop(itemIndex + 1) - list_->spacing()
                                                        : list_->contentHeight();
  const qint64 offset = bar->value();
  const int band = headerBand();
  const int visible = list_->viewport()->height();
  qint64 next = offset;
  if (top < offset + band) {
    next = top - band;
  } else if (bottom > offset + visible) {
    next = bottom - visible;
  }
  bar->setValue(int(std::clamp<qint64>(next, bar->minimum(), bar->maximum())));
}

void GlobalSearchPalette::updateSticky() {
  // The header of the section under the top edge stays at the top.
  const int offset = list_->verticalScrollBar()->value();
  QString section;
  if (offset > 0) {
    for (int i = 0; i < items_.size() && list_->itemTop(i) <= offset; ++i)
      if (items_[i].kind == Item::Kind::Header) section = items_[i].text;
  }
  if (section.isEmpty()) {
    sticky_->hide();
    return;
  }
  sticky_->setText(section.toUpper());
  sticky_->setGeometry(list_->geometry().x(), list_->geometry().y(), list_->viewport()->width(), headerBand());
  sticky_->show();
  sticky_->raise();
}

void GlobalSearchPalette::open(int index) {
  if (index < 0 || index >= rows_.size()) return;
  finish(rows_[index].selection);
}

void GlobalSearchPalette::openSelected() {
  if (!rows_.isEmpty()) open(selected_);
}

void GlobalSearchPalette::finish(std::optional<SearchSelection> selection) {
  if (finished_) return;
  finished_ = true;
  if (auto fn = close_) fn(std::move(selection));
}

bool GlobalSearchPalette::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Down: move(1); return true;
      case Qt::Key_Up: move(-1); return true;
      case Qt::Key_Return:
      case Qt::Key_Enter: openSelected(); return true;
      case Qt::Key_Escape: finish(std::nullopt); return true;
      default: break;
    }
  }
  return KitWidget::eventFilter(watched, event);
}

void GlobalSearchPalette::mousePressEvent(QMouseEvent* event) {
  // A press beside the surface is a press on the barrier.
  if (!surface_->geometry().contains(event->position().toPoint())) {
    finish(std::nullopt);
    return;
  }
  KitWidget::mousePressEvent(event);
}

void GlobalSearchPalette::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  place();
}

void GlobalSearchPalette::place() {
  if (!floating_) {
    surface_->setGeometry(rect());
    updateSticky();
    return;
  }
  const int windowHeight = window() ? window()->height() : height();
  const int width = std::max(0, std::min(kFloatingWidth, this->width() - 32));
  const int top = int(windowHeight * 0.12);
  const int maxHeight = std::max(0, std::min(int(windowHeight * 0.7), height() - top - 24));
  // Header, busy line, footer and the list's content.
  int chrome = header_->sizeHint().height() + (busy_->isHidden() ? 0 : busy_->height()) + footer_->sizeHint().height();
  // Once laid out, what the surface gives besides the list is measured.
  if (surface_->layout() && surface_->height() > 0) {
    surface_->layout()->activate();
    if (list_->height() > 0) chrome = surface_->height() - list_->height();
  }
  const int wanted = chrome + int(std::min<qint64>(list_->contentHeight(), 1 << 20)) + 2;
  const int height = std::clamp(wanted, std::min(maxHeight, 160), maxHeight);
  const QRect geometry((this->width() - width) / 2, top, width, height);
  if (surface_->geometry() != geometry) surface_->setGeometry(geometry);
  updateSticky();
}

}  // namespace kivo::features
