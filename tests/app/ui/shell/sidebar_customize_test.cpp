// The customise-sidebar dialog driven with real mouse events against the
// test workspace server: moving, hiding, the start app, Reset, saving, a
// failed save that keeps every choice, and the retry of an uncertain save.
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/app_hub/workspace_app.h"
#include "core/i18n/text.h"
#include "core/sidebar_order/sidebar_order.h"
#include "support/test_support.h"
#include "ui/kit/combobox.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/navigator.h"
#include "ui/kit/notices.h"
#include "ui/kit/select.h"
#include "ui/shell/sidebar_customize.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

namespace kivo::ui {
namespace {

using workspace::Reply;

const QString kPath = QStringLiteral("/api/v1/me/preferences/desktop");

class SidebarCustomizeTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Desktop);
    LayoutEnvironment::instance()->setTextScale(1.0);
    ThemeController::instance()->setThemeMode(ThemeMode::Light);
    token = server.issueToken(3);
    session = makeSession(kivo::test::cborObject(server.meRecord(3)));
    order = std::make_unique<SidebarOrder>(session.get());
    window.resize(900, 1100);
    nav = new Navigator(&window);
    nav->setGeometry(window.rect());
    nav->push(new Route(Route::Kind::Page, new QWidget, QStringLiteral("home")));
    window.show();
    QApplication::setActiveWindow(&window);
  }

  // Runs the command and gives the dialog it shows.
  SidebarCustomizeDialog* open() {
    command.emplace(sidebar_order::customizeSidebar(nav, order.get()));
    kivo::test::spinUntil([&] { return window.findChild<SidebarCustomizeDialog*>() != nullptr; }, 2000);
    QApplication::processEvents();
    return window.findChild<SidebarCustomizeDialog*>();
  }
  bool closed() const { return window.findChild<SidebarCustomizeDialog*>() == nullptr; }
  template <typename T = QWidget>
  T* keyed(const QString& name) const {
    return window.findChild<T*>(name);
  }
  void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isEnabled()) << qPrintable(w->objectName());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    QApplication::processEvents();
  }
  // Opens the start-app select and clicks the option with that label.
  void pickStart(SidebarCustomizeDialog* dialog, const QString& label) {
    KivoCombobox* combo = dialog->startSelect()->select()->combobox();
    QTest::mouseClick(combo->field(), Qt::LeftButton, {}, QPoint(combo->field()->width() - 10, 10));
    QApplication::processEvents();
    ASSERT_TRUE(combo->isOpen());
    int row = -1;
    for (int i = 0; i < combo->params().options.size(); ++i)
      if (combo->params().options[i].label == label) row = i;
    ASSERT_GE(row, 0) << qPrintable(label);
    QTest::mouseClick(combo->popover()->listView()->viewport(), Qt::LeftButton, {},
                      combo->popover()->rowRect(row).center());
    QApplication::processEvents();
  }
  QList<workspace::Request> puts() const { return server.journal("PUT", kPath); }
  static QJsonObject bodyOf(const workspace::Request& r) { return QJsonDocument::fromJson(r.body).object(); }
  int rowTop(const QString& id) const { return keyed(QStringLiteral("sidebar-row-") + id)->y(); }

  void TearDown() override {
    if (auto* dialog = window.findChild<SidebarCustomizeDialog*>(); dialog && !dialog->isBusy())
      modal::closeDialog(dialog);
    QApplication::processEvents();
  }

  std::unique_ptr<Session> session;
  std::unique_ptr<SidebarOrder> order;
  QWidget window;
  Navigator* nav = nullptr;
  std::optional<QCoro::Task<>> command;
};

TEST_F(SidebarCustomizeTest, MovesHidesPicksTheStartAppAndSaves) {
  SidebarCustomizeDialog* dialog = open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->entries(), QStringList({"finance", "chat", "hr", "dashboard", "approvals", "my-work", "mail",
                                            "projects", "calendar", "files", "sales", "code"}));
  EXPECT_NE(keyed(QStringLiteral("sidebar-start-finance")), nullptr);
  EXPECT_FALSE(keyed(QStringLiteral("sidebar-up-finance"))->isEnabled());
  EXPECT_FALSE(keyed(QStringLiteral("sidebar-down-code"))->isEnabled());
  EXPECT_FALSE(keyed(QStringLiteral("sidebar-hide-finance"))->isEnabled()) << "the start app cannot be hidden";
  EXPECT_EQ(keyed(QStringLiteral("sidebar-hide-mail"))->toolTip(), "Show · Mail");
  EXPECT_EQ(keyed(QStringLiteral("sidebar-up-chat"))->toolTip(), "Move up · Chat");

  click(keyed(QStringLiteral("sidebar-down-finance")));
  click(keyed(QStringLiteral("sidebar-up-code")));
  EXPECT_EQ(dialog->entries().mid(0, 2), QStringList({"chat", "finance"}));
  EXPECT_EQ(dialog->entries().mid(9), QStringList({"files", "code", "sales"}));
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  EXPECT_LT(rowTop("chat"), rowTop("finance"));
  EXPECT_FALSE(keyed(QStringLiteral("sidebar-up-chat"))->isEnabled());
  EXPECT_TRUE(keyed(QStringLiteral("sidebar-up-finance"))->isEnabled());

  click(keyed(QStringLiteral("sidebar-hide-sales")));
  click(keyed(QStringLiteral("sidebar-hide-mail")));
  EXPECT_EQ(dialog->hiddenIds(), QStringList({"sales"}));
  EXPECT_EQ(keyed(QStringLiteral("sidebar-hide-sales"))->toolTip(), "Show · Sales");

  pickStart(dialog, QStringLiteral("Chat"));
  EXPECT_EQ(dialog->startPage(), QStringLiteral("chat"));
  EXPECT_NE(keyed(QStringLiteral("sidebar-start-chat")), nullptr);
  EXPECT_FALSE(keyed(QStringLiteral("sidebar-hide-chat"))->isEnabled());
  EXPECT_TRUE(keyed(QStringLiteral("sidebar-hide-finance"))->isEnabled());
  const auto options = dialog->startSelect()->select()->combobox()->params().options;
  const auto sales = std::find_if(options.begin(), options.end(), [](const KivoOption& o) { return o.label == "Sales"; });
  ASSERT_NE(sales, options.end());
  EXPECT_TRUE(sales->disabled) << "a hidden entry cannot be the start app";

  EXPECT_TRUE(puts().isEmpty()) << "nothing is saved before Save";
  click(dialog->saveButton());
  EXPECT_TRUE(kivo::test::spinUntil([&] { return closed(); }));
  ASSERT_EQ(puts().size(), 1);
  const QJsonObject body = bodyOf(puts().first());
  EXPECT_EQ(body.value("nav_order").toVariant().toStringList(),
            QStringList({"chat", "finance", "hr", "dashboard", "approvals", "my-work", "mail", "projects", "calendar",
                         "files", "code", "sales"}));
  EXPECT_EQ(body.value("nav_hidden").toArray(), QJsonArray{"sales"});
  EXPECT_EQ(body.value("start_page").toString(), "chat");
  EXPECT_EQ(order->startPage(), QStringLiteral("chat"));
  EXPECT_EQ(order->hidden(), QStringList({"sales"}));
}

TEST_F(SidebarCustomizeTest, ResetThenHideSavesAnEmptyOrder) {
  SidebarCustomizeDialog* dialog = open();
  ASSERT_NE(dialog, nullptr);
  click(keyed(QStringLiteral("sidebar-down-chat")));
  click(dialog->resetButton());
  EXPECT_TRUE(dialog->resetMarked());
  EXPECT_EQ(dialog->entries(), SidebarOrder::defaults(session->me()));
  EXPECT_EQ(dialog->startPage(), std::nullopt);
  EXPECT_NE(keyed(QStringLiteral("sidebar-start-default")), nullptr);
  click(keyed(QStringLiteral("sidebar-hide-code")));
  EXPECT_TRUE(dialog->resetMarked()) << "hiding keeps the reset";
  click(dialog->saveButton());
  EXPECT_TRUE(kivo::test::spinUntil([&] { return closed(); }));
  ASSERT_EQ(puts().size(), 1);
  const QJsonObject body = bodyOf(puts().first());
  EXPECT_EQ(body.value("nav_order").toArray(), QJsonArray());
  EXPECT_EQ(body.value("nav_hidden").toArray(), QJsonArray{"code"});
  EXPECT_TRUE(body.value("start_page").isNull());
}

TEST_F(SidebarCustomizeTest, AFailedSaveKeepsEveryChoiceAndAnUncertainOneOffersRetry) {
  SidebarCustomizeDialog* dialog = open();
  ASSERT_NE(dialog, nullptr);
  click(keyed(QStringLiteral("sidebar-down-finance")));
  click(keyed(QStringLiteral("sidebar-hide-code")));
  const QStringList entries = dialog->entries();

  // Refused: the error shows, the choices stay, Save works again.
  server.script("PUT", kPath, Reply::error(422, QStringLiteral("The given data was invalid.")));
  click(dialog->saveButton());
  EXPECT_TRUE(kivo::test::spinUntil([&] { return !dialog->working(); }));
  EXPECT_FALSE(closed());
  EXPECT_FALSE(dialog->notice()->isHidden());
  EXPECT_EQ(dialog->notice()->shownText(), i18n::text(QStringLiteral("apps.error.saveFailed")));
  EXPECT_EQ(dialog->entries(), entries);
  EXPECT_EQ(dialog->hiddenIds(), QStringList({"mail", "code"}));
  EXPECT_EQ(dialog->mode(), SidebarCustomizeDialog::Mode::Edit);

  // No answer: only the same save may go again, through Retry.
  server.script("PUT", kPath, Reply::error(503, QStringLiteral("Try later.")));
  click(dialog->saveButton());
  bool busySeen = dialog->isBusy();
  EXPECT_TRUE(busySeen) << "the modal is busy while saving";
  EXPECT_TRUE(kivo::test::spinUntil([&] { return !dialog->working(); }));
  EXPECT_FALSE(dialog->isBusy());
  EXPECT_EQ(dialog->mode(), SidebarCustomizeDialog::Mode::Retry);
  EXPECT_TRUE(dialog->saveButton()->isHidden());
  EXPECT_FALSE(dialog->retryButton()->isHidden());
  EXPECT_EQ(keyed(QStringLiteral("sidebar-retry")), dialog->retryButton());
  EXPECT_FALSE(keyed(QStringLiteral("sidebar-up-chat"))->isEnabled()) << "the editor is locked";
  EXPECT_EQ(dialog->entries(), entries);

  click(dialog->retryButton());
  EXPECT_TRUE(kivo::test::spinUntil([&] { return closed(); }));
  ASSERT_EQ(puts().size(), 3);
  EXPECT_EQ(puts()[2].header("Idempotency-Key"), puts()[1].header("Idempotency-Key"));
  EXPECT_NE(puts()[1].header("Idempotency-Key"), puts()[0].header("Idempotency-Key"));
  EXPECT_EQ(puts()[2].body, puts()[1].body);
  EXPECT_EQ(order->saved().mid(0, 2), QStringList({"chat", "finance"}));
  EXPECT_EQ(order->hidden(), QStringList({"mail", "code"}));
}

TEST_F(SidebarCustomizeTest, OpenedWhileASaveIsUncertainItOffersOnlyTheRetry) {
  kivo::test::await(order->ready());
  server.script("PUT", kPath, Reply::error(503, QStringLiteral("Try later.")));
  kivo::test::await(order->arrange({"chat", "finance"}));
  ASSERT_TRUE(order->uncertain());

  SidebarCustomizeDialog* dialog = open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->mode(), SidebarCustomizeDialog::Mode::Retry);
  EXPECT_TRUE(keyed(QStringLiteral("sidebar-row-chat"))->isHidden() ||
              !keyed(QStringLiteral("sidebar-row-chat"))->isVisibleTo(dialog));
  EXPECT_TRUE(dialog->saveButton()->isHidden());

  // The retry is uncertain again: the dialog stays with its error.
  server.script("PUT", kPath, Reply::error(503, QStringLiteral("Try later.")));
  click(keyed(QStringLiteral("sidebar-retry")));
  EXPECT_TRUE(kivo::test::spinUntil([&] { return !dialog->working(); }));
  EXPECT_FALSE(closed());
  EXPECT_FALSE(dialog->notice()->isHidden());

  click(keyed(QStringLiteral("sidebar-retry")));
  EXPECT_TRUE(kivo::test::spinUntil([&] { return closed(); }));
  ASSERT_EQ(puts().size(), 3);
  EXPECT_EQ(puts()[2].header("Idempotency-Key"), puts()[0].header("Idempotency-Key"));
  EXPECT_FALSE(order->uncertain());
  EXPECT_EQ(order->saved().mid(0, 2), QStringList({"chat", "finance"}));
}

TEST_F(SidebarCustomizeTest, DraggingARowMovesItToTheDropPlace) {
  SidebarCustomizeDialog* dialog = open();
  ASSERT_NE(dialog, nullptr);
  QWidget* row = keyed(QStringLiteral("sidebar-row-finance"));
  QWidget* handle = row->findChildren<QWidget*>().last();
  QWidget* target = keyed(QStringLiteral("sidebar-row-dashboard"));
  const QPoint drop = handle->mapFromGlobal(target->mapToGlobal(QPoint(10, target->height() - 2)));
  QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
  QTest::mouseMove(handle, drop);
  QTest::mouseRelease(handle, Qt::LeftButton, {}, drop);
  QApplication::processEvents();
  EXPECT_EQ(dialog->entries().mid(0, 4), QStringList({"chat", "hr", "dashboard", "finance"}));
  EXPECT_FALSE(dialog->resetMarked());
}

TEST(AppIcons, EveryAppIconIsAGlyphOfTheIconFont) {
  ASSERT_TRUE(icons::available());
  QStringList ids{QStringLiteral("my-work"), QStringLiteral("activity"), QStringLiteral("telescope")};
  for (const WorkspaceApp& app : workspace_apps::all()) ids.append(app.id);
  for (const QString& id : ids) {
    const QString name = app_hub::workspaceAppIcon(id);
    EXPECT_FALSE(icons::glyph(name).isNull()) << qPrintable(id) << " → " << qPrintable(name);
  }
}

}  // namespace
}  // namespace kivo::ui
