#include "core/notification_target/notification_target.h"

#include "core/api/json_values.h"

#include <QRegularExpression>
#include <QUrlQuery>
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
  static const std::array<std::pair<const char*, const char*>, 6> kinds = {{
      {"expense-claims", "expense_claim"},
      {"increment-requests", "increment"},
      {"bonus-requests", "bonus"},
      {"purchase-requests", "purchase_request"},
      {"purchase-orders", "purchase_order"},
      {"hr/leave", "leave"},
  }};
  for (const auto& [segment, type] : kinds) {
    const QRegularExpression pattern(QStringLiteral("(?:^|/)") + QString::fromLatin1(segment) +
                                     QStringLiteral("(?:/(?:requests/)?([0-9]+))?(?:/|$)"));
    const auto m = pattern.match(path);
    if (!m.hasMatch()) continue;
    const std::optional<qint64> record = digits(m.captured(1));
    return ApprovalRoute{record && *record >= 1 ? record : std::nullopt, QString::fromLatin1(type)};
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

}  // namespace notification_target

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
