#include "core/session/default_account_services.h"

#include "core/activity/activity_inbox.h"
#include "core/alert_feeds/approval_notification_feed.h"
#include "core/alert_feeds/mail_notification_feed.h"
#include "core/chat_display/chat_display_preference.h"
#include "core/chat_drafts/draft_store.h"
#include "core/communications/calendar_reminders.h"
#include "core/library/local_edit_service.h"
#include "core/mail/mail_draft_store.h"
#include "core/mail/mail_outbox.h"
#include "core/mail/offline_mail_store.h"
#include "core/people/person_cards_service.h"
#include "core/session/session.h"
#include "core/transfers/library_uploads.h"
#include "core/transfers/upload_queue.h"

#include <QPointer>

namespace kivo {

std::unique_ptr<AccountService> makeDefaultAccountService(Session& session, AccountServiceKind kind,
                                                          std::function<bool()> skip) {
  switch (kind) {
    case AccountServiceKind::Activity: return std::make_unique<ActivityInbox>(&session);
    case AccountServiceKind::Drafts: return std::make_unique<DraftStore>(session.store(), session.scope());
    case AccountServiceKind::PersonCards: return std::make_unique<PersonCardsService>(session.client(), session.clock());
    case AccountServiceKind::ChatDisplay: return std::make_unique<ChatDisplayPreference>(session.store());
    case AccountServiceKind::CalendarReminders:
      return std::make_unique<CalendarReminders>(session.client(), std::move(skip), session.clock());
    case AccountServiceKind::ApprovalFeed: return std::make_unique<ApprovalNotificationFeed>(&session);
    case AccountServiceKind::MailFeed: return std::make_unique<MailNotificationFeed>(&session);
    case AccountServiceKind::Uploads: return std::make_unique<UploadQueue>(&session);
    case AccountServiceKind::LibraryUploads: return std::make_unique<LibraryUploads>(&session);
    case AccountServiceKind::MailDrafts: return std::make_unique<MailDraftStore>(session.store(), session.scope());
    case AccountServiceKind::MailOutbox: return std::make_unique<MailOutbox>(&session);
    case AccountServiceKind::OfflineMail:
      return std::make_unique<OfflineMailStore>(session.store(), session.scope(), session.clock());
    case AccountServiceKind::LocalEdits: {
      QPointer<Session> owner(&session);
      return std::make_unique<LocalEditService>(session.client(), session.store(), session.scope(), [owner] {
        if (owner) owner->refresh();
      });
    }
    default: return std::make_unique<AccountService>(kind);
  }
}

}  // namespace kivo
