#pragma once
// The user's work contact as a vCard 3.0 text (CR LF line ends, lines
// folded at 75 octets without splitting a character), and the name of the
// file it is exported as. Pure routines over the own profile object.
#include "app_export.h"

#include <QCborMap>
#include <QString>

namespace kivo::business_card {

// The vCard contact file's type.
inline constexpr const char* kVcardMime = "text/vcard";
// Above this many UTF-8 bytes the card shows no QR code (level M holds it).
inline constexpr int kQrByteLimit = 1800;

// BEGIN, VERSION, N (the trimmed name as given name), FN, then TITLE
// (org "position"), ORG (org "business_unit"), TEL and EMAIL when not
// empty, END; each line folded on its own, every line ended with CR LF.
KIVO_APP_EXPORT QString businessVcard(const QCborMap& profile);
// Backslash, line ends (CR LF and a lone CR as LF, then LF as "\n"),
// semicolon and comma escaped, in that order.
KIVO_APP_EXPORT QString vcardEscape(const QString& value);
// One property line folded: CR LF and a space before any code point that
// would take the physical line beyond 75 octets.
KIVO_APP_EXPORT QString vcardFold(const QString& line);
// The lower-cased name with each run outside a-z and 0-9 as one "-", the
// ends' hyphens dropped, at most 120 characters, ".vcf" after it;
// "contact.vcf" when nothing is left.
KIVO_APP_EXPORT QString businessCardFilename(const QString& name);

}  // namespace kivo::business_card
