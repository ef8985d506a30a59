#include "core/business/business_validation.h"

#include "core/api/json_values.h"
#include "core/business/business_write.h"
#include "core/i18n/translations.h"

#include <QCborValue>
#include <QRegularExpression>
#include <array>

namespace kivo::business {

namespace business_validation_detail {

QCborMap lineArgument(qsizetype position) {
  QCborMap arguments;
  arguments.insert(QStringLiteral("line"), qint64(position));
  return arguments;
}

// Digits, optionally a point and one or two digits, and not zero. The text
// form of the value as it is: spaces around it make it unreadable.
bool positiveAmount(const QString& text) {
  static const QRegularExpression shape(
      QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+(?:\\.[0-9]{1,2})?")));
  if (!shape.match(text).hasMatch()) return false;
  for (QChar c : text)
    if (c != u'0' && c != u'.') return true;
  return false;
}

// The first claim type of `options` whose "id" is `typeId`, or an empty
// object when there is none.
QCborMap claimType(const QCborMap& options, qint64 typeId) {
  for (const QCborMap& type : JsonValues::list(options, QStringLiteral("types")))
    if (JsonValues::number(type, QStringLiteral("id")) == typeId) return type;
  return {};
}

}  // namespace business_validation_detail

QString expenseValidation(const QCborMap& claim, const QCborMap& options) {
  using namespace business_validation_detail;
  const qint64 typeId = JsonValues::number(claim, QStringLiteral("expense_claim_type_id"));
  if (typeId < 1) return QStringLiteral("business.validate.claimType");
  if (!validBusinessDate(JsonValues::text(claim, QStringLiteral("claim_date"))))
    return QStringLiteral("business.validate.claimDate");
  const QList<QCborMap> lines = JsonValues::list(claim, QStringLiteral("lines"));
  if (lines.isEmpty()) return QStringLiteral("business.validate.noLines");

  const qint64 defaultAccount = JsonValues::number(
      JsonValues::obj(claimType(options, typeId), QStringLiteral("default_expense_account")), QStringLiteral("id"));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QCborMap& line = lines[i];
    if (JsonValues::textOf(line.value(QLatin1String("description"))).trimmed().isEmpty())
      return Translations::keyed(QStringLiteral("business.validate.lineDescription"), lineArgument(i + 1));
    if (!positiveAmount(JsonValues::textOf(line.value(QLatin1String("amount")))))
      return Translations::keyed(QStringLiteral("business.validate.lineAmount"), lineArgument(i + 1));
    const qint64 account = JsonValues::number(line, QStringLiteral("expense_account_id"));
    if (account < 1 && defaultAccount < 1)
      return Translations::keyed(QStringLiteral("business.validate.lineAccount"), lineArgument(i + 1));
  }
  return QString();
}

QString leaveValidation(const QCborMap& leave) {
  if (JsonValues::number(leave, QStringLiteral("leave_type_id")) < 1) return QStringLiteral("business.validate.leaveType");
  const QString start = JsonValues::text(leave, QStringLiteral("start_date"));
  const QString end = JsonValues::text(leave, QStringLiteral("end_date"));
  if (!validBusinessDate(start) || !validBusinessDate(end)) return QStringLiteral("business.validate.leaveDates");
  if (end < start) return QStringLiteral("business.validate.endBeforeStart");
  return QString();
}

QString businessStatus(const QString& status, const Translations* t) {
  if (t) {
    const QString key = QStringLiteral("myRequests.status.") + status;
    if (t->has(key)) return t->call(key);
  }
  // Without translations the common statuses still get their English label
  // (from the built-in English table); others are only made readable.
  static constexpr std::array<const char*, 7> kLabelled{"pending_l1", "pending_l2", "draft",    "submitted",
                                                        "approved",   "rejected",   "cancelled"};
  for (const char* name : kLabelled)
    if (status == QLatin1String(name)) return Translations::english().call(QStringLiteral("myRequests.status.") + status);
  QString spaced = status;
  return spaced.replace(u'_', u' ');
}

}  // namespace kivo::business
