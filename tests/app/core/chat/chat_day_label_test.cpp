// The day names of the message list's separators, counted in calendar days
// between local dates: across a daylight-saving change yesterday stays
// yesterday and the weekdays stay in place.
#include "core/chat/chat_day_label.h"

#include <QTimeZone>
#include <gtest/gtest.h>

#include "core/i18n/date_patterns.h"
#include "core/i18n/translations.h"
#include "support/test_support.h"

namespace kivo::chat {
namespace {

struct ChatDayCase {
  const char* name;
  QDateTime now;   // Berlin wall-clock
  QDateTime time;  // Berlin wall-clock
  // A text key, or a date pattern / skeleton the label must equal.
  const char* key;
  const char* pattern;
  const char* skeleton;
};

QDateTime berlin(int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

TEST(ChatDayLabelTest, NamesDaysByCalendarDateInTheLocalZone) {
  kivo::test::LocalZone zone("Europe/Berlin");
  const Translations& tr = Translations::english();
  // Summer time began on 29 March 2026 (02:00 became 03:00): that day is
  // 23 hours long, so elapsed time would call it "today" on the 30th.
  const ChatDayCase cases[] = {
      {"earlier today", berlin(2026, 3, 30, 10, 0), berlin(2026, 3, 30, 0, 5), "chat.today", nullptr, nullptr},
      {"yesterday across the change", berlin(2026, 3, 30, 0, 30), berlin(2026, 3, 29, 0, 10), "chat.yesterday", nullptr,
       nullptr},
      {"late yesterday", berlin(2026, 3, 30, 9, 0), berlin(2026, 3, 29, 23, 59), "chat.yesterday", nullptr, nullptr},
      {"six days ago", berlin(2026, 4, 4, 0, 30), berlin(2026, 3, 29, 0, 10), nullptr, "EEEE", nullptr},
      {"seven days ago across the change", berlin(2026, 4, 5, 0, 30), berlin(2026, 3, 29, 0, 10), nullptr, nullptr,
       "MMMEd"},
      {"winter time back, yesterday", berlin(2026, 10, 26, 0, 30), berlin(2026, 10, 25, 0, 10), "chat.yesterday",
       nullptr, nullptr},
      {"last year", berlin(2026, 1, 2, 9, 0), berlin(2025, 12, 20, 12, 0), nullptr, nullptr, "yMMMEd"},
      {"tomorrow reads as a date", berlin(2026, 3, 30, 10, 0), berlin(2026, 3, 31, 8, 0), nullptr, nullptr, "MMMEd"},
      {"next year's first day", berlin(2026, 12, 31, 23, 0), berlin(2027, 1, 1, 0, 30), nullptr, nullptr, "yMMMEd"},
  };
  for (const ChatDayCase& c : cases) {
    SCOPED_TRACE(c.name);
    QString expected;
    if (c.key) expected = tr(QString::fromLatin1(c.key));
    else if (c.pattern) expected = date_patterns::formatPattern(c.time, QString::fromLatin1(c.pattern));
    else expected = date_patterns::formatSkeleton(c.time, QString::fromLatin1(c.skeleton));
    EXPECT_EQ(chatDayLabel(tr, c.time, c.now), expected);
    // The same instant given in UTC names the same local day.
    EXPECT_EQ(chatDayLabel(tr, c.time.toUTC(), c.now.toUTC()), expected);
  }
  // The weekday is the local one: 29 March 2026 was a Sunday.
  EXPECT_EQ(chatDayLabel(tr, berlin(2026, 3, 29, 0, 10), berlin(2026, 4, 4, 0, 30)),
            date_patterns::formatPattern(berlin(2026, 3, 29, 12, 0), QStringLiteral("EEEE")));
  EXPECT_TRUE(chatDayLabel(tr, QDateTime(), berlin(2026, 4, 4, 0, 30)).isEmpty());
}

}  // namespace
}  // namespace kivo::chat
