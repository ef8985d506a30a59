// The typing indicator: which sentence and avatars a live record gives, the
// overlapping avatar group, two lines at most, and repaints that stay inside
// the indicator (real offscreen painting, a sibling standing for the list).
#include "../kit_test_support.h"
#include "ui/chat/chat_typing.h"

#include <QCborArray>
#include <QPainter>
#include <QVBoxLayout>

namespace kivo::ui {
namespace {

using chat_typing::TypingPerson;

QCborMap user(const QString& first, const QString& name, const QString& src = {}, const QString& avatarUrl = {}) {
  QCborMap u{{QStringLiteral("first"), first}, {QStringLiteral("name"), name}};
  if (!src.isEmpty()) u.insert(QStringLiteral("src"), src);
  if (!avatarUrl.isEmpty()) u.insert(QStringLiteral("avatar_url"), avatarUrl);
  return u;
}

QCborMap live(const QCborArray& users, const QCborArray& names = {}) {
  QCborMap m;
  if (!users.isEmpty()) m.insert(QStringLiteral("typing_users"), users);
  if (!names.isEmpty()) m.insert(QStringLiteral("typing_names"), names);
  return m;
}

TEST(ChatTypingLine, SentenceAndAvatarsFollowTheRecord) {
  struct Case {
    const char* what;
    QCborMap record;
    QString key;
    QCborMap arguments;
    QList<TypingPerson> people;
  };
  const QCborArray five = {user("A", "A A"), user("B", "B B"), user("C", "C C"), user("D", "D D"), user("E", "E E")};
  const Case cases[] = {
      {"one user: first name in the sentence, full name on the avatar",
       live({user("Anna", "Anna Lee", "https://x/a.png")}), "chat.typingIndicator.one",
       QCborMap{{QStringLiteral("name"), "Anna"}}, {{"Anna Lee", "https://x/a.png"}}},
      {"names only, the empty one dropped", live({}, {"Bo", "", "Cy"}), "chat.typingIndicator.two",
       QCborMap{{QStringLiteral("first"), "Bo"}, {QStringLiteral("second"), "Cy"}}, {{"Bo", ""}, {"Cy", ""}}},
      {"five people", live(five), "chat.typingIndicator.several", QCborMap{},
       {{"A A", ""}, {"B B", ""}, {"C C", ""}, {"D D", ""}, {"E E", ""}}},
      {"users win over names; no first name takes the name; avatar_url without src",
       live({user("", "Dana Demo", {}, "https://x/d.png"), user("Tariq", "Tariq T")}, {"Ignored"}),
       "chat.typingIndicator.two", QCborMap{{QStringLiteral("first"), "Dana Demo"}, {QStringLiteral("second"), "Tariq"}},
       {{"Dana Demo", "https://x/d.png"}, {"Tariq T", ""}}},
      {"three names, a number among them", live({}, {"Ann", 7, "Cy"}), "chat.typingIndicator.three",
       QCborMap{{QStringLiteral("first"), "Ann"}, {QStringLiteral("second"), "7"}, {QStringLiteral("third"), "Cy"}},
       {{"Ann", ""}, {"7", ""}, {"Cy", ""}}},
      {"neither key", QCborMap{{QStringLiteral("typing"), true}}, QString(), QCborMap{}, {}},
      {"names that are all empty", live({}, {"", QCborValue()}), QString(), QCborMap{}, {}},
  };
  for (const Case& c : cases) {
    const chat_typing::TypingLine line = chat_typing::typingLine(c.record);
    EXPECT_EQ(line.key, c.key) << c.what;
    EXPECT_EQ(line.arguments, c.arguments) << c.what;
    EXPECT_EQ(line.people, c.people) << c.what;
  }
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++count;
    return false;
  }
};

class ChatTypingIndicatorTest : public test::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    list = new QWidget(&window);
    list->setAutoFillBackground(true);
    list->setMinimumHeight(200);
    indicator = new ChatTypingIndicator(&window);
    column->addWidget(list, 1);
    column->addWidget(indicator);
  }
  void settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
  }

  QWidget window;
  QWidget* list = nullptr;
  ChatTypingIndicator* indicator = nullptr;
};

TEST_F(ChatTypingIndicatorTest, ShowsNothingWithoutTypistsAndGrowsToTheAvatarsWithThem) {
  layoutAt(&window, {480, 320});
  EXPECT_EQ(indicator->height(), 0);
  EXPECT_TRUE(indicator->sentence().isEmpty());

  indicator->setLive(live({user("Anna", "Anna Lee")}));
  settle();
  EXPECT_EQ(indicator->height(), chat_typing::kAvatarSize);
  EXPECT_EQ(indicator->sentence(), QStringLiteral("Anna is typing…"));
  EXPECT_EQ(indicator->accessibleName(), indicator->sentence());
  EXPECT_EQ(chat_typing::avatarGroupWidth(1), 32);
  EXPECT_EQ(chat_typing::avatarGroupWidth(2), 54);
  EXPECT_EQ(chat_typing::avatarGroupWidth(5), 76);

  // The bubble in the surface colour starts 8 px after the group.
  const QImage shot = indicator->grab().toImage();
  const QColor surface = Theme::of(indicator).scheme.surface;
  EXPECT_EQ(shot.pixelColor(32 + 8 + 14, indicator->height() / 2 - 8), surface);
  EXPECT_NE(shot.pixelColor(32 + 2, indicator->height() / 2), surface);

  indicator->setLive({});
  settle();
  EXPECT_EQ(indicator->height(), 0);
}

TEST_F(ChatTypingIndicatorTest, ALongSentenceTakesTwoLinesAtMost) {
  layoutAt(&window, {480, 320});
  indicator->setLive(live({user("Anna", "Anna Lee")}));
  const int oneLine = indicator->heightForWidth(480);
  const QString longName = QStringLiteral("Maximiliane Alexandra Konstantinopoulou-Wetherby ").repeated(6);
  indicator->setLive(live({user(longName, longName)}));
  const int cut = indicator->heightForWidth(200);
  const int narrow = indicator->heightForWidth(120);
  LayoutEnvironment::instance()->setTextScale(1.5);
  const int cutLarge = indicator->heightForWidth(200);
  EXPECT_EQ(oneLine, chat_typing::kAvatarSize);
  EXPECT_GT(cut, oneLine);
  EXPECT_EQ(narrow, cut);  // two lines however narrow
  EXPECT_GT(cutLarge, cut);
  EXPECT_LT(cutLarge, 3 * 13 * 1.5 + 12);
}

TEST_F(ChatTypingIndicatorTest, ANewRecordRepaintsOnlyTheIndicatorAndAnEqualOneNothing) {
  layoutAt(&window, {480, 320});
  indicator->setLive(live({user("Anna", "Anna Lee")}));
  settle();
  PaintCounter listPaints(list);
  PaintCounter indicatorPaints(indicator);

  indicator->setLive(live({user("Bert", "Bert Bo")}));
  settle();
  EXPECT_EQ(indicator->sentence(), QStringLiteral("Bert is typing…"));
  EXPECT_GE(indicatorPaints.count, 1);
  EXPECT_EQ(listPaints.count, 0);

  const int before = indicatorPaints.count;
  indicator->setLive(live({user("Bert", "Bert Bo")}));
  settle();
  EXPECT_EQ(indicatorPaints.count, before);
  EXPECT_EQ(listPaints.count, 0);
}

}  // namespace
}  // namespace kivo::ui
