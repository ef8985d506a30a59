#pragma once
// The checks that the expense claim and leave request forms run on the body
// they are about to send, and the label of a request's status. The checks
// only read the body and answer with the translation key (or keyed text) of
// the first problem found, or with an empty text when the body may be sent;
// absent or malformed members count as empty, zero or missing.
#include "app_export.h"

#include <QCborMap>
#include <QString>

namespace kivo {

class Translations;

namespace business {

// An expense claim body: its type ("expense_claim_type_id", a whole number
// of 1 or more), its date ("claim_date", a real yyyy-MM-dd date) and its
// "lines", each with a description, a positive amount of at most two
// decimals, and an expense account (its own "expense_account_id", else the
// claim type's "default_expense_account" among `options`' "types"). A line
// problem is a keyed text with {"line": n}, n counting from 1.
KIVO_APP_EXPORT QString expenseValidation(const QCborMap& claim, const QCborMap& options);

// A leave request body: "leave_type_id" (1 or more), "start_date" and
// "end_date" (real yyyy-MM-dd dates), the end not before the start.
KIVO_APP_EXPORT QString leaveValidation(const QCborMap& leave);

// The label of a request status: the text of "myRequests.status." + status
// when `t` has that key; else the built-in English label of the common
// statuses ("pending_l1" → "Pending · Level 1"); else the status with its
// "_" written as spaces ("on_hold" → "on hold").
KIVO_APP_EXPORT QString businessStatus(const QString& status, const Translations* t = nullptr);

}  // namespace business

}  // namespace kivo
