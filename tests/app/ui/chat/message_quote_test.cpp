#include "../kit_test_support.h"
#include "core/api/json.h"
#include "core/i18n/text.h"
#include "ui/chat/message_quote.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"

#include <QTest>

namespace kivo::ui::test {
namespace {

QCborMap quoted(const char* json) { return json::decode(QByteArray(json))->toMap(); }
QString tr(const char* key) { return i18n::text(QString::fromLatin1(key)); }

TEST(MessageQuoteLinesTest, AuthorLine) {
  struct Case {
    const char* label;
    const char* json;
    QString expected;
  };
  const QList<Case> cases{
      {"own message wins over the name", R"({"author":{"id":7,"name":"Ann"}})", tr("chat.you")},
      {"own message by author_id", R"({"author":{"name":"Ann"},"author_id":7})", tr("chat.you")},
      {"author id 0 falls back to author_id", R"({"author":{"id":0},"author_id":"7"})", tr("chat.you")},
      {"someone else", R"({"author":{"id":3,"name":"Bo Li"},"author_id":7})", QStringLiteral("Bo Li")},
      {"author_name when no author name", R"({"author":{"id":3},"author_name":"Cy"})", QStringLiteral("Cy")},
      {"nothing known", R"({})", tr("chat.message")},
      {"an empty name", R"({"author":{"id":3,"name":""}})", tr("chat.message")},
      {"unknown id is never the user", R"({"author_name":"Di"})", QStringLiteral("Di")},
  };
  for (const Case& c : cases) EXPECT_EQ(message_quote::authorLine(quoted(c.json), 7), c.expected) << c.label;
  // A signed-out user id 0 never matches an unknown author.
  EXPECT_EQ(message_quote::authorLine(quoted(R"({"author_name":"Di"})"), 0), QStringLiteral("Di"));
}

TEST(MessageQuoteLinesTest, TextLine) {
  struct Case {
    const char* label;
    const char* json;
    QString expected;
  };
  const QList<Case> cases{
      {"preview wins", R"({"preview":"  short  ","body":"long body"})", QStringLiteral("short")},
      {"body without preview", R"({"body":"hello"})", QStringLiteral("hello")},
      {"an empty preview is present", R"({"preview":"","body":"hello","type":"sticker"})", tr("chat.sticker")},
      {"deleted whatever the preview", R"({"preview":"secret","deleted":true})", tr("chat.deleted")},
      {"first attachment's filename", R"({"attachments":[{"filename":"a.pdf","name":"x"},{"filename":"b"}]})",
       QStringLiteral("a.pdf")},
      {"original_name only", R"({"attachments":[{"original_name":"scan.png"}]})", QStringLiteral("scan.png")},
      {"attachment without a name", R"({"attachments":[{"size":3}]})", tr("social.attachment")},
      {"files when attachments are empty", R"({"attachments":[],"files":[{"name":"f.txt"}]})",
       QStringLiteral("f.txt")},
      {"a poll", R"({"body":" ","poll":{"question":"Lunch?"}})", tr("chat.quoted.poll")},
      {"an empty poll object is no poll", R"({"poll":{}})", tr("social.attachment")},
      {"a sticker", R"({"type":"sticker"})", tr("chat.sticker")},
      {"nothing at all", R"({})", tr("social.attachment")},
  };
  for (const Case& c : cases) EXPECT_EQ(message_quote::textLine(quoted(c.json)), c.expected) << c.label;
}

class MessageQuoteTest : public KitTest {};

TEST_F(MessageQuoteTest, TapsAndTheCloseButton) {
  QWidget window;
  int taps = 0, cancels = 0;
  auto* quote = new MessageQuote({quoted(R"({"author":{"id":3,"name":"Bo"},"body":"See you at ten"})"), 7,
                                  [&] { ++taps; }, {}},
                                 &window);
  layoutAt(&window, {400, 200});
  quote->resize(quote->sizeHint());
  EXPECT_EQ(quote->authorLabel()->fullText(), QStringLiteral("Bo"));
  EXPECT_EQ(quote->textLabel()->fullText(), QStringLiteral("See you at ten"));
  EXPECT_EQ(quote->closeButton(), nullptr);
  // Without a close button the block is only as wide as its text.
  EXPECT_EQ(quote->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
  QTest::mouseClick(quote, Qt::LeftButton, {}, quote->rect().center());
  EXPECT_EQ(taps, 1);

  quote->setParams({quote->params().quoted, 7, [&] { ++taps; }, [&] { ++cancels; }});
  QApplication::processEvents();
  ASSERT_NE(quote->closeButton(), nullptr);
  EXPECT_EQ(quote->closeButton()->toolTip(), tr("chat.quoted.cancel"));
  EXPECT_EQ(quote->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
  quote->resize(360, quote->sizeHint().height());
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  KitIconButton* close = quote->closeButton();
  QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(taps, 1);  // the close button is no tap on the block
}

TEST_F(MessageQuoteTest, FontSizesFollowTheLayout) {
  auto quote = std::make_unique<MessageQuote>(MessageQuote::Params{quoted(R"({"body":"x"})"), 0, {}, {}});
  EXPECT_EQ(quote->authorLabel()->font().pixelSize(), 12);
  EXPECT_EQ(quote->authorLabel()->font().weight(), QFont::DemiBold);
  EXPECT_EQ(quote->textLabel()->font().pixelSize(), 13);
  EXPECT_EQ(quote->textLabel()->maxLines(), 2);
  useMobile();
  quote->refreshEnvironment(true);
  EXPECT_EQ(quote->authorLabel()->font().pixelSize(), 15);
  EXPECT_EQ(quote->textLabel()->font().pixelSize(), 17);
}

}  // namespace
}  // namespace kivo::ui::test
