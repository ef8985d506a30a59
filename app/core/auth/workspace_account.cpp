#include "core/auth/workspace_account.h"

#include "core/api/api_client.h"
#include "core/api/json_values.h"
#include "core/auth/remote_agent.h"
#include "core/refresh/resource.h"
#include "core/storage/store.h"

namespace kivo {

WorkspaceAccount::WorkspaceAccount(QString id, std::unique_ptr<Session> session, std::unique_ptr<RemoteAgent> agent,
                                   QObject* parent)
    : QObject(parent), m_id(std::move(id)), m_session(std::move(session)), m_agent(std::move(agent)) {}

WorkspaceAccount::~WorkspaceAccount() = default;

ApiClient* WorkspaceAccount::client() const { return m_session ? m_session->client() : nullptr; }

qint64 WorkspaceAccount::unread() const { return m_session ? m_session->chatUnread() : 0; }

QString WorkspaceAccount::identityLabel() const {
  const QCborMap user = m_session ? m_session->user() : QCborMap();
  const QString name = JsonValues::text(user, QStringLiteral("name")).trimmed();
  const QString username = JsonValues::text(user, QStringLiteral("username")).trimmed();
  const QString email = JsonValues::text(user, QStringLiteral("email")).trimmed();
  const QString other = username.isEmpty() ? email : username;
  QStringList parts;
  if (!name.isEmpty()) parts << name;
  if (!other.isEmpty() && other != name) parts << (username.isEmpty() ? email : QLatin1Char('@') + username);
  return parts.join(QStringLiteral(" \u00B7 "));
}

QCborMap WorkspaceAccount::saved() const {
  QCborMap out;
  out.insert(QStringLiteral("id"), m_id);
  out.insert(QStringLiteral("base"), client() ? client()->workspace() : QString());
  out.insert(QStringLiteral("me"), m_session ? m_session->me() : QCborMap());
  return out;
}

Impersonation::Impersonation(QString accountId_, std::unique_ptr<Session> session, std::shared_ptr<Store> store,
                             QCborMap impersonator_, std::optional<QDateTime> expiresAt_)
    : accountId(std::move(accountId_)),
      impersonator(std::move(impersonator_)),
      expiresAt(std::move(expiresAt_)),
      m_store(std::move(store)),
      m_session(std::move(session)) {}

Impersonation::~Impersonation() {
  if (refreshTimer) refreshTimer->deleteLater();
  m_session.reset();  // before the store it writes to
}

ApiClient* Impersonation::client() const { return m_session ? m_session->client() : nullptr; }

QCborMap Impersonation::target() const {
  return m_session ? m_session->me().value(QLatin1String("user")).toMap() : QCborMap();
}

}  // namespace kivo
