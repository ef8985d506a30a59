// The date and time pickers as dialogs over a navigator: the chosen value
// comes back on Done, nothing on Cancel, and the date stays in its range.
#include "ui/kit/date_time_pickers.h"

#include "../kit_test_support.h"
#include "support/test_support.h"
#include "ui/kit/controls.h"
#include "ui/kit/navigator.h"

#include <QCalendarWidget>
#include <QTest>
#include <QTimeEdit>

namespace kivo::ui::test {
namespace {

class DateTimePickersTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    window.resize(900, 700);
    nav = new Navigator(&window);
    nav->setGeometry(window.rect());
    nav->push(new Route(Route::Kind::Page, new QWidget, QStringLiteral("home")));
    window.show();
  }
  void press(const char* name) {
    auto* button = window.findChild<KitButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  QWidget window;
  Navigator* nav = nullptr;
};

TEST_F(DateTimePickersTest, DoneGivesTheChoiceAndCancelGivesNothing) {
  auto date = DateTimePickers::instance()->pickDate(nav, QDate(2030, 5, 1), QDate(1900, 1, 1), QDate(2099, 12, 31));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return window.findChild<QCalendarWidget*>() != nullptr; }, 2000));
  auto* calendar = window.findChild<QCalendarWidget*>();
  EXPECT_EQ(calendar->selectedDate(), QDate(2030, 5, 1));
  EXPECT_EQ(calendar->firstDayOfWeek(), Qt::Monday);
  calendar->setSelectedDate(QDate(2030, 5, 17));
  press("picker-done");
  EXPECT_EQ(kivo::test::await(std::move(date)), QDate(2030, 5, 17));

  // A start outside the range is held into it.
  auto held = DateTimePickers::instance()->pickDate(nav, QDate(2200, 1, 1), QDate(1900, 1, 1), QDate(2099, 12, 31));
  // The first dialog's calendar may linger until its deferred deletion.
  ASSERT_TRUE(kivo::test::spinUntil([&] {
    const auto calendars = window.findChildren<QCalendarWidget*>();
    return !calendars.isEmpty() && calendars.last() != calendar;
  }, 2000));
  EXPECT_EQ(window.findChildren<QCalendarWidget*>().last()->selectedDate(), QDate(2099, 12, 31));
  press("picker-cancel");
  EXPECT_FALSE(kivo::test::await(std::move(held)).has_value());

  auto time = DateTimePickers::instance()->pickTime(nav, QTime(9, 30));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return window.findChild<QTimeEdit*>() != nullptr; }, 2000));
  window.findChild<QTimeEdit*>()->setTime(QTime(14, 45));
  press("picker-done");
  EXPECT_EQ(kivo::test::await(std::move(time)), QTime(14, 45));
}

}  // namespace
}  // namespace kivo::ui::test
