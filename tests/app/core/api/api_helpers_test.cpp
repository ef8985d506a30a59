// Workspace addresses, Retry-After, the request language and error texts.
#include <gtest/gtest.h>

#include <QCborArray>
#include <QLocale>
#include <kivo/channel.h>
#include <kivo/clock.h>
#include <stdexcept>

#include "core/api/api_exception.h"
#include "core/api/api_helpers.h"
#include "core/api/error_text.h"
#include "core/i18n/text.h"

namespace kivo {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

QString rfc1123(const QDateTime& utc) {
  return QLocale::c().toString(utc.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
}

TEST(WorkspaceAddress, NormalisesWhatUsersType) {
  const struct {
    const char* typed;
    const char* address;
  } rows[] = {
      {"Example.COM/", "https://example.com"},
      {"  https://Work.Example.com///  ", "https://work.example.com"},
      {"HTTPS://example.com:443/", "https://example.com"},
      {"https://example.com:8443", "https://example.com:8443"},
      {"http://localhost:8080/", "http://localhost:8080"},
      {"http://127.0.0.1:9000", "http://127.0.0.1:9000"},
      {"http://[::1]:9000", "http://[::1]:9000"},
      {"http://LOCALHOST:80", "http://localhost"},
      {"example.com/team/kivo/", "https://example.com/team/kivo"},
  };
  for (const auto& row : rows) EXPECT_EQ(api::normalizeWorkspace(row.typed), row.address) << row.typed;
}

TEST(WorkspaceAddress, RefusesUnsafeOrMalformedAddresses) {
  const struct {
    const char* typed;
    const char* key;
  } rows[] = {
      {"", "identity.invalidWorkspace"},
      {"   ", "identity.invalidWorkspace"},
      {"https://user:pw@example.com", "identity.invalidWorkspace"},
      {"https://user@example.com", "identity.invalidWorkspace"},
      {"https://example.com/?a=1", "identity.invalidWorkspace"},
      {"https://example.com?", "identity.invalidWorkspace"},
      {"https://example.com#top", "identity.invalidWorkspace"},
      {"https://example.com#", "identity.invalidWorkspace"},
      {"ftp://example.com", "identity.invalidWorkspace"},
      {"https://", "identity.invalidWorkspace"},
      {"https://exa mple.com", "identity.invalidWorkspace"},
      {"http://example.com", "identity.httpsRequired"},
      {"http://192.168.1.5:8080", "identity.httpsRequired"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    try {
      api::normalizeWorkspace(row.typed);
      ADD_FAILURE() << "accepted";
    } catch (const FormatError& e) {
      EXPECT_EQ(e.message(), row.key);
      EXPECT_EQ(api::errorText(e), row.key);
    }
  }
}

TEST(RetryAfter, ReadsSecondsOrAnHttpDateCappedAt300Seconds) {
  FakeClock clock;
  const QDateTime now = clock.now();
  const struct {
    QString header;
    std::optional<milliseconds> delay;
  } rows[] = {
      {"120", seconds(120)},
      {" 30 ", seconds(30)},
      {"0", seconds(0)},
      {"300", seconds(300)},
      {"999", seconds(300)},
      {"99999999999999999", seconds(300)},
      {"-5", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"1.5", std::nullopt},
      {"soon", std::nullopt},
      {rfc1123(now.addSecs(10)), seconds(10)},
      {rfc1123(now.addSecs(3600)), seconds(300)},
      {rfc1123(now), seconds(0)},
      {rfc1123(now.addSecs(-10)), std::nullopt},
      {"Mon, 99 Foo 2026 09:00:00 GMT", std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(api::retryAfterFrom(row.header, &clock), row.delay) << qPrintable(row.header);
}

TEST(RetryAfter, ReadsHttpDates) {
  const auto utc = [](int y, int mo, int d, int h, int mi, int s) {
    return std::optional<QDateTime>(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC));
  };
  const struct {
    const char* text;
    std::optional<QDateTime> time;
  } rows[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", utc(1994, 11, 6, 8, 49, 37)},
      {"Sunday, 06-Nov-94 08:49:37 GMT", utc(1994, 11, 6, 8, 49, 37)},
      {"Thursday, 01-Jan-69 00:00:00 GMT", utc(2069, 1, 1, 0, 0, 0)},
      {"Thu, 01 Jan 70 00:00:00 UTC", utc(1970, 1, 1, 0, 0, 0)},
      {"sun 6 NOV 1994 08:49:37 GMT", utc(1994, 11, 6, 8, 49, 37)},
      {"Tue, 31 Feb 2026 00:00:00 GMT", utc(2026, 3, 3, 0, 0, 0)},
      {"Sun Nov  6 08:49:37 1994", std::nullopt},
      {"Sun, 06 Foo 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 PST", std::nullopt},
      {"Sun, 06 Nov 1994 8:49:37 GMT", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(api::httpDate(row.text), row.time) << row.text;
}

TEST(RequestLanguage, FollowsTheFormattingLocale) {
  const QLocale previous;
  const struct {
    QLocale locale;
    const char* value;
  } rows[] = {
      {QLocale(QStringLiteral("de_CH")), "de, en;q=0.5"},
      {QLocale(QStringLiteral("fr")), "fr, en;q=0.5"},
      {QLocale(QStringLiteral("en_US")), "en"},
      {QLocale(QStringLiteral("en_GB")), "en"},
      {QLocale::c(), "en"},
  };
  for (const auto& row : rows) {
    QLocale::setDefault(row.locale);
    EXPECT_EQ(api::requestLanguage(), row.value) << qPrintable(row.locale.name());
  }
  QLocale::setDefault(previous);
}

QString markTranslated(const QString& key) { return QStringLiteral("T:") + key; }

TEST(ErrorText, ShowsEveryFailureByItsKey) {
  const struct {
    std::exception_ptr error;
    const char* text;
  } rows[] = {
      {std::make_exception_ptr(ApiException(422, "request_failed", "Name taken.")), "Name taken."},
      {std::make_exception_ptr(ApiException::closedClient()), "system.session.ended"},
      {std::make_exception_ptr(ApiException::network()), "system.network.unreachable"},
      {std::make_exception_ptr(FormatError("identity.httpsRequired")), "identity.httpsRequired"},
      {std::make_exception_ptr(KeyedStateError("chat.outboxModel.sending")), "chat.outboxModel.sending"},
      {std::make_exception_ptr(channel::ChannelError("save_busy", "Busy")), "native.saveBusy"},
      {std::make_exception_ptr(channel::ChannelError("save_file", "")), "native.saveFile"},
      {std::make_exception_ptr(channel::ChannelError("call_audio_service", "")), "native.callAudio"},
      {std::make_exception_ptr(channel::ChannelError("share_credentials", "")), "native.shareCredentials"},
      {std::make_exception_ptr(channel::ChannelError("notification_state", "")), "native.notificationState"},
      {std::make_exception_ptr(channel::ChannelError("odd_code", "")), "odd_code"},
      {std::make_exception_ptr(channel::ChannelError("odd_code", "Something broke.")), "Something broke."},
      {std::make_exception_ptr(std::invalid_argument("Only workspace API paths are allowed.")),
       "Only workspace API paths are allowed."},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(api::errorText(row.error), row.text);
    EXPECT_EQ(api::errorText(row.error, markTranslated), QStringLiteral("T:") + row.text);
  }
  // The translations' lookup can be handed in as it is.
  EXPECT_EQ(api::errorText(ApiException::network(), i18n::text), i18n::text("system.network.unreachable"));
}

TEST(ApiExceptionTest, CarriesItsFieldsAndTextForm) {
  QCborMap fields;
  fields.insert(QStringLiteral("name"), QCborArray{QStringLiteral("taken")});
  const ApiException e(429, "slow_down", "Too many.", fields, seconds(12));
  EXPECT_EQ(e.status(), 429);
  EXPECT_EQ(e.code(), "slow_down");
  EXPECT_EQ(e.message(), "Too many.");
  EXPECT_EQ(e.fields(), fields);
  EXPECT_EQ(e.retryAfter(), milliseconds(12000));
  EXPECT_STREQ(e.what(), "Too many.");

  const ApiException closed = ApiException::closedClient();
  EXPECT_EQ(closed.status(), 0);
  EXPECT_EQ(closed.code(), "cancelled");
  EXPECT_EQ(closed.message(), "system.session.ended");
  EXPECT_TRUE(closed.fields().isEmpty());
  EXPECT_FALSE(closed.retryAfter().has_value());
}

}  // namespace
}  // namespace kivo
