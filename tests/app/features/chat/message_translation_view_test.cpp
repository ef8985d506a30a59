// The translation under a message body: hidden until shown, the loading
// header, the translated text (plain, selectable, 1.4 lines), the failure
// with its retry, the hide button, and the body that shows it only for the
// text it was made for and measures again as it opens and closes. Driven
// offscreen with real clicks against the test workspace.
// DISABLED_Screenshots saves PNGs to $KIVO_SHOT_DIR for a look.
#include "features/chat/message_translation_view.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QJsonObject>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QThreadPool>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "app/core/session/session_test_support.h"
#include "core/async/detached_task.h"
#include "core/chat/message_translation.h"
#include "core/chat/message_translation_store.h"
#include "core/i18n/translations.h"
#include "features/chat/message_body.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "ui/text/markdown_view.h"
#include "ui/theme/theme.h"

namespace kivo::message_translation_view_test {
namespace {

using features::InlineMessageTranslation;
using features::MessageBody;
using features::MessageTileInputs;

QString tr(const QString& key) {
  return Translations::current()(key);
}

QString translationPath(qint64 id) {
  return QStringLiteral("/api/v1/chat/messages/") + QString::number(id) + QStringLiteral("/translation");
}

QCborMap messageRecord(qint64 id, const QString& body) {
  QCborMap author;
  author[QStringLiteral("id")] = 2;
  author[QStringLiteral("name")] = QStringLiteral("Ana Ruiz");
  QCborMap m;
  m[QStringLiteral("id")] = id;
  m[QStringLiteral("body")] = body;
  m[QStringLiteral("author")] = author;
  return m;
}

class MessageTranslationViewTest : public test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    auto* env = ui::LayoutEnvironment::instance();
    env->setPlatformOverride(ui::LayoutEnvironment::Platform::Desktop);
    env->setTextScale(1.0);
    ui::ThemeController::instance()->setThemeMode(ui::ThemeMode::Light);
    session = makeSession();
    id = chat().addMessage(12, 2, kBody);
  }
  void TearDown() override {
    window.reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    ui::LayoutEnvironment::instance()->setTextScale(1.0);
    test::await(session->close());
  }

  MessageTileInputs inputs(const QCborMap& message, MessageTranslation* translation, bool compact = true) {
    MessageTileInputs in;
    in.message = message;
    in.translation = translation;
    in.session = session.get();
    in.conversationId = 12;
    in.mayPost = true;
    in.compact = compact;
    return in;
  }

  // A window holding `child` at `width`, laid out.
  void show(QWidget* child, int width = 480) {
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    layout->addStretch(1);
    window->resize(width, 600);
    window->show();
    settle();
  }
  static void settle() {
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
  }

  const QString kBody = QStringLiteral("I'll take the press kit.");
  const QString kGerman = QStringLiteral("Ich übernehme das Pressekit.");
  std::unique_ptr<Session> session;
  std::unique_ptr<QWidget> window;
  qint64 id = 0;
};

TEST_F(MessageTranslationViewTest, FollowsItsTranslationFromLoadingToTextAndHides) {
  MessageTranslation t(session->client(), id, kBody);
  auto* view = new InlineMessageTranslation(&t);
  show(view);
  EXPECT_TRUE(view->isHidden()) << "nothing before it is shown";

  server.script("GET", translationPath(id),
                workspace::Reply::json(QJsonObject{{QStringLiteral("text"), kGerman}}).withDelay(50));
  QCoro::Task<> loading = t.show();
  settle();
  ASSERT_TRUE(view->isVisible());
  EXPECT_EQ(view->title()->fullText(), tr(QStringLiteral("chat.translation.loading")));
  EXPECT_TRUE(view->hideButton()->isVisible());
  EXPECT_EQ(view->hideButton()->toolTip(), tr(QStringLiteral("chat.translation.hide")));
  EXPECT_FALSE(view->textView()->isVisible()) << "only the header while loading";
  EXPECT_FALSE(view->retryButton()->isVisible());

  test::await(std::move(loading));
  settle();
  EXPECT_EQ(view->title()->fullText(), tr(QStringLiteral("chat.translation.title")));
  ASSERT_TRUE(view->textView()->isVisible());
  EXPECT_EQ(view->textView()->document()->toPlainText(), kGerman);
  EXPECT_TRUE(view->textView()->textInteractionFlags() & Qt::TextSelectableByMouse);
  EXPECT_FALSE(view->errorLabel()->isVisible());

  QTest::mouseClick(view->hideButton(), Qt::LeftButton);
  settle();
  EXPECT_FALSE(t.visible());
  EXPECT_TRUE(view->isHidden());
  test::await(t.show());
  settle();
  EXPECT_TRUE(view->textView()->isVisible()) << "shown again at once";
  EXPECT_EQ(server.journal("GET", translationPath(id)).size(), 1);
}

TEST_F(MessageTranslationViewTest, AFailureShowsItsTextAndTheRetryAsksAgain) {
  MessageTranslation t(session->client(), id, kBody);
  auto* view = new InlineMessageTranslation(&t);
  show(view);
  server.script("GET", translationPath(id),
                workspace::Reply::json(QJsonObject{{QStringLiteral("text"), QStringLiteral(" ")}}));
  test::await(t.show());
  settle();
  ASSERT_TRUE(view->errorLabel()->isVisible());
  EXPECT_EQ(view->errorLabel()->fullText(), tr(QStringLiteral("chat.translation.empty")))
      << "a key, shown translated";
  EXPECT_FALSE(view->textView()->isVisible());
  ASSERT_TRUE(view->retryButton()->isVisible());

  // A server's own words are shown as they are.
  server.script("GET", translationPath(id),
                workspace::Reply::error(503, QStringLiteral("Translator is resting.")));
  QTest::mouseClick(view->retryButton(), Qt::LeftButton);
  ASSERT_TRUE(test::spinUntil([&] { return !t.loading(); }));
  settle();
  EXPECT_EQ(view->errorLabel()->fullText(), QStringLiteral("Translator is resting."));

  QTest::mouseClick(view->retryButton(), Qt::LeftButton);
  ASSERT_TRUE(test::spinUntil([&] { return !t.loading(); }));
  settle();
  EXPECT_EQ(server.journal("GET", translationPath(id)).size(), 3);
  EXPECT_FALSE(view->errorLabel()->isVisible());
  EXPECT_FALSE(view->retryButton()->isVisible());
  EXPECT_EQ(view->textView()->document()->toPlainText(), kGerman);
}

TEST_F(MessageTranslationViewTest, TheTextIsPlainOnMessageLines) {
  MessageTranslation t(session->client(), id, kBody);
  auto* view = new InlineMessageTranslation(&t, /*compact=*/false);
  show(view);
  const QString marked = QStringLiteral("**fett** <b>nicht</b> [link](https://x.test)\nzweite Zeile");
  server.script("GET", translationPath(id),
                workspace::Reply::json(QJsonObject{{QStringLiteral("text"), marked}}));
  test::await(t.show());
  settle();
  QTextDocument* doc = view->textView()->document();
  EXPECT_EQ(doc->toPlainText(), marked) << "never read as markup";
  const ui::TextStyle style = features::messageBodyStyle(false);
  const int expected = int(std::ceil(ui::Theme::font(style).pixelSize() * 1.4));
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
    EXPECT_EQ(block.blockFormat().lineHeight(), expected);
  EXPECT_EQ(doc->blockCount(), 2);
}

TEST_F(MessageTranslationViewTest, TheBodyShowsItOnlyForItsTextAndMeasuresAgain) {
  MessageTranslationStore store;
  const QCborMap message = messageRecord(id, kBody);
  for (const bool compact : {true, false}) {
    SCOPED_TRACE(compact ? "compact" : "expanded");
    auto* body = new MessageBody(inputs(message, nullptr, compact));
    show(body);
    const int plain = body->heightForWidth(480);
    EXPECT_EQ(body->translation(), nullptr);

    // Held but not shown yet: the body gets it, and it takes no room.
    MessageTranslation* t = new MessageTranslation(session->client(), id, kBody, &store);
    body = new MessageBody(inputs(message, t, compact));
    show(body);
    ASSERT_NE(body->translation(), nullptr);
    EXPECT_EQ(body->heightForWidth(480), plain);

    test::await(t->show());
    settle();
    const int opened = body->heightForWidth(480);
    EXPECT_GT(opened, plain + body->translation()->textView()->height()) << "room for header and text";
    EXPECT_GE(body->height(), opened) << "the body took the room it measured";

    QTest::mouseClick(body->translation()->hideButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(body->heightForWidth(480), plain) << "closing gives the room back";

    // The message was edited: the translation of the old words is not shown.
    body = new MessageBody(inputs(messageRecord(id, QStringLiteral("Changed my mind.")), t, compact));
    show(body);
    EXPECT_EQ(body->translation(), nullptr);
    delete t;
  }
}

// ---- Screenshots ----------------------------------------------------------------

TEST_F(MessageTranslationViewTest, DISABLED_Screenshots) {
  const QString dir = qEnvironmentVariable("KIVO_SHOT_DIR", QStringLiteral("/tmp"));
  QDir().mkpath(dir);
  const qint64 pending = chat().addMessage(12, 2, QStringLiteral("Who is on the partner call at 3?"));
  const qint64 failing = chat().addMessage(12, 2, QStringLiteral("Booth is confirmed for the fair 🙌"));
  const qint64 longer = chat().addMessage(
      12, 2,
      QStringLiteral(
          "Let's keep the launch email under 150 words. The press kit goes out with it, and the landing "
          "page links to the demo video."));
  for (const double scale : {1.0, 1.5}) {
    ui::LayoutEnvironment::instance()->setTextScale(scale);
    for (const bool compact : {true, false}) {
      MessageTranslationStore store;
      server.script("GET", translationPath(failing),
                    workspace::Reply::json(QJsonObject{{QStringLiteral("text"), QStringLiteral("")}}));
      server.script(
          "GET", translationPath(pending),
          workspace::Reply::json(QJsonObject{{QStringLiteral("text"), QStringLiteral("…")}}).withDelay(400));
      for (const qint64 message : {id, longer, failing}) {
        test::await(store.translate(session->client(), test::cborObject(chat().message(message))));
      }
      QCoro::Task<> loading = store.translate(session->client(), test::cborObject(chat().message(pending)));

      window = std::make_unique<QWidget>();
      window->setAutoFillBackground(true);
      window->setPalette(ui::Theme::of(window.get()).palette());
      auto* layout = new QVBoxLayout(window.get());
      layout->setContentsMargins(16, 12, 16, 12);
      layout->setSpacing(14);
      for (const qint64 message : {id, longer, pending, failing}) {
        const QCborMap record = test::cborObject(chat().message(message));
        layout->addWidget(new MessageBody(inputs(record, store.find(message), compact)));
      }
      layout->addStretch(1);
      window->resize(560, 700);
      window->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
      settle();
      // The bodies' heights follow their widths: the window is as high as
      // they are at its width.
      window->resize(560, std::max(300, window->heightForWidth(560)));
      settle();
      for (auto* body : window->findChildren<MessageBody*>())
        EXPECT_GE(body->height(), body->heightForWidth(body->width())) << "no body is cut short";
      const QString name = QStringLiteral("%1/message_translation_%2_%3.png")
                               .arg(dir, compact ? "compact" : "expanded", scale == 1.0 ? "1.0" : "1.5");
      EXPECT_TRUE(window->grab().save(name)) << qPrintable(name);
      test::await(std::move(loading));
      window.reset();
    }
  }
}

}  // namespace
}  // namespace kivo::message_translation_view_test
