#include "core/i18n/text.h"
#include "../kit_test_support.h"
#include "support/test_support.h"
#include "ui/kit/controls.h"
#include "ui/kit/modal.h"
#include "ui/kit/navigator.h"
#include "ui/kit/overlay_layer.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QSet>
#include <QScrollBar>
#include <QTest>

namespace kivo::ui::test {
namespace {

QCoro::Task<void> awaitKivoDialog(Navigator* nav, std::function<QWidget*()> builder, QVariant* result, bool* done) {
  *result = co_await modal::showKivoDialog(nav, builder);
  *done = true;
}

class ModalTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    window.resize(900, 700);
    nav = new Navigator(&window);
    nav->setGeometry(window.rect());
    nav->push(new Route(Route::Kind::Page, new QWidget, QStringLiteral("home")));
    window.show();
    QApplication::setActiveWindow(&window);
  }
  KivoModal* open(KivoModal::Params params, QVariant* result, bool* done) {
    KivoModal* modal = nullptr;
    tasks.push_back(awaitKivoDialog(nav, [&modal, params] {
      modal = new KivoModal(params);
      return modal;
    }, result, done));
    QApplication::processEvents();
    return modal;
  }
  QWidget window;
  Navigator* nav;
  std::vector<QCoro::Task<void>> tasks;
};

TEST_F(ModalTest, TabAndShiftTabStayInsideTheOpenDialog) {
  auto* outside = new QLineEdit;
  outside->setObjectName(QStringLiteral("page-field"));
  nav->push(new Route(Route::Kind::Page, outside, QStringLiteral("page")));
  QVariant result;
  bool done = false;
  auto* body = new QWidget;
  auto* first = new QLineEdit(body);
  auto* second = new QLineEdit(body);
  second->move(0, 40);
  auto* ok = new KitButton(QStringLiteral("common.save"), KitButton::Variant::Filled);
  ok->setFocusPolicy(Qt::StrongFocus);
  KivoModal* modal = open({QStringLiteral("Desk"), body, {ok}, 400, false}, &result, &done);
  ASSERT_NE(modal, nullptr);
  first->setFocus();
  QSet<QWidget*> visited;
  for (int i = 0; i < 8; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus && modal->isAncestorOf(focus)) << i;
    visited.insert(focus);
  }
  // Every control of the dialog takes its turn.
  EXPECT_TRUE(visited.contains(first) && visited.contains(second) && visited.contains(ok));
  first->setFocus();
  QTest::keyClick(first, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(modal->isAncestorOf(QApplication::focusWidget()));
  EXPECT_NE(QApplication::focusWidget(), first);
  EXPECT_FALSE(outside->hasFocus());
  modal::closeDialog(modal);
  QApplication::processEvents();
  // Without a dialog, Tab moves through the page again.
  outside->setFocus();
  QTest::keyClick(outside, Qt::Key_Tab);
  EXPECT_TRUE(done);
}

TEST_F(ModalTest, FrameWithoutActionsHasNoFooter) {
  KivoModal modal({QStringLiteral("Desk"), new QWidget, {}, 560, false});
  EXPECT_TRUE(modal.footer()->isHidden());
  modal.setParams({QStringLiteral("Desk"), new QWidget, {new KitButton(QStringLiteral("common.save"), KitButton::Variant::Filled)}, 560, false});
  EXPECT_FALSE(modal.footer()->isHidden());
  EXPECT_EQ(modal.closeButton()->toolTip(), i18n::text(QStringLiteral("common.close")));
  EXPECT_EQ(modal.sizeHint().width(), 560 + 32);
}

TEST_F(ModalTest, WithoutATitleThereIsNoHeader) {
  auto* body = new QWidget;
  body->setMinimumHeight(40);
  KivoModal titled({QStringLiteral("Desk"), body, {}, 400, false});
  const int titledHeight = titled.heightForWidth(432);
  titled.setParams({QString(), body, {}, 400, false});
  EXPECT_FALSE(titled.closeButton()->isVisibleTo(&titled));
  EXPECT_LT(titled.heightForWidth(432), titledHeight);
  titled.setParams({QStringLiteral("Desk"), body, {}, 400, false});
  EXPECT_TRUE(titled.closeButton()->isVisibleTo(&titled));
  EXPECT_EQ(titled.heightForWidth(432), titledHeight);
}

TEST_F(ModalTest, BusyRefusesEveryCloseUntilCleared) {
  QVariant result = QStringLiteral("unset");
  bool done = false;
  auto* body = new QLineEdit;
  KivoModal* modal = open({QStringLiteral("Enrol device"), body, {}, 560, true}, &result, &done);
  ASSERT_NE(modal, nullptr);
  EXPECT_EQ(OverlayLayer::of(nav)->barrierOf(modal)->color(), QColor::fromRgba(0x59000000));
  EXPECT_FALSE(modal->closeButton()->isEnabled());
  body->setFocus();
  QTest::keyClick(body, Qt::Key_Escape);
  QTest::mouseClick(OverlayLayer::of(nav)->barrierOf(modal), Qt::LeftButton, {}, QPoint(3, 3));
  QApplication::processEvents();
  EXPECT_FALSE(done);
  modal->setBusy(false);
  EXPECT_TRUE(modal->closeButton()->isEnabled());
  QTest::keyClick(body, Qt::Key_Escape);
  kivo::test::spinUntil([&] { return done; }, 1000);
  EXPECT_TRUE(done);
  EXPECT_FALSE(result.isValid());  // dismissed: the caller receives none
}

TEST_F(ModalTest, BusyGuardClearsBusyOnEveryPath) {
  KivoModal modal({QStringLiteral("Save"), new QWidget, {}, 560, false});
  auto save = [&](bool fail) {
    auto guard = modal.busyGuard();
    EXPECT_TRUE(modal.isBusy());
    if (fail) throw std::runtime_error("save failed");
  };
  save(false);
  EXPECT_FALSE(modal.isBusy());
  EXPECT_THROW(save(true), std::runtime_error);
  EXPECT_FALSE(modal.isBusy());
  EXPECT_TRUE(modal.closeButton()->isEnabled());
  {
    auto outer = modal.busyGuard();
    { auto inner = modal.busyGuard(); }
    EXPECT_TRUE(modal.isBusy());  // guards nest
  }
  EXPECT_FALSE(modal.isBusy());
}

TEST_F(ModalTest, CloseButtonAndResultsAndSizing) {
  QVariant result;
  bool done = false;
  auto* save = new KitButton(QStringLiteral("common.save"), KitButton::Variant::Filled);
  KivoModal* modal = open({QStringLiteral("Category"), new QWidget, {save}, 560, false}, &result, &done);
  QObject::connect(save, &QAbstractButton::clicked, [save] { modal::closeDialog(save, QStringLiteral("saved")); });
  EXPECT_EQ(modal->width(), 592);
  save->click();
  kivo::test::spinUntil([&] { return done; }, 1000);
  EXPECT_EQ(result.toString(), QStringLiteral("saved"));

  // Narrow window: the dialog takes the width less the margins; a tall body
  // scrolls within 90 % of the height.
  window.resize(400, 500);
  nav->setGeometry(window.rect());
  auto* tall = new QWidget;
  tall->setMinimumHeight(2000);
  done = false;
  KivoModal* second = open({QStringLiteral("Long"), tall, {}, 560, false}, &result, &done);
  QApplication::processEvents();
  EXPECT_EQ(second->width(), 400);
  EXPECT_EQ(second->frameBox()->width(), 400 - 32);
  EXPECT_LE(second->frameBox()->height(), 450);
  EXPECT_GT(second->scrollArea()->verticalScrollBar()->maximum(), 0);
  second->closeButton()->click();
  kivo::test::spinUntil([&] { return done; }, 1000);
  EXPECT_TRUE(done);
}

}  // namespace
}  // namespace kivo::ui::test
