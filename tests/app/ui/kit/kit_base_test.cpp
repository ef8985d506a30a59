#include "core/i18n/text.h"
#include "../kit_test_support.h"
#include "support/test_support.h"
#include "ui/theme/icons.h"
#include "ui/kit/controls.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/form.h"
#include "ui/kit/label.h"
#include "ui/kit/list_tile.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/navigator.h"
#include "ui/kit/overlay_layer.h"
#include "ui/kit/text_field.h"

#include <QLineEdit>
#include <QTest>
#include <kivo/clock.h>

namespace kivo::ui::test {
namespace {

using KitBaseTest = KitTest;

QWidget* fixedBox(int w, int h, QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setFixedSize(w, h);
  return box;
}

TEST_F(KitBaseTest, FlowLayoutWrapsRunsWithSpacingAndAlignment) {
  QWidget host;
  auto* flow = new FlowLayout(&host, 10, 6);
  QList<QWidget*> boxes;
  for (int i = 0; i < 3; ++i) {
    boxes << fixedBox(100, 20 + i * 10, &host);
    flow->addWidget(boxes.last());
  }
  // 100 + 10 + 100 fits in 250; the third wraps.
  EXPECT_EQ(flow->heightForWidth(250), 30 + 6 + 40);
  flow->setGeometry(QRect(0, 0, 250, 100));
  EXPECT_EQ(boxes[1]->geometry().topLeft(), QPoint(110, 0));
  EXPECT_EQ(boxes[2]->geometry().topLeft(), QPoint(0, 36));
  flow->setRunAlignment(FlowLayout::RunAlignment::End);
  flow->setGeometry(QRect(0, 0, 250, 100));
  EXPECT_EQ(boxes[0]->geometry().x(), 250 - 210);
  EXPECT_EQ(boxes[2]->geometry().x(), 150);
  flow->setRunAlignment(FlowLayout::RunAlignment::Center);
  flow->setGeometry(QRect(0, 0, 250, 100));
  EXPECT_EQ(boxes[2]->geometry().x(), 75);
  EXPECT_EQ(flow->heightForWidth(400), 40);
}

TEST_F(KitBaseTest, LabelsNeverInterpretMarkup) {
  Label label(QStringLiteral("<b>bold</b> & <img src=x>"));
  EXPECT_EQ(label.textFormat(), Qt::PlainText);
  EXPECT_EQ(label.text(), QStringLiteral("<b>bold</b> & <img src=x>"));
  label.setElideMode(Qt::ElideRight);
  label.show();
  label.resize(30, 20);
  QApplication::processEvents();
  EXPECT_EQ(label.fullText(), QStringLiteral("<b>bold</b> & <img src=x>"));
  EXPECT_EQ(label.accessibleName(), label.fullText());
  EXPECT_NE(label.text(), label.fullText());
}

TEST_F(KitBaseTest, IconGlyphsByName) {
  EXPECT_EQ(icons::glyph(QStringLiteral("close")).unicode(), 0xe5cd);
  EXPECT_EQ(icons::glyph(QStringLiteral("refresh")).unicode(), 0xe5d5);
  // Names only the font's full list has: its first and last entries.
  EXPECT_EQ(icons::glyph(QStringLiteral("10k")).unicode(), 0xe951);
  EXPECT_EQ(icons::glyph(QStringLiteral("zoom_out_map")).unicode(), 0xe56b);
  EXPECT_TRUE(icons::glyph(QStringLiteral("no_such_glyph")).isNull());
}

TEST_F(KitBaseTest, OverlayReportsPressesOutsideAndKeepsTheFieldFocused) {
  QWidget window;
  window.resize(400, 300);
  auto* field = new QLineEdit(&window);
  field->setGeometry(10, 10, 200, 30);
  auto* elsewhere = new QWidget(&window);
  elsewhere->setGeometry(10, 200, 100, 50);
  window.show();
  QApplication::setActiveWindow(&window);
  field->setFocus();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  int outside = 0;
  auto* popover = new QWidget;
  popover->setFocusPolicy(Qt::NoFocus);
  OverlayLayer* layer = OverlayLayer::of(field);
  layer->insert(popover, {.opener = field, .onTapOutside = [&] { ++outside; }});
  popover->setGeometry(10, 40, 200, 100);
  EXPECT_EQ(popover->parentWidget(), &window);
  EXPECT_TRUE(popover->isVisible());
  EXPECT_TRUE(field->hasFocus());

  QTest::mouseClick(popover, Qt::LeftButton, {}, QPoint(5, 5));
  QApplication::processEvents();
  EXPECT_EQ(outside, 0);
  QTest::mouseClick(elsewhere, Qt::LeftButton, {}, QPoint(5, 5));
  QApplication::processEvents();
  EXPECT_EQ(outside, 1);
  layer->remove(popover);
  EXPECT_FALSE(popover->isVisible());
  delete popover;
}

class NavigatorTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    window.resize(800, 600);
    nav = new Navigator(&window);
    nav->setGeometry(window.rect());
    nav->push(new Route(Route::Kind::Page, new QWidget, QStringLiteral("home")));
    window.show();
  }
  QWidget window;
  Navigator* nav;
};

TEST_F(NavigatorTest, PagesAndDialogsStackAndPopWithResults) {
  Route* page = nav->push(new Route(Route::Kind::Page, new QWidget, QStringLiteral("detail")));
  EXPECT_TRUE(page->isCurrent());
  auto* dialogContent = new QWidget;
  dialogContent->setMinimumSize(200, 100);
  QVariant result;
  bool popped = false;
  Route* dialog = new Route(Route::Kind::Dialog, dialogContent, QStringLiteral("confirm"));
  QObject::connect(dialog, &Route::popped, [&](const QVariant& r) {
    popped = true;
    result = r;
  });
  nav->push(dialog);
  EXPECT_FALSE(page->isCurrent());
  EXPECT_TRUE(dialog->isCurrent());
  EXPECT_EQ(Navigator::of(dialogContent), nav);
  EXPECT_TRUE(OverlayLayer::of(nav)->contains(dialogContent));
  EXPECT_NE(OverlayLayer::of(nav)->barrierOf(dialogContent), nullptr);
  nav->pop(true);
  EXPECT_TRUE(popped);
  EXPECT_EQ(result, QVariant(true));
  EXPECT_TRUE(page->isCurrent());
  nav->popUntil([](Route* r) { return r->name() == QStringLiteral("home"); });
  EXPECT_EQ(nav->current()->name(), QStringLiteral("home"));
  EXPECT_FALSE(nav->canPop());
  EXPECT_FALSE(nav->maybePop());
}

TEST_F(NavigatorTest, EscapeAndBarrierHonourWillPop) {
  auto* content = new QLineEdit;
  bool locked = true;
  auto* dialog = new Route(Route::Kind::Dialog, content);
  dialog->willPop = [&] { return !locked; };
  nav->push(dialog);
  QApplication::setActiveWindow(&window);
  content->setFocus();
  QTest::keyClick(content, Qt::Key_Escape);
  EXPECT_TRUE(dialog->isCurrent());
  ModalBarrier* barrier = OverlayLayer::of(nav)->barrierOf(content);
  ASSERT_NE(barrier, nullptr);
  QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(2, 2));
  QApplication::processEvents();
  EXPECT_TRUE(dialog->isCurrent());
  locked = false;
  QTest::keyClick(content, Qt::Key_Escape);
  EXPECT_EQ(nav->current()->name(), QStringLiteral("home"));
  EXPECT_EQ(nav->routes().size(), 1);
}

TEST_F(NavigatorTest, PushForResultResumesWithThePopResult) {
  auto* dialog = new Route(Route::Kind::Dialog, new QWidget);
  QVariant got;
  bool done = false;
  // The lambda outlives every task it starts: it lives to the test's end.
  auto waiterFor = [&](Route* route) -> QCoro::Task<void> {
    got = co_await nav->pushForResult(route);
    done = true;
  };
  auto task = waiterFor(dialog);
  EXPECT_FALSE(done);
  nav->pop(QStringLiteral("saved"));
  QApplication::processEvents();
  kivo::test::spinUntil([&] { return done; }, 1000);
  EXPECT_TRUE(done);
  EXPECT_EQ(got.toString(), QStringLiteral("saved"));

  // Deferred deletions flushed ahead of the queued resume (as a test's settle
  // or the fake clock does) must not drop the result with the route.
  for (bool destroyNavigator : {false, true}) {
    SCOPED_TRACE(destroyNavigator);
    auto* again = new Route(Route::Kind::Dialog, new QWidget);
    done = false;
    got.clear();
    auto pending = waiterFor(again);
    if (destroyNavigator) {
      delete nav;
      nav = nullptr;
    } else {
      nav->pop(QStringLiteral("kept"));
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    kivo::test::spinUntil([&] { return done; }, 1000);
    EXPECT_TRUE(done);
    EXPECT_EQ(got.toString(), destroyNavigator ? QString() : QStringLiteral("kept"));
  }
}

TEST_F(KitBaseTest, TextFieldLimitsCountGraphemesNotUtf16Units) {
  const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
  EXPECT_EQ(graphemeCount(family), 1);
  EXPECT_EQ(graphemeCount(QStringLiteral("e\u0301a")), 2);  // e + combining accent, a
  EXPECT_EQ(graphemePrefix(QStringLiteral("abc"), 2), QStringLiteral("ab"));

  KitTextField field;
  field.setMaxGraphemes(3);
  field.show();
  QTest::keyClicks(&field, QStringLiteral("abcdef"));
  EXPECT_EQ(field.text(), QStringLiteral("abc"));
  field.clear();
  // Three family emoji fit although they are 24 UTF-16 units.
  field.insert(family + family + family + family);
  EXPECT_EQ(field.text(), family + family + family);
  EXPECT_EQ(field.text().size(), 24);

  KitTextArea area;
  area.setMaxGraphemes(4);
  area.show();
  QTest::keyClicks(area.viewport(), QString());
  area.insertPlainText(QStringLiteral("ab"));
  area.insertPlainText(family + QStringLiteral("xyz"));
  EXPECT_EQ(area.toPlainText(), QStringLiteral("ab") + family + QStringLiteral("x"));
}

TEST_F(KitBaseTest, FormValidatesFocusesFirstInvalidAndResets) {
  KitForm form;
  auto* layout = new QVBoxLayout(&form);
  auto makeField = [&](const QString& initial) {
    auto* edit = new QLineEdit(initial);
    auto* f = new KitFormField({edit, [edit] { return QVariant(edit->text()); },
                                [edit](const QVariant& v) { edit->setText(v.toString()); }, initial,
                                [](const QVariant& v) {
                                  return v.toString().isEmpty() ? QStringLiteral("common.required") : QString();
                                }});
    layout->addWidget(f);
    return std::pair{f, edit};
  };
  auto [nameField, nameEdit] = makeField(QStringLiteral("Ada"));
  auto [mailField, mailEdit] = makeField(QString());
  form.show();
  QApplication::setActiveWindow(&form);
  EXPECT_FALSE(form.validate());
  EXPECT_TRUE(nameField->errorText().isEmpty());
  EXPECT_EQ(mailField->errorText(), QStringLiteral("common.required"));
  EXPECT_TRUE(mailEdit->hasFocus());
  mailEdit->setText(QStringLiteral("a@b.c"));
  nameEdit->setText(QStringLiteral("changed"));
  EXPECT_TRUE(form.validate());
  form.reset();
  EXPECT_EQ(nameEdit->text(), QStringLiteral("Ada"));
  EXPECT_EQ(mailEdit->text(), QString());
  EXPECT_TRUE(mailField->errorText().isEmpty());
}

TEST_F(KitBaseTest, ControlsCarryKeysStatesAndAccessibleNames) {
  KitButton add(QStringLiteral("projects.create-task"), KitButton::Variant::Filled);
  EXPECT_EQ(add.textKey(), QStringLiteral("projects.create-task"));
  EXPECT_EQ(add.accessibleName(), QStringLiteral("projects.create-task"));
  KitIconButton close({QStringLiteral("close"), QStringLiteral("common.close"), {}});
  EXPECT_EQ(close.toolTip(), i18n::text(QStringLiteral("common.close")));
  EXPECT_EQ(close.accessibleName(), i18n::text(QStringLiteral("common.close")));
  // Desktop sizes.
  EXPECT_EQ(close.sizeHint(), QSize(30, 30));
  EXPECT_EQ(add.sizeHint().height(), 32);

  QWidget group;
  auto* a = new KitListTile({QStringLiteral("A"), {}, {}, KitListTile::Variant::Radio, true, {}}, &group);
  auto* b = new KitListTile({QStringLiteral("B"), {}, {}, KitListTile::Variant::Radio, false, {}}, &group);
  group.show();
  b->click();
  EXPECT_TRUE(b->isChecked());
  EXPECT_FALSE(a->isChecked());
  b->click();  // a selected radio stays selected
  EXPECT_TRUE(b->isChecked());
  KitListTile sw({QStringLiteral("Wi-Fi"), QStringLiteral("Office"), {}, KitListTile::Variant::Switch, false, {}});
  sw.show();
  QApplication::setActiveWindow(&sw);
  sw.setFocus();
  QTest::keyClick(&sw, Qt::Key_Space);
  EXPECT_TRUE(sw.isChecked());
  EXPECT_EQ(sw.accessibleName(), QStringLiteral("Wi-Fi"));
  EXPECT_EQ(sw.accessibleDescription(), QStringLiteral("Office"));

  KitExpansionTile more(QStringLiteral("More"));
  auto* child = new QWidget;
  more.addChild(child);
  more.show();
  EXPECT_FALSE(child->isVisible());
  more.header()->click();
  EXPECT_TRUE(more.isExpanded());
  EXPECT_TRUE(child->isVisible());

  KitChip chip({QStringLiteral("Open"), false, {}});
  chip.click();
  EXPECT_TRUE(chip.params().selected);
}

TEST_F(KitBaseTest, MessageBarLeavesAfterItsDisplayTime) {
  FakeClock clock;
  QWidget window;
  window.resize(600, 400);
  auto* host = new MessageBarHost(&window);
  host->setGeometry(0, 0, 600, 400);
  window.show();
  MessageBar* bar = MessageBar::post(host, QStringLiteral("Saved <b>x</b>"), &clock);
  EXPECT_EQ(MessageBar::current(host), bar);
  EXPECT_EQ(bar->text(), QStringLiteral("Saved <b>x</b>"));
  EXPECT_LT(bar->geometry().bottom(), 400);
  MessageBar* second = MessageBar::post(host, QStringLiteral("Again"), &clock);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(MessageBar::current(host), second);
  clock.advance(std::chrono::milliseconds(3999));
  EXPECT_EQ(MessageBar::current(host), second);
  clock.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(MessageBar::current(host), nullptr);
}

TEST_F(KitBaseTest, ShowErrorPostsTheTranslatedTextInTheNearestHost) {
  QWidget window;
  window.resize(600, 400);
  auto* host = new MessageBarHost(&window);
  host->setGeometry(0, 0, 600, 400);
  auto* inside = new QWidget(host);
  window.show();
  theme::showError(inside, QStringLiteral("api.error.network"));
  ASSERT_NE(MessageBar::current(host), nullptr);
  EXPECT_EQ(MessageBar::current(host)->text(), QStringLiteral("api.error.network"));
  theme::showError(inside, std::runtime_error("api.error.timeout"));
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(MessageBar::current(host)->text(), QStringLiteral("api.error.timeout"));
}

}  // namespace
}  // namespace kivo::ui::test
