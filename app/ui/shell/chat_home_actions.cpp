// The chat inbox's actions: the row and inbox menus, the row actions with
// their optimistic change, mark-all-read, the key sheet, the settings tip
// and the chat settings.
#include "ui/shell/chat_home_page.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/json_values.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"
#include "core/storage/store.h"
#include "ui/shell/chat_inbox_dialogs.h"
#include "ui/shell/chat_inbox_rules.h"
#include "ui/shell/module_registry.h"
#include "ui/theme/theme.h"

#include <QMenu>

namespace kivo::ui {

namespace chat_home_actions_detail {

const QString kTipKey = QStringLiteral("kivo-chat-settings-tip");

QMenu* chatMenu(QWidget* parent, const QString& name) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(name);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  return menu;
}

// The confirmation of a chat action; true only when the user confirmed.
QCoro::Task<bool> confirmChat(QWidget* context, QString title, QString body, QString confirmLabel) {
  ModuleContext arguments;
  arguments.title = std::move(title);
  arguments.body = std::move(body);
  arguments.confirmLabel = std::move(confirmLabel);
  auto ask = ModuleRegistry::instance().showDialog(context, QStringLiteral("chat_groups.confirmChatAction"), arguments);
  const QVariant answer = co_await std::move(ask);
  co_return answer.typeId() == QMetaType::Bool && answer.toBool();
}

}  // namespace chat_home_actions_detail

using chat_home_actions_detail::chatMenu;

void ChatHomePage::rowMenu(const QCborMap& conversation, std::optional<QPoint> globalPos) {
  QMenu* menu = chatMenu(this, QStringLiteral("chat-row-menu"));
  QPointer<ChatHomePage> self(this);
  for (const chat_inbox::MenuEntry& entry : chat_inbox::rowMenu(conversation)) {
    QAction* action = menu->addAction(i18n::text(entry.labelKey));
    action->setObjectName(QStringLiteral("chat-row-menu-") + entry.action);
    const QString word = entry.action;
    connect(action, &QAction::triggered, this, [self, conversation, word] {
      if (self) self->rowAction(conversation, word);
    });
  }
  menu->popup(globalPos ? *globalPos : mapToGlobal(QPoint(80, 140)));
}

void ChatHomePage::inboxMenu(QWidget* anchor) {
  QMenu* menu = chatMenu(this, QStringLiteral("chat-inbox-menu"));
  QPointer<ChatHomePage> self(this);
  QAction* read = menu->addAction(i18n::text(QStringLiteral("chat.markAllRead")));
  read->setObjectName(QStringLiteral("chat-inbox-menu-read"));
  read->setEnabled(hasUnread());
  connect(read, &QAction::triggered, this, [self] {
    if (self) self->markAllRead();
  });
  QAction* settings = menu->addAction(i18n::text(QStringLiteral("chat.settings.title")));
  settings->setObjectName(QStringLiteral("chat-inbox-menu-settings"));
  connect(settings, &QAction::triggered, this, [self] {
    if (self) self->openChatSettings();
  });
  if (theme::desktopLayout(this)) {
    QAction* keys = menu->addAction(i18n::text(QStringLiteral("keys.title")));
    keys->setObjectName(QStringLiteral("chat-inbox-menu-keys"));
    connect(keys, &QAction::triggered, this, [self] {
      if (self) self->showShortcuts();
    });
  }
  menu->popup(anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : QCursor::pos());
}

QCoro::Task<> ChatHomePage::rowAction(QCborMap conversation, QString action) {
  QPointer<ChatHomePage> self(this);
  if (!chat_inbox::isRowAction(action)) co_return;
  const qint64 id = JsonValues::number(conversation, QStringLiteral("id"));
  if (action == QLatin1String("leave")) {
    const chat_inbox::LeaveTexts texts = chat_inbox::leaveTexts(conversation);
    auto ask = chat_home_actions_detail::confirmChat(this, texts.title, texts.body, QStringLiteral("common.confirm"));
    const bool confirmed = co_await std::move(ask);
    if (!self || !confirmed) co_return;
  }
  // A second action on a conversation whose action still runs does nothing.
  if (self->busy_.contains(id)) co_return;
  QPointer<Session> session = self->session();
  QPointer<Resource> inbox = self->inboxResource();
  if (!session || !inbox) co_return;
  self->busy_.insert(id);
  self->refresh();

  // The list shows the outcome at once; the copy puts it back on a failure.
  QCborMap copy = conversation;
  for (const QCborMap& c : self->conversations()) {
    if (JsonValues::number(c, QStringLiteral("id")) == id) {
      copy = c;
      break;
    }
  }
  const QCborMap changed = chat_inbox::afterAction(copy, action);
  inbox->optimistic([id, changed](const QCborMap& reply) { return chat_inbox::withConversation(reply, id, changed); });
  try {
    auto post = session->client()->request(QStringLiteral("/api/v1/chat/conversations/") + QString::number(id) +
                                               QLatin1Char('/') + action,
                                           QStringLiteral("POST"));
    co_await std::move(post);
    if (!inbox) throw KeyedStateError(QStringLiteral("system.session.ended"));
    auto reload = inbox->reload();
    co_await std::move(reload);
    if (!inbox) throw KeyedStateError(QStringLiteral("system.session.ended"));
    // A reload that failed is the action's failure too.
    if (!inbox->error().isEmpty()) throw KeyedStateError(inbox->error());
    if (action == QLatin1String("leave") && self && self->state_ && self->state_->openChat() &&
        JsonValues::number(self->state_->openChat()->conversation, QStringLiteral("id")) == id)
      self->state_->closeChat();
    if (session) session->refresh();
  } catch (const std::exception& error) {
    if (inbox) inbox->optimistic([id, copy](const QCborMap& reply) { return chat_inbox::withConversation(reply, id, copy); });
    if (self) {
      self->refresh();
      theme::showError(self, error);
    }
  }
  if (!self) co_return;
  self->busy_.remove(id);
  self->refresh();
}

QCoro::Task<> ChatHomePage::markAllRead() {
  QPointer<ChatHomePage> self(this);
  const int count = chat_inbox::unreadCount(conversations());
  if (count == 0) co_return;
  auto ask = chat_home_actions_detail::confirmChat(
      this, QStringLiteral("chat.markAllRead"),
      Translations::keyed(QStringLiteral("chat.markAllReadBody"), {{QStringLiteral("count"), count}}),
      QStringLiteral("chat.markAllRead"));
  const bool confirmed = co_await std::move(ask);
  if (!self || !confirmed) co_return;
  QPointer<Session> session = self->session();
  QPointer<Resource> inbox = self->inboxResource();
  if (!session || !inbox) co_return;
  inbox->optimistic([](const QCborMap& reply) { return chat_inbox::allRead(reply); });
  try {
    auto post = session->client()->request(QStringLiteral("/api/v1/chat/read-all"), QStringLiteral("POST"), QCborMap());
    co_await std::move(post);
    if (session) session->refresh();
  } catch (const std::exception& error) {
    if (self) theme::showError(self, error);
  }
  // The server's state replaces the zeroes in every case.
  if (!inbox) co_return;
  auto reload = inbox->reload();
  co_await std::move(reload);
}

void ChatHomePage::showShortcuts() { chat_inbox::showChatKeySheet(this); }

void ChatHomePage::dismissChatTip() {
  if (state_) state_->setChatTip(false);
  Session* s = session();
  if (!s) return;
  [](std::shared_ptr<Store> store) -> QCoro::Task<> {
    try {
      auto write = store->write(chat_home_actions_detail::kTipKey, QStringLiteral("seen"));
      co_await std::move(write);
    } catch (const std::exception&) {
      // The tip stays dismissed for this run; a later start may show it again.
    }
  }(s->store());
}

void ChatHomePage::openChatSettings() {
  if (state_ && state_->chatTip()) dismissChatTip();
  ModuleContext context;
  context.session = session();
  ModuleRegistry::instance().showDialog(this, QStringLiteral("chat_settings.showChatSettings"), context);
}

}  // namespace kivo::ui
