// Demo activity notifications: each user's list with its read flags, the
// paged list (page numbers or cursors), the unread count and the writes
// that mark one, or all, read and one unread.
#include "workspace/demo_notifications.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <algorithm>
#include <optional>

#include "workspace/demo_chat.h"
#include "workspace/demo_routes.h"

namespace kivo::workspace {

namespace demo_notifications_detail {

const char kNotificationsObjectName[] = "kivo-demo-notifications";
constexpr int kNotificationsDefaultPage = 25;
constexpr int kNotificationsLargestPage = 100;
// Added notifications take ids above every seeded one (user id * 100 + 1..6).
constexpr qint64 kFirstAddedNotification = 100001;

Reply notificationNotFound() { return Reply::error(404, QStringLiteral("Not found.")); }

qint64 notificationId(const QJsonObject& n) { return n.value(QStringLiteral("id")).toInteger(); }
bool notificationRead(const QJsonObject& n) { return n.value(QStringLiteral("read")).toBool(); }

// "n" followed by the id of the last notification of the page before.
std::optional<qint64> parseNotificationCursor(const QString& cursor) {
  bool ok = false;
  const qint64 id = cursor.mid(1).toLongLong(&ok);
  if (!cursor.startsWith(QLatin1Char('n')) || !ok || id <= 0) return std::nullopt;
  return id;
}

// A seeded notification. "{request}" in its url and extra fields stands for
// the id of the user's reviewed profile-change request.
struct NotificationSeed {
  const char* type;
  const char* app;
  const char* title;
  const char* body;
  const char* tone;
  const char* url;
  bool read;
  const char* createdAt;
  const char* extra;  // JSON object text of further fields
};

// Oldest first: seed i (from 1) of user u gets the id u * 100 + i. The
// chat mention, the sixth, is made from the chat's data.
constexpr NotificationSeed kNotificationSeeds[] = {
    {"project_member_added", "projects", "Added to project: Website relaunch", "Mira added you to the project team.",
     "info", "/projects/7", true, "2026-01-02T08:00:00.000Z", R"({"record_id": 7})"},
    {"announcement", "activity", "Travel policy updated", "The travel and expenses policy for 2026 is now in force.",
     "info", "/policies/travel-2026", true, "2026-01-03T11:30:00.000Z", "{}"},
    {"info_change_reviewed", "info-changes", "Profile change reviewed", "HR approved one change and rejected one.",
     "success", "/me/info-changes/{request}", true, "2026-01-04T09:45:00.000Z",
     R"({"requester_app": "info-changes", "record_id": {request}})"},
    {"mail_received", "mail", "New mail: Quarterly figures", "Tariq sent the report for the first quarter.", "info",
     "/mail/messages/7", false, "2026-01-04T16:20:00.000Z", R"({"message_id": 7, "record_id": 7})"},
    // Expense claim 32 of the approvals list.
    {"approval_requested", "approvals", "Approval needed: Expense claim 2026-004",
     "An expense claim is waiting for your decision.", "warning", "/expense-claims/32", false,
     "2026-01-05T07:55:00.000Z", R"({"approval_type": "expense_claim", "record_id": 32})"},
};

QJsonObject notificationOf(qint64 id, const NotificationSeed& seed, qint64 request) {
  const auto fill = [request](const char* text) {
    return QString::fromUtf8(text).replace(QStringLiteral("{request}"), QString::number(request));
  };
  QJsonObject n{{QStringLiteral("id"), id},
                {QStringLiteral("type"), QString::fromUtf8(seed.type)},
                {QStringLiteral("app"), QString::fromUtf8(seed.app)},
                {QStringLiteral("title"), QString::fromUtf8(seed.title)},
                {QStringLiteral("body"), QString::fromUtf8(seed.body)},
                {QStringLiteral("tone"), QString::fromUtf8(seed.tone)},
                {QStringLiteral("url"), fill(seed.url)},
                {QStringLiteral("read"), seed.read},
                {QStringLiteral("created_at"), QString::fromUtf8(seed.createdAt)}};
  const QJsonObject extra = QJsonDocument::fromJson(fill(seed.extra).toUtf8()).object();
  for (auto it = extra.begin(); it != extra.end(); ++it) n.insert(it.key(), it.value());
  return n;
}

}  // namespace demo_notifications_detail

using namespace demo_notifications_detail;

DemoNotifications::DemoNotifications(WorkspaceServer* server) : QObject(server), m_server(server) {
  setObjectName(QString::fromLatin1(kNotificationsObjectName));
}

DemoNotifications* DemoNotifications::of(WorkspaceServer& server) {
  return server.findChild<DemoNotifications*>(QString::fromLatin1(kNotificationsObjectName),
                                              Qt::FindDirectChildrenOnly);
}

QList<QJsonObject>& DemoNotifications::listOf(qint64 userId) {
  auto it = m_lists.find(userId);
  if (it != m_lists.end()) return *it;
  QList<QJsonObject> seeded;  // oldest first while built
  if (m_server->demo().user(userId)) {
    const qint64 base = userId * 100;
    const qint64 reviewed = demoInfoChanges(userId).at(1).toObject().value(QStringLiteral("id")).toInteger();
    qint64 id = base;
    for (const NotificationSeed& seed : kNotificationSeeds) seeded.append(notificationOf(++id, seed, reviewed));

    // A mention in the first shared conversation the user belongs to, by
    // the author of its latest message from someone else.
    if (DemoChat* chat = DemoChat::of(*m_server)) {
      for (const DemoConversation& c : chat->conversations()) {
        if (c.selfNote || !c.members.contains(userId)) continue;
        QJsonObject mention;
        const QList<QJsonObject> messages = chat->messages(c.id);
        for (auto m = messages.crbegin(); m != messages.crend(); ++m) {
          const QJsonObject author = m->value(QStringLiteral("author")).toObject();
          if (author.value(QStringLiteral("id")).toInteger() == userId) continue;
          mention = {{QStringLiteral("id"), base + 6},
                     {QStringLiteral("type"), QStringLiteral("chat_mention")},
                     {QStringLiteral("title"), QStringLiteral("%1 mentioned you in %2")
                                                   .arg(author.value(QStringLiteral("name")).toString(), c.title)},
                     {QStringLiteral("body"), m->value(QStringLiteral("body"))},
                     {QStringLiteral("tone"), QStringLiteral("info")},
                     {QStringLiteral("url"), QStringLiteral("/chat/conversations/%1").arg(c.id)},
                     {QStringLiteral("read"), false},
                     {QStringLiteral("created_at"), QStringLiteral("2026-01-05T08:40:00.000Z")},
                     {QStringLiteral("conversation_id"), c.id},
                     {QStringLiteral("message_id"), notificationId(*m)}};
          break;
        }
        if (!mention.isEmpty()) {
          seeded.append(mention);
          break;
        }
      }
    }
  }
  std::reverse(seeded.begin(), seeded.end());
  return *m_lists.insert(userId, seeded);
}

QJsonObject* DemoNotifications::find(qint64 userId, qint64 id) {
  for (QJsonObject& n : listOf(userId))
    if (notificationId(n) == id) return &n;
  return nullptr;
}

QList<QJsonObject> DemoNotifications::notifications(qint64 userId) { return listOf(userId); }

int DemoNotifications::unread(qint64 userId) {
  const QList<QJsonObject>& list = listOf(userId);
  return int(std::count_if(list.begin(), list.end(), [](const QJsonObject& n) { return !notificationRead(n); }));
}

QJsonObject DemoNotifications::add(qint64 userId, QJsonObject notification) {
  const qint64 added = m_added++;
  notification.insert(QStringLiteral("id"), kFirstAddedNotification + added);
  if (!notification.contains(QStringLiteral("read"))) notification.insert(QStringLiteral("read"), false);
  // After every seeded one, a minute apart.
  if (!notification.contains(QStringLiteral("created_at")))
    notification.insert(QStringLiteral("created_at"), QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC)
                                                          .addSecs(60 * added)
                                                          .toString(Qt::ISODateWithMs));
  listOf(userId).prepend(notification);
  return notification;
}

// ---- Routes ------------------------------------------------------------------

Reply DemoNotifications::list(const Request& request) {
  const QList<QJsonObject>& all = listOf(request.userId);
  const QString onlyUnreadText = request.query(QStringLiteral("unread_only"));
  const bool onlyUnread = onlyUnreadText == QLatin1String("1") || onlyUnreadText == QLatin1String("true");
  bool ok = false;
  int perPage = request.query(QStringLiteral("per_page")).toInt(&ok);
  perPage = ok ? std::clamp(perPage, 1, kNotificationsLargestPage) : kNotificationsDefaultPage;

  // The alert feeds read what came after their cursor ("since"), up to the
  // newest id of their first page ("until_id").
  const qint64 since = request.query(QStringLiteral("since")).toLongLong();
  const bool bounded = request.hasQuery(QStringLiteral("until_id"));
  const qint64 until = request.query(QStringLiteral("until_id")).toLongLong();
  qint64 latest = 0;
  QList<QJsonObject> shown;
  for (const QJsonObject& n : all) {
    latest = std::max(latest, notificationId(n));
    if (onlyUnread && notificationRead(n)) continue;
    if (notificationId(n) <= since || (bounded && notificationId(n) > until)) continue;
    shown.append(n);
  }
  qsizetype from = 0;
  if (request.hasQuery(QStringLiteral("cursor"))) {
    // After the cursor's notification, wherever it stands now (ids descend).
    const std::optional<qint64> after = parseNotificationCursor(request.query(QStringLiteral("cursor")));
    if (!after) return Reply::error(422, QStringLiteral("The cursor is not valid."), QStringLiteral("invalid_cursor"));
    while (from < shown.size() && notificationId(shown[from]) >= *after) ++from;
  } else {
    const int pageNumber = std::max(1, request.query(QStringLiteral("page")).toInt());
    from = std::min<qsizetype>(shown.size(), qsizetype(pageNumber - 1) * perPage);
  }
  const qsizetype to = std::min<qsizetype>(shown.size(), from + perPage);
  QJsonArray page;
  for (qsizetype i = from; i < to; ++i) page.append(shown[i]);
  const bool hasMore = to < shown.size();
  const QJsonValue next = hasMore && to > from ? QJsonValue(QStringLiteral("n%1").arg(notificationId(shown[to - 1])))
                                               : QJsonValue(QJsonValue::Null);
  return Reply::json(QJsonObject{{QStringLiteral("notifications"), page},
                                 {QStringLiteral("unread"), unread(request.userId)},
                                 {QStringLiteral("has_more"), hasMore},
                                 {QStringLiteral("next_cursor"), next},
                                 {QStringLiteral("latest_id"), latest}});
}

Reply DemoNotifications::unreadCount(const Request& request) {
  return Reply::json(QJsonObject{{QStringLiteral("unread"), unread(request.userId)}});
}

Reply DemoNotifications::show(const Request& request) {
  const QJsonObject* n = find(request.userId, request.paramInt(QStringLiteral("id")));
  if (!n) return notificationNotFound();
  return Reply::json(QJsonObject{{QStringLiteral("notification"), *n}});
}

Reply DemoNotifications::mark(const Request& request, bool read) {
  return m_replies.answer(request, [&] {
    QJsonObject* n = find(request.userId, request.paramInt(QStringLiteral("id")));
    if (!n) return notificationNotFound();
    n->insert(QStringLiteral("read"), read);
    return Reply::json(QJsonObject{{QStringLiteral("unread"), unread(request.userId)},
                                   {QStringLiteral("notification"), *n}});
  });
}

Reply DemoNotifications::markAll(const Request& request) {
  int marked = 0;
  for (QJsonObject& n : listOf(request.userId)) {
    if (notificationRead(n)) continue;
    n.insert(QStringLiteral("read"), true);
    ++marked;
  }
  return Reply::json(QJsonObject{{QStringLiteral("unread"), 0}, {QStringLiteral("marked"), marked}});
}

void installDemoNotifications(WorkspaceServer& server) {
  DemoNotifications* existing = DemoNotifications::of(server);
  const QPointer<DemoNotifications> inbox(existing ? existing : new DemoNotifications(&server));
  auto gone = [] { return Reply::error(503, QStringLiteral("Notifications are not available.")); };
  server.route("GET", QStringLiteral("/api/v1/notifications"),
               [inbox, gone](const Request& r) { return inbox ? inbox->list(r) : gone(); });
  server.route("GET", QStringLiteral("/api/v1/notifications/unread-count"),
               [inbox, gone](const Request& r) { return inbox ? inbox->unreadCount(r) : gone(); });
  server.route("GET", QStringLiteral("/api/v1/notifications/{id}"),
               [inbox, gone](const Request& r) { return inbox ? inbox->show(r) : gone(); });
  server.route("POST", QStringLiteral("/api/v1/notifications/{id}/read"),
               [inbox, gone](const Request& r) { return inbox ? inbox->mark(r, true) : gone(); });
  server.route("POST", QStringLiteral("/api/v1/notifications/{id}/unread"),
               [inbox, gone](const Request& r) { return inbox ? inbox->mark(r, false) : gone(); });
  server.route("POST", QStringLiteral("/api/v1/notifications/read-all"),
               [inbox, gone](const Request& r) { return inbox ? inbox->markAll(r) : gone(); });
}

}  // namespace kivo::workspace
