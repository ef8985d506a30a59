// The message body: which parts a message shows (deleted, must-read,
// quote, text, sticker, attachments, poll, reactions), the Markdown
// text (mentions, pictures as tiles, raw markup as code, line breaks,
// emphasis), where its links lead, and the actions and votes it hands out.
// Driven offscreen with real events against the test workspace.
// DISABLED_Screenshots saves PNGs to $KIVO_SHOT_DIR for a look.
#include "features/chat/message_body.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QThreadPool>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/i18n/translations.h"
#include "features/library/attachment_tile.h"
#include "features/library/link_preview_card.h"
#include "features/record_links/record_links.h"
#include "ui/chat/message_quote.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "ui/media/sized_image.h"
#include "ui/shell/module_registry.h"
#include "ui/text/code_block.h"
#include "ui/text/markdown_view.h"
#include "ui/theme/theme.h"
#include "workspace/demo_media.h"

namespace kivo::message_body_test {
namespace {

using features::MessageBody;
using features::MessageTileInputs;

QString tr(const QString& key, const QCborMap& arguments = {}) { return Translations::current()(key, arguments); }

QCborMap record(std::initializer_list<std::pair<QString, QCborValue>> entries) {
  QCborMap map;
  for (const auto& [key, value] : entries) map.insert(key, value);
  return map;
}

QCborMap author(qint64 id) { return record({{"id", id}, {"name", id == 1 ? "Me" : "Ana Ruiz"}}); }

class MessageBodyTest : public test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    auto* env = ui::LayoutEnvironment::instance();
    env->setPlatformOverride(ui::LayoutEnvironment::Platform::Desktop);
    env->setTextScale(1.0);
    ui::ThemeController::instance()->setThemeMode(ui::ThemeMode::Light);
    session = makeSession();
    record_links::setExternalOpener([this](const QUrl& url) {
      opened.append(url);
      return true;
    });
  }
  void TearDown() override {
    record_links::setExternalOpener([](const QUrl&) { return false; });
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    ui::LayoutEnvironment::instance()->setTextScale(1.0);
    SessionFixture::TearDown();
  }

  // The inputs of a message by another person (user 2), compact unless told.
  MessageTileInputs inputs(QCborMap message, bool compact = true) {
    if (!message.contains(QStringLiteral("id"))) message.insert(QStringLiteral("id"), 41);
    if (!message.contains(QStringLiteral("author"))) message.insert(QStringLiteral("author"), author(2));
    MessageTileInputs in;
    in.message = message;
    in.session = session.get();
    in.conversationId = 7;
    in.mayPost = true;
    in.compact = compact;
    in.onAction = [this](QString action) -> QCoro::Task<> {
      actions.append(action);
      co_return;
    };
    in.onVote = [this](qint64 option) { votes.append(option); };
    return in;
  }

  // Shows `body` at `width`, laid out as the message list would.
  static void show(MessageBody& body, int width = 480) {
    body.resize(width, body.heightForWidth(width));
    body.show();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    body.resize(width, body.heightForWidth(width));
    QApplication::processEvents();
  }

  static QList<MarkdownTextView*> runs(const MessageBody& body) {
    QList<MarkdownTextView*> out;
    if (body.text())
      for (QWidget* part : body.text()->parts())
        if (auto* run = qobject_cast<MarkdownTextView*>(part)) out.append(run);
    return out;
  }

  // Clicks the run's text at the start of `word`.
  static void clickWord(MarkdownTextView* run, const QString& word, bool twice = false) {
    const qsizetype at = run->document()->toPlainText().indexOf(word);
    ASSERT_GE(at, 0) << qPrintable(word);
    QTextCursor cursor(run->document());
    cursor.setPosition(int(at + 1));
    const QPoint point = run->cursorRect(cursor).center();
    if (twice) QTest::mouseDClick(run->viewport(), Qt::LeftButton, {}, point);
    else QTest::mouseClick(run->viewport(), Qt::LeftButton, {}, point);
  }

  std::unique_ptr<Session> session;
  QList<QUrl> opened;
  QStringList actions;
  QList<qint64> votes;
};

TEST_F(MessageBodyTest, ADeletedMessageShowsOnlyTheDeletedNote) {
  const QCborMap message = record({{"deleted", true},
                                   {"body", "secret"},
                                   {"is_urgent", true},
                                   {"quoted", record({{"id", 3}, {"body", "earlier"}})},
                                   {"attachments", QCborArray{record({{"id", 12}, {"name", "view.png"}})}},
                                   {"sticker", record({{"url", "/s.png"}})},
                                   {"poll", record({{"question", "Q"}})},
                                   {"reactions", QCborArray{record({{"emoji", "👍"}, {"count", 2}})}}});
  for (const bool compact : {true, false}) {
    MessageBody body(inputs(message, compact));
    show(body);
    ASSERT_NE(body.deletedLabel(), nullptr);
    EXPECT_EQ(body.deletedLabel()->fullText(), tr("chat.deleted"));
    EXPECT_TRUE(body.deletedLabel()->font().italic());
    EXPECT_EQ(body.bubble(), !compact);  // a deleted sticker is no sticker: bubbled when expanded
    EXPECT_EQ(body.findChild<QWidget*>("message-column")->findChildren<QWidget*>(Qt::FindDirectChildrenOnly),
              QList<QWidget*>{body.deletedLabel()});
    EXPECT_EQ(body.objectName(), QStringLiteral("message-content-41"));
  }
}

TEST_F(MessageBodyTest, MustReadLineAndAcknowledgeButton) {
  struct Case {
    const char* why;
    qint64 author;
    bool acknowledged;
    QString line;
    bool button;
  };
  const QString mustRead = tr("chat.mustRead");
  const QList<Case> cases = {
      {"another's, not yet acknowledged", 2, false, mustRead, true},
      {"another's, acknowledged", 2, true, mustRead + " · " + tr("chat.acknowledged"), false},
      {"own: the count, never the button", 1, false, mustRead + " · " + tr("chat.ackCount", {{"count", 3}}), false},
  };
  for (const Case& c : cases) {
    MessageBody body(inputs(record({{"author", author(c.author)},
                                    {"is_urgent", true},
                                    {"ack_count", 3},
                                    {"acknowledged", c.acknowledged},
                                    {"body", "Read this"}})));
    show(body);
    ASSERT_NE(body.mustReadLabel(), nullptr) << c.why;
    EXPECT_EQ(body.mustReadLabel()->fullText(), c.line) << c.why;
    EXPECT_EQ(body.mustReadLabel()->palette().color(QPalette::WindowText), QColor::fromRgba(0xFFC15B47)) << c.why;
    EXPECT_EQ(body.acknowledgeButton() != nullptr, c.button) << c.why;
    if (body.acknowledgeButton()) {
      QTest::mouseClick(body.acknowledgeButton(), Qt::LeftButton);
      EXPECT_EQ(actions, QStringList{"ack"}) << c.why;
    }
  }
  MessageBody plain(inputs(record({{"body", "Hi"}})));
  EXPECT_EQ(plain.mustReadLabel(), nullptr);
  EXPECT_EQ(plain.acknowledgeButton(), nullptr);
}

TEST_F(MessageBodyTest, LinksLeadToPeopleAndWebAddressesOnly) {
  QList<qint64> people;
  ui::ModuleRegistry::instance().registerDialog(
      QStringLiteral("chat_people.showPerson"), [&people](QWidget*, ui::ModuleContext context) -> QCoro::Task<QVariant> {
        people.append(context.id.value_or(-1));
        co_return QVariant();
      });
  MessageBody body(inputs(record({{"body", "Hi"}})));
  const QString base = server.baseUrl().toString();
  struct Case {
    QString target;
    QString opened;  // empty: nothing opens in the browser
    qint64 person;   // 0: no profile
  };
  const QList<Case> cases = {
      {"kivo-person://12", "", 12},
      {"kivo-person://abc", "", 0},
      {"kivo-person://", "", 0},
      {"docs/guide?x=1", base + "/docs/guide?x=1", 0},
      {"/files/3", base + "/files/3", 0},
      {"https://example.test/a#b", "https://example.test/a#b", 0},
      {"ftp://files.example.test/a", "", 0},
      {"https://user@example.test/", "", 0},
      {"https://user:pw@example.test/", "", 0},
      {"javascript:alert(1)", "", 0},
      {"file:///etc/passwd", "", 0},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    opened.clear();
    people.clear();
    body.openLink(c.target);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(opened.isEmpty() ? QString() : opened.first().toString(), c.opened) << qPrintable(c.target);
    EXPECT_EQ(people.isEmpty() ? 0 : people.first(), c.person) << qPrintable(c.target);
  }
}

TEST_F(MessageBodyTest, ClickingALinkOrAMentionInTheText) {
  QList<qint64> people;
  ui::ModuleRegistry::instance().registerDialog(
      QStringLiteral("chat_people.showPerson"), [&people](QWidget*, ui::ModuleContext context) -> QCoro::Task<QVariant> {
        people.append(context.id.value_or(-1));
        co_return QVariant();
      });
  MessageBody body(inputs(record({{"body", "Ask @Ana Ruiz about [the plan](https://plans.example.test/q3) or "
                                           "[this](ftp://old.example.test/x)"},
                                  {"mention_people", QCborArray{record({{"id", 12}, {"name", "Ana Ruiz"}})}}})));
  show(body);
  const QList<MarkdownTextView*> text = runs(body);
  ASSERT_EQ(text.size(), 1);
  EXPECT_TRUE(text.first()->textInteractionFlags() & Qt::TextSelectableByMouse);
  clickWord(text.first(), "the plan");
  EXPECT_EQ(opened, QList<QUrl>{QUrl("https://plans.example.test/q3")});
  clickWord(text.first(), "this");  // an unsafe scheme: refused
  EXPECT_EQ(opened.size(), 1);
  clickWord(text.first(), "Ana Ruiz");
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(people, QList<qint64>{12});
  EXPECT_TRUE(actions.isEmpty());
}

TEST_F(MessageBodyTest, TextIsMarkdownWithPicturesAsTilesAndRawMarkupAsCode) {
  MessageBody body(inputs(record(
      {{"body", "_Note_ to self\nsecond line\n\n![chart](https://cdn.example.test/c.png \"Q3\") then\n\n"
                "<div onclick=\"steal()\">\n<img src=\"https://evil.example.test/p.png\">\n</div>\n\n"
                "![](https://cdn.example.test/clip.mp4)"}})));
  show(body);
  ASSERT_NE(body.text(), nullptr);
  const QList<QWidget*> parts = body.text()->parts();
  ASSERT_EQ(parts.size(), 5);
  auto* first = qobject_cast<MarkdownTextView*>(parts[0]);
  ASSERT_NE(first, nullptr);
  // A single line break is kept; "_a_" is emphasis, not underline.
  EXPECT_EQ(first->document()->toPlainText(), QStringLiteral("Note to self\nsecond line"));
  const QTextCharFormat note = first->document()->begin().begin().fragment().charFormat();
  EXPECT_TRUE(note.fontItalic());
  EXPECT_FALSE(note.fontUnderline());
  EXPECT_EQ(first->document()->defaultFont().pixelSize(), 14);  // the compact type

  auto* chart = qobject_cast<ui::AttachmentTile*>(parts[1]);
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->content(), ui::AttachmentTile::Content::picture);
  EXPECT_EQ(qobject_cast<MarkdownTextView*>(parts[2])->document()->toPlainText(), QStringLiteral("then"));
  // Raw markup is shown as it is, as code: nothing in it is loaded or run.
  auto* markup = qobject_cast<CodeBlock*>(parts[3]);
  ASSERT_NE(markup, nullptr);
  EXPECT_EQ(markup->language(), QStringLiteral("xml"));
  EXPECT_EQ(markup->code(), QStringLiteral("<div onclick=\"steal()\">\n<img src=\"https://evil.example.test/p.png\">\n</div>"));
  auto* clip = qobject_cast<ui::AttachmentTile*>(parts[4]);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->content(), ui::AttachmentTile::Content::player);
  EXPECT_TRUE(body.attachments().isEmpty());  // the message's own attachments only

  // The picture's record: its address, its alternative text (else "chat.image").
  const QCborMap chartFile = ui::AttachmentTile::embeddedPicture("https://cdn.example.test/c.png", "chart");
  EXPECT_EQ(chartFile.value("original_name").toString(), QStringLiteral("chart"));
  const QCborMap clipFile = ui::AttachmentTile::embeddedPicture("https://cdn.example.test/clip.mp4", "");
  EXPECT_EQ(clipFile.value("original_name").toString(), tr("chat.image"));
  EXPECT_EQ(clipFile.value("viewer_kind").toString(), QStringLiteral("video"));
}

TEST_F(MessageBodyTest, DoubleClickOnTheTextReactsOnlyWhenThePersonMayPost) {
  for (const bool mayPost : {true, false}) {
    actions.clear();
    MessageTileInputs in = inputs(record({{"body", "Lunch at noon?"}}));
    in.mayPost = mayPost;
    in.defaultReaction = QStringLiteral("🎉");
    MessageBody body(in);
    show(body);
    clickWord(runs(body).first(), "noon", true);
    EXPECT_EQ(actions, mayPost ? QStringList{"react:🎉"} : QStringList{}) << mayPost;
  }
}

TEST_F(MessageBodyTest, AMessageWithoutTextShowsNoTextView) {
  MessageBody body(inputs(record(
      {{"attachments", QCborArray{record({{"id", workspace::kDemoPictureAttachment}, {"name", "view.png"}, {"mime", "image/png"}}),
                                  record({{"url", "/files/report.pdf"}, {"name", "report.pdf"}})}},
       {"link_preview", record({{"url", "https://news.example.test/a"}, {"title", "News"}})}})));
  show(body);
  EXPECT_EQ(body.text(), nullptr);
  ASSERT_EQ(body.attachments().size(), 2);
  EXPECT_EQ(body.attachments()[0]->property("attachmentKey").toString(), QStringLiteral("12"));
  EXPECT_EQ(body.attachments()[1]->property("attachmentKey").toString(), QStringLiteral("/files/report.pdf"));
  EXPECT_EQ(body.attachments()[0]->content(), ui::AttachmentTile::Content::picture);
  ASSERT_NE(body.linkPreview(), nullptr);
  EXPECT_TRUE(body.linkPreview()->linkAddress().has_value());
}

TEST_F(MessageBodyTest, Stickers) {
  // No usable address: the word "sticker"; never a bubble, even expanded.
  MessageBody empty(inputs(record({{"sticker", record({{"url", ""}, {"id", 4}})}}), false));
  show(empty);
  EXPECT_FALSE(empty.bubble());
  auto* word = qobject_cast<ui::Label*>(empty.sticker());
  ASSERT_NE(word, nullptr);
  EXPECT_EQ(word->fullText(), tr("chat.sticker"));

  // A picture that cannot be had: "chat.stickerGone" in its 120 square.
  MessageBody gone(inputs(record({{"sticker", record({{"url", "/storage/stickers/missing.png"}})}}), false));
  show(gone);
  auto* image = qobject_cast<ui::SizedNetworkImage*>(gone.sticker());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->size(), QSize(120, 120));
  EXPECT_EQ(image->params().fit, ui::BoxFit::contain);
  EXPECT_EQ(image->params().maxPixels, 1600);
  EXPECT_EQ(image->params().url, server.baseUrl().toString() + "/storage/stickers/missing.png");
  ASSERT_TRUE(test::spinUntil([&] { return image->state().failed(); }));
  auto* note = image->findChild<ui::Label*>("message-sticker-gone");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->fullText(), tr("chat.stickerGone"));
}

TEST_F(MessageBodyTest, PollOptionsVoteWhileThePollIsOpen) {
  const auto poll = [](bool closed) {
    return record({{"poll", record({{"id", 5},
                                    {"question", "Where to?"},
                                    {"closed", closed},
                                    {"options", QCborArray{record({{"id", 51}, {"body", "Rome"}, {"vote_count", 3}, {"voted", true}}),
                                                           record({{"id", 52}, {"body", "Oslo"}, {"vote_count", 0}})}}})}});
  };
  MessageBody open(inputs(poll(false)));
  show(open);
  ASSERT_EQ(open.pollOptions().size(), 2);
  EXPECT_EQ(open.pollOptions()[0]->params().label, QStringLiteral("✓ Rome · 3"));
  EXPECT_EQ(open.pollOptions()[1]->params().label, QStringLiteral("Oslo · 0"));
  QTest::mouseClick(open.pollOptions()[1], Qt::LeftButton);
  EXPECT_EQ(votes, QList<qint64>{52});

  MessageBody closed(inputs(poll(true)));
  show(closed);
  for (ui::KitButton* option : closed.pollOptions()) EXPECT_FALSE(option->isEnabled());
  QTest::mouseClick(closed.pollOptions()[0], Qt::LeftButton);
  EXPECT_EQ(votes, QList<qint64>{52});
}

TEST_F(MessageBodyTest, QuoteTapJumpsAndReactionsReact) {
  MessageTileInputs in = inputs(record({{"body", "Agreed"},
                                        {"quoted", record({{"id", 3}, {"body", "Shall we?"}, {"author", author(1)}})},
                                        {"reactions", QCborArray{record({{"emoji", "👍"}, {"count", 2}, {"mine", true}}),
                                                                 record({{"emoji", "🎉"}, {"count", 1}})}}}));
  MessageBody body(in);
  show(body);
  ASSERT_NE(body.quote(), nullptr);
  EXPECT_EQ(body.quote()->authorLabel()->fullText(), tr("chat.you"));
  QTest::mouseClick(body.quote(), Qt::LeftButton);
  auto* party = body.findChild<ui::KitControl*>(QStringLiteral("reaction-🎉"));
  ASSERT_NE(party, nullptr);
  EXPECT_EQ(party->text(), QStringLiteral("🎉 1"));
  QTest::mouseClick(party, Qt::LeftButton);
  EXPECT_EQ(actions, (QStringList{"jump-quote", "react:🎉"}));

  in.mayPost = false;  // the pills show (and still tell who reacted) but a press reacts with nothing
  MessageBody reader(in);
  show(reader);
  auto* thumbs = reader.findChild<ui::KitControl*>(QStringLiteral("reaction-👍"));
  ASSERT_NE(thumbs, nullptr);
  QTest::mouseClick(thumbs, Qt::LeftButton);
  EXPECT_EQ(actions, (QStringList{"jump-quote", "react:🎉"}));
}

TEST_F(MessageBodyTest, TheBubbleHugsShortTextAndMeasuresAsItLaysOut) {
  MessageBody shortOne(inputs(record({{"body", "Hi"}}), false));
  show(shortOne, 480);
  EXPECT_TRUE(shortOne.bubble());
  EXPECT_LT(shortOne.bubbleRect().width(), 120);
  EXPECT_GE(shortOne.bubbleRect().width(), shortOne.text()->width() + 2 * MessageBody::kPadX);

  const QString words = QStringLiteral("A longer message that wraps over several lines at this width, "
                                       "with **bold**, `code` and a [link](https://example.test).\n\n"
                                       "```cpp\nint main() { return 0; }\n```\n\n- one\n- two");
  for (const bool compact : {true, false}) {
    MessageBody body(inputs(record({{"body", words}}), compact));
    for (const int width : {240, 480}) {
      show(body, width);
      EXPECT_EQ(body.height(), body.heightForWidth(width)) << compact << width;
      // Every part lies inside the body.
      QWidget* column = body.findChild<QWidget*>("message-column");
      const QRect inside = QRect(column->mapTo(&body, QPoint()), column->size());
      EXPECT_TRUE(body.rect().contains(inside)) << compact << width;
      for (QWidget* part : body.text()->parts())
        EXPECT_LE(part->geometry().bottom(), body.text()->height()) << compact << width;
    }
    // Compact rows use the larger compact type.
    EXPECT_EQ(runs(body).first()->document()->defaultFont().pixelSize(), compact ? 14 : 13);
  }
}

TEST_F(MessageBodyTest, MessageBodyStyle) {
  EXPECT_EQ(features::messageBodyStyle(true).size, 14);
  EXPECT_DOUBLE_EQ(features::messageBodyStyle(true).lineHeight, 1.47);
  EXPECT_EQ(features::messageBodyStyle().size, 13);
  EXPECT_DOUBLE_EQ(features::messageBodyStyle().lineHeight, 1.4);
}

// ---- Screenshots ----------------------------------------------------------------

TEST_F(MessageBodyTest, DISABLED_Screenshots) {
  const QString dir = qEnvironmentVariable("KIVO_SHOT_DIR", QStringLiteral("/tmp"));
  QDir().mkpath(dir);
  const QString picture = workspace::DemoMedia::of(server)->storage().baseUrl().toString() + "/presigned/12";
  const QList<QCborMap> messages = {
      record({{"id", 1},
              {"body", "Release notes for **v2.4**, ping @Ana Ruiz:\nline two stays its own line\n\n"
                       "```cpp\nint main() {\n  return run(argc, argv);\n}\n```\n\n"
                       "| Area | State |\n|---|---|\n| Sync | _done_ |\n| Search | ~~late~~ on track |\n\n"
                       "> Quoted from the plan\n\nSee [the plan](https://plans.example.test/q3)."},
              {"mention_people", QCborArray{record({{"id", 12}, {"name", "Ana Ruiz"}})}}}),
      record({{"id", 2},
              {"author", author(1)},
              {"body", "Here is the view ![the view](" + picture + ") and raw markup:\n\n<div class=\"x\">\n  <b>kept</b>\n</div>"},
              {"quoted", record({{"id", 1}, {"body", "Release notes for v2.4"}, {"author", author(2)}})},
              {"reactions", QCborArray{record({{"emoji", "👍"}, {"count", 3}, {"mine", true}}), record({{"emoji", "🎉"}, {"count", 1}})}}}),
      record({{"id", 3},
              {"poll", record({{"id", 5},
                               {"question", "Where do we meet?"},
                               {"options", QCborArray{record({{"id", 51}, {"body", "Rome"}, {"vote_count", 3}, {"voted", true}}),
                                                      record({{"id", 52}, {"body", "Oslo"}, {"vote_count", 1}})}}})},
              {"forwarded_from", record({{"name", "Lee Park"}})}}),
      record({{"id", 4}, {"sticker", record({{"url", picture}})}}),
      record({{"id", 5}, {"deleted", true}, {"body", "gone"}}),
      record({{"id", 6}, {"is_urgent", true}, {"body", "Server maintenance tonight at 22:00."}}),
      record({{"id", 7}, {"author", author(1)}, {"is_urgent", true}, {"ack_count", 4}, {"body", "Please confirm."}}),
  };
  for (const double scale : {1.0, 1.5}) {
    ui::LayoutEnvironment::instance()->setTextScale(scale);
    for (const bool compact : {true, false}) {
      QWidget window;
      window.setAutoFillBackground(true);
      window.setPalette(ui::Theme::of(&window).palette());
      auto* layout = new QVBoxLayout(&window);
      layout->setContentsMargins(16, 12, 16, 12);
      layout->setSpacing(10);
      for (const QCborMap& message : messages) {
        MessageTileInputs in = inputs(message, compact);
        in.showReceipt = message.value("id").toInteger() == 7;
        in.readStates = {record({{"user_id", 2}, {"last_read_message_id", 7}}),
                         record({{"user_id", 3}, {"last_read_message_id", 6}})};
        in.highlighted = message.value("id").toInteger() == 6;
        layout->addWidget(new MessageBody(in));
      }
      layout->addStretch(1);
      window.resize(560, 1000);
      window.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
      test::spinUntil([&] {
        const auto images = window.findChildren<ui::SizedNetworkImage*>();
        for (auto* image : images)
          if (!image->state().ready() && !image->state().failed()) return false;
        return true;
      });
      for (int i = 0; i < 20; ++i) QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      window.resize(560, std::max(400, window.sizeHint().height()));
      QApplication::processEvents();
      const QString name = QStringLiteral("%1/message_body_%2_%3.png")
                               .arg(dir, compact ? "compact" : "expanded", scale == 1.0 ? "1.0" : "1.5");
      EXPECT_TRUE(window.grab().save(name)) << qPrintable(name);
    }
  }
}

}  // namespace
}  // namespace kivo::message_body_test
