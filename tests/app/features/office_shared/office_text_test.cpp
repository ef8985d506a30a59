// The date text and the translation fallback of office pages, table-driven,
// in a fixed time zone (India, +05:30, no daylight saving) so that the local
// time is known.
#include "features/office_shared/office_text.h"

#include "core/i18n/translations.h"

#include <gtest/gtest.h>

#include "support/test_support.h"
#include <QCborValue>
#include <ctime>

namespace kivo::office_shared {
namespace {

using test::LocalZone;

TEST(OfficeDate, ShowsServerDatesAndTimes) {
  LocalZone zone("Asia/Kolkata");
  struct Case {
    QCborValue value;
    const char* shown;
  };
  const Case cases[] = {
      {QCborValue(QCborValue::Null), ""},
      {QCborValue(), ""},
      {QCborValue(QStringLiteral("2024-03-05")), "2024-03-05"},      // a plain date as sent
      {QCborValue(QStringLiteral("05.03.2024")), "05.03.2024"},      // ten characters: never read
      {QCborValue(QStringLiteral("2024-03-05T10:15:30Z")), "2024-03-05 15:45"},
      {QCborValue(QStringLiteral("2024-03-05T20:00:00.123456z")), "2024-03-06 01:30"},  // past midnight
      {QCborValue(QStringLiteral("2024-03-05T10:15:30+02:00")), "2024-03-05 13:45"},
      {QCborValue(QStringLiteral("2024-03-05 10:15:30 -0100")), "2024-03-05 16:45"},
      {QCborValue(QStringLiteral("20240305T101530Z")), "2024-03-05 15:45"},  // basic form
      {QCborValue(QStringLiteral("2024-03-05T10:15:30")), "2024-03-05 10:15"},  // no zone: its own clock time
      {QCborValue(QStringLiteral("2024-03-05T07")), "2024-03-05 07:00"},
      {QCborValue(QStringLiteral("0987-03-05T07:08")), "987-03-05 07:08"},  // no zeros added to the year
      {QCborValue(QStringLiteral("+012024-03-05T07:08")), "12024-03-05 07:08"},
      {QCborValue(QStringLiteral("not a date at all")), "not a date at all"},
      {QCborValue(QStringLiteral("2024-03-05T10:15:30Zextra")), "2024-03-05T10:15:30Zextra"},
      {QCborValue(QStringLiteral("2024-13-05T10:15:30Z")), "2024-13-05T10:15:30Z"},  // no 13th month
      {QCborValue(QStringLiteral("2024-02-30T10:15")), "2024-02-30T10:15"},
      {QCborValue(QStringLiteral("2024-03-05T25:00")), "2024-03-05T25:00"},
      {QCborValue(QStringLiteral("2024-03-05T10:15.5")), "2024-03-05T10:15.5"},  // a fraction needs seconds
      {QCborValue(qint64(20240305101530)), "20240305101530"},  // a number is its digits, not a date
      {QCborValue(qint64(42)), "42"},
      {QCborValue(3.0), "3.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(officeDate(c.value), QString::fromUtf8(c.shown)) << c.shown;
}

TEST(OfficeT, FallsBackWhenTheTableLacksTheKey) {
  const Translations& t = Translations::english();
  EXPECT_EQ(officeT(t, QStringLiteral("itHosting.actions")), QStringLiteral("Actions"));
  EXPECT_EQ(officeT(t, QStringLiteral("itHosting.actions"), {}, QStringLiteral("ignored")), QStringLiteral("Actions"));
  EXPECT_EQ(officeT(t, QStringLiteral("linked.count"), {{QStringLiteral("count"), 3}}), QStringLiteral("3 linked"));
  EXPECT_EQ(officeT(t, QStringLiteral("office.nothing.here")), QStringLiteral("office.nothing.here"));
  EXPECT_EQ(officeT(t, QStringLiteral("office.nothing.here"), {}, QStringLiteral("Fallback")), QStringLiteral("Fallback"));
}

}  // namespace
}  // namespace kivo::office_shared
