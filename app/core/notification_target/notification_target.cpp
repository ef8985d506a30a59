#include "core/notification_target/notification_target.h"

#include "core/api/json_values.h"

#include <QRegularExpression>
#include <QUrlQuery>
#include <algorithm>
#include <array>

namespace kivo {

namespace notification_target_detail {

const QStringList& activityApps() {
  static const QStringList apps = {
      QStringLiteral("increments"), QStringLiteral("bonuses"),    QStringLiteral("manpower"),
      QStringLiteral("info-changes"), QStringLiteral("attendance"), QStringLiteral("agreements"),
      QStringLiteral("activity"),   QStringLiteral("mail"),       QStringLiteral("moments"),
      QStringLiteral("discussions"), QStringLiteral("projects"),  QStringLiteral("project-task"),
      QStringLiteral("payslips"),   QStringLiteral("benefits"),   QStringLiteral("warnings"),
      QStringLiteral("learning"),   QStringLiteral("shifts"),     QStringLiteral("contracts"),
      QStringLiteral("appraisals"), QStringLiteral("calendar")};
  return apps;
}

const QStringList& requesterApps() {
  static const QStringList apps = {QStringLiteral("increments"), QStringLiteral("bonuses"), QStringLiteral("manpower"),
                                   QStringLiteral("info-changes")};
  return apps;
}

const QStringList& approvalTypes() {
  static const QStringList types = {QStringLiteral("leave"),           QStringLiteral("expense_claim"),
                                    QStringLiteral("increment"),       QStringLiteral("bonus"),
                                    QStringLiteral("purchase_request"), QStringLiteral("purchase_order")};
  return types;
}

QString text(const QCborMap& payload, const char* key) {
  return JsonValues::text(payload, QString::fromLatin1(key));
}

qint64 number(const QCborMap& payload, const char* key) {
  return JsonValues::number(payload, QString::fromLatin1(key));
}

std::optional<qint64> positive(qint64 value) {
  return value >= 1 ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<QString> boardOf(const QString& board) {
  static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z0-9_-]+$"));
  return pattern.match(board).hasMatch() ? std::optional<QString>(board) : std::nullopt;
}

std::optional<qint64> digits(const QString& captured) {
  if (captured.isEmpty()) return std::nullopt;
  bool ok = false;
  const qint64 value = captured.toLongLong(&ok);
  return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The approval kinds a link's path may name, each with its pattern, made once.
struct ApprovalKindPattern {
  QRegularExpression pattern;
  QString type;
};

const std::array<ApprovalKindPattern, 6>& approvalKindPatterns() {
  static const std::array<ApprovalKindPattern, 6> kinds = [] {
    const std::array<std::pair<const char*, const char*>, 6> named = {{
        {"expense-claims", "expense_claim"},
        {"increment-requests", "increment"},
        {"bonus-requests", "bonus"},
        {"purchase-requests", "purchase_request"},
        {"purchase-orders", "purchase_order"},
        {"hr/leave", "leave"},
    }};
    std::array<ApprovalKindPattern, 6> out;
    for (size_t i = 0; i < named.size(); ++i) {
      out[i].pattern = QRegularExpression(QStringLiteral("(?:^|/)") + QString::fromLatin1(named[i].first) +
                                          QStringLiteral("(?:/(?:requests/)?([0-9]+))?(?:/|$)"));
      out[i].type = QString::fromLatin1(named[i].second);
    }
    return out;
  }();
  return kinds;
}

QString numberText(const std::optional<qint64>& value) { return QString::number(value.value_or(0)); }

// The payload value under `key` written as text ("" when missing or null).
QString writtenText(const QCborMap& payload, const QString& key) { return JsonValues::text(payload, key); }

// The destination a back-office link's path names.
notification_target::Destination backOfficeDestination(const QString& url) {
  using notification_target::Destination;
  const QUrl address(url, QUrl::StrictMode);
  const QString path = address.isValid() ? address.path() : QString();
  static const QRegularExpression requester(
      QStringLiteral("^/me/(increment-requests|bonus-requests|manpower-requests|info-changes)(?:/([0-9]+))?(?:/|$)"));
  static const QRegularExpression project(QStringLiteral("^/projects/([0-9]+)(?:/|$)"));
  static const QRegularExpression payslips(QStringLiteral("^/(?:payroll|me)/payslips(?:/|$)"));
  static const QRegularExpression numbered(QStringLiteral("^/me/(agreements|appraisals)/([0-9]+)(?:/|$)"));
  static const QRegularExpression calendar(QStringLiteral("^/calendar/events/([0-9]+)(?:/|$)"));
  if (const auto m = requester.match(path); m.hasMatch()) {
    static const QHash<QString, QString> apps = {{QStringLiteral("increment-requests"), QStringLiteral("increments")},
                                                 {QStringLiteral("bonus-requests"), QStringLiteral("bonuses")},
                                                 {QStringLiteral("manpower-requests"), QStringLiteral("manpower")},
                                                 {QStringLiteral("info-changes"), QStringLiteral("info-changes")}};
    return {apps.value(m.captured(1)), std::nullopt, digits(m.captured(2))};
  }
  if (const auto m = project.match(path); m.hasMatch()) {
    const std::optional<qint64> task =
        JsonValues::parseWhole(QUrlQuery(address).queryItemValue(QStringLiteral("task"), QUrl::FullyDecoded));
    if (task && *task >= 1) return {QStringLiteral("project-task"), std::nullopt, task};
    return {QStringLiteral("projects"), std::nullopt, digits(m.captured(1))};
  }
  if (payslips.match(path).hasMatch()) return {QStringLiteral("payslips"), std::nullopt, std::nullopt};
  if (const auto m = numbered.match(path); m.hasMatch()) return {m.captured(1), std::nullopt, digits(m.captured(2))};
  for (const char* name : {"attendance", "agreements", "benefits", "warnings", "learning", "shifts", "contracts", "appraisals"}) {
    const QString prefix = QStringLiteral("/me/") + QString::fromLatin1(name);
    if (path == prefix || path.startsWith(prefix + QLatin1Char('/'))) return {QString::fromLatin1(name), std::nullopt, std::nullopt};
  }
  if (const auto m = calendar.match(path); m.hasMatch()) return {QStringLiteral("calendar"), std::nullopt, digits(m.captured(1))};
  return {QStringLiteral("activity"), std::nullopt, std::nullopt};
}

}  // namespace notification_target_detail

using namespace notification_target_detail;

namespace notification_target {

QCborMap activityPayload(const QCborMap& record, const QCborMap& me) {
  QCborMap payload = record;
  payload.insert(QStringLiteral("type"), QStringLiteral("erp_notification"));
  payload.insert(QStringLiteral("workspace_id"), JsonValues::text(me, QStringLiteral("workspace_id")));
  payload.insert(QStringLiteral("to_user_id"), JsonValues::number(JsonValues::obj(me, QStringLiteral("user")), QStringLiteral("id")));
  return payload;
}

std::optional<Destination> requesterDestination(const QCborMap& payload) {
  const QCborValue named = payload.value(QStringLiteral("requester_app"));
  const QString app = !named.isUndefined() && !named.isNull() ? JsonValues::textOf(named) : text(payload, "app");
  const qint64 record = number(payload, "record_id");
  if (!requesterApps().contains(app) || record <= 0) return std::nullopt;
  return Destination{app, std::nullopt, record};
}

std::optional<Destination> activityDestination(const QCborMap& payload) {
  const QString type = text(payload, "type");
  if (type == QLatin1String("activity")) {
    const QString app = text(payload, "app");
    return Destination{activityApps().contains(app) ? app : QStringLiteral("activity"), boardOf(text(payload, "board")),
                       positive(number(payload, "record_id"))};
  }
  if (type == QLatin1String("mail"))
    return Destination{QStringLiteral("mail"), std::nullopt, positive(number(payload, "message_id"))};
  if (type == QLatin1String("moment") || type == QLatin1String("moment_comment"))
    return Destination{QStringLiteral("moments"), std::nullopt, positive(number(payload, "moment_id"))};
  if (type == QLatin1String("discussion_post") || type == QLatin1String("discussion_reply"))
    return Destination{QStringLiteral("discussions"), boardOf(text(payload, "board")), positive(number(payload, "post_id"))};
  if (type == QLatin1String("erp_notification")) {
    if (auto requester = requesterDestination(payload)) return requester;
    return backOfficeDestination(text(payload, "url"));
  }
  return std::nullopt;
}

std::optional<ApprovalRoute> approvalRoute(const QString& link) {
  const QUrl address(link.trimmed(), QUrl::StrictMode);
  if (!address.isValid()) return std::nullopt;
  const QString path = address.path();
  static const QRegularExpression inbox(QStringLiteral("^/approvals/?$"));
  if (inbox.match(path).hasMatch()) return ApprovalRoute{};
  for (const ApprovalKindPattern& kind : approvalKindPatterns()) {
    const auto m = kind.pattern.match(path);
    if (!m.hasMatch()) continue;
    const std::optional<qint64> record = digits(m.captured(1));
    return ApprovalRoute{record && *record >= 1 ? record : std::nullopt, kind.type};
  }
  return std::nullopt;
}

std::optional<QUrl> activityWebUri(const QString& workspace, const QString& link) {
  const QUrl base(workspace, QUrl::StrictMode);
  const QUrl target(link.trimmed(), QUrl::StrictMode);
  if (!base.isValid() || !target.isValid()) return std::nullopt;
  const QString scheme = base.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
  const QString linkScheme = target.scheme().toLower();
  if (!linkScheme.isEmpty() && linkScheme != QLatin1String("http") && linkScheme != QLatin1String("https"))
    return std::nullopt;
  if (!target.userInfo().isEmpty()) return std::nullopt;
  const QString path = target.path(QUrl::FullyEncoded);
  if (path.isEmpty() || !path.startsWith(QLatin1Char('/'))) return std::nullopt;
  QUrl out = base;
  out.setPath(path, QUrl::StrictMode);
  out.setQuery(target.hasQuery() ? target.query(QUrl::FullyEncoded) : QString(), QUrl::StrictMode);
  if (!target.hasQuery()) out.setQuery(QString());
  if (target.hasFragment())
    out.setFragment(target.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
  else
    out.setFragment(QString());
  return out;
}

std::optional<QString> approvalAlertEventKey(const QCborMap& payload) {
  const std::optional<NotificationTarget> target = NotificationTarget::parse(payload);
  if (!target || !target->isApproval()) return std::nullopt;
  const QString key = target->key();
  const qint64 backOffice = number(payload, "id");
  if (text(payload, "type") == QLatin1String("erp_notification") && backOffice > 0)
    return key + QStringLiteral(":erp:") + QString::number(backOffice);
  for (const char* name : {"notification_id", "alert_id", "message_id", "sent_at"}) {
    const QString value = writtenText(payload, QString::fromLatin1(name));
    if (!value.isEmpty()) return key + QLatin1Char(':') + QString::fromLatin1(name) + QLatin1Char(':') + value;
  }
  const QStringList content = {text(payload, "event"), text(payload, "status"), text(payload, "title"),
                               text(payload, "body")};
  if (std::all_of(content.begin(), content.end(), [](const QString& part) { return part.isEmpty(); }))
    return std::nullopt;
  return key + QStringLiteral(":content:") + content.join(QChar(0));
}

std::optional<QString> activityAlertEventKey(const QCborMap& payload) {
  const std::optional<NotificationTarget> target = NotificationTarget::parse(payload);
  if (!target || !(target->isApproval() || target->isActivity())) return std::nullopt;
  if (target->notificationId)
    return target->workspaceId + QLatin1Char(':') + QString::number(target->toUserId) + QStringLiteral(":erp:") +
           QString::number(*target->notificationId);
  if (target->isApproval()) return approvalAlertEventKey(payload);
  return target->key() + QLatin1Char(':') + text(payload, "notification_id") + QLatin1Char(':') +
         text(payload, "sent_at") + QLatin1Char(':') + text(payload, "title") + QLatin1Char(':') +
         text(payload, "body");
}

}  // namespace notification_target

QString NotificationTarget::key() const {
  const QString owner = workspaceId + QLatin1Char(':') + QString::number(toUserId) + QLatin1Char(':');
  if (isApproval())
    return owner + QStringLiteral("approval:") + approvalType.value_or(QStringLiteral("inbox")) + QLatin1Char(':') +
           numberText(id);
  if (isActivity())
    return owner + QStringLiteral("activity:") + *app + QLatin1Char(':') + numberText(recordId) + QLatin1Char(':') +
           board.value_or(QString());
  if (isCalendar())
    return owner + QStringLiteral("calendar:") + numberText(eventId) + QLatin1Char(':') +
           occurrenceStart.value_or(QString());
  return owner + QString::number(conversationId) + QLatin1Char(':') + numberText(messageId) + QLatin1Char(':') +
         numberText(parentMessageId) + QLatin1Char(':') + numberText(callId);
}

QString NotificationTarget::callKey() const {
  return workspaceId + QLatin1Char(':') + QString::number(toUserId) + QLatin1Char(':') + numberText(callId);
}

QCborMap NotificationTarget::data() const {
  // QCborMap::insert keeps a key's first position and takes its last value,
  // so "type" stands where it was first written.
  QCborMap out;
  const auto put = [&out](const char* name, const QCborValue& value) { out.insert(QString::fromLatin1(name), value); };
  put("workspace_id", workspaceId);
  put("to_user_id", toUserId);
  if (conversationId > 0) put("conversation_id", conversationId);
  if (notificationId) put("notification_id", *notificationId);
  if (app) {
    put("type", QStringLiteral("activity"));
    put("app", *app);
  }
  if (recordId) put("record_id", *recordId);
  if (board) put("board", *board);
  if (url) put("url", *url);
  if (approval) put("type", QStringLiteral("approval"));
  if (approvalType) put("approval_type", *approvalType);
  if (id) put("id", *id);
  if (eventId) {
    put("type", QStringLiteral("calendar.reminder"));
    put("event_id", *eventId);
  }
  if (occurrenceStart) put("occurrence_start", *occurrenceStart);
  if (messageId) put("message_id", *messageId);
  if (parentMessageId) put("parent_message_id", *parentMessageId);
  if (callId) put("call_id", *callId);
  return out;
}

std::optional<QCborMap> NotificationTarget::account(const QList<QCborMap>& accounts) const {
  std::optional<QCborMap> found;
  for (const QCborMap& record : accounts) {
    const QCborMap me = JsonValues::obj(record, QStringLiteral("me"));
    if (JsonValues::text(me, QStringLiteral("workspace_id")) != workspaceId) continue;
    if (JsonValues::number(JsonValues::obj(me, QStringLiteral("user")), QStringLiteral("id")) != toUserId) continue;
    if (found) return std::nullopt;
    found = record;
  }
  return found;
}

std::optional<NotificationTarget> NotificationTarget::parse(const QCborMap& payload) {
  using namespace notification_target;
  const QString workspace = text(payload, "workspace_id");
  const QString type = text(payload, "type");
  const std::optional<Destination> destination = activityDestination(payload);
  std::optional<Destination> requester = requesterDestination(payload);
  if (!requester && destination && requesterApps().contains(destination->app))
    requester = Destination{destination->app, std::nullopt, destination->recordId};

  std::optional<ApprovalRoute> approval;
  if (!requester) {
    if (type == QLatin1String("approval")) {
      const QString approvalType = text(payload, "approval_type");
      approval = ApprovalRoute{positive(number(payload, "id")),
                               approvalTypes().contains(approvalType) ? std::optional<QString>(approvalType) : std::nullopt};
    } else if (type == QLatin1String("erp_notification")) {
      approval = approvalRoute(text(payload, "url"));
    }
  }
  const bool calendar = type == QLatin1String("calendar.reminder") && number(payload, "event_id") > 0;
  const qint64 userId = number(payload, "to_user_id");
  if (workspace.isEmpty() || userId <= 0) return std::nullopt;
  if (!calendar && !approval && !requester && !destination && number(payload, "conversation_id") <= 0)
    return std::nullopt;

  NotificationTarget target;
  target.workspaceId = workspace;
  target.toUserId = userId;
  target.conversationId = calendar || approval || destination ? 0 : number(payload, "conversation_id");
  target.notificationId =
      positive(type == QLatin1String("erp_notification") ? number(payload, "id") : number(payload, "notification_id"));
  if (requester)
    target.app = requester->app;
  else if (!approval && destination)
    target.app = destination->app;
  target.recordId = requester ? requester->recordId : destination ? destination->recordId : std::nullopt;
  if (destination) target.board = destination->board;
  if (type == QLatin1String("erp_notification") || type == QLatin1String("activity")) target.url = text(payload, "url");
  target.approval = approval.has_value();
  if (approval) {
    target.approvalType = approval->approvalType;
    if (approval->approvalType) target.id = approval->recordId;
  }
  if (calendar) {
    target.eventId = number(payload, "event_id");
    const QString start = text(payload, "occurrence_start");
    if (!start.isEmpty()) target.occurrenceStart = start;
  }
  if (!calendar && !approval && !destination) {
    target.messageId = positive(number(payload, "message_id"));
    target.parentMessageId = positive(number(payload, "parent_message_id"));
    target.callId = positive(number(payload, "call_id"));
  }
  return target;
}

}  // namespace kivo
