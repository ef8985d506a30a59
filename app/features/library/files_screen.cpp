#include "features/library/files_screen.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>
#include <kivo/clock.h>

#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/library/files_controller.h"
#include "core/session/session.h"
#include "features/library/files_item_delegate.h"
#include "features/library/files_list_model.h"
#include "features/library/files_list_view.h"
#include "ui/kit/app_navigation.h"
#include "ui/kit/controls.h"
#include "ui/kit/divider.h"
#include "ui/kit/environment.h"

#include <cmath>
#include "ui/kit/input.h"
#include "ui/kit/label.h"
#include "ui/kit/loading.h"
#include "ui/kit/notices.h"
#include "ui/kit/segmented.h"
#include "ui/kit/select.h"
#include "ui/kit/tokens.h"
#include "ui/shell/keyboard_help.h"
#include "ui/shell/page_bar.h"
#include "ui/shell/phone_actions.h"
#include "ui/shell/workspace_commands.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

namespace kivo::library {

namespace files_screen_detail {

QString scopeIcon(const QString& scope) {
  if (scope == FilesController::kStarred) return QStringLiteral("star");
  if (scope == FilesController::kRecycle) return QStringLiteral("delete");
  if (scope == FilesController::kRecent) return QStringLiteral("schedule");
  if (scope == FilesController::kShared) return QStringLiteral("folder_shared");
  return QStringLiteral("folder");
}

QString withArgs(const QString& key, const QCborMap& arguments = {}) { return Translations::current()(key, arguments); }

// The scope column widens with large text so its names stay whole.
int scopesWidth() {
  return int(std::lround(FilesScreen::kScopesWidth * std::max(1.0, ui::LayoutEnvironment::instance()->textScale())));
}

// One entry of the scopes column: icon and label, the current one in the
// accent colour on a light tint.
class ScopeButton : public ui::KitControl {
 public:
  ScopeButton(QString scope, QWidget* parent) : ui::KitControl(parent), scope_(std::move(scope)) {
    setObjectName(QStringLiteral("files-scope-") + scope_);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setCheckable(true);
    setAccessibleName(i18n::text(QStringLiteral("files.scope.") + scope_));
  }
  QSize sizeHint() const override {
    return {scopesWidth() - 16, std::max(36, QFontMetrics(ui::Theme::font(14)).height() + 16)};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ui::Theme& t = theme();
    const QColor accent = t.scheme.primary;
    if (isChecked()) {
      p.setPen(Qt::NoPen);
      p.setBrush(ui::withOpacity(accent, 0.10));
      p.drawRoundedRect(QRectF(rect()).adjusted(0, 1, 0, -1), 6, 6);
    } else if (underMouse()) {
      p.setPen(Qt::NoPen);
      p.setBrush(t.tokensOrDefault().subtleFill);
      p.drawRoundedRect(QRectF(rect()).adjusted(0, 1, 0, -1), 6, 6);
    }
    const QColor fg = isChecked() ? accent : t.scheme.onSurface;
    ui::icons::paint(&p, QRect(8, 0, 24, height()), scopeIcon(scope_), 18, fg);
    p.setPen(fg);
    p.setFont(ui::Theme::font(14, isChecked() ? 600 : 400));
    const QRect text(40, 0, width() - 44, height());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(p.font()).elidedText(i18n::text(QStringLiteral("files.scope.") + scope_), Qt::ElideRight, text.width()));
    if (hasFocus()) {
      p.setPen(QPen(t.tokensOrDefault().focusRing, 2));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
  }

 private:
  QString scope_;
};

// The tinted layer over the content while files are held over it; it lets
// pointer events through.
class DropLayer : public QWidget {
 public:
  explicit DropLayer(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("files-drop-layer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const ui::Theme& t = ui::Theme::of(this);
    p.fillRect(rect(), ui::withOpacity(t.scheme.primary, 0.10));
    p.setPen(QPen(t.scheme.primary, 2, Qt::DashLine));
    p.drawRect(QRectF(rect()).adjusted(4, 4, -4, -4));
    p.setFont(ui::Theme::font(16, 600));
    p.setPen(t.scheme.primary);
    p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, i18n::text(QStringLiteral("files.dropToUpload")));
  }
};

QCoro::Task<> nothing() { co_return; }

QCoro::Task<> bulkAction(QPointer<FilesController> files, QString action, QList<LibraryItem> items) {
  if (!files) co_return;
  auto task = files->bulk(std::move(action), std::move(items));
  co_await std::move(task);
}

void clearLayout(QLayout* layout) {
  while (QLayoutItem* child = layout->takeAt(0)) {
    if (QWidget* w = child->widget()) {
      w->hide();
      w->deleteLater();
    } else if (QLayout* inner = child->layout()) {
      clearLayout(inner);
    }
    delete child;
  }
}

}  // namespace files_screen_detail

using namespace files_screen_detail;

// ---- Construction ------------------------------------------------------------

FilesScreen::FilesScreen(Params params, QWidget* parent)
    : ui::NestedBackHandler(parent), params_(std::move(params)), session_(params_.session) {
  setObjectName(QStringLiteral("files-screen"));
  clock_ = params_.clock ? params_.clock : session_ ? session_->clock() : Clock::instance();
  files_ = new FilesController(session_, this);
  // Starring and restoring need nothing beyond the controller.
  if (!params_.actions.starItems) {
    params_.actions.starItems = [files = QPointer<FilesController>(files_)](QList<LibraryItem> items) {
      const bool allStarred = std::all_of(items.cbegin(), items.cend(), [](const LibraryItem& i) { return i.starred(); });
      return bulkAction(files, allStarred ? QStringLiteral("unstar") : QStringLiteral("star"), std::move(items));
    };
  }
  if (!params_.actions.restoreItems) {
    params_.actions.restoreItems = [files = QPointer<FilesController>(files_)](QList<LibraryItem> items) {
      return bulkAction(files, QStringLiteral("restore"), std::move(items));
    };
  }

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  searchToggle_ = new ui::KitIconButton({QStringLiteral("search"), QStringLiteral("files.search"), {}});
  searchToggle_->setObjectName(QStringLiteral("files-search-toggle"));
  connect(searchToggle_, &QAbstractButton::clicked, this, [this] { toggleSearch(); });
  bar_ = ui::navigation::kivoPageBar({i18n::text(QStringLiteral("apps.files.title")), {searchToggle_}, {}, nullptr, true});
  outer->addWidget(bar_);

  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  outer->addLayout(body, 1);

  scopes_ = new QWidget(this);
  scopes_->setObjectName(QStringLiteral("files-scopes"));
  scopes_->setFixedWidth(scopesWidth());
  scopeColumn_ = new QVBoxLayout(scopes_);
  scopeColumn_->setContentsMargins(8, 12, 8, 12);
  scopeColumn_->setSpacing(2);
  body->addWidget(scopes_);
  auto* scopeLine = new QFrame(this);
  scopeLine->setObjectName(QStringLiteral("files-scopes-line"));
  scopeLine->setFixedWidth(1);
  scopeLine->setAutoFillBackground(true);
  body->addWidget(scopeLine);

  content_ = new QWidget(this);
  content_->setObjectName(QStringLiteral("files-content"));
  content_->setAcceptDrops(true);
  content_->installEventFilter(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  body->addWidget(content_, 1);

  localEdits_ = new QVBoxLayout;
  localEdits_->setContentsMargins(0, 0, 0, 0);
  column->addLayout(localEdits_);

  ui::Notice::Params noticeParams;
  noticeParams.onRetry = [this] { startTask(files_->reload()); };
  noticeParams.margin = QMargins(16, 12, 16, 0);
  notice_ = new ui::Notice(noticeParams, content_);
  notice_->setObjectName(QStringLiteral("files-error"));
  notice_->hide();
  column->addWidget(notice_);

  busyHolder_ = new QWidget(content_);
  busyHolder_->setObjectName(QStringLiteral("files-busy"));
  busyHolder_->setFixedHeight(2);
  auto* busyLayout = new QVBoxLayout(busyHolder_);
  busyLayout->setContentsMargins(0, 0, 0, 0);
  column->addWidget(busyHolder_);

  selectionBar_ = new QWidget(content_);
  selectionBar_->setObjectName(QStringLiteral("files-selection-bar"));
  auto* selectionRow = new QHBoxLayout(selectionBar_);
  selectionRow->setContentsMargins(16, 6, 16, 6);
  selectionRow->setSpacing(8);
  selectionBar_->hide();
  column->addWidget(selectionBar_);

  model_ = new FilesListModel(this);
  delegate_ = new FilesItemDelegate(this);
  view_ = new FilesListView(this, content_);
  view_->setModel(model_);
  view_->setItemDelegate(delegate_);
  view_->setFocusPolicy(ui::LayoutEnvironment::instance()->isDesktopPlatform() ? Qt::StrongFocus : Qt::NoFocus);
  column->addWidget(view_, 1);
  connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { checkPaging(); });
  connect(view_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { checkPaging(); });

  count_ = new ui::Label(QString(), content_);
  count_->setObjectName(QStringLiteral("files-count"));
  count_->setContentsMargins(16, 6, 16, 8);
  column->addWidget(count_);

  dropLayer_ = new DropLayer(content_);

  buildHeader();

  commands_ = new ui::WorkspaceCommandTarget(this, 1, [self = QPointer<FilesScreen>(this)] {
    ui::WorkspaceCommandMap map;
    if (!self) return map;
    map.insert(ui::WorkspaceCommand::Find, [self] {
      if (!self) return;
      if (self->searchOpen_ && self->searchField_) {
        self->searchField_->focus()->setFocus(Qt::ShortcutFocusReason);
      } else {
        self->toggleSearch();
      }
    });
    map.insert(ui::WorkspaceCommand::Shortcuts, [self] {
      if (self) self->showKeys();
    });
    return map;
  });

  connect(files_, &FilesController::changed, this, [this] { rebuild(); });
  if (session_) connect(session_, &Session::updates, this, [this] { onRefresh(); });
  TranslationsScope::watch(this, [this] { retranslate(); });

  rebuildScopes();
  rebuild();
  startTask(files_->reload());
}

FilesScreen::~FilesScreen() {
  cancelSearch();
  if (files_) {
    disconnect(files_, nullptr, this, nullptr);
    files_->dispose();
  }
}

void FilesScreen::startTask(QCoro::Task<> task) { async::runDetached(std::move(task)); }

bool FilesScreen::desktop() const { return ui::theme::desktopLayout(this); }

QString FilesScreen::searchText() const { return searchTextController_ ? searchTextController_->text() : QString(); }

bool FilesScreen::cursorOutlined(const QString& key) const { return cursor_ == key && view_ && view_->hasFocus(); }

ui::KitButton* FilesScreen::textButton(const QString& label, const QString& key, std::function<void()> onClick,
                                       QWidget* parent) {
  ui::KitButton::Params p;
  p.variant = ui::KitButton::Variant::Text;
  p.label = label;
  auto* button = new ui::KitButton(p, parent);
  button->setObjectName(key);
  connect(button, &QAbstractButton::clicked, this, [onClick = std::move(onClick)] {
    if (auto fn = onClick) fn();
  });
  return button;
}

// ---- Header -----------------------------------------------------------------------

namespace files_screen_detail {
struct HeaderParts {
  QPointer<ui::KivoSelect> scopeSelect;
  QPointer<QWidget> crumbs;
  QString crumbsSignature;
  QPointer<ui::Label> countSmall;
  QPointer<ui::KivoSegmented> where;
  QPointer<ui::KitIconButton> refresh;
  QPointer<ui::KitIconButton> cloud;
  QPointer<ui::KitIconButton> gridToggle;
  QPointer<ui::KivoMenuButton> newItem;
  QPointer<QWidget> columns;
  QList<QPointer<ui::KitButton>> sortButtons;
  QPointer<ui::KitButton> emptyReload;
  QPointer<ui::KivoBusyBar> footerSpinner;
  QPointer<ui::KitButton> loadMore;
};
}  // namespace files_screen_detail

static files_screen_detail::HeaderParts& partsOf(QWidget* header) {
  return *static_cast<files_screen_detail::HeaderParts*>(header->property("files-parts").value<void*>());
}

void FilesScreen::buildHeader() {
  auto* parts = new HeaderParts;
  header_ = new QWidget;
  header_->setObjectName(QStringLiteral("files-header"));
  header_->setProperty("files-parts", QVariant::fromValue<void*>(parts));
  connect(header_, &QObject::destroyed, [parts] { delete parts; });
  auto* column = new QVBoxLayout(header_);
  column->setContentsMargins(16, 12, 16, 0);
  column->setSpacing(10);

  QList<ui::KivoMenuItem> scopeItems;
  parts->scopeSelect = new ui::KivoSelect({{}, [this](const QVariant& v) { navigate(v.toString()); }, {}, {}, {}, {}, {}, true,
                                           QStringLiteral("files-scope-select")},
                                          header_);
  column->addWidget(parts->scopeSelect);

  parts->crumbs = new QWidget(header_);
  parts->crumbs->setObjectName(QStringLiteral("files-breadcrumb"));
  auto* crumbRow = new QHBoxLayout(parts->crumbs);
  crumbRow->setContentsMargins(0, 0, 0, 0);
  crumbRow->setSpacing(2);
  column->addWidget(parts->crumbs);

  auto* controls = new QHBoxLayout;
  controls->setSpacing(8);
  searchTextController_ = new ui::TextController(QString(), this);
  ui::KivoInput::Params input;
  input.controller = searchTextController_;
  input.prefixIcon = QStringLiteral("search");
  input.showLabel = false;
  input.showCounter = false;
  input.key = QStringLiteral("files-search");
  input.onChanged = [this](const QString& text) { setSearchText(text); };
  searchField_ = new ui::KivoInput(input, header_);
  searchField_->hide();
  if (QWidget* editor = searchField_->focus()) editor->installEventFilter(this);
  controls->addWidget(searchField_, 1);
  parts->countSmall = new ui::Label(QString(), header_);
  parts->countSmall->setObjectName(QStringLiteral("files-count-small"));
  controls->addWidget(parts->countSmall, 1);

  parts->where = new ui::KivoSegmented({{}, false, [this](const QVariant& v) {
                                          cancelSearch();
                                          cursor_.reset();
                                          anchor_.reset();
                                          startTask(files_->search(searchText(), v.toBool()));
                                        }},
                                       header_);
  parts->where->setObjectName(QStringLiteral("files-search-where"));
  controls->addWidget(parts->where);

  parts->refresh = new ui::KitIconButton({QStringLiteral("refresh"), QStringLiteral("files.refresh"), {}}, header_);
  parts->refresh->setObjectName(QStringLiteral("files-refresh"));
  connect(parts->refresh, &QAbstractButton::clicked, this, [this] { startTask(files_->reload()); });
  controls->addWidget(parts->refresh);

  parts->cloud = new ui::KitIconButton({QStringLiteral("cloud_upload"), QStringLiteral("documents.upload.cloud_import"), {}}, header_);
  parts->cloud->setObjectName(QStringLiteral("files-cloud-import"));
  connect(parts->cloud, &QAbstractButton::clicked, this, [this] {
    if (auto fn = params_.actions.cloudImport) fn();
  });
  controls->addWidget(parts->cloud);

  parts->gridToggle = new ui::KitIconButton({QStringLiteral("grid_view"), QStringLiteral("files.gridView"), {}}, header_);
  parts->gridToggle->setObjectName(QStringLiteral("files-grid-toggle"));
  connect(parts->gridToggle, &QAbstractButton::clicked, this, [this] { setGrid(!grid_); });
  controls->addWidget(parts->gridToggle);

  ui::KivoMenuButton::Params menu;
  menu.icon = QStringLiteral("add");
  menu.tooltipKey = QStringLiteral("files.newItem");
  menu.items = [self = QPointer<FilesScreen>(this)] {
    QList<ui::KivoMenuButton::Item> items;
    if (!self) return items;
    const auto entry = [self](const QString& value, const QString& key) {
      ui::KivoMenuButton::Item item;
      item.key = QStringLiteral("files-new-") + value;
      item.label = i18n::text(key);
      item.onSelected = [self, value] {
        if (!self || !self->params_.actions.create) return;
        self->guard([self, value]() -> QCoro::Task<> { return self->params_.actions.create(value); });
      };
      return item;
    };
    items << entry(QStringLiteral("upload"), QStringLiteral("files.uploadFiles"))
          << entry(QStringLiteral("folder"), QStringLiteral("files.newFolder"))
          << entry(QStringLiteral("docx"), QStringLiteral("files.blank.docx"))
          << entry(QStringLiteral("xlsx"), QStringLiteral("files.blank.xlsx"))
          << entry(QStringLiteral("pptx"), QStringLiteral("files.blank.pptx"));
    return items;
  };
  parts->newItem = new ui::KivoMenuButton(menu, header_);
  parts->newItem->setObjectName(QStringLiteral("files-new-item"));
  controls->addWidget(parts->newItem);
  column->addLayout(controls);

  // Column header (desktop list view): the name column starts where the
  // rows' names start and the fixed columns match the rows'.
  parts->columns = new QWidget(header_);
  parts->columns->setObjectName(QStringLiteral("files-columns"));
  auto* columnsRow = new QHBoxLayout(parts->columns);
  columnsRow->setContentsMargins(FilesItemDelegate::kNameStart - 16, 0, FilesItemDelegate::kTrailing - 16, 0);
  columnsRow->setSpacing(0);
  const auto sortButton = [&](const QString& key, const QString& label, int width) {
    ui::KitButton::Params p;
    p.variant = ui::KitButton::Variant::Text;
    p.labelKey = label;
    p.iconAfterLabel = true;
    p.link = true;
    auto* b = new ui::KitButton(p, parts->columns);
    b->setObjectName(QStringLiteral("files-sort-") + key);
    b->setProperty("files-sort", key);
    b->setFont(ui::Theme::font(12, 500));
    if (width > 0) b->setFixedWidth(width);
    connect(b, &QAbstractButton::clicked, this, [this, key] { startTask(files_->setSort(key)); });
    parts->sortButtons.append(b);
    return b;
  };
  columnsRow->addWidget(sortButton(QStringLiteral("name"), QStringLiteral("files.column.name"), 0), 1, Qt::AlignLeft);
  auto* owner = new ui::Label(i18n::text(QStringLiteral("files.column.owner")), parts->columns);
  owner->setObjectName(QStringLiteral("files-column-owner"));
  owner->setFixedWidth(FilesItemDelegate::columnWidth(FilesItemDelegate::kOwnerWidth));
  owner->setFont(ui::Theme::font(12, 500));
  owner->setContentsMargins(8, 0, 0, 0);
  columnsRow->addWidget(owner);
  auto* modified = new QWidget(parts->columns);
  modified->setFixedWidth(FilesItemDelegate::columnWidth(FilesItemDelegate::kDateWidth));
  modified->setObjectName(QStringLiteral("files-column-modified"));
  auto* modifiedRow = new QHBoxLayout(modified);
  modifiedRow->setContentsMargins(8, 0, 0, 0);
  modifiedRow->addWidget(sortButton(QStringLiteral("updated"), QStringLiteral("files.column.modified"), 0), 0, Qt::AlignLeft);
  columnsRow->addWidget(modified);
  auto* size = new QWidget(parts->columns);
  size->setFixedWidth(FilesItemDelegate::columnWidth(FilesItemDelegate::kSizeWidth));
  size->setObjectName(QStringLiteral("files-column-size"));
  auto* sizeRow = new QHBoxLayout(size);
  sizeRow->setContentsMargins(0, 0, 4, 0);
  sizeRow->addStretch(1);
  sizeRow->addWidget(sortButton(QStringLiteral("size"), QStringLiteral("files.column.size"), 0));
  columnsRow->addWidget(size);
  column->addWidget(parts->columns);
  column->addWidget(new ui::KitDivider(0, 1.0, header_));

  view_->setIndexWidget(model_->index(FilesListModel::headerRow()), header_);

  empty_ = new ui::EmptyState({QString(), QString(), QStringLiteral("folder")});
  empty_->setObjectName(QStringLiteral("files-empty"));
  view_->setIndexWidget(model_->index(model_->emptyRow()), empty_);

  footer_ = new QWidget;
  footer_->setObjectName(QStringLiteral("files-footer"));
  auto* footerRow = new QHBoxLayout(footer_);
  footerRow->setContentsMargins(16, 8, 16, 8);
  parts->footerSpinner = new ui::KivoBusyBar(footer_, clock_);
  parts->footerSpinner->setObjectName(QStringLiteral("files-footer-spinner"));
  parts->footerSpinner->setFixedWidth(120);
  footerRow->addWidget(parts->footerSpinner, 0, Qt::AlignCenter);
  parts->loadMore = new ui::KitButton(QStringLiteral("files.loadMore"), ui::KitButton::Variant::Text, footer_);
  parts->loadMore->setObjectName(QStringLiteral("files-load-more"));
  connect(parts->loadMore, &QAbstractButton::clicked, this, [this] { startTask(files_->loadMore()); });
  footerRow->addWidget(parts->loadMore, 0, Qt::AlignCenter);
  view_->setIndexWidget(model_->index(model_->footerRow()), footer_);
}

// ---- Rebuild ------------------------------------------------------------------------

void FilesScreen::rebuildScopes() {
  clearLayout(scopeColumn_);
  for (const QString& scope : FilesController::scopes()) {
    if (scope == FilesController::kAll && !files_->canSeeAll()) continue;
    auto* button = new ScopeButton(scope, scopes_);
    button->setChecked(scope == files_->scope());
    connect(button, &QAbstractButton::clicked, this, [this, scope] { navigate(scope); });
    scopeColumn_->addWidget(button);
  }
  scopeColumn_->addStretch(1);
}

void FilesScreen::rebuild() {
  const bool isDesktop = desktop();
  const QList<LibraryItem>& items = files_->items();
  // Keep the fixed rows' widgets: a new listing replaces the item rows only.
  model_->setItems(items);
  const bool hasItems = !items.isEmpty();

  scopes_->setVisible(isDesktop);
  if (auto* line = findChild<QFrame*>(QStringLiteral("files-scopes-line"))) {
    line->setVisible(isDesktop);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, ui::Theme::of(this).scheme.outlineVariant);
    line->setPalette(pal);
  }
  for (auto* button : scopes_->findChildren<ScopeButton*>())
    button->setChecked(button->objectName() == QStringLiteral("files-scope-") + files_->scope());

  // Notice, busy bar, selection bar.
  if (!files_->error().isEmpty()) {
    ui::Notice::Params p = notice_->params();
    p.message = Translations::current().orRaw(files_->error());
    notice_->setParams(p);
    notice_->show();
  } else {
    notice_->hide();
  }
  const bool busy = files_->loading() || files_->busy();
  if (busy && !busyBar_) {
    busyBar_ = new ui::KivoBusyBar(busyHolder_, clock_);
    busyBar_->setObjectName(QStringLiteral("files-busy-bar"));
    busyHolder_->layout()->addWidget(busyBar_);
  } else if (!busy && busyBar_) {
    busyBar_->deleteLater();
    busyBar_ = nullptr;
  }
  rebuildSelectionBar();

  // Count line (small type at the user's text scale).
  count_->setFont(ui::Theme::font(12));
  const int total = files_->total();
  if (files_->nextCursor())
    count_->setText(withArgs(QStringLiteral("files.itemsOf"), QCborMap{{QStringLiteral("shown"), int(items.size())},
                                                                  {QStringLiteral("count"), total}}));
  else
    count_->setText(withArgs(total == 1 ? QStringLiteral("files.items.one") : QStringLiteral("files.items.other"),
                       QCborMap{{QStringLiteral("count"), total}}));

  // Empty state and footer.
  view_->setRowHidden(model_->emptyRow(), hasItems || files_->loading());
  if (!hasItems) {
    QString title = QStringLiteral("files.empty.none");
    QString message = files_->canCreate() ? QStringLiteral("files.empty.createHint") : QStringLiteral("files.empty.accessHint");
    if (!files_->error().isEmpty()) {
      title = QStringLiteral("files.empty.unavailable");
      message = QStringLiteral("files.empty.unavailableHint");
    } else if (!files_->query().isEmpty()) {
      title = QStringLiteral("files.empty.noMatches");
    }
    empty_->setParams({i18n::text(title), i18n::text(message), QStringLiteral("folder")});
    empty_->setProperty("files-title-key", title);
    empty_->setProperty("files-message-key", message);
  }
  HeaderParts& parts = partsOf(header_);
  view_->setRowHidden(model_->footerRow(), !files_->nextCursor());
  if (parts.footerSpinner) parts.footerSpinner->setVisible(files_->loadingMore());
  if (parts.loadMore) parts.loadMore->setVisible(!files_->loadingMore());

  // The page bar's back control (compact layout inside a folder).
  const bool wantBack = !isDesktop && files_->folder().has_value();
  if (wantBack != bool(back_)) {
    if (wantBack) {
      back_ = new ui::KitIconButton({QStringLiteral("arrow_back"), QStringLiteral("common.back"), {}});
      back_->setObjectName(QStringLiteral("files-back"));
      connect(back_, &QAbstractButton::clicked, this, [this] { goUp(); });
    } else {
      back_ = nullptr;  // the bar owns and deletes its leading control
    }
    ui::KivoPageBar::Params p = bar_->params();
    p.leading = back_;
    bar_->setParams(p);
  }

  // List or grid.
  const bool wantGrid = grid();
  if (wantGrid != (view_->viewMode() == QListView::IconMode)) {
    view_->setViewMode(wantGrid ? QListView::IconMode : QListView::ListMode);
    view_->setMovement(QListView::Static);
    view_->setResizeMode(QListView::Adjust);
    view_->setWrapping(wantGrid);
    view_->setFlow(wantGrid ? QListView::LeftToRight : QListView::TopToBottom);
    view_->setSpacing(wantGrid ? 12 : 0);
    view_->setDragEnabled(false);
  }

  rebuildHeader();
  delegate_->fixedRowsChanged(model_->index(0));
  view_->viewport()->update();
  if (commands_) commands_->commandsChanged();
  Q_EMIT backStateChanged();
}

void FilesScreen::rebuildHeader() {
  HeaderParts& parts = partsOf(header_);
  const bool isDesktop = desktop();
  const QString scope = files_->scope();

  // Compact scope select.
  if (parts.scopeSelect) {
    parts.scopeSelect->setVisible(!isDesktop);
    if (!isDesktop) {
      QList<ui::KivoMenuItem> entries;
      for (const QString& s : FilesController::scopes()) {
        if (s == FilesController::kAll && !files_->canSeeAll()) continue;
        entries.append({s, new ui::Label(i18n::text(QStringLiteral("files.scope.") + s)), true});
      }
      ui::KivoSelect::Params p = parts.scopeSelect->params();
      p.items = entries;
      p.value = scope;
      parts.scopeSelect->setParams(p);
    }
  }

  // Breadcrumb: the scope's root, then each folder of the path.
  const QList<QCborMap> crumbs = JsonValues::list(files_->data(), QStringLiteral("breadcrumb"));
  const bool showCrumbs = isDesktop || !crumbs.isEmpty();
  QString signature = scope + QLatin1Char('|') + QString::number(isDesktop);
  for (const QCborMap& c : crumbs)
    signature += QLatin1Char('|') + JsonValues::text(c, QStringLiteral("id")) + QLatin1Char('/') + JsonValues::text(c, QStringLiteral("name"));
  parts.crumbs->setVisible(showCrumbs);
  if (signature != parts.crumbsSignature) {
    parts.crumbsSignature = signature;
    auto* row = static_cast<QHBoxLayout*>(parts.crumbs->layout());
    clearLayout(row);
    const QString target = scope == FilesController::kAll ? FilesController::kAll : FilesController::kMine;
    auto* root = textButton(i18n::text(QStringLiteral("files.scope.") + scope), QStringLiteral("files-crumb-root"),
                            [this, target] { navigate(target); }, parts.crumbs);
    row->addWidget(root);
    int index = 0;
    for (const QCborMap& c : crumbs) {
      auto* chevron = new ui::IconView(QStringLiteral("chevron_right"), 16, ui::Theme::of(this).scheme.onSurfaceVariant, parts.crumbs);
      row->addWidget(chevron);
      const std::optional<qint64> id = JsonValues::wholeOf(c.value(QStringLiteral("id")));
      auto* crumb = textButton(JsonValues::text(c, QStringLiteral("name")), QStringLiteral("files-crumb-%1").arg(index++),
                               [this, target, id] { navigate(target, id); }, parts.crumbs);
      row->addWidget(crumb);
    }
    row->addStretch(1);
  }

  // Search field or the count.
  searchField_->setVisible(searchOpen_);
  parts.countSmall->setVisible(!searchOpen_);
  parts.countSmall->setFont(ui::Theme::font(12));
  if (auto* owner = parts.columns->findChild<QWidget*>(QStringLiteral("files-column-owner"))) {
    owner->setFont(ui::Theme::font(12, 500));
    owner->setFixedWidth(FilesItemDelegate::columnWidth(FilesItemDelegate::kOwnerWidth));
  }
  if (auto* w = parts.columns->findChild<QWidget*>(QStringLiteral("files-column-modified")))
    w->setFixedWidth(FilesItemDelegate::columnWidth(FilesItemDelegate::kDateWidth));
  if (auto* w = parts.columns->findChild<QWidget*>(QStringLiteral("files-column-size")))
    w->setFixedWidth(FilesItemDelegate::columnWidth(FilesItemDelegate::kSizeWidth));
  const int total = files_->total();
  parts.countSmall->setText(withArgs(total == 1 ? QStringLiteral("files.items.one") : QStringLiteral("files.items.other"),
                               QCborMap{{QStringLiteral("count"), total}}));
  if (QWidget* editor = searchField_->focus()) editor->installEventFilter(this);
  {
    ui::KivoInput::Params p = searchField_->params();
    const QString hint = i18n::text(files_->everywhere() ? QStringLiteral("files.searchEverywhere") : QStringLiteral("files.searchView"));
    if (p.hint != hint) {
      p.hint = hint;
      searchField_->setParams(p);
    }
  }
  const bool showWhere = isDesktop && searchOpen_ && scope != FilesController::kRecycle;
  parts.where->setVisible(showWhere);
  if (showWhere) {
    const QString here = files_->folder() ? QStringLiteral("files.searchFolder") : QStringLiteral("files.searchHere");
    parts.where->setParams({{{false, i18n::text(here), {}, true, QStringLiteral("files-search-here")},
                             {true, i18n::text(QStringLiteral("files.searchAll")), {}, true, QStringLiteral("files-search-all")}},
                            files_->everywhere(),
                            parts.where->params().onChanged});
  }
  parts.refresh->setEnabled(!files_->loading());
  parts.cloud->setVisible(JsonValues::flag(files_->data(), QStringLiteral("cloud_import")));
  parts.gridToggle->setVisible(isDesktop);
  {
    ui::KitIconButton::Params p = parts.gridToggle->params();
    p.icon = grid_ ? QStringLiteral("view_list") : QStringLiteral("grid_view");
    p.tooltipKey = grid_ ? QStringLiteral("files.listView") : QStringLiteral("files.gridView");
    parts.gridToggle->setParams(p);
  }
  parts.newItem->setEnabled(files_->canCreate() && !files_->busy());

  // Sort headers.
  parts.columns->setVisible(isDesktop && !grid());
  const std::optional<QString> effective = files_->effectiveSort();
  for (const auto& button : parts.sortButtons) {
    if (!button) continue;
    const QString key = button->property("files-sort").toString();
    ui::KitButton::Params p = button->params();
    p.icon = effective == key ? (files_->ascending() ? QStringLiteral("arrow_upward") : QStringLiteral("arrow_downward")) : QString();
    p.iconSize = 14;
    button->setParams(p);
    button->setEnabled(!files_->loading());
  }

  // Search toggle in the bar.
  ui::KitIconButton::Params toggle = searchToggle_->params();
  toggle.icon = searchOpen_ ? QStringLiteral("close") : QStringLiteral("search");
  toggle.tooltipKey = searchOpen_ ? QStringLiteral("files.closeSearch") : QStringLiteral("files.search");
  searchToggle_->setParams(toggle);
}

void FilesScreen::rebuildSelectionBar() {
  auto* row = static_cast<QHBoxLayout*>(selectionBar_->layout());
  clearLayout(row);
  const QList<LibraryItem> selected = commandSelection();
  selectionBar_->setVisible(!selected.isEmpty());
  if (selected.isEmpty()) return;
  const bool busy = files_->busy();
  const int total = files_->total();
  auto* label = new ui::Label(withArgs(QStringLiteral("files.selectedCount"), QCborMap{{QStringLiteral("count"), int(selected.size())}}),
                              selectionBar_);
  label->setObjectName(QStringLiteral("files-selected-count"));
  row->addWidget(label);
  auto* clear = textButton(i18n::text(QStringLiteral("files.clearSelection")), QStringLiteral("files-clear-selection"), [this] {
    files_->clearSelection();
    files_->notifyChanged();
  }, selectionBar_);
  clear->setEnabled(!busy);
  row->addWidget(clear);
  if (selected.size() < total) {
    auto* all = textButton(withArgs(QStringLiteral("files.selectAll"), QCborMap{{QStringLiteral("count"), total}}),
                           QStringLiteral("files-select-all"), [this] {
                             guard([self = QPointer<FilesScreen>(this)]() -> QCoro::Task<> {
                               return self ? self->files_->selectAll() : nothing();
                             });
                           }, selectionBar_);
    all->setEnabled(!busy && !files_->loadingMore());
    row->addWidget(all);
  }
  row->addStretch(1);
  const auto action = [&](const QString& labelKey, const QString& key,
                          const std::function<QCoro::Task<>(QList<LibraryItem>)>& hook, bool enabled) {
    auto* b = textButton(i18n::text(labelKey), key, [this, hook] {
      if (!hook) return;
      const QList<LibraryItem> items = commandSelection();
      guard([hook, items]() -> QCoro::Task<> { return hook(items); });
    }, selectionBar_);
    b->setEnabled(enabled);
    row->addWidget(b);
  };
  const bool allManage = std::all_of(selected.cbegin(), selected.cend(), [](const LibraryItem& i) { return i.canManage(); });
  if (files_->scope() != FilesController::kRecycle) {
    const bool allDocuments = std::none_of(selected.cbegin(), selected.cend(), [](const LibraryItem& i) { return i.isFolder(); });
    if (ui::LayoutEnvironment::instance()->isDesktopPlatform() || allDocuments)
      action(QStringLiteral("files.download"), QStringLiteral("files-download"), params_.actions.download, !busy);
    const bool allStarred = std::all_of(selected.cbegin(), selected.cend(), [](const LibraryItem& i) { return i.starred(); });
    action(allStarred ? QStringLiteral("files.unstar") : QStringLiteral("files.star"), QStringLiteral("files-star"),
           params_.actions.starItems, !busy);
    action(QStringLiteral("files.move"), QStringLiteral("files-move"), params_.actions.move, allManage && !busy);
    action(QStringLiteral("files.moveToBin"), QStringLiteral("files-move-to-bin"), params_.actions.deleteItems, allManage && !busy);
  } else if (allManage) {
    action(QStringLiteral("files.restore"), QStringLiteral("files-restore"), params_.actions.restoreItems, !busy);
    action(QStringLiteral("files.purge"), QStringLiteral("files-purge"), params_.actions.purgeItems, !busy);
  }
}

void FilesScreen::retranslate() {
  bar_->setParams([&] {
    ui::KivoPageBar::Params p = bar_->params();
    p.title = i18n::text(QStringLiteral("apps.files.title"));
    return p;
  }());
  partsOf(header_).crumbsSignature.clear();
  rebuildScopes();
  rebuild();
}

void FilesScreen::showEvent(QShowEvent* event) {
  ui::NestedBackHandler::showEvent(event);
  rebuild();
}

void FilesScreen::changeEvent(QEvent* event) {
  ui::NestedBackHandler::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) rebuild();
}

// ---- Lists of items ---------------------------------------------------------------

QStringList FilesScreen::listedKeys() const {
  QStringList keys;
  const QList<LibraryItem>& items = files_->items();
  keys.reserve(items.size());
  for (const LibraryItem& item : items) keys.append(item.key());
  return keys;
}

QList<LibraryItem> FilesScreen::commandSelection() const {
  QList<LibraryItem> out;
  if (files_->selection().isEmpty()) return out;
  for (const LibraryItem& item : files_->items())
    if (files_->isSelected(item.key())) out.append(item);
  return out;
}

QList<LibraryItem> FilesScreen::targets() const {
  if (!files_->selection().isEmpty()) return commandSelection();
  if (cursor_)
    if (const auto item = files_->itemByKey(*cursor_)) return {*item};
  return {};
}

// ---- Navigation and search ------------------------------------------------------

void FilesScreen::cancelSearch() {
  if (debounce_) debounce_->stop();
}

void FilesScreen::resetForNavigation() {
  cancelSearch();
  if (searchTextController_) searchTextController_->setText(QString());
  searchOpen_ = false;
  if (searchField_ && searchField_->focus() && searchField_->focus()->hasFocus()) searchField_->focus()->clearFocus();
  cursor_.reset();
  anchor_.reset();
  view_->scrollToTop();
}

void FilesScreen::navigate(const QString& scope, std::optional<qint64> folder) {
  if (scope == FilesController::kAll && !files_->canSeeAll()) return;
  resetForNavigation();
  startTask(files_->navigate(scope, folder));
}

void FilesScreen::goUp() {
  if (!files_->folder()) return;
  resetForNavigation();
  startTask(files_->goUp());
}

bool FilesScreen::canHandleBack() const { return files_->folder().has_value(); }

bool FilesScreen::handleBack() {
  if (!files_->folder()) return false;
  goUp();
  return true;
}

void FilesScreen::toggleSearch() {
  searchOpen_ = !searchOpen_;
  if (searchOpen_) {
    rebuild();
    QMetaObject::invokeMethod(this, [self = QPointer<FilesScreen>(this)] {
      if (!self || !self->searchOpen_ || !self->searchField_) return;
      self->view_->scrollToTop();
      if (QWidget* editor = self->searchField_->focus()) editor->setFocus(Qt::OtherFocusReason);
    }, Qt::QueuedConnection);
    return;
  }
  cancelSearch();
  if (searchField_->focus() && searchField_->focus()->hasFocus()) view_->setFocus(Qt::OtherFocusReason);
  searchTextController_->setText(QString());
  rebuild();
  startTask(files_->search(QString()));
}

void FilesScreen::setSearchText(const QString& text) {
  if (searchTextController_->text() != text) searchTextController_->setText(text);
  cancelSearch();
  if (!debounce_) {
    debounce_ = clock_->createTimer(this);
    debounce_->setSingleShot(true);
    connect(debounce_, &Timer::timeout, this, [this] { startTask(files_->search(searchText())); });
  }
  debounce_->start(std::chrono::milliseconds(kSearchDebounceMs));
}

void FilesScreen::setGrid(bool grid) {
  if (grid_ == grid) return;
  grid_ = grid;
  rebuild();
}

// ---- Guarded actions -----------------------------------------------------------------

void FilesScreen::guard(std::function<QCoro::Task<>()> action) {
  if (!action) return;
  startTask([](QPointer<FilesScreen> self, std::function<QCoro::Task<>()> run) -> QCoro::Task<> {
    try {
      auto task = run();
      co_await std::move(task);
    } catch (const std::exception& e) {
      if (self) ui::theme::showError(self, e);
    }
  }(QPointer<FilesScreen>(this), std::move(action)));
}

void FilesScreen::open(const LibraryItem& item) {
  if (item.isFolder()) {
    navigate(files_->scope() == FilesController::kRecycle ? FilesController::kMine : files_->scope(), item.id());
    return;
  }
  if (auto hook = params_.actions.openDocument) guard([hook, item]() -> QCoro::Task<> { return hook(item); });
}

// ---- Selection, cursor and keys ----------------------------------------------------

void FilesScreen::tapped(const LibraryItem& item, Qt::KeyboardModifiers modifiers) {
  if (ui::LayoutEnvironment::instance()->isDesktopPlatform() && !ui::workspace_commands::commandEditorFocused())
    view_->setFocus(Qt::MouseFocusReason);
  if (files_->busy()) return;
  if (clickSelects(item, modifiers)) return;
  cursor_ = item.key();
  anchor_ = item.key();
  if (files_->scope() == FilesController::kRecycle) {
    files_->select(item, !files_->isSelected(item.key()));
  } else {
    open(item);
  }
  view_->viewport()->update();
  if (commands_) commands_->commandsChanged();
}

bool FilesScreen::clickSelects(const LibraryItem& item, Qt::KeyboardModifiers modifiers) {
  if ((modifiers & Qt::ShiftModifier) && anchor_) {
    selectRange(item.key());
    return true;
  }
  if (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) {
    files_->select(item, !files_->isSelected(item.key()));
    cursor_ = item.key();
    anchor_ = item.key();
    view_->viewport()->update();
    return true;
  }
  return false;
}

void FilesScreen::selectRange(const QString& key) {
  const QStringList keys = listedKeys();
  const qsizetype from = keys.indexOf(anchor_.value_or(key));
  const qsizetype to = keys.indexOf(key);
  if (from < 0 || to < 0) return;
  cursor_ = key;
  files_->selectOnly(keys.mid(std::min(from, to), std::abs(to - from) + 1));
}

void FilesScreen::moveCursor(int step, bool extend, bool to) {
  const QStringList keys = listedKeys();
  if (keys.isEmpty()) return;
  qsizetype target = 0;
  if (to) {
    target = step < 0 ? 0 : keys.size() - 1;
  } else {
    const qsizetype at = cursor_ ? keys.indexOf(*cursor_) : -1;
    if (at < 0)
      target = step < 0 ? keys.size() - 1 : 0;
    else
      target = std::clamp<qsizetype>(at + step, 0, keys.size() - 1);
  }
  const QString key = keys[target];
  if (!extend) {
    cursor_ = key;
    anchor_ = key;
    view_->viewport()->update();
  } else {
    if (!anchor_) anchor_ = cursor_ ? *cursor_ : key;
    selectRange(key);
  }
  if (target >= keys.size() - kCursorPrefetch) startTask(files_->loadMore());
  revealCursor(to);
  if (commands_) commands_->commandsChanged();
}

void FilesScreen::revealCursor(bool to) {
  const QStringList keys = listedKeys();
  if (to && cursor_ && !keys.isEmpty()) {
    if (keys.first() == *cursor_)
      view_->scrollToTop();
    else
      view_->scrollToBottom();
  }
  QMetaObject::invokeMethod(this, [self = QPointer<FilesScreen>(this)] {
    if (!self || !self->isVisible() || !self->cursor_) return;
    const int row = self->model_->rowOfKey(*self->cursor_);
    if (row < 0) return;
    self->view_->scrollTo(self->model_->index(row), QAbstractItemView::EnsureVisible);
  }, Qt::QueuedConnection);
}

bool FilesScreen::listKey(QKeyEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  if (ui::workspace_commands::commandEditorFocused()) return false;
  if (files_->busy()) return false;
  const Qt::KeyboardModifiers m = event->modifiers();
  const bool mod = m & (Qt::ControlModifier | Qt::MetaModifier);
  const bool alt = m & Qt::AltModifier;
  const bool shift = m & Qt::ShiftModifier;
  const int key = event->key();
  const bool repeat = event->isAutoRepeat();
  const bool recycle = files_->scope() == FilesController::kRecycle;

  if ((key == Qt::Key_Down || key == Qt::Key_J) && !mod && !alt) {
    moveCursor(+1, shift);
    return true;
  }
  if ((key == Qt::Key_Up || key == Qt::Key_K) && !mod && !alt) {
    moveCursor(-1, shift);
    return true;
  }
  if (key == Qt::Key_Right && grid()) {
    moveCursor(+1);
    return true;
  }
  if (key == Qt::Key_Left && grid()) {
    moveCursor(-1);
    return true;
  }
  if (key == Qt::Key_Home) {
    moveCursor(-1, false, true);
    return true;
  }
  if (key == Qt::Key_End) {
    moveCursor(+1, false, true);
    return true;
  }
  if (repeat) return false;

  if (((key == Qt::Key_Backspace && !mod) || (key == Qt::Key_Up && (mod || alt))) && files_->folder()) {
    goUp();
    return true;
  }
  if ((key == Qt::Key_Return || key == Qt::Key_Enter || (key == Qt::Key_Down && mod)) && !recycle) {
    const QList<LibraryItem> t = targets();
    if (t.size() == 1) {
      open(t.first());
      return true;
    }
  }
  if (key == Qt::Key_Space && cursor_) {
    if (const auto item = files_->itemByKey(*cursor_)) files_->select(*item, !files_->isSelected(item->key()));
    return true;
  }
  if (key == Qt::Key_A && mod) {
    guard([self = QPointer<FilesScreen>(this)]() -> QCoro::Task<> {
      return self ? self->files_->selectAll() : nothing();
    });
    return true;
  }
  if (key == Qt::Key_Escape && !files_->selection().isEmpty()) {
    anchor_ = cursor_;
    files_->selectOnly({});
    return true;
  }
  if (key == Qt::Key_Escape && searchOpen_) {
    toggleSearch();
    return true;
  }
  if (key == Qt::Key_F2 && !recycle) {
    const QList<LibraryItem> t = targets();
    if (t.size() == 1 && t.first().canManage()) {
      if (auto hook = params_.actions.rename) guard([hook, item = t.first()]() -> QCoro::Task<> { return hook(item); });
      return true;
    }
  }
  if (key == Qt::Key_Delete) {
    const QList<LibraryItem> t = targets();
    if (!t.isEmpty() && std::all_of(t.cbegin(), t.cend(), [](const LibraryItem& i) { return i.canManage(); })) {
      auto hook = recycle ? params_.actions.purgeItems : params_.actions.deleteItems;
      if (hook) guard([hook, t]() -> QCoro::Task<> { return hook(t); });
      return true;
    }
  }
  if (key == Qt::Key_S && !mod && !recycle) {
    const QList<LibraryItem> t = targets();
    if (!t.isEmpty()) {
      if (auto hook = params_.actions.starItems) guard([hook, t]() -> QCoro::Task<> { return hook(t); });
      return true;
    }
  }
  if (key == Qt::Key_R && !mod && recycle) {
    const QList<LibraryItem> t = targets();
    if (!t.isEmpty()) {
      if (auto hook = params_.actions.restoreItems) guard([hook, t]() -> QCoro::Task<> { return hook(t); });
      return true;
    }
  }
  if (key == Qt::Key_Question || (key == Qt::Key_Slash && shift)) {
    showKeys();
    return true;
  }
  if (key == Qt::Key_Slash && !shift && !mod) {
    if (searchOpen_) {
      if (QWidget* editor = searchField_->focus()) editor->setFocus(Qt::ShortcutFocusReason);
    } else {
      toggleSearch();
    }
    return true;
  }
  return false;
}

QList<ui::keyboard_help::KeyRow> FilesScreen::keyRows() {
  using ui::keyboard_help::keyLabel;
  const auto row = [](const QStringList& keys, const QString& description) {
    return ui::keyboard_help::KeyRow(keyLabel(keys), description);
  };
  const QString up = QStringLiteral("\u2191");
  const QString down = QStringLiteral("\u2193");
  const QString shift = QStringLiteral("\u21E7");
  return {
      row({up, down}, QStringLiteral("files.keys.move")),
      row({shift, up + QLatin1Char(' ') + down}, QStringLiteral("files.keys.extend")),
      row({QStringLiteral("\u21B5")}, QStringLiteral("files.keys.open")),
      row({QStringLiteral("Space")}, QStringLiteral("files.keys.toggle")),
      row({QStringLiteral("Ctrl"), QStringLiteral("A")}, QStringLiteral("files.keys.selectAll")),
      row({QStringLiteral("Esc")}, QStringLiteral("files.keys.clear")),
      row({QStringLiteral("\u232B")}, QStringLiteral("files.keys.up")),
      row({QStringLiteral("F2")}, QStringLiteral("files.keys.rename")),
      row({QStringLiteral("S")}, QStringLiteral("files.keys.star")),
      row({QStringLiteral("Del")}, QStringLiteral("files.keys.delete")),
      row({QStringLiteral("/")}, QStringLiteral("files.keys.search")),
      row({QStringLiteral("Ctrl"), shift, QStringLiteral("N")}, QStringLiteral("files.newFolder")),
      row({QStringLiteral("Ctrl"), QStringLiteral("U")}, QStringLiteral("files.uploadFiles")),
      row({QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("D")}, QStringLiteral("files.download")),
      ui::keyboard_help::KeyRow(i18n::text(QStringLiteral("files.keys.clickLabel")), QStringLiteral("files.keys.click")),
  };
}

void FilesScreen::showKeys() { startTask(ui::keyboard_help::showKeyboardHelp(this, keyRows())); }

// ---- Paging, refresh, search keys and drops ------------------------------------------

void FilesScreen::checkPaging() {
  QScrollBar* bar = view_->verticalScrollBar();
  if (!files_->nextCursor() || files_->loadingMore() || files_->loading()) return;
  if (bar->maximum() - bar->value() < kPagingRoom) startTask(files_->loadMore());
}

void FilesScreen::onRefresh() {
  if (!params_.finishedUploads) return;
  const QStringList finished = params_.finishedUploads();
  bool fresh = false;
  for (const QString& id : finished) {
    if (!seenUploads_.contains(id)) {
      seenUploads_.insert(id);
      fresh = true;
    }
  }
  if (fresh) startTask(files_->reload());
}

bool FilesScreen::eventFilter(QObject* watched, QEvent* event) {
  if (searchField_ && watched == searchField_->focus() && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      toggleSearch();
      return true;
    }
    if (key->key() == Qt::Key_Down && ui::LayoutEnvironment::instance()->isDesktopPlatform() && !files_->items().isEmpty()) {
      view_->setFocus(Qt::OtherFocusReason);
      cursor_.reset();
      anchor_.reset();
      moveCursor(+1);
      return true;
    }
    return false;
  }
  if (watched == content_) {
    const auto dropAllowed = [this] {
      return desktop() && files_->canCreate() && !files_->busy() && ui::app_navigation::appPageVisible(this);
    };
    switch (event->type()) {
      case QEvent::Resize:
        dropLayer_->setGeometry(content_->rect());
        break;
      case QEvent::DragEnter: {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        if (!drag->mimeData()->hasUrls() || !dropAllowed()) {
          drag->ignore();
          return true;
        }
        drag->acceptProposedAction();
        dragging_ = true;
        dropLayer_->setGeometry(content_->rect());
        dropLayer_->raise();
        dropLayer_->show();
        return true;
      }
      case QEvent::DragLeave:
        dragging_ = false;
        dropLayer_->hide();
        return true;
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        dragging_ = false;
        dropLayer_->hide();
        QStringList paths;
        for (const QUrl& url : drop->mimeData()->urls())
          if (url.isLocalFile()) paths.append(url.toLocalFile());
        drop->acceptProposedAction();
        if (!paths.isEmpty() && dropAllowed())
          if (auto hook = params_.actions.drop) guard([hook, paths]() -> QCoro::Task<> { return hook(paths); });
        return true;
      }
      default:
        break;
    }
  }
  return ui::NestedBackHandler::eventFilter(watched, event);
}

}  // namespace kivo::library
