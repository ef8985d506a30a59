// The expense claim and leave request checks (first problem wins, line
// problems keyed with their position) and the request status label.
#include "core/business/business_validation.h"

#include "core/api/json.h"
#include "core/i18n/translations.h"

#include <QCborArray>
#include <gtest/gtest.h>

namespace kivo::business {
namespace {

QCborMap validationBody(const char* text) { return json::decode(QByteArray(text)).value_or(QCborValue()).toMap(); }

QString validationLineKey(const char* key, int line) {
  QCborMap arguments;
  arguments.insert(QStringLiteral("line"), line);
  return Translations::keyed(QString::fromLatin1(key), arguments);
}

// Claim types: 7 has default account 40, 8 has none, 9 a default of 0.
const char kClaimOptions[] = R"({"types": [{"id": 7, "default_expense_account": {"id": 40}},
                                      {"id": "8"}, {"id": 9, "default_expense_account": {"id": 0}}]})";

TEST(BusinessValidation, ExpenseClaimAnswersTheFirstProblem) {
  const struct {
    const char* name;
    const char* claim;
    QString answer;
  } cases[] = {
      {"valid", R"({"expense_claim_type_id": 7, "claim_date": "2024-02-29",
                   "lines": [{"description": "Taxi", "amount": "12.50", "expense_account_id": 3}]})", {}},
      {"type as text passes", R"({"expense_claim_type_id": "7", "claim_date": "2024-01-31",
                   "lines": [{"description": "Taxi", "amount": 100}]})", {}},
      {"no type", R"({"claim_date": "x"})", "business.validate.claimType"},
      {"type 7.0", R"({"expense_claim_type_id": 7.0, "claim_date": "2024-01-01"})", "business.validate.claimType"},
      {"type 0", R"({"expense_claim_type_id": 0})", "business.validate.claimType"},
      {"type -3", R"({"expense_claim_type_id": -3})", "business.validate.claimType"},
      {"not a real date", R"({"expense_claim_type_id": 7, "claim_date": "2024-02-30", "lines": []})",
       "business.validate.claimDate"},
      {"short date", R"({"expense_claim_type_id": 7, "claim_date": "2024-2-3"})", "business.validate.claimDate"},
      {"date with time", R"({"expense_claim_type_id": 7, "claim_date": "2024-02-03T00:00:00Z"})",
       "business.validate.claimDate"},
      {"no lines", R"({"expense_claim_type_id": 7, "claim_date": "2024-02-03"})", "business.validate.noLines"},
      {"lines not a list", R"({"expense_claim_type_id": 7, "claim_date": "2024-02-03", "lines": {"a": 1}})",
       "business.validate.noLines"},
      {"blank description", R"({"expense_claim_type_id": 7, "claim_date": "2024-02-03",
                   "lines": [{"description": "  ", "amount": "1"}]})", validationLineKey("business.validate.lineDescription", 1)},
      {"line not an object", R"({"expense_claim_type_id": 7, "claim_date": "2024-02-03", "lines": [5]})",
       validationLineKey("business.validate.lineDescription", 1)},
      {"two bad lines: the first, with its position", R"({"expense_claim_type_id": 7, "claim_date": "2024-02-03",
                   "lines": [{"description": "ok", "amount": "1"}, {"description": "b", "amount": "0"},
                             {"description": ""}]})", validationLineKey("business.validate.lineAmount", 2)},
      {"no account, no default", R"({"expense_claim_type_id": 8, "claim_date": "2024-02-03",
                   "lines": [{"description": "a", "amount": "1", "expense_account_id": "x"}]})",
       validationLineKey("business.validate.lineAccount", 1)},
      {"default of 0", R"({"expense_claim_type_id": 9, "claim_date": "2024-02-03",
                   "lines": [{"description": "a", "amount": "1", "expense_account_id": 0}]})",
       validationLineKey("business.validate.lineAccount", 1)},
      {"type not among the options", R"({"expense_claim_type_id": 12, "claim_date": "2024-02-03",
                   "lines": [{"description": "a", "amount": "1"}]})", validationLineKey("business.validate.lineAccount", 1)},
      {"own account without a type default", R"({"expense_claim_type_id": 12, "claim_date": "2024-02-03",
                   "lines": [{"description": "a", "amount": "1", "expense_account_id": "5"}]})", {}},
  };
  const QCborMap options = validationBody(kClaimOptions);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(expenseValidation(validationBody(c.claim), options), c.answer);
  }
}

TEST(BusinessValidation, LineAmountsArePositiveWithAtMostTwoDecimals) {
  const struct {
    QCborValue amount;
    bool passes;
  } cases[] = {
      {QStringLiteral("0.01"), true}, {QStringLiteral("100"), true},    {QCborValue(12.5), true},
      {QStringLiteral("007"), true},  {QStringLiteral("0"), false},     {QStringLiteral("0.00"), false},
      {QStringLiteral("-5"), false},  {QStringLiteral("1.234"), false}, {QStringLiteral("12."), false},
      {QStringLiteral(" 5"), false},  {QStringLiteral("5 "), false},    {QStringLiteral("1,000"), false},
      {QCborValue(1e-7), false},      {QCborValue(7.0), true},          {QCborValue(), false},
      {QCborValue(nullptr), false},   {QCborValue(true), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount.toDiagnosticNotation().toStdString());
    QCborMap line;
    line.insert(QStringLiteral("description"), QStringLiteral("Taxi"));
    line.insert(QStringLiteral("amount"), c.amount);
    QCborMap claim = validationBody(R"({"expense_claim_type_id": 7, "claim_date": "2024-02-03"})");
    claim.insert(QStringLiteral("lines"), QCborArray{line});
    EXPECT_EQ(expenseValidation(claim, validationBody(kClaimOptions)),
              c.passes ? QString() : validationLineKey("business.validate.lineAmount", 1));
  }
}

TEST(BusinessValidation, LeaveRequestNeedsATypeAndAnOrderedPairOfRealDates) {
  const struct {
    const char* leave;
    const char* answer;
  } cases[] = {
      {R"({"leave_type_id": 2, "start_date": "2024-03-01", "end_date": "2024-03-04"})", ""},
      {R"({"leave_type_id": 2, "start_date": "2024-03-01", "end_date": "2024-03-01"})", ""},
      {R"({"leave_type_id": "2", "start_date": "2024-12-31", "end_date": "2025-01-01"})", ""},
      {R"({"start_date": "2024-03-01", "end_date": "2024-03-01"})", "business.validate.leaveType"},
      {R"({"leave_type_id": 2.0, "start_date": "2024-03-01", "end_date": "2024-03-01"})", "business.validate.leaveType"},
      {R"({"leave_type_id": 2, "start_date": "2023-02-29", "end_date": "2024-03-01"})", "business.validate.leaveDates"},
      {R"({"leave_type_id": 2, "start_date": "2024-03-01"})", "business.validate.leaveDates"},
      {R"({"leave_type_id": 2, "start_date": "2024-03-01", "end_date": "2024/03/02"})", "business.validate.leaveDates"},
      {R"({"leave_type_id": 2, "start_date": "2024-03-02", "end_date": "2024-03-01"})",
       "business.validate.endBeforeStart"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.leave);
    EXPECT_EQ(leaveValidation(validationBody(c.leave)), QString::fromLatin1(c.answer));
  }
}

TEST(BusinessValidation, ValidationKeysHaveEnglishTextsWithTheLinePutIn) {
  EXPECT_EQ(Translations::english().orRaw(validationLineKey("business.validate.lineAmount", 3)),
            QStringLiteral("Enter a positive amount with up to two decimal places for line 3."));
  for (const char* key : {"business.validate.claimType", "business.validate.claimDate", "business.validate.noLines",
                          "business.validate.lineDescription", "business.validate.lineAccount",
                          "business.validate.leaveType", "business.validate.leaveDates",
                          "business.validate.endBeforeStart"})
    EXPECT_TRUE(Translations::english().has(QString::fromLatin1(key))) << key;
}

TEST(BusinessStatus, TranslatedThenBuiltInThenMadeReadable) {
  const Translations& en = Translations::english();
  const struct {
    const char* status;
    const Translations* t;
    const char16_t* label;
  } cases[] = {
      {"pending_l1", nullptr, u"Pending \u00B7 Level 1"},
      {"pending_l2", nullptr, u"Pending \u00B7 Level 2"},
      {"cancelled", nullptr, u"Cancelled"},
      {"partially_approved", nullptr, u"partially approved"},
      {"partially_approved", &en, u"In review"},
      {"void", &en, u"Void"},
      {"void", nullptr, u"void"},
      {"on_hold", nullptr, u"on hold"},
      {"on_hold", &en, u"on hold"},
      {"approved", &en, u"Approved"},
      {"", nullptr, u""},
      {"", &en, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.status) + (c.t ? " with translations" : ""));
    EXPECT_EQ(businessStatus(QString::fromLatin1(c.status), c.t), QString::fromUtf16(c.label));
  }
}

}  // namespace
}  // namespace kivo::business
