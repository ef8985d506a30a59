// The home screen's openers: from a notification, a search hit, a docked or
// forwarded chat, a saved message, the calendar or a due reminder to the
// right app and record page of this account. Failures end as an error
// message bar while the home screen is there; they never reach the caller.
#include "ui/shell/home_screen.h"

#include "core/activity/activity_inbox.h"
#include "core/api/api_exception.h"
#include "core/api/api_client.h"
#include "core/api/json_values.h"
#include "core/app_hub/workspace_app.h"
#include "core/communications/calendar_reminders.h"
#include "core/calls/meeting_room_controller.h"
#include "core/communications/communications.h"
#include "core/global_search/global_search_controller.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/refresh/resource.h"
#include "core/search_navigation/search_navigation.h"
#include "core/session/session.h"
#include "ui/kit/navigator.h"
#include "ui/shell/modal_page.h"
#include "ui/shell/module_registry.h"
#include "ui/shell/persistent_app_navigator.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

namespace kivo::ui {

namespace home_openers_detail {

QWidget* openerModule(const QString& name, const ModuleContext& context) {
  return ModuleRegistry::instance().create(name, context);
}

}  // namespace home_openers_detail


QList<QCborMap> HomeScreen::conversations() const {
  if (!inbox_ || !inbox_->data()) return {};
  return JsonValues::list(*inbox_->data(), QStringLiteral("conversations"));
}

QCoro::Task<> HomeScreen::openNotification(NotificationTarget target) {
  QPointer<HomeScreen> self(this);
  const quint64 generation = state_->raiseOpenGeneration();
  const QCborMap me = session_ ? session_->me() : QCborMap();
  const QString workspaceId = JsonValues::text(me, QStringLiteral("workspace_id"));
  const qint64 userId = JsonValues::number(JsonValues::obj(me, QStringLiteral("user")), QStringLiteral("id"));
  if (target.workspaceId != workspaceId || target.toUserId != userId) {
    showError(QStringLiteral("home.otherAccount"));
    co_return;
  }
  try {
    if (target.notificationId) {
      ActivityInbox* activity = session_->activity();
      bool read = false;
      if (activity) {
        for (const QCborMap& item : activity->items()) {
          if (JsonValues::number(item, QStringLiteral("id")) == *target.notificationId) {
            read = ActivityInbox::isRead(item);
            break;
          }
        }
      }
      if (activity && !read) {
        auto mark = activity->markRead(*target.notificationId);
        co_await std::move(mark);
        if (!self || !self->current(generation)) co_return;
      }
    }
    auto open = self->openRecord(std::move(target), generation);
    co_await std::move(open);
  } catch (const std::exception& error) {
    if (self && self->current(generation)) self->showError(error);
  }
}

// Dispatches a notification whose account checks passed; failures pass on.
QCoro::Task<> HomeScreen::openRecord(NotificationTarget target, quint64 generation) {
  QPointer<HomeScreen> self(this);
  if (target.approval) {
    approvals(true, target.id, target.approvalType);
    co_return;
  }
  const QString app = target.app.value_or(QString());
  if (target.eventId || app == QLatin1String("calendar")) {
    calendar(target.eventId ? target.eventId : target.recordId, target.occurrenceStart.value_or(QString()));
    co_return;
  }
  if (!target.app) {
    if (target.conversationId < 1) co_return;
    auto request = session_->client()->request(QStringLiteral("/api/v1/chat/conversations/") +
                                              QString::number(target.conversationId));
    const QCborMap reply = co_await std::move(request);
    if (!self || !self->current(generation)) co_return;
    self->openChat(JsonValues::obj(reply, QStringLiteral("conversation")), target.messageId, target.parentMessageId);
    co_return;
  }
  if (app == QLatin1String("activity")) {
    state_->setPage(HomeState::ActivityPage);
    if (!target.notificationId) co_return;
    auto request = session_->client()->request(QStringLiteral("/api/v1/notifications/") +
                                              QString::number(*target.notificationId));
    const QCborMap reply = co_await std::move(request);
    if (!self || !self->current(generation)) co_return;
    const QCborMap notification = JsonValues::obj(reply, QStringLiteral("notification"));
    if (notification.isEmpty()) co_return;
    ModuleContext context;
    context.session = self->session_;
    context.record = notification;
    auto detail = ModuleRegistry::instance().showDialog(self, QStringLiteral("activity.showActivityDetail"), context);
    co_await std::move(detail);
    co_return;
  }

  // A module record: open its app, then push the record's page onto it.
  const QString appId = app == QLatin1String("project-task") ? QStringLiteral("projects") : app;
  const WorkspaceApp* workspaceApp = workspace_apps::find(appId);
  if (!workspaceApp || !workspaceApp->allowed(session_->me())) throw KeyedStateError(QStringLiteral("home.appUnavailable"));
  openApplication(*workspaceApp);
  auto frame = nextFrame();
  co_await std::move(frame);
  if (!self || !self->current(generation) || self->state_->activeApp() != appId) co_return;
  if (!target.recordId) co_return;
  const qint64 recordId = *target.recordId;
  ModuleContext context;
  context.id = recordId;
  QString screen;
  bool projectsCrumb = false;
  if (app == QLatin1String("increments") || app == QLatin1String("bonuses") || app == QLatin1String("manpower")) {
    screen = QStringLiteral("RequesterFormScreen");
    context.area = workspace_apps::requesterArea(app);
  } else if (app == QLatin1String("info-changes")) {
    auto request = self->session_->client()->request(QStringLiteral("/api/v1/me/info-changes"));
    const QCborMap reply = co_await std::move(request);
    if (!self || !self->current(generation)) co_return;
    std::optional<QCborMap> found;
    for (const QCborMap& entry : JsonValues::list(reply, QStringLiteral("requests"))) {
      if (JsonValues::number(entry, QStringLiteral("id")) == recordId) {
        found = entry;
        break;
      }
    }
    if (!found) throw KeyedStateError(QStringLiteral("home.requestUnavailable"));
    screen = QStringLiteral("ProfileRequestDetail");
    context.record = *found;
  } else if (app == QLatin1String("agreements")) {
    screen = QStringLiteral("AgreementScreen");
  } else if (app == QLatin1String("appraisals")) {
    screen = QStringLiteral("EmployeeReviewScreen");
  } else if (app == QLatin1String("project-task")) {
    screen = QStringLiteral("ProjectTaskScreen");
    projectsCrumb = true;
  } else if (app == QLatin1String("projects")) {
    screen = QStringLiteral("ProjectWorkspace");
    projectsCrumb = true;
  } else if (app == QLatin1String("mail")) {
    screen = QStringLiteral("MailScreen");
  } else if (app == QLatin1String("moments")) {
    screen = QStringLiteral("MomentDetail");
  } else if (app == QLatin1String("discussions")) {
    if (!target.board || target.board->isEmpty()) co_return;
    screen = QStringLiteral("DiscussionPostScreen");
    context.board = *target.board;
  } else {
    // The self-service areas open at their root.
    co_return;
  }
  if (projectsCrumb) context.breadcrumbs = {self->projectsBreadcrumb()};
  // The opener is done once the page is up; the page lives on by itself.
  self->pushWithin(self->moduleBuilder(screen, context), screen);
}

void HomeScreen::openChat(const QCborMap& conversation, std::optional<qint64> messageId,
                          std::optional<qint64> threadId) {
  if (wide()) {
    state_->openChatWide(conversation, messageId, threadId);
    return;
  }
  if (QWidget* focused = QApplication::focusWidget()) {
    if (isAncestorOf(focused)) focused->clearFocus();
  }
  state_->setPage(HomeState::ChatPage);
  ModuleContext context;
  context.record = conversation;
  context.messageId = messageId;
  context.threadId = threadId;
  [](QPointer<HomeScreen> self, HomeState::Builder builder) -> QCoro::Task<> {
    auto frame = self->nextFrame();
    co_await std::move(frame);
    if (!self || self->state_->activeApp() != QLatin1String("chat")) co_return;
    // Without the tab bar, the conversation reaches the bottom edge.
    self->state_->setConversationOpen(true);
    auto pushed = self->pushWithin(std::move(builder), QStringLiteral("chat-conversation"));
    co_await std::move(pushed);
    if (!self) co_return;
    self->state_->setConversationOpen(false);
    auto after = self->nextFrame();
    co_await std::move(after);
    if (!self) co_return;
    if (QWidget* focused = QApplication::focusWidget()) {
      if (self->isAncestorOf(focused)) focused->clearFocus();
    }
  }(this, moduleBuilder(QStringLiteral("ChatScreen"), context));
}

void HomeScreen::openForwardedChat(const QCborMap& conversation, std::optional<qint64> messageId) {
  if (Navigator* chat = navigator_->navigatorOf(QStringLiteral("chat")))
    chat->popUntil([chat](Route* route) { return chat->routes().value(0) == route; });
  openChat(conversation, messageId);
}

QCoro::Task<> HomeScreen::saved() {
  QPointer<HomeScreen> self(this);
  auto pushed = pushWithin(moduleBuilder(QStringLiteral("SavedScreen"), {}, true), QStringLiteral("saved"));
  const QVariant result = co_await std::move(pushed);
  if (!self || !result.canConvert<QCborMap>()) co_return;
  const QCborMap message = result.value<QCborMap>();
  if (message.isEmpty()) co_return;
  const qint64 conversationId = JsonValues::number(message, QStringLiteral("conversation_id"));
  QCborMap conversation{{QStringLiteral("id"), conversationId},
                        {QStringLiteral("title"), JsonValues::text(message, QStringLiteral("conversation_title"))}};
  for (const QCborMap& c : self->conversations()) {
    if (JsonValues::number(c, QStringLiteral("id")) == conversationId) {
      conversation = c;
      break;
    }
  }
  const qint64 parent = JsonValues::number(message, QStringLiteral("parent_message_id"));
  self->openChat(conversation, JsonValues::number(message, QStringLiteral("id")),
                 parent >= 1 ? std::optional<qint64>(parent) : std::nullopt);
}

QCoro::Task<> HomeScreen::openSearchResult(SearchSelection selection) {
  QPointer<HomeScreen> self(this);
  try {
    if (selection.userId) {
      QCborMap body{{QStringLiteral("user_id"), *selection.userId}};
      auto request = session_->client()->request(QStringLiteral("/api/v1/chat/conversations/direct"),
                                                QStringLiteral("POST"), body);
      const QCborMap reply = co_await std::move(request);
      if (!self || !self->sessionOpen()) co_return;
      self->openForwardedChat(JsonValues::obj(reply, QStringLiteral("conversation")));
      co_return;
    }
    if (selection.page && !selection.href) {
      bool still = false;
      for (const SearchPage& page : global_search::globalSearchPages(*session_, Translations::current())) {
        if (page.key == selection.page->key) {
          still = true;
          break;
        }
      }
      // The user lost the right to the page since it was listed.
      if (!still) throw KeyedStateError(QStringLiteral("home.appUnavailable"));
      openSidebarApp(selection.page->app);
      co_return;
    }
    const QString link = selection.href.value_or(selection.page && selection.page->href ? *selection.page->href
                                                                                        : QString());
    const std::optional<SearchDestination> destination = search_navigation::searchDestination(*session_, link);
    if (!destination) throw KeyedStateError(QStringLiteral("home.appUnavailable"));
    switch (destination->kind) {
      case SearchDestination::Kind::External:
        if (!QDesktopServices::openUrl(QUrl(destination->external)))
          throw KeyedStateError(QStringLiteral("home.appUnavailable"));
        break;
      case SearchDestination::Kind::Person: {
        ModuleContext context;
        context.session = session_;
        context.id = destination->id;
        context.onOpenChat = [self](const QCborMap& conversation, std::optional<qint64> message, std::optional<qint64>) {
          if (self) self->openForwardedChat(conversation, message);
        };
        auto person = ModuleRegistry::instance().showDialog(this, QStringLiteral("chat_people.showPerson"), context);
        co_await std::move(person);
        break;
      }
      case SearchDestination::Kind::Record: {
        if (destination->target) {
          auto open = openNotification(*destination->target);
          co_await std::move(open);
        }
        break;
      }
      case SearchDestination::Kind::FinancePage:
      case SearchDestination::Kind::FinanceDocument: {
        const bool document = destination->kind == SearchDestination::Kind::FinanceDocument;
        ModuleContext context;
        context.area = document ? destination->financeDocument : destination->financePage;
        context.id = destination->id;
        context.backHandling = !document;
        const QString screen = document ? QStringLiteral("FinanceDocumentView") : QStringLiteral("FinanceNativePane");
        if (document && !wide()) {
          pushWithin(moduleBuilder(screen, context), screen);
          break;
        }
        showApplication(QStringLiteral("finance"), moduleBuilder(QStringLiteral("FinanceScreen"), {}));
        auto frame = nextFrame();
        co_await std::move(frame);
        if (!self || !self->sessionOpen() || self->state_->activeApp() != QLatin1String("finance")) co_return;
        QString key = document ? destination->financeDocument : destination->financePage;
        if (document && key == QLatin1String("journals")) key = QStringLiteral("journal-entries");
        self->state_->globalSearch()->remember(document ? key : global_search::financeSearchKey(key));
        self->pushWithin(self->moduleBuilder(screen, context), screen);
        break;
      }
      case SearchDestination::Kind::App:
        openSidebarApp(destination->app);
        break;
    }
  } catch (const std::exception& error) {
    if (self) self->showError(error);
  }
}

QCoro::Task<> HomeScreen::joinMeeting(QCborMap meeting, std::optional<QCborMap> joinBundle) {
  QPointer<HomeScreen> self(this);
  Communications* hub = CommunicationsScope::maybeOf(this);
  if (!hub) {
    showError(QStringLiteral("home.callsStarting"));
    co_return;
  }
  const qint64 meetingId = JsonValues::number(meeting, QStringLiteral("id"));
  if (const auto& shown = hub->presentation();
      shown && shown->session == session_ && JsonValues::number(shown->meeting, QStringLiteral("id")) == meetingId) {
    hub->minimizeMeeting(false);
    co_return;
  }
  QPointer<QObject> controller;
  try {
    controller = hub->reserveMeeting(session_, meeting);
  } catch (const std::exception& error) {
    showError(error);
    co_return;
  }
  if (theme::desktopLayout(this)) {
    MeetingPresentation presentation;
    presentation.session = session_;
    presentation.meeting = meeting;
    presentation.joinBundle = joinBundle;
    presentation.controller = controller;
    hub->presentMeeting(presentation);
    co_return;
  }
  ModuleContext context;
  context.session = session_;
  context.record = meeting;
  context.joinBundle = joinBundle;
  context.model = controller;
  auto modal = navigation::showKivoModal(
      this, [context] { return home_openers_detail::openerModule(QStringLiteral("MeetingRoomScreen"), context); },
      kMeetingModal.width(), kMeetingModal.height());
  co_await std::move(modal);
  if (Communications* still = CommunicationsScope::maybeOf(self ? static_cast<QObject*>(self.data()) : nullptr))
    still->releaseMeeting(controller);
  else if (controller)
    controller->deleteLater();
}

QCoro::Task<> HomeScreen::remindersDue() {
  QPointer<HomeScreen> self(this);
  CalendarReminders* reminders = session_ ? session_->calendarReminders() : nullptr;
  if (!reminders || state_->reminderDialog() || reminders->due().isEmpty()) co_return;
  state_->setReminderDialog(true);
  ModuleContext context;
  context.session = session_;
  context.model = reminders;
  auto dialog = ModuleRegistry::instance().showDialog(this, QStringLiteral("CalendarReminderAlerts"), context);
  QVariant chosen;
  try {
    chosen = co_await std::move(dialog);
  } catch (const std::exception&) {
    // The dialog is gone either way; the next change may show it again.
  }
  if (!self) co_return;
  self->state_->setReminderDialog(false);
  if (!chosen.canConvert<QCborMap>()) co_return;
  const QCborMap reminder = chosen.value<QCborMap>();
  if (reminder.isEmpty()) co_return;
  const QString occurrence = JsonValues::text(reminder, QStringLiteral("occurrence_start"));
  self->calendar(JsonValues::number(reminder, QStringLiteral("event_id")), occurrence);
}

}  // namespace kivo::ui
