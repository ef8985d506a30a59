// The message's menu as the hover toolbar offers it, driven offscreen with
// real pointer events: which entries reach the toolbar's "more" menu, that a
// chosen entry runs its action, and that a deleted message offers nothing.
// DISABLED_Screenshots saves the open menu and the delete confirmation to
// $KIVO_SHOT_DIR for a look.
#include <QApplication>
#include <QCborArray>
#include <QPalette>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/api/json_values.h"
#include "core/session/session.h"
#include "features/chat/message_action_runner.h"
#include "features/chat/message_tile.h"
#include "support/test_support.h"
#include "ui/chat/desktop_message_hover.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/navigator.h"
#include "ui/theme/theme.h"

namespace kivo::features {
namespace {

QCoro::Task<> menuTestRecord(QStringList* actions, QString action) {
  actions->append(action);
  co_return;
}

class MessageActionMenuTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    kivo::test::SessionFixture::SetUp();
    auto* env = ui::LayoutEnvironment::instance();
    env->setPlatformOverride(ui::LayoutEnvironment::Platform::Desktop);
    env->setTextScale(1.0);
    ui::ThemeController::instance()->setThemeMode(ui::ThemeMode::Light);
    QCborMap record = me();
    QCborMap settings = JsonValues::obj(record, QStringLiteral("settings"));
    settings.insert(QStringLiteral("translation"), QCborMap{{QStringLiteral("available"), true}});
    record.insert(QStringLiteral("settings"), settings);
    session = makeSession(record);
  }
  void TearDown() override {
    delete host;
    if (session) kivo::test::await(session->close());
    ui::LayoutEnvironment::instance()->setTextScale(1.0);
  }

  QCborMap message(qint64 author, const QString& body) const {
    return QCborMap{{QStringLiteral("id"), 70},
                    {QStringLiteral("author"), QCborMap{{QStringLiteral("id"), author},
                                                        {QStringLiteral("name"), author == 1 ? QStringLiteral("Dana Demo")
                                                                                             : QStringLiteral("Bo Li")}}},
                    {QStringLiteral("type"), QStringLiteral("text")},
                    {QStringLiteral("created_at"), QStringLiteral("2026-03-30T08:01:00Z")},
                    {QStringLiteral("body"), body}};
  }

  MessageTile* show(const QCborMap& shown, bool compact = true) {
    delete host;
    host = new QWidget;
    host->setAutoFillBackground(true);
    QPalette palette = host->palette();
    palette.setColor(QPalette::Window, ui::Theme::of(host).scheme.surface);
    host->setPalette(palette);
    auto* box = new QVBoxLayout(host);
    box->setContentsMargins(0, 40, 0, 0);
    MessageTileInputs in;
    in.message = shown;
    in.session = session.get();
    in.conversationId = 12;
    in.mayPost = true;
    in.member = true;
    in.compact = compact;
    in.onAction = [this](QString action) { return menuTestRecord(&actions, std::move(action)); };
    auto* tile = new MessageTile(in, host);
    box->addWidget(tile);
    box->addStretch(1);
    host->resize(720, 560);
    host->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(host));
    QApplication::setActiveWindow(host);
    QApplication::processEvents();
    return tile;
  }

  ui::HoverActionMenu* openMore(MessageTile* tile) {
    ui::DesktopMessageHover* hover = tile->hover();
    if (!hover) return nullptr;
    QTest::mouseMove(hover, QPoint(hover->width() / 2, hover->height() / 2));
    if (!kivo::test::spinUntil([&] { return hover->toolbarShown(); }, 2000)) return nullptr;
    ui::HoverToolbarButton* more = hover->toolbar()->buttonFor(QStringLiteral("message-toolbar-more"));
    if (!more) return nullptr;
    QTest::mouseClick(more, Qt::LeftButton);
    QApplication::processEvents();
    return hover->openMenu();
  }

  std::unique_ptr<Session> session;
  QWidget* host = nullptr;
  QStringList actions;
};

TEST_F(MessageActionMenuTest, TheToolbarMenuTakesOnlyTheEntriesWithoutButtonsAndRunsThem) {
  QCborMap reacted = message(2, QStringLiteral("Invoices went out yesterday."));
  reacted.insert(QStringLiteral("reactions"), QCborArray{QCborMap{{QStringLiteral("emoji"), QStringLiteral("🎉")},
                                                                   {QStringLiteral("count"), 2}}});
  MessageTile* tile = show(reacted);
  QStringList handed;
  for (const auto& [action, label] : tile->hover()->params().inputs.menuEntries) handed << action;
  EXPECT_EQ(handed, (QStringList{"select", "link-record", "forward", "readers", "reactors", "translate"}));
  EXPECT_EQ(tile->hover()->params().inputs.menuEntries.first().second, QStringLiteral("Select"));

  ui::HoverActionMenu* menu = openMore(tile);
  ASSERT_NE(menu, nullptr);
  QStringList offered;
  for (const ui::message_actions::MenuEntry& e : menu->entries()) offered << e.action;
  // Forward has its own toolbar button; someone else's message has no edit or delete.
  EXPECT_EQ(offered, (QStringList{"copy", "pin", "select", "link-record", "readers", "reactors", "translate"}));
  EXPECT_NE(tile->hover()->toolbar()->buttonFor(QStringLiteral("forward")), nullptr);

  const int select = int(offered.indexOf(QStringLiteral("select")));
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->entryRect(select).center());
  EXPECT_TRUE(kivo::test::spinUntil([&] { return !actions.isEmpty(); }, 2000));
  EXPECT_EQ(actions, QStringList{"select"});
}

TEST_F(MessageActionMenuTest, OwnMessageEndsWithEditAndDeleteAndADeletedOneOffersNothing) {
  MessageTile* tile = show(message(1, QStringLiteral("Noted")), false);
  EXPECT_EQ(tile->actionItems().last().action, QStringLiteral("delete"));
  ui::HoverActionMenu* menu = openMore(tile);
  ASSERT_NE(menu, nullptr);
  QStringList offered;
  for (const ui::message_actions::MenuEntry& e : menu->entries()) offered << e.action;
  EXPECT_EQ(offered, (QStringList{"copy", "pin", "edit", "select", "link-record", "readers", "translate", "delete"}));

  QCborMap gone = message(1, QString());
  gone.insert(QStringLiteral("deleted"), true);
  tile = show(gone);
  EXPECT_EQ(tile->hover(), nullptr);
  EXPECT_TRUE(tile->actionItems().isEmpty());
}

TEST_F(MessageActionMenuTest, DISABLED_Screenshots) {
  const QString dir = qEnvironmentVariable("KIVO_SHOT_DIR", QStringLiteral("/tmp"));
  QCborMap own = message(1, QStringLiteral("The March invoices went out yesterday; two still wait for an order number."));
  own.insert(QStringLiteral("reactions"), QCborArray{QCborMap{{QStringLiteral("emoji"), QStringLiteral("👍")},
                                                               {QStringLiteral("count"), 3},
                                                               {QStringLiteral("mine"), true}}});
  own.insert(QStringLiteral("pinned"), true);
  for (const qreal scale : {1.0, 1.5}) {
    ui::LayoutEnvironment::instance()->setTextScale(scale);
    const QString suffix = scale > 1 ? QStringLiteral("150") : QStringLiteral("100");
    for (const bool compact : {true, false}) {
      MessageTile* tile = show(own, compact);
      ASSERT_NE(openMore(tile), nullptr);
      QApplication::processEvents();
      host->grab().save(dir + QStringLiteral("/message-menu-%1-%2.png")
                                  .arg(compact ? QStringLiteral("compact") : QStringLiteral("bubbles"), suffix));
    }
    // The delete confirmation.
    QWidget window;
    window.resize(720, 420);
    auto* nav = new ui::Navigator(&window);
    nav->setGeometry(window.rect());
    auto* page = new QWidget;
    nav->push(new ui::Route(ui::Route::Kind::Page, page, QStringLiteral("chat")));
    window.show();
    QCoro::Task<std::optional<bool>> asking = confirmMessageDelete(page);
    ASSERT_TRUE(kivo::test::spinUntil([&] { return window.findChild<QWidget*>(QStringLiteral("chat-delete-cancel")); }));
    QTest::qWait(300);
    window.grab().save(dir + QStringLiteral("/message-delete-confirm-%1.png").arg(suffix));
    QTest::mouseClick(window.findChild<ui::KitButton*>(QStringLiteral("chat-delete-cancel")), Qt::LeftButton);
    EXPECT_EQ(kivo::test::await(std::move(asking)), std::optional<bool>(false));
  }
}

}  // namespace
}  // namespace kivo::features
