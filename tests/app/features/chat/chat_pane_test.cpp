// The conversation pane on screen, against the test workspace server:
// the side panel arrangement, the header, the jump controls, the new-since
// banner, Escape, the floating day label and a send from the composer.
// DISABLED_Screenshots saves PNGs to $KIVO_SHOT_DIR.
#include "features/chat/chat_pane.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "app/core/chat/chat_pane_test_support.h"
#include "app/features/screen_host.h"
#include "core/chat/chat_pane_layout.h"
#include "core/i18n/text.h"
#include "core/transfers/upload_queue.h"
#include "core/i18n/translations.h"
#include "features/chat/chat_pane_header.h"
#include "features/chat/chat_pane_overlays.h"
#include "features/chat/composer_view.h"
#include "features/chat/day_rows.h"
#include "ui/chat/message_column.h"
#include "ui/kit/label.h"
#include "ui/docked/docked_windows_controller.h"
#include "ui/kit/navigator.h"
#include "ui/kit/notices.h"
#include "ui/kit/page_actions.h"
#include "ui/kit/text_field.h"

namespace kivo::test::chat_pane_view_test {

using chat_pane_test::Timeline;

class ChatPaneViewTest : public chat_pane_test::ChatPaneFixture {
 protected:
  void SetUp() override {
    ChatPaneFixture::SetUp();
    timeline.conversation.insert("can_post", true);
  }
  void TearDown() override {
    delete paneWidget;
    while (nav && nav->routes().size() > 1) nav->removeRoute(nav->routes().last());
    QApplication::processEvents();
    delete host;
    QApplication::processEvents();
    ChatPaneFixture::TearDown();
  }

  features::ChatPaneBody* show(QSize size, ChatPaneInputs inputs = {}) {
    showPane(size, std::move(inputs));
    body = paneWidget->body();
    settleView();
    return body;
  }
  features::ChatPane* showPane(QSize size, ChatPaneInputs inputs = {}) {
    const ScreenHost frame = showScreenHost(window, size);
    host = frame.host;
    nav = frame.nav;
    if (inputs.conversation.isEmpty()) inputs.conversation = record();
    paneWidget = new features::ChatPane(session.get(), std::move(inputs));
    nav->push(new ui::Route(ui::Route::Kind::Page, paneWidget, QStringLiteral("chat")));
    QApplication::setActiveWindow(&window);
    return paneWidget;
  }
  void settleView() {
    ASSERT_TRUE(spinUntil([&] {
      ChatPaneState* s = body->state();
      return s->messages() && !s->messages()->loading() && s->detail() && !s->detail()->loading();
    }));
    for (int i = 0; i < 5; ++i) {
      QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      QApplication::processEvents();
    }
  }
  // Back to an empty window, for the next case of a table.
  void reset() {
    delete paneWidget;
    paneWidget = nullptr;
    delete host;
    host = nullptr;
    nav = nullptr;
    QApplication::processEvents();
  }

  QWidget window;
  ui::MessageBarHost* host = nullptr;
  ui::Navigator* nav = nullptr;
  features::ChatPane* paneWidget = nullptr;
  features::ChatPaneBody* body = nullptr;
};

// Side by side from 760 wide, over the conversation below that; the panel
// is the available width minus 16, at most 400.
TEST_F(ChatPaneViewTest, TheSidePanelSitsBesideOrOverTheConversationByWidth) {
  timeline.add(1, 30);
  timeline.threads.insert(12, QJsonObject{{"parent", Timeline::message(12, 2)}, {"replies", QJsonArray()}});
  struct Case {
    int width;
    bool sideBySide;
    int panel;
  };
  for (const Case& c : {Case{770, true, 400}, Case{700, false, 400}, Case{300, false, 284}}) {
    SCOPED_TRACE(c.width);
    show({c.width, 600});
    body->state()->openThread(12);
    settleView();
    ASSERT_NE(body->threadPane(), nullptr);
    QWidget* drawer = body->findChild<QWidget*>(QStringLiteral("reply-thread-drawer"));
    ASSERT_EQ(drawer, body->sidePanel());
    EXPECT_EQ(drawer->width(), c.panel);
    EXPECT_EQ(drawer->geometry().right(), body->width() - 1);
    EXPECT_EQ(body->column()->width(), c.sideBySide ? c.width - c.panel : c.width);
    EXPECT_EQ(drawer->property("raised").toBool(), !c.sideBySide);
    // Files may be dropped on the conversation only while the two sit side by side.
    EXPECT_EQ(body->dropsAllowed(), c.sideBySide);
    reset();
  }
}

// A channel: "# " before the title, no avatar unless docked, and the
// facepile's avatar box from the member count.
TEST_F(ChatPaneViewTest, AChannelHeaderShowsItsHashTitleAndFacepile) {
  timeline.add(1, 5);
  auto members = [](int n) {
    QJsonArray list;
    for (int i = 0; i < n; ++i) list.append(QJsonObject{{"user_id", i + 1}, {"name", QStringLiteral("P %1").arg(i)}});
    return list;
  };
  struct Case {
    int members;
    int box;
  };
  for (const Case& c : {Case{3, 48}, Case{1, 20}, Case{10, 48}}) {
    SCOPED_TRACE(c.members);
    timeline.conversation = QJsonObject{{"id", kConversation}, {"title", "general"}, {"type", "channel"},
                                        {"can_post", true}, {"members", members(c.members)}};
    show({900, 600});
    EXPECT_EQ(body->headerTitle()->titleLabel()->fullText(), QStringLiteral("# general"));
    EXPECT_FALSE(body->findChild<QWidget*>(QStringLiteral("chat-header-avatar-16")));
    ASSERT_TRUE(body->facepile()->isVisible());
    EXPECT_EQ(body->facepile()->avatarBox().width(), c.box);
    EXPECT_EQ(body->facepile()->members().size(), c.members);
    EXPECT_EQ(body->headerTitle()->subtitleLabel()->fullText(),
              Translations::current()("chat.memberCount", QCborMap{{QStringLiteral("count"), c.members}}));
    reset();
  }
}

TEST_F(ChatPaneViewTest, ManyUnseenMentionsShowNinetyNinePlusAndOnlyThePillAtTheLatest) {
  timeline.add(1, 30);
  for (int id = 1000; id < 1150; ++id) timeline.mentionIds.append(id);
  show({800, 600});
  ASSERT_TRUE(spinUntil([&] { return body->mentionPill()->isVisible(); }));
  EXPECT_EQ(body->mentionPill()->countText(), QStringLiteral("99+"));
  EXPECT_FALSE(body->latestButton()->isVisible());
  EXPECT_EQ(body->findChild<QWidget*>(QStringLiteral("chat-jump-mention")), body->mentionPill());
}

TEST(ChatPaneLayoutTest, NewSinceCountTakesTheLargerOfLoadedAndUnread) {
  auto message = [](qint64 id, qint64 author) {
    return QCborMap{{QStringLiteral("id"), id}, {QStringLiteral("author"), QCborMap{{QStringLiteral("id"), author}}}};
  };
  // First unread 10; by others: 10, 12, 13; the user's own 11 is not counted.
  const QList<QCborMap> shown{message(8, 2), message(9, 2), message(10, 2), message(11, 1), message(12, 3),
                              message(13, 2)};
  EXPECT_EQ(chat::newSinceCount(shown, 10, 1, 12), 12);
  EXPECT_EQ(chat::newSinceCount(shown, 10, 1, 0), 3);
  EXPECT_EQ(chat::newSinceCount(shown, 14, 1, 0), 0);
  struct Width {
    int available, panel;
    bool wide;
  };
  for (const Width& w : {Width{770, 400, true}, Width{760, 400, true}, Width{759, 400, false}, Width{300, 284, false},
                         Width{10, 0, false}}) {
    EXPECT_EQ(chat::sidePanelWidth(w.available), w.panel) << w.available;
    EXPECT_EQ(chat::wideArrangement(w.available), w.wide) << w.available;
  }
  EXPECT_EQ(chat::countBadge(99), QStringLiteral("99"));
  EXPECT_EQ(chat::countBadge(100), QStringLiteral("99+"));
  EXPECT_EQ(chat::memberHue(QCborMap{{QStringLiteral("avatar_hue"), 210}}), 210);
  EXPECT_EQ(chat::memberHue(QCborMap{{QStringLiteral("avatar_hue"), 12.5}}), 0);
  EXPECT_FALSE(chat::memberHue(QCborMap{{QStringLiteral("avatar_hue"), QStringLiteral("x")}}));
}

TEST_F(ChatPaneViewTest, TheBannerCountsUnreadMessagesAndJumpsToTheFirst) {
  timeline.add(1, 20);
  timeline.conversation.insert(
      "members", QJsonArray{QJsonObject{{"user_id", 1}, {"last_read_message_id", 17}}, QJsonObject{{"user_id", 2}}});
  ChatPaneInputs in;
  in.conversation = record(12);
  show({800, 600}, in);
  features::NewSinceBanner* banner = body->newSinceBanner();
  ASSERT_TRUE(spinUntil([&] { return banner->isVisible(); }));
  EXPECT_TRUE(banner->textLabel()->fullText().startsWith(QStringLiteral("12 "))) << qPrintable(banner->textLabel()->fullText());
  EXPECT_EQ(banner->findChild<QWidget*>(QStringLiteral("new-since-read")), banner->markReadButton());
  // "Mark as read" without a command dismisses the banner.
  QTest::mouseClick(banner->markReadButton(), Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return !body->newSinceBanner()->isVisible(); }));

  // The list's record says 0 unread (the detail knows better): the loaded
  // messages by others count.
  reset();
  timeline.conversation.insert("unread", 3);
  show({800, 600});
  ASSERT_TRUE(spinUntil([&] { return body->newSinceBanner()->isVisible(); }));
  EXPECT_TRUE(body->newSinceBanner()->textLabel()->fullText().startsWith(QStringLiteral("3 ")));
}

// Escape closes the details first, then the thread, handing focus back;
// with the panel closed it is left to others.
TEST_F(ChatPaneViewTest, EscapeClosesTheDetailsThenTheThreadAndGivesFocusBack) {
  timeline.add(1, 30);
  timeline.threads.insert(12, QJsonObject{{"parent", Timeline::message(12, 2)}, {"replies", QJsonArray()}});
  show({900, 600});
  QWidget* editor = body->composer()->editor();
  editor->setFocus();
  ASSERT_TRUE(spinUntil([&] { return editor->hasFocus(); }));

  QKeyEvent idle(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  idle.ignore();
  QApplication::sendEvent(body, &idle);
  EXPECT_FALSE(idle.isAccepted());

  body->state()->openThread(12);
  settleView();
  ASSERT_TRUE(body->threadPane());
  QWidget* threadEditor = body->threadPane()->composer()->editor();
  ASSERT_TRUE(spinUntil([&] { return threadEditor->hasFocus(); }));
  // Escape in the thread's composer reaches the main pane.
  QTest::keyClick(threadEditor, Qt::Key_Escape);
  ASSERT_TRUE(spinUntil([&] { return !body->sidePanel(); }));
  EXPECT_FALSE(body->state()->drawerThreadId());
  ASSERT_TRUE(spinUntil([&] { return editor->hasFocus(); }));

  body->state()->openInfo();
  settleView();
  ASSERT_TRUE(body->sidePanel());
  QTest::keyClick(editor, Qt::Key_Escape);
  ASSERT_TRUE(spinUntil([&] { return !body->state()->infoOpen(); }));
}

// Scrolling so that yesterday's rows cross the line 24 below the top shows
// yesterday's label, which fades out 1200 ms after the last scroll.
TEST_F(ChatPaneViewTest, TheFloatingDayLabelNamesTheDayUnderTheProbeAndHides) {
  for (int id = 1; id <= 80; ++id) {
    QJsonObject m = Timeline::message(id, 2);
    m.insert("created_at", id <= 40 ? "2026-01-04T12:00:00Z" : "2026-01-05T08:00:00Z");
    m.insert("body", QStringLiteral("Message %1 with a little more text to give the row some height").arg(id));
    timeline.messages.append(m);
  }
  show({800, 500});
  ui::MessageColumn* list = body->list();
  ASSERT_TRUE(list);
  // Up into yesterday's messages.
  const QString yesterday = i18n::text(QStringLiteral("chat.yesterday"));
  for (int step = 0; step < 60 && body->state()->floatingDay() != yesterday; ++step) {
    list->jumpTo(list->offset() + 300);
    QApplication::processEvents();
  }
  ASSERT_EQ(body->state()->floatingDay(), yesterday);
  features::FloatingDayLabel* label = body->floatingDay();
  EXPECT_TRUE(body->state()->floatingDayShown().has_value());
  EXPECT_TRUE(label->shown());
  clock.advance(std::chrono::milliseconds(1199));
  EXPECT_TRUE(body->state()->floatingDayShown().has_value());
  clock.advance(std::chrono::milliseconds(2));
  EXPECT_FALSE(body->state()->floatingDayShown().has_value());
  EXPECT_FALSE(label->shown());
  EXPECT_EQ(body->state()->floatingDay(), i18n::text(QStringLiteral("chat.yesterday")));
}

// A message typed and sent with Enter shows at once as a pending row and
// keeps its row key once the server has it.
TEST_F(ChatPaneViewTest, ASentMessageShowsPendingThenDeliveredInItsRow) {
  timeline.add(1, 10);
  server.route("POST", "/api/v1/chat/conversations/{id}/messages", [this](const workspace::Request& r) {
    const QJsonObject sent = QJsonDocument::fromJson(r.body).object();
    QJsonObject m = Timeline::message(11, 1);
    m.insert("body", sent.value("body"));
    m.insert("client_ref", sent.value("client_ref"));
    timeline.messages.append(m);
    return workspace::Reply::json(QJsonObject{{"message", m}});
  });
  show({800, 600});
  QWidget* editor = body->composer()->editor();
  editor->setFocus();
  QTest::keyClicks(editor, QStringLiteral("Hello there"));
  QTest::keyClick(editor, Qt::Key_Return);
  ASSERT_TRUE(spinUntil([&] {
    const QList<QCborMap>& shown = body->displayed();
    return !shown.isEmpty() && JsonValues::text(shown.last(), QStringLiteral("body")) == QLatin1String("Hello there");
  }));
  const QString key = chat::rowKey(body->displayed().last());
  EXPECT_TRUE(key.startsWith(QStringLiteral("client:")));
  ASSERT_TRUE(spinUntil([&] {
    const QCborMap& last = body->displayed().last();
    return JsonValues::number(last, QStringLiteral("id")) == 11;
  }, 200));
  EXPECT_EQ(chat::rowKey(body->displayed().last()), key);
  EXPECT_EQ(server.journal("POST", QStringLiteral("/api/v1/chat/conversations/16/messages")).size(), 1);
}

// A conversation open in a docked window shows only there: the page offers
// to bring it forward, and brings it forward by itself each time the page
// comes into view. The docked window's own pane and thread panes always
// show the conversation.
TEST_F(ChatPaneViewTest, AConversationOpenInADockedWindowIsShownOnlyThere) {
  timeline.add(1, 5);
  ui::DockedWindowsController controller;
  new ui::DockedWindowsScope(&window, &controller);
  const ui::DockedWindowRef docked = controller.openChat(session.get(), record(), true);
  features::ChatPane* gate = showPane({800, 600});
  EXPECT_EQ(gate->body(), nullptr);
  ASSERT_TRUE(gate->dockedButton());
  ASSERT_TRUE(spinUntil([&] { return docked->focusCount == 1; }));
  EXPECT_TRUE(docked->maximized);
  EXPECT_FALSE(docked->collapsed);
  // Rebuilds while in view do not bring it forward again; coming back into
  // view does.
  controller.minimize(docked);
  QApplication::processEvents();
  EXPECT_EQ(docked->focusCount, 1);
  auto* other = new QWidget;
  nav->push(new ui::Route(ui::Route::Kind::Page, other, QStringLiteral("other")));
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(docked->focusCount, 1);
  nav->maybePop();
  ASSERT_TRUE(spinUntil([&] { return docked->focusCount == 2; }));
  // The button brings it forward too.
  controller.minimize(docked);
  QTest::mouseClick(gate->dockedButton(), Qt::LeftButton);
  EXPECT_EQ(docked->focusCount, 3);
  // Closed: the next build shows the conversation in place.
  controller.close(session.get(), docked);
  ASSERT_TRUE(spinUntil([&] { return gate->body() != nullptr; }));
  EXPECT_FALSE(gate->dockedButton());
  reset();

  for (const bool threadPane : {false, true}) {
    SCOPED_TRACE(threadPane);
    const ui::DockedWindowRef again = controller.openChat(session.get(), record(), true);
    ChatPaneInputs in;
    in.conversation = record();
    if (threadPane) {
      in.parentId = 3;
      timeline.threads.insert(3, QJsonObject{{"parent", Timeline::message(3, 2)}, {"replies", QJsonArray()}});
    } else {
      in.docked = true;
    }
    features::ChatPane* pane = showPane({800, 600}, in);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_TRUE(pane->body());
    EXPECT_FALSE(pane->dockedButton());
    EXPECT_EQ(again->focusCount, 0);
    controller.close(session.get(), again);
    reset();
  }
}

// In a narrow shell the shell's bar carries the title and the header
// actions; the pane shows no header row of its own. Wide, it is the other
// way round.
TEST_F(ChatPaneViewTest, ANarrowShellTakesTheTitleAndActions) {
  timeline.add(1, 5);
  timeline.conversation.insert("type", "channel");
  timeline.conversation.insert("title", "general");
  ui::ShellTitleController controller;
  auto* scope = new ui::ShellTitleScope(&controller, &window);
  for (const int width : {600, 900}) {
    SCOPED_TRACE(width);
    window.resize(width, 600);
    scope->setGeometry(0, 0, width, 600);
    scope->show();
    window.show();
    auto* pane = new features::ChatPane(session.get(), ChatPaneInputs{record()}, {}, scope);
    pane->setGeometry(scope->rect());
    pane->show();
    body = pane->body();
    settleView();
    const bool narrow = width < 640;
    QWidget* header = body->findChild<QWidget*>(QStringLiteral("chat-header"));
    EXPECT_EQ(header->isVisible(), !narrow);
    if (narrow) {
      ASSERT_TRUE(spinUntil([&] { return controller.title().has_value(); }));
      EXPECT_EQ(controller.title()->text, QStringLiteral("# general"));
      QStringList keys;
      for (const ui::ShellAction& a : controller.title()->actions) keys.append(a.key);
      EXPECT_EQ(keys, (QStringList{QStringLiteral("chat-search"), QStringLiteral("chat-conversation-actions")}));
    }
    delete pane;
    body = nullptr;
    QApplication::processEvents();
  }
}

// Files dropped on the conversation go to its uploads, with the overlay
// shown while they are dragged over it; a folder is refused with its
// message in the pane's notice.
TEST_F(ChatPaneViewTest, DroppedFilesGoToTheConversationsUploads) {
  timeline.add(1, 5);
  show({800, 600});
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("notes.txt")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("hello");
  file.close();
  // Uploads stay queued: the chunk route answers busy.
  server.script("POST", QStringLiteral("/api/v1/chat/upload/chunk"), workspace::Reply::error(503, QStringLiteral("Busy.")),
                100);
  const auto drag = [&](const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = body->column()->geometry().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(body, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(body->state()->dragOver());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(body, &drop);
    EXPECT_FALSE(body->state()->dragOver());
  };
  drag({QUrl::fromLocalFile(file.fileName())});
  UploadQueue* queue = UploadQueue::of(session.get());
  ASSERT_TRUE(queue);
  ASSERT_TRUE(spinUntil([&] { return queue->forChat(kConversation).size() == 1; }));
  EXPECT_EQ(queue->forChat(kConversation).first()->name, QStringLiteral("notes.txt"));

  drag({QUrl::fromLocalFile(dir.path())});
  ASSERT_TRUE(spinUntil([&] { return !body->state()->errorText().isEmpty(); }));
  ASSERT_TRUE(spinUntil([&] { return body->errorNotice()->isVisible(); }));
  EXPECT_EQ(body->errorNotice()->shownText(), i18n::text(QStringLiteral("chat.dropFolder")));
  EXPECT_EQ(queue->forChat(kConversation).size(), 1);
}

TEST_F(ChatPaneViewTest, DISABLED_Screenshots) {
  const QString dir = qEnvironmentVariable("KIVO_SHOT_DIR", QStringLiteral("/tmp"));
  for (int id = 1; id <= 60; ++id) {
    QJsonObject m = Timeline::message(id, id % 3 == 0 ? 1 : 2 + id % 2);
    m.insert("author", QJsonObject{{"id", id % 3 == 0 ? 1 : 2 + id % 2},
                                   {"name", id % 3 == 0 ? "Me Myself" : (id % 2 ? "Ana Silva" : "Bo Li")}});
    m.insert("created_at", id <= 30 ? "2026-01-04T12:00:00Z" : "2026-01-05T08:00:00Z");
    m.insert("body", id % 7 == 0 ? QStringLiteral("A longer note with **Markdown**, a list:\n\n- one\n- two\n\nand `code`.")
                                 : QStringLiteral("Message number %1").arg(id));
    timeline.messages.append(m);
  }
  timeline.conversation = QJsonObject{{"id", kConversation}, {"title", "product-launch"}, {"type", "channel"},
                                      {"can_post", true},
                                      {"members", QJsonArray{QJsonObject{{"user_id", 1}, {"name", "Me Myself"}, {"last_read_message_id", 55}},
                                                             QJsonObject{{"user_id", 2}, {"name", "Ana Silva"}},
                                                             QJsonObject{{"user_id", 3}, {"name", "Bo Li"}}}}};
  timeline.threads.insert(40, QJsonObject{{"parent", Timeline::message(40, 2)},
                                          {"replies", QJsonArray{Timeline::message(41, 3), Timeline::message(42, 1)}}});
  for (int id = 1000; id < 1003; ++id) timeline.mentionIds.append(id);
  ChatPaneInputs in;
  in.conversation = record(5);
  show({1100, 720}, in);
  for (int i = 0; i < 20; ++i) {
    QApplication::processEvents();
    QTest::qWait(10);
  }
  window.grab().save(dir + QStringLiteral("/chat-pane.png"));
  body->state()->openThread(40);
  settleView();
  window.grab().save(dir + QStringLiteral("/chat-pane-thread.png"));
  window.resize(700, 720);
  host->setGeometry(window.rect());
  nav->setGeometry(host->rect());
  settleView();
  window.grab().save(dir + QStringLiteral("/chat-pane-thread-narrow.png"));
}

}  // namespace kivo::test::chat_pane_view_test
