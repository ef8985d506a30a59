#include "../kit_test_support.h"
#include "core/api/json_values.h"
#include "ui/chat/mention_editing_controller.h"
#include "ui/chat/mention_field.h"
#include "ui/kit/input.h"
#include "ui/kit/overlay_layer.h"
#include "ui/kit/popover_list.h"
#include "ui/kit/text_field.h"

#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <kivo/clock.h>
#include <stdexcept>

namespace kivo::ui::test {
namespace {

using namespace std::chrono_literals;

QCborMap named(const QString& name, qint64 id = 0) {
  return QCborMap{{QStringLiteral("user_id"), id}, {QStringLiteral("name"), name}};
}

class MentionFieldTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    window.resize(600, 500);
    for (const char* name : {"Ann Lee", "Bo Li", "Joanna Park", "Cy", "Di", "Ed", "Flo", "Gus", "Hal", "Ivy"})
      people << named(QString::fromLatin1(name));
  }

  void make(std::function<void(MentionField::Params&)> adjust = {}) {
    MentionField::Params p;
    p.controller = &text;
    p.label = QStringLiteral("Comment");
    p.minLines = 2;
    p.maxLines = 5;
    p.people = people;
    p.onPicked = [this](const QCborMap& person) { picked << JsonValues::text(person, QStringLiteral("name")); };
    p.onChanged = [this](const QString& t) { changes << t; };
    p.mentionNames = [this] { return picked; };
    if (adjust) adjust(p);
    field = new MentionField(p, &window, &clock);
    field->setGeometry(20, 300, 400, field->sizeHint().height());
    other = new QLineEdit(&window);
    other->setGeometry(20, 460, 200, 30);
    window.show();
    QApplication::setActiveWindow(&window);
    field->editor()->setFocus();
    QApplication::processEvents();
  }

  QStringList shown() const {
    QStringList names;
    if (KivoPopoverList* list = field->suggestions())
      for (qsizetype i = 0; i < list->params().items.size(); ++i) names << list->params().items.at(i).label;
    return names;
  }
  void type(const QString& keys) { QTest::keyClicks(field->editor(), keys); }
  void key(Qt::Key k) { QTest::keyClick(field->editor(), k); }

  QWidget window;
  FakeClock clock;
  TextController text;
  QList<QCborMap> people;
  QStringList picked;
  QStringList changes;
  MentionField* field = nullptr;
  QLineEdit* other = nullptr;
};

TEST_F(MentionFieldTest, OffersMatchingPeopleAboveTheField) {
  make();
  type(QStringLiteral("@"));
  EXPECT_EQ(shown().size(), MentionField::kMaxMatches);
  EXPECT_EQ(shown().first(), QStringLiteral("Ann Lee"));

  KivoPopoverList* list = field->suggestions();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->objectName(), QStringLiteral("mention-suggestions"));
  EXPECT_TRUE(OverlayLayer::of(field)->contains(list));
  const QRect frame(field->input()->mapTo(&window, QPoint(0, 0)), field->input()->size());
  EXPECT_EQ(list->geometry().bottom() + 1, frame.top() - MentionField::kListGap);
  EXPECT_EQ(list->geometry().left(), frame.left());
  EXPECT_EQ(list->width(), frame.width());
  EXPECT_LE(list->height(), MentionField::kMaxListHeight);

  key(Qt::Key_Backspace);
  type(QStringLiteral("x@an"));
  EXPECT_TRUE(shown().isEmpty());
  EXPECT_FALSE(field->suggestions());

  field->editor()->clear();
  type(QStringLiteral("hi @an"));
  EXPECT_EQ(shown(), (QStringList{QStringLiteral("Ann Lee"), QStringLiteral("Joanna Park")}));

  // Only while the field has the focus.
  other->setFocus();
  QApplication::processEvents();
  EXPECT_FALSE(field->suggestions());
  field->editor()->setFocus();
  QApplication::processEvents();
  EXPECT_TRUE(field->suggestions());
}

TEST_F(MentionFieldTest, EnterChoosesAndKeepsTheSeparator) {
  make();
  type(QStringLiteral("hi @jo, thanks"));
  for (int i = 0; i < 8; ++i) key(Qt::Key_Left);
  ASSERT_EQ(shown(), QStringList{QStringLiteral("Joanna Park")});
  changes.clear();
  key(Qt::Key_Return);
  EXPECT_EQ(field->editor()->toPlainText(), QStringLiteral("hi @Joanna Park, thanks"));
  EXPECT_EQ(field->editor()->textCursor().position(), 15);
  EXPECT_EQ(text.text(), QStringLiteral("hi @Joanna Park, thanks"));
  EXPECT_EQ(picked, QStringList{QStringLiteral("Joanna Park")});
  EXPECT_EQ(changes, QStringList{QStringLiteral("hi @Joanna Park, thanks")});
  EXPECT_TRUE(field->editor()->hasFocus());
  // Closed after a choice until the next edit.
  EXPECT_TRUE(field->dismissed());
  EXPECT_FALSE(field->suggestions());

  // A word after the caret gets a space; Tab chooses too.
  field->editor()->clear();
  type(QStringLiteral("@bothanks"));
  for (int i = 0; i < 6; ++i) key(Qt::Key_Left);
  key(Qt::Key_Tab);
  EXPECT_EQ(field->editor()->toPlainText(), QStringLiteral("@Bo Li thanks"));
  EXPECT_TRUE(field->editor()->hasFocus());
}

TEST_F(MentionFieldTest, ArrowsWrapAndEscapeClosesUntilTheTextChanges) {
  make();
  type(QStringLiteral("@"));
  key(Qt::Key_Up);
  EXPECT_EQ(field->highlight(), MentionField::kMaxMatches - 1);
  EXPECT_EQ(field->suggestions()->model()->active(), MentionField::kMaxMatches - 1);
  key(Qt::Key_Down);
  EXPECT_EQ(field->highlight(), 0);
  key(Qt::Key_Down);
  EXPECT_EQ(field->highlight(), 1);

  key(Qt::Key_Escape);
  EXPECT_FALSE(field->suggestions());
  // Keys go back to the editor while closed.
  key(Qt::Key_Return);
  EXPECT_EQ(field->editor()->toPlainText(), QStringLiteral("@\n"));
  EXPECT_TRUE(picked.isEmpty());
  key(Qt::Key_Backspace);
  EXPECT_EQ(shown().size(), MentionField::kMaxMatches);
  EXPECT_EQ(field->highlight(), 0);
}

TEST_F(MentionFieldTest, TappingARowChoosesAndKeepsTheFocus) {
  make();
  type(QStringLiteral("@cy"));
  KivoPopoverList* list = field->suggestions();
  ASSERT_TRUE(list);
  list->settle();
  QTest::mouseClick(list->listView()->viewport(), Qt::LeftButton, {}, list->rowRect(0).center());
  EXPECT_EQ(field->editor()->toPlainText(), QStringLiteral("@Cy "));
  EXPECT_TRUE(field->editor()->hasFocus());
  EXPECT_EQ(picked, QStringList{QStringLiteral("Cy")});
  // The picked mention is drawn as one.
  EXPECT_FALSE(field->editor()->document()->firstBlock().layout()->formats().isEmpty());
}

TEST_F(MentionFieldTest, DisabledOffersNothing) {
  make([](MentionField::Params& p) { p.enabled = false; });
  field->editor()->setPlainText(QStringLiteral("@"));
  field->editor()->moveCursor(QTextCursor::End);
  EXPECT_TRUE(field->matches().isEmpty());
}

TEST_F(MentionFieldTest, SearchWaitsForAPauseAndDropsOlderAnswers) {
  QStringList asked;
  QHash<QString, std::chrono::milliseconds> latency;
  QSet<QString> failing;
  make([&](MentionField::Params& p) {
    p.search = [&](QString query) -> QCoro::Task<QList<QCborMap>> {
      asked << query;
      co_await clock.sleep(latency.value(query, 50ms));
      if (failing.contains(query)) throw std::runtime_error("offline");
      co_return QList<QCborMap>{named(QStringLiteral("Found ") + query)};
    };
  });
  type(QStringLiteral("@a"));
  clock.advance(100ms);
  type(QStringLiteral("n"));
  clock.advance(179ms);
  EXPECT_TRUE(asked.isEmpty());
  EXPECT_FALSE(field->suggestions());
  clock.advance(1ms);
  EXPECT_EQ(asked, QStringList{QStringLiteral("an")});
  clock.advance(50ms);
  EXPECT_EQ(shown(), QStringList{QStringLiteral("Found an")});

  // A slow answer for "ann" arrives after the look-up for "anne" started.
  latency.insert(QStringLiteral("ann"), 1000ms);
  type(QStringLiteral("n"));
  clock.advance(180ms);
  type(QStringLiteral("e"));
  clock.advance(180ms);
  EXPECT_EQ(asked, (QStringList{QStringLiteral("an"), QStringLiteral("ann"), QStringLiteral("anne")}));
  clock.advance(50ms);
  EXPECT_EQ(shown(), QStringList{QStringLiteral("Found anne")});
  clock.advance(1000ms);
  EXPECT_EQ(shown(), QStringList{QStringLiteral("Found anne")});

  // A failing search shows nothing for its query.
  failing.insert(QStringLiteral("anne "));
  type(QStringLiteral(" "));
  clock.advance(230ms);
  EXPECT_TRUE(shown().isEmpty());
}

}  // namespace
}  // namespace kivo::ui::test
