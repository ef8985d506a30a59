// Record links against the test workspace server: the linked-messages panel
// of a supplier (load, hidden, failure, restricted entries, opening,
// unlinking after the confirmation), the link dialog (debounced search,
// already-linked results, one write at a time) and signed file links.
#include "features/record_links/record_linked_panel.h"
#include "features/record_links/record_links.h"

#include "app/core/session/session_test_support.h"
#include "core/business/office_writes.h"
#include "core/refresh/resource.h"
#include "ui/kit/app_navigation.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/input.h"
#include "ui/kit/label.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/navigator.h"
#include "ui/kit/notices.h"
#include "ui/kit/text_field.h"
#include "ui/shell/office_feedback.h"
#include "ui/theme/theme.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

namespace kivo::record_links {
namespace {

using namespace std::chrono_literals;
using workspace::Reply;

class RecordLinksTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    ui::LayoutEnvironment::instance()->setPlatformOverride(ui::LayoutEnvironment::Platform::Desktop);
    ui::ThemeController::instance()->setThemeMode(ui::ThemeMode::Light);
    session = makeSession();
    window.resize(900, 700);
    host = new ui::MessageBarHost(&window);
    host->setGeometry(window.rect());
    nav = new ui::Navigator(host);
    nav->setGeometry(host->rect());
    page = new QWidget;
    column = new QVBoxLayout(page);
    nav->push(new ui::Route(ui::Route::Kind::Page, page, QStringLiteral("supplier")));
    window.show();
    QApplication::processEvents();
    setExternalOpener([this](const QUrl& url) {
      opened.append(url);
      return true;
    });
  }
  void TearDown() override {
    setExternalOpener([](const QUrl&) { return false; });
    SessionFixture::TearDown();
  }

  RecordLinkedPanel* panel(const QString& type, qint64 id) {
    auto* p = new RecordLinkedPanel(session.get(), type, id, &clock);
    column->addWidget(p);
    EXPECT_TRUE(kivo::test::spinUntil([p] { return !p->loading(); }));
    QApplication::processEvents();
    return p;
  }
  // The confirming button of the dialog on show.
  QWidget* confirmButton() {
    for (QWidget* w : window.findChildren<QWidget*>(QStringLiteral("office-confirm-ok")))
      if (w->isVisible()) return w;
    return nullptr;
  }
  void layOut() {
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
  }
  template <typename T = QWidget>
  T* find(QWidget* in, const QString& name) {
    return in->findChild<T*>(name);
  }
  void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  }
  QList<QWidget*> entries(QWidget* in) {
    QList<QWidget*> out;
    for (QWidget* w : in->findChildren<QWidget*>())
      if (w->objectName().startsWith(QLatin1String("linked-entry-")) && !w->objectName().contains(QLatin1String("title")) &&
          !w->objectName().contains(QLatin1String("subtitle")))
        out.append(w);
    return out;
  }

  std::unique_ptr<Session> session;
  QWidget window;
  ui::MessageBarHost* host = nullptr;
  ui::Navigator* nav = nullptr;
  QWidget* page = nullptr;
  QVBoxLayout* column = nullptr;
  QList<QUrl> opened;
};

TEST_F(RecordLinksTest, PanelShowsTheTimelineAndHidesForRecordsItMayNotRead) {
  RecordLinkedPanel* supplier = panel(QStringLiteral("supplier"), 3);
  EXPECT_FALSE(supplier->hidden());
  ASSERT_NE(find(supplier, QStringLiteral("linked-supplier-3")), nullptr);
  auto* chip = find<ui::KitChip>(supplier, QStringLiteral("linked-count"));
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->params().label, QStringLiteral("4 linked"));
  EXPECT_TRUE(entries(supplier).isEmpty()) << "collapsed at first";
  click(find(supplier, QStringLiteral("linked-toggle")));
  layOut();
  ASSERT_EQ(entries(supplier).size(), 4);
  EXPECT_EQ(find<ui::KitButton>(supplier, QStringLiteral("linked-toggle"))->textKey(), QStringLiteral("linked.hide"));
  EXPECT_EQ(find(supplier, QStringLiteral("linked-latest")), nullptr) << "4 entries under a limit of 50";

  // The entry the user may not see: an italic stand-in title, only the date
  // and context line, and no reaction to a tap.
  QWidget* restricted = find(supplier, QStringLiteral("linked-entry-link-mail_message-99"));
  ASSERT_NE(restricted, nullptr);
  auto* title = restricted->findChild<ui::Label*>(QStringLiteral("linked-entry-title"));
  EXPECT_EQ(title->fullText(), QStringLiteral("A message you do not have access to"));
  EXPECT_TRUE(title->font().italic());
  EXPECT_FALSE(restricted->findChild<ui::Label*>(QStringLiteral("linked-entry-subtitle"))->fullText().contains(u'\n'));
  EXPECT_EQ(find(supplier, QStringLiteral("linked-unlink-mail_message-99")), nullptr);
  click(restricted);
  QApplication::processEvents();
  EXPECT_TRUE(opened.isEmpty());

  RecordLinkedPanel* forbidden = panel(QStringLiteral("supplier"), 404);
  EXPECT_TRUE(forbidden->hidden());
  EXPECT_EQ(forbidden->height(), 0);

  RecordLinkedPanel* failing = panel(QStringLiteral("supplier"), 500);
  EXPECT_FALSE(failing->hidden());
  EXPECT_EQ(failing->loadError(), QStringLiteral("linked.load_failed"));
  EXPECT_EQ(find(failing, QStringLiteral("linked-count")), nullptr);
  failing->setExpanded(true);
  auto* notice = find<ui::Notice>(failing, QStringLiteral("linked-error"));
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->shownText(), QStringLiteral("The linked messages could not be loaded."));
  EXPECT_EQ(find(failing, QStringLiteral("linked-none")), nullptr);

  RecordLinkedPanel* empty = panel(QStringLiteral("client"), 5);
  EXPECT_EQ(find(empty, QStringLiteral("linked-count")), nullptr);
  empty->setExpanded(true);
  ASSERT_NE(find<ui::Label>(empty, QStringLiteral("linked-none")), nullptr);
  EXPECT_EQ(find<ui::Label>(empty, QStringLiteral("linked-none"))->fullText(),
            QStringLiteral("Nothing is linked to this record yet."));
}

TEST_F(RecordLinksTest, EntriesOpenTheirConversationOrTheirAddress) {
  struct Case {
    QString url;
    qint64 conversation;
  };
  const Case cases[] = {{QStringLiteral("/chat?c=12&m=5"), 12},
                        {QStringLiteral("/chat?conversationId=7&conversation=9"), 9},
                        {QStringLiteral("https://x.example/chat?conversationId=4"), 4},
                        {QStringLiteral("/chat?m=5"), 0},
                        {QStringLiteral("/chat?c=abc"), 0}};
  for (const Case& c : cases) EXPECT_EQ(RecordLinkedPanel::conversationOf(c.url), c.conversation) << c.url.toStdString();

  EXPECT_FALSE(RecordLinkedPanel::openable({{QStringLiteral("visible"), 0}, {QStringLiteral("url"), QStringLiteral("/x")}}));
  EXPECT_TRUE(RecordLinkedPanel::openable({{QStringLiteral("visible"), 1}, {QStringLiteral("url"), QStringLiteral("/x")}}));
  EXPECT_TRUE(RecordLinkedPanel::openable({{QStringLiteral("visible"), true},
                                           {QStringLiteral("source_type"), QStringLiteral("mail_message")},
                                           {QStringLiteral("source_id"), 3}}));
  EXPECT_FALSE(RecordLinkedPanel::openable({{QStringLiteral("visible"), true},
                                            {QStringLiteral("source_type"), QStringLiteral("chat_message")},
                                            {QStringLiteral("source_id"), 3}}));

  // A chat message opens its conversation at the message through the shell.
  workspace::DemoConversation general;
  general.id = 1;
  general.title = QStringLiteral("General");
  general.members = {1};
  chat().putConversation(general);
  auto* p = new RecordLinkedPanel(session.get(), QStringLiteral("supplier"), 3, &clock);
  auto* scope = new ui::AppNavigationScope(p);
  QList<std::pair<QCborMap, QString>> atMessage;
  scope->setCallbacks({{}, {}, [&](const QCborMap& conversation, const QString& message) {
                         atMessage.append({conversation, message});
                       }});
  column->addWidget(scope);
  ASSERT_TRUE(kivo::test::spinUntil([p] { return !p->loading(); }));
  p->setExpanded(true);
  layOut();
  click(find(p, QStringLiteral("linked-entry-link-chat_message-11")));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !atMessage.isEmpty(); }));
  EXPECT_EQ(atMessage[0].second, QStringLiteral("11"));
  EXPECT_EQ(server.journal("GET", QStringLiteral("/api/v1/chat/conversations/1")).size(), 1);

  // A mail message without an id opens its resolved address outside the app.
  auto task = p->open({{QStringLiteral("visible"), true},
                       {QStringLiteral("source_type"), QStringLiteral("mail_message")},
                       {QStringLiteral("source_id"), 0},
                       {QStringLiteral("url"), QStringLiteral("/mail/messages/7")}});
  kivo::test::await(std::move(task));
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0], server.baseUrl().resolved(QUrl(QStringLiteral("/mail/messages/7"))));

  // A conversation that fails to load shows its failure in the feedback rows.
  server.script("GET", QStringLiteral("/api/v1/chat/conversations/2"), Reply::error(403, QStringLiteral("No access.")));
  auto failing = p->open({{QStringLiteral("visible"), true},
                          {QStringLiteral("source_type"), QStringLiteral("chat_conversation")},
                          {QStringLiteral("source_id"), 2}});
  kivo::test::await(std::move(failing));
  EXPECT_EQ(p->writes()->error(), QStringLiteral("No access."));
}

TEST_F(RecordLinksTest, UnlinkAsksThenRemovesTheLinkAndReloads) {
  RecordLinkedPanel* p = panel(QStringLiteral("supplier"), 3);
  p->setExpanded(true);
  layOut();
  click(find(p, QStringLiteral("linked-unlink-mail_message-7")));
  QApplication::processEvents();
  QWidget* ok = nullptr;
  ASSERT_TRUE(kivo::test::spinUntil([&] { return (ok = confirmButton()); }));
  click(ok);
  ASSERT_TRUE(kivo::test::spinUntil([&] {
    return !server.journal("DELETE", QStringLiteral("/api/v1/links/timeline")).isEmpty() && !p->loading() &&
           !p->writes()->busy();
  }));
  const auto deletes = server.journal("DELETE", QStringLiteral("/api/v1/links/timeline"));
  ASSERT_EQ(deletes.size(), 1);
  EXPECT_EQ(deletes[0].rawQuery, QByteArray("target_type=supplier&target_id=3&source_type=mail_message&source_id=7"));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return entries(p).size() == 3; }));
  EXPECT_EQ(find<ui::KitChip>(p, QStringLiteral("linked-count"))->params().label, QStringLiteral("3 linked"));

  // A removal the server refuses keeps the entry and says why.
  server.script("DELETE", QStringLiteral("/api/v1/links/timeline"), Reply::error(403, QStringLiteral("Not yours.")));
  layOut();
  click(find(p, QStringLiteral("linked-unlink-chat_message-11")));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return (ok = confirmButton()); }));
  click(ok);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !p->writes()->error().isEmpty(); }));
  EXPECT_EQ(p->writes()->error(), QStringLiteral("Not yours."));
  EXPECT_EQ(entries(p).size(), 3);
}

TEST_F(RecordLinksTest, DialogSearchesOnceAfterTypingAndWritesOneLinkAtATime) {
  auto* dialog = new RecordLinks(session.get(), QStringLiteral("chat_message"), 11, &clock);
  column->addWidget(dialog);
  ASSERT_TRUE(kivo::test::spinUntil([dialog] { return dialog->linked()->data().has_value(); }));
  QApplication::processEvents();
  EXPECT_NE(find(dialog, QStringLiteral("record-link-supplier-3")), nullptr);

  QWidget* field = dialog->searchInput()->focus();
  ASSERT_NE(field, nullptr);
  field->setFocus();
  QTest::keyClicks(field, QStringLiteral("SUP"));
  clock.advance(200ms);
  QTest::keyClicks(field, QStringLiteral("-"));
  clock.advance(299ms);
  EXPECT_TRUE(server.journal("GET", QStringLiteral("/api/v1/links/search")).isEmpty());
  clock.advance(1ms);
  ASSERT_TRUE(kivo::test::spinUntil([dialog] { return !dialog->searching() && !dialog->results().isEmpty(); }));
  const auto searches = server.journal("GET", QStringLiteral("/api/v1/links/search"));
  ASSERT_EQ(searches.size(), 1);
  EXPECT_EQ(searches[0].query(QStringLiteral("q")), QStringLiteral("SUP-"));
  QApplication::processEvents();

  // Supplier 3 is linked already (its id compared as text); 4 is not.
  auto* linked = find(dialog, QStringLiteral("record-result-supplier-3"));
  auto* other = find(dialog, QStringLiteral("record-result-supplier-4"));
  ASSERT_NE(linked, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(linked->findChild<QWidget*>(QStringLiteral("record-result-link"))->isEnabled());
  QWidget* link = other->findChild<QWidget*>(QStringLiteral("record-result-link"));
  ASSERT_TRUE(link->isEnabled());
  click(link);
  click(link);
  ASSERT_TRUE(kivo::test::spinUntil([dialog] { return !dialog->busy(); }));
  EXPECT_EQ(server.journal("POST", QStringLiteral("/api/v1/links")).size(), 1);
  QApplication::processEvents();
  EXPECT_NE(find(dialog, QStringLiteral("record-link-supplier-4")), nullptr);

  // Spaces clear the results without a request; the divider stays.
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(field, QStringLiteral("   "));
  clock.advance(300ms);
  QApplication::processEvents();
  EXPECT_TRUE(dialog->results().isEmpty());
  EXPECT_EQ(server.journal("GET", QStringLiteral("/api/v1/links/search")).size(), 1);
  EXPECT_NE(find(dialog, QStringLiteral("record-links-divider")), nullptr);

  // A failing write shows in the notice and keeps the list.
  server.script("DELETE", QStringLiteral("/api/v1/links"), Reply::error(422, QStringLiteral("Locked.")));
  auto removal = dialog->change({{QStringLiteral("target_type"), QStringLiteral("supplier")},
                                 {QStringLiteral("target_id"), 3}},
                                true);
  kivo::test::await(std::move(removal));
  EXPECT_EQ(dialog->error(), QStringLiteral("Locked."));
  EXPECT_TRUE(dialog->notice()->isVisible());
  EXPECT_NE(find(dialog, QStringLiteral("record-link-supplier-3")), nullptr);
}

TEST_F(RecordLinksTest, SignedFileOpensTheSignedAddressOrFallsBack) {
  auto opening = openSignedFile(page, session.get(), QStringLiteral("/storage/invoices/7.pdf"), QStringLiteral("7.pdf"));
  QWidget* record = nullptr;
  ASSERT_TRUE(kivo::test::spinUntil([&] {
    return (record = window.findChild<QWidget*>(QStringLiteral("module-placeholder-record")));
  }));
  const QString shown = static_cast<QLabel*>(record)->text();
  EXPECT_TRUE(shown.contains(QStringLiteral("signature=demo"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("7.pdf")));
  nav->pop();
  kivo::test::await(std::move(opening));
  const auto asked = server.journal("GET", QStringLiteral("/api/v1/file-links"));
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].query(QStringLiteral("url")), QStringLiteral("/storage/invoices/7.pdf"));

  server.script("GET", QStringLiteral("/api/v1/file-links"), Reply::unreadable());
  auto fallback = openSignedFile(page, session.get(), QStringLiteral("/storage/invoices/8.pdf"), QStringLiteral("8.pdf"));
  ASSERT_TRUE(kivo::test::spinUntil([&] {
    auto* r = window.findChild<QLabel*>(QStringLiteral("module-placeholder-record"));
    return r && r->text().contains(QStringLiteral("8.pdf")) && !r->text().contains(QStringLiteral("signature"));
  }));
  nav->pop();
  kivo::test::await(std::move(fallback));
}

}  // namespace
}  // namespace kivo::record_links
