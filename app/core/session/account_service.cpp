#include "core/session/account_service.h"

namespace kivo {

QString accountServiceName(AccountServiceKind kind) {
  switch (kind) {
    case AccountServiceKind::PersonCards: return QStringLiteral("personCards");
    case AccountServiceKind::Activity: return QStringLiteral("activity");
    case AccountServiceKind::ApprovalFeed: return QStringLiteral("approvalFeed");
    case AccountServiceKind::MailFeed: return QStringLiteral("mailFeed");
    case AccountServiceKind::ChatDisplay: return QStringLiteral("chatDisplay");
    case AccountServiceKind::CalendarReminders: return QStringLiteral("calendarReminders");
    case AccountServiceKind::Drafts: return QStringLiteral("drafts");
    case AccountServiceKind::MailDrafts: return QStringLiteral("mailDrafts");
    case AccountServiceKind::MailOutbox: return QStringLiteral("mailOutbox");
    case AccountServiceKind::OfflineMail: return QStringLiteral("offlineMail");
    case AccountServiceKind::Uploads: return QStringLiteral("uploads");
    case AccountServiceKind::LibraryUploads: return QStringLiteral("libraryUploads");
    case AccountServiceKind::LocalEdits: return QStringLiteral("localEdits");
    case AccountServiceKind::SocialDrafts: return QStringLiteral("socialDrafts");
  }
  return {};
}

AccountService::AccountService(AccountServiceKind kind, QObject* parent) : QObject(parent), m_kind(kind) {}
AccountService::~AccountService() = default;

QCoro::Task<> AccountService::flush() { co_return; }
QCoro::Task<> AccountService::idle() { co_return; }
QCoro::Task<> AccountService::restored() { co_return; }
QCoro::Task<> AccountService::persist() { co_return; }
QCoro::Task<> AccountService::purge() {
  co_return;
}
void AccountService::startRestore() {}
bool AccountService::hasRunningUpload() const { return false; }
int AccountService::unreadCount() const { return 0; }
QCoro::Task<> AccountService::send() { co_return; }
QCoro::Task<> AccountService::close() { co_return; }

}  // namespace kivo
