// Retry-After headers and failure texts. Input: a Retry-After header on the
// first line, then a failure's message (a key, a keyed text or a server's
// own words).
//
// Properties: a wait is between 0 and 300 s; an HTTP date that reads is a
// valid time; a failure's text is never longer than the longer of 64 Ki
// code units and its message.
#include <QDateTime>
#include <algorithm>
#include <kivo/clock.h>

#include "core/api/api_exception.h"
#include "core/api/api_helpers.h"
#include "core/api/error_text.h"
#include "core/i18n/text.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kivo;
  fuzz::ensureApplication();
  static FakeClock clock;
  const auto [headerBytes, messageBytes] = fuzz::firstLineAndRest(fuzz::bytes(data, size));
  const QString header = QString::fromLatin1(headerBytes);  // header values are bytes
  if (const auto wait = api::retryAfterFrom(header, &clock))
    fuzz::check(wait->count() >= 0 && wait->count() <= 300'000, "a wait out of range", header);
  if (const auto date = api::httpDate(header.trimmed())) fuzz::check(date->isValid(), "an invalid date", header);

  const QString message = QString::fromUtf8(messageBytes);
  const qsizetype bound = std::max<qsizetype>(64 * 1024, message.size());
  const QString shown = api::errorText(ApiException(422, QStringLiteral("request_failed"), message), i18n::text);
  fuzz::check(shown.size() <= bound, "a failure's text grew beyond its bound", shown.left(200));
  const QString keyed = api::errorText(KeyedStateError(message), i18n::text);
  fuzz::check(keyed == shown, "the same message shows differently");
  return 0;
}
