#include "ui/shell/chat_home_page.h"

#include "core/chat_search/chat_search_controller.h"

#include "core/api/json_values.h"
#include "core/i18n/text.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"
#include "ui/kit/label.h"
#include "ui/kit/input.h"
#include "ui/shell/shell_list_delegate.h"

#include <QLineEdit>
#include "ui/shell/module_registry.h"

#include <QHBoxLayout>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace kivo::ui {

namespace chat_home_detail {
constexpr int kConversationRole = Qt::UserRole + 1;
}  // namespace chat_home_detail

ChatHomePage::ChatHomePage(Session* session, std::function<void(const QCborMap&)> onOpen, QWidget* parent)
    : KitWidget(parent), session_(session), onOpen_(std::move(onOpen)) {
  setObjectName(QStringLiteral("chat-home"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  side_ = new QWidget(this);
  auto* column = new QVBoxLayout(side_);
  column->setContentsMargins(12, 12, 12, 0);
  column->setSpacing(8);
  searchText_ = new TextController(QString(), this);
  KivoInput::Params searchParams;
  searchParams.controller = searchText_;
  searchParams.hint = i18n::text(QStringLiteral("chat.search"));
  searchParams.showLabel = false;
  searchParams.showCounter = false;
  searchParams.prefixIcon = QStringLiteral("search");
  searchParams.maxLength = 255;
  searchParams.key = QStringLiteral("chat-search");
  search_ = new KivoInput(searchParams, side_);
  column->addWidget(search_);
  model_ = new QStandardItemModel(this);
  filter_ = new QSortFilterProxyModel(this);
  filter_->setSourceModel(model_);
  filter_->setFilterCaseSensitivity(Qt::CaseInsensitive);
  list_ = new QListView(side_);
  list_->setObjectName(QStringLiteral("chat-conversations"));
  list_->setModel(filter_);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setUniformItemSizes(true);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setMouseTracking(true);
  list_->setItemDelegate(new ShellListDelegate(list_));
  column->addWidget(list_, 1);
  row->addWidget(side_);

  paneSlot_ = new QWidget(this);
  paneSlot_->setObjectName(QStringLiteral("chat-pane-slot"));
  auto* paneColumn = new QVBoxLayout(paneSlot_);
  paneColumn->setContentsMargins(0, 0, 0, 0);
  empty_ = new Label(i18n::text(QStringLiteral("chat.selectConversation")), paneSlot_);
  empty_->setAlignment(Qt::AlignCenter);
  paneColumn->addWidget(empty_);
  row->addWidget(paneSlot_, 1);

  connect(searchText_, &TextController::changed, filter_, [this] {
    filter_->setFilterFixedString(searchText_->text());
    if (chatSearch_) chatSearch_->setQuery(searchText_->text());
    showSearch();
  });
  const auto open = [this](const QModelIndex& index) {
    const QCborMap conversation = index.data(chat_home_detail::kConversationRole).value<QCborMap>();
    if (!conversation.isEmpty() && onOpen_) onOpen_(conversation);
  };
  connect(list_, &QListView::activated, this, open);
  connect(list_, &QListView::clicked, this, open);
  if (session_) connect(session_->inbox(), &Resource::changed, this, &ChatHomePage::reload);
  reload();
  environmentChanged();
}

void ChatHomePage::reload() {
  const Resource* inbox = session_ ? session_->existingInbox() : nullptr;
  const QList<QCborMap> conversations =
      inbox && inbox->data() ? JsonValues::list(*inbox->data(), QStringLiteral("conversations")) : QList<QCborMap>();
  model_->clear();
  for (const QCborMap& c : conversations) {
    const qint64 unread = JsonValues::number(c, QStringLiteral("unread"));
    QString title = JsonValues::text(c, QStringLiteral("title")).trimmed();
    if (title.isEmpty()) title = i18n::text(QStringLiteral("chat.untitled"));
    auto* item = new QStandardItem(title);
    item->setData(QVariant::fromValue(c), chat_home_detail::kConversationRole);
    item->setData(unread, ShellListDelegate::kCountRole);
    item->setData(JsonValues::text(JsonValues::obj(c, QStringLiteral("last_message")), QStringLiteral("body")),
                  ShellListDelegate::kSubtitleRole);
    model_->appendRow(item);
  }
}

void ChatHomePage::setOpening(const std::optional<HomeState::ChatOpening>& opening, bool wide) {
  wide_ = wide;
  // On a phone-sized window the list takes the page; conversations open as pages above it.
  paneSlot_->setVisible(wide);
  side_->setFixedWidth(wide ? kListWidth : QWIDGETSIZE_MAX);
  if (!wide) side_->setMinimumWidth(0);
  if (!wide || !opening || opening->counter == shownCounter_) return;
  shownCounter_ = opening->counter;
  if (pane_) pane_->deleteLater();
  ModuleContext context;
  context.session = session_;
  context.record = opening->conversation;
  context.messageId = opening->messageId;
  context.threadId = opening->threadId;
  context.openCounter = opening->counter;
  pane_ = ModuleRegistry::instance().create(QStringLiteral("ChatPane"), context, paneSlot_);
  empty_->hide();
  paneSlot_->layout()->addWidget(pane_);
}

void ChatHomePage::setSearch(ChatSearchController* search, QWidget* results) {
  chatSearch_ = search;
  if (results_) results_->deleteLater();
  results_ = results;
  if (results) {
    results->setParent(side_);
    // Below the search field, in the list's place.
    static_cast<QVBoxLayout*>(side_->layout())->insertWidget(2, results, 1);
  }
  if (search && search->active()) searchText_->setText(search->query());
  showSearch();
}

void ChatHomePage::showSearch() {
  const bool searching = chatSearch_ && results_ && chatSearch_->active();
  list_->setVisible(!searching);
  if (results_) results_->setVisible(searching);
}

void ChatHomePage::focusSearch() {
  if (QLineEdit* field = search_->findChild<QLineEdit*>()) {
    field->setFocus(Qt::ShortcutFocusReason);
    field->selectAll();
  }
}

void ChatHomePage::environmentChanged() {
  const Theme& th = theme();
  empty_->setTextColor(th.scheme.onSurfaceVariant);
  QPalette p = list_->palette();
  p.setColor(QPalette::Base, th.scheme.surface);
  p.setColor(QPalette::Text, th.scheme.onSurface);
  list_->setPalette(p);
  update();
}

}  // namespace kivo::ui
