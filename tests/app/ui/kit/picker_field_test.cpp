#include "../kit_test_support.h"
#include "core/api/api_exception.h"
#include "core/i18n/text.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/picker_field.h"
#include "ui/kit/text_field.h"

#include <QCborMap>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <kivo/clock.h>
#include <kivo/channel.h>

namespace kivo::ui::test {
namespace {

using namespace std::chrono_literals;

QList<QCborMap> pickerRows() {
  return {QCborMap{{QStringLiteral("id"), 7}, {QStringLiteral("name"), QStringLiteral("Ada")},
                   {QStringLiteral("city"), QStringLiteral("London")}},
          QCborMap{{QStringLiteral("id"), 8}, {QStringLiteral("name"), QStringLiteral("Grace")},
                   {QStringLiteral("city"), QStringLiteral("New York")}}};
}

// A picker field on a page with a message-bar host; the owner applies a
// pick after `applyTime` of the fake clock, failing when `failure` is set.
class PickerFieldTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    window.resize(800, 600);
    host = new MessageBarHost(&window);
    host->setGeometry(window.rect());
    auto* column = new QVBoxLayout(host);
    other = new QLineEdit;
    field = new KivoPickerField(params(), nullptr, &clock);
    column->addWidget(field);
    column->addWidget(other);
    column->addStretch();
    other->setFocus();
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    picker_field::setErrorReporter([this](std::exception_ptr e, const QString& context) {
      reported << context;
      reportedErrors << e;
    });
  }
  void TearDown() override {
    picker_field::setErrorReporter({});
    KitTest::TearDown();
  }
  KivoPickerField::Params params() {
    KivoPickerField::Params p;
    p.label = QStringLiteral("Customer");
    p.selectedLabel = selectedLabel;
    p.enabled = enabled;
    p.loadOptions = [](const QString&) -> QCoro::Task<QList<KivoOption>> {
      co_return picker_field::kivoLookupOptions<QCborMap>(
          pickerRows(), [](const QCborMap& r) { return r.value(QStringLiteral("name")).toString(); });
    };
    p.onPick = [this](const QVariant& v) -> QCoro::Task<void> {
      ++pickCalls;
      co_await clock.sleep(applyTime);
      if (failure) std::rethrow_exception(failure);
      selectedLabel = v.value<QCborMap>().value(QStringLiteral("name")).toString();
      field->setParams(params());
    };
    return p;
  }
  KivoCombobox* combo() const { return field->combobox(); }
  // Opens the field, waits for the default list and picks its first row.
  void pickFirst() {
    combo()->lineEdit()->setFocus();
    QApplication::processEvents();
    clock.advance(0ms);
    QTest::keyClick(combo()->lineEdit(), Qt::Key_Return);
  }

  FakeClock clock;
  QWidget window;
  MessageBarHost* host = nullptr;
  KivoPickerField* field = nullptr;
  QLineEdit* other = nullptr;
  QString selectedLabel;
  bool enabled = true;
  std::chrono::milliseconds applyTime = 2000ms;
  std::exception_ptr failure;
  int pickCalls = 0;
  QStringList reported;
  QList<std::exception_ptr> reportedErrors;
};

TEST_F(PickerFieldTest, SearchPlaceholderByDefault) {
  EXPECT_EQ(combo()->params().hintText, i18n::text(QStringLiteral("common.search")));
  EXPECT_EQ(*combo()->params().hintText, QStringLiteral("Search"));
  KivoPickerField::Params p = params();
  p.hintText = QStringLiteral("Find a customer");
  field->setParams(p);
  EXPECT_EQ(combo()->params().hintText, QStringLiteral("Find a customer"));
}

TEST_F(PickerFieldTest, FieldIsDisabledWhileThePickIsApplied) {
  pickFirst();
  EXPECT_EQ(pickCalls, 1);
  EXPECT_TRUE(field->isBusy());
  EXPECT_FALSE(combo()->isEnabledControl());
  EXPECT_FALSE(combo()->lineEdit()->isEnabled());
  // A second pick cannot start meanwhile.
  field->apply(QVariant::fromValue(pickerRows()[1]));
  combo()->showPopover();
  EXPECT_FALSE(combo()->isOpen());
  clock.advance(1999ms);
  EXPECT_TRUE(field->isBusy());
  clock.advance(1ms);
  EXPECT_FALSE(field->isBusy());
  EXPECT_EQ(pickCalls, 1);
  EXPECT_TRUE(combo()->isEnabledControl());
  // The owner changed the label from onPick.
  EXPECT_EQ(combo()->lineEdit()->text(), QStringLiteral("Ada"));
  EXPECT_TRUE(reported.isEmpty());
}

TEST_F(PickerFieldTest, FailureIsShownTranslatedAndReportedAndTheFieldIsUsableAgain) {
  failure = std::make_exception_ptr(channel::ChannelError(QStringLiteral("save_busy"), QStringLiteral("EBUSY"), {}));
  pickFirst();
  clock.advance(2000ms);
  EXPECT_FALSE(field->isBusy());
  EXPECT_TRUE(combo()->isEnabledControl());
  MessageBar* bar = MessageBar::current(field);
  ASSERT_NE(bar, nullptr);
  // The translated text of the failure's key, not its raw text form.
  EXPECT_EQ(bar->text(), i18n::text(QStringLiteral("native.saveBusy")));
  EXPECT_NE(bar->text(), QStringLiteral("EBUSY"));
  EXPECT_EQ(reported, QStringList{QStringLiteral("while applying a lookup selection")});
  EXPECT_EQ(reportedErrors.first(), failure);
  // An API failure shows its message key's text.
  failure = std::make_exception_ptr(ApiException(409, QStringLiteral("conflict"), QStringLiteral("system.request.failed")));
  pickFirst();
  clock.advance(2000ms);
  EXPECT_EQ(MessageBar::current(field)->text(), i18n::text(QStringLiteral("system.request.failed")));
}

TEST_F(PickerFieldTest, FieldTakenOffTheScreenDuringThePickIsLeftAlone) {
  failure = std::make_exception_ptr(ApiException(500, QStringLiteral("server"), QStringLiteral("system.request.failed")));
  pickFirst();
  ASSERT_TRUE(field->isBusy());
  delete field;
  field = nullptr;
  clock.advance(2000ms);
  EXPECT_EQ(MessageBar::current(host), nullptr);
  EXPECT_EQ(reported.size(), 1);  // still reported
}

TEST_F(PickerFieldTest, NotEnabledOrWithoutOnPickItDoesNotPick) {
  enabled = false;
  field->setParams(params());
  EXPECT_FALSE(combo()->isEnabledControl());
  field->apply(QVariant::fromValue(pickerRows()[0]));
  EXPECT_EQ(pickCalls, 0);
  enabled = true;
  KivoPickerField::Params p = params();
  p.onPick = {};
  field->setParams(p);
  EXPECT_FALSE(combo()->isEnabledControl());
}

TEST(LookupOptions, RowsBecomeOptions) {
  using picker_field::kivoLookupOptions;
  const auto name = [](const QCborMap& r) { return r.value(QStringLiteral("name")).toString(); };
  EXPECT_TRUE(kivoLookupOptions<QCborMap>({}, name).isEmpty());
  const auto plain = kivoLookupOptions<QCborMap>(pickerRows(), name);
  ASSERT_EQ(plain.size(), 2);
  EXPECT_EQ(plain[1].label, QStringLiteral("Grace"));
  EXPECT_EQ(plain[1].value.value<QCborMap>(), pickerRows()[1]);
  EXPECT_TRUE(plain[1].meta.isEmpty());
  EXPECT_TRUE(plain[1].key.isEmpty());
  EXPECT_FALSE(plain[1].disabled);
  const auto full = kivoLookupOptions<QCborMap>(
      pickerRows(), name, [](const QCborMap& r) { return r.value(QStringLiteral("city")).toString(); },
      [](const QCborMap& r) { return QStringLiteral("customer-%1").arg(r.value(QStringLiteral("id")).toInteger()); });
  EXPECT_EQ(full[0].meta, QStringLiteral("London"));
  EXPECT_EQ(full[0].key, QStringLiteral("customer-7"));
}

}  // namespace
}  // namespace kivo::ui::test
