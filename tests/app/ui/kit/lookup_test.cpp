#include "../kit_test_support.h"
#include "core/api/api_exception.h"
#include "core/i18n/text.h"
#include "ui/kit/combobox.h"
#include "ui/kit/label.h"
#include "ui/kit/popover_list.h"
#include "ui/kit/text_field.h"

#include <QLineEdit>
#include <QTest>
#include <kivo/clock.h>

namespace kivo::ui::test {
namespace {

using namespace std::chrono_literals;

// A lookup over a fake remote list. Each search takes `latency` of the fake
// clock (per query when given), then answers options named after the query,
// or fails when the query is in `failing`.
class LookupTest : public KitTest {
 protected:
  struct Load {
    QString query;
    qint64 at;  // fake milliseconds since the start
  };

  void SetUp() override {
    KitTest::SetUp();
    start = clock.monotonicMs();
    window.resize(800, 600);
    other = new QLineEdit(&window);
    other->setGeometry(20, 500, 200, 30);
    lookup = new KivoLookup(params(), &window, &clock);
    lookup->setGeometry(20, 20, 300, lookup->sizeHint().height());
    other->setFocus();
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
  }

  KivoLookup::Params params() {
    KivoLookup::Params p;
    p.label = QStringLiteral("Customer");
    p.selectedLabel = selectedLabel;
    p.error = error;
    p.loadOptions = [this](const QString& q) { return load(q); };
    if (pickable) p.onChanged = [this](const QVariant& v) { picked << v; };
    return p;
  }

  QCoro::Task<QList<KivoOption>> load(QString query) {
    loads.push_back({query, clock.monotonicMs() - start});
    co_await clock.sleep(latencies.value(query, latency));
    ++answered;
    if (failing.contains(query)) throw ApiException(500, QStringLiteral("server"), QStringLiteral("system.request.failed"));
    QList<KivoOption> out;
    for (int i = 0; i < 3; ++i) {
      KivoOption o;
      o.label = query + QString::number(i);
      o.value = o.label;
      out << o;
    }
    co_return out;
  }

  KivoCombobox* combo() const { return lookup->combobox(); }
  void open() {
    combo()->lineEdit()->setFocus();
    QApplication::processEvents();
  }
  void type(const QString& text) { QTest::keyClicks(combo()->lineEdit(), text); }
  QStringList shownLabels() const {
    QStringList out;
    for (const KivoOption& o : combo()->params().options) out << o.label;
    return out;
  }

  FakeClock clock;
  qint64 start = 0;
  QWidget window;
  QLineEdit* other = nullptr;
  KivoLookup* lookup = nullptr;
  QString selectedLabel;
  std::optional<QString> error;
  bool pickable = true;
  std::chrono::milliseconds latency = 50ms;
  QHash<QString, std::chrono::milliseconds> latencies;
  QStringList failing;
  std::vector<Load> loads;
  int answered = 0;  // searches that ran to their answer
  QVariantList picked;
};

struct DebounceCase {
  const char* name;
  // Fake time to let pass before typing each text.
  QList<std::pair<int, const char*>> steps;
  QList<std::pair<const char*, qint64>> expectedLoads;
};

TEST_F(LookupTest, DebounceTable) {
  const DebounceCase cases[] = {
      {"opening searches the empty query at once", {}, {{"", 0}}},
      {"a query waits 250 ms after the keystroke", {{0, "a"}}, {{"", 0}, {"a", 250}}},
      {"typing within the wait cancels the first search", {{0, "a"}, {100, "b"}}, {{"", 0}, {"ab", 350}}},
      {"a pause longer than the wait searches both", {{0, "a"}, {300, "b"}}, {{"", 0}, {"a", 250}, {"ab", 550}}},
      {"no minimum length, passed as typed", {{0, " "}}, {{"", 0}, {" ", 250}}},
  };
  for (const DebounceCase& c : cases) {
    SCOPED_TRACE(c.name);
    other->setFocus();
    QApplication::processEvents();
    clock.advance(1000ms);
    loads.clear();
    start = clock.monotonicMs();
    open();
    clock.advance(0ms);
    for (const auto& [wait, text] : c.steps) {
      clock.advance(std::chrono::milliseconds(wait));
      type(QString::fromUtf8(text));
    }
    // Just before the last search is due nothing more has started.
    if (!c.expectedLoads.isEmpty()) {
      const qint64 due = c.expectedLoads.last().second;
      const qint64 now = clock.monotonicMs() - start;
      if (due > now) {
        clock.advance(std::chrono::milliseconds(due - now - 1));
        EXPECT_EQ(int(loads.size()), int(c.expectedLoads.size()) - 1);
      }
    }
    clock.advance(1000ms);
    ASSERT_EQ(loads.size(), size_t(c.expectedLoads.size()));
    for (int i = 0; i < c.expectedLoads.size(); ++i) {
      EXPECT_EQ(loads[i].query, QString::fromUtf8(c.expectedLoads[i].first));
      EXPECT_EQ(loads[i].at, c.expectedLoads[i].second);
    }
  }
}

TEST_F(LookupTest, SearchingShowsLoadingThenResults) {
  open();
  EXPECT_TRUE(lookup->isLoading());
  EXPECT_TRUE(combo()->params().loading);
  EXPECT_EQ(combo()->emptyText(), i18n::text(QStringLiteral("common.state.searching")));
  clock.advance(0ms);
  clock.advance(50ms);
  EXPECT_FALSE(lookup->isLoading());
  EXPECT_EQ(shownLabels(), (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));
  // Results put the first row under the keyboard (no value is marked).
  EXPECT_EQ(combo()->active(), 0);
  EXPECT_FALSE(combo()->params().value.isValid());
  // A new search empties the list while it runs.
  type(QStringLiteral("x"));
  EXPECT_TRUE(shownLabels().isEmpty());
  EXPECT_TRUE(lookup->isLoading());
}

TEST_F(LookupTest, NewestSearchWinsWhateverTheOrderOfAnswers) {
  latencies[QStringLiteral("a")] = 500ms;
  latencies[QStringLiteral("ab")] = 100ms;
  open();
  clock.advance(100ms);
  type(QStringLiteral("a"));
  clock.advance(260ms);  // "a" is running
  ASSERT_EQ(loads.back().query, QStringLiteral("a"));
  type(QStringLiteral("b"));
  clock.advance(260ms + 100ms);  // "ab" answers first
  EXPECT_EQ(shownLabels().first(), QStringLiteral("ab0"));
  EXPECT_FALSE(lookup->isLoading());
  clock.advance(1000ms);  // the late answer of "a" is dropped
  EXPECT_EQ(shownLabels().first(), QStringLiteral("ab0"));
  EXPECT_FALSE(lookup->isLoading());
}

TEST_F(LookupTest, FailureIsShownTranslatedUntilTheNextSearch) {
  failing << QStringLiteral("zz");
  open();
  clock.advance(100ms);
  type(QStringLiteral("zz"));
  clock.advance(400ms);
  ASSERT_TRUE(lookup->searchError());
  EXPECT_EQ(*lookup->searchError(), QStringLiteral("system.request.failed"));
  const QString shown = i18n::text(QStringLiteral("system.request.failed"));
  ASSERT_NE(shown, QStringLiteral("system.request.failed"));
  EXPECT_EQ(combo()->params().error, shown);
  EXPECT_EQ(combo()->messageLabel()->fullText(), shown);
  EXPECT_EQ(combo()->emptyText(), shown);
  EXPECT_EQ(combo()->borderColour(), KivoTokens::light().error);
  EXPECT_FALSE(lookup->isLoading());
  // The next search clears it.
  type(QStringLiteral("a"));
  EXPECT_FALSE(lookup->searchError());
  EXPECT_FALSE(combo()->params().error);
  // The owner's error takes precedence.
  failing << QStringLiteral("zza");
  error = QStringLiteral("Pick an active customer");
  lookup->setParams(params());
  clock.advance(400ms);
  EXPECT_TRUE(lookup->searchError());
  EXPECT_EQ(combo()->params().error, QStringLiteral("Pick an active customer"));
}

TEST_F(LookupTest, DismissalDropsPendingAndRunningSearches) {
  open();
  clock.advance(100ms);
  type(QStringLiteral("a"));
  QTest::keyClick(combo()->lineEdit(), Qt::Key_Escape);
  EXPECT_FALSE(combo()->isOpen());
  EXPECT_FALSE(lookup->searchPending());
  clock.advance(1000ms);
  EXPECT_EQ(loads.size(), size_t(1));  // only the opening's search
  // A search still running when the popover is dismissed cannot change the list.
  latencies[QStringLiteral("ab")] = 500ms;
  open();
  clock.advance(100ms);
  const auto before = shownLabels();
  type(QStringLiteral("ab"));
  clock.advance(300ms);
  ASSERT_EQ(loads.back().query, QStringLiteral("ab"));
  other->setFocus();
  QApplication::processEvents();
  clock.advance(1000ms);
  EXPECT_FALSE(shownLabels().contains(QStringLiteral("ab0")));
}

TEST_F(LookupTest, DisposedWhileSearchingIsLeftAlone) {
  latency = 300ms;
  open();
  clock.advance(0ms);
  ASSERT_EQ(loads.size(), size_t(1));
  delete lookup;
  lookup = nullptr;
  clock.advance(1000ms);
  // The answer arrived for a lookup that is gone and was dropped: nothing
  // of it is left in the window.
  EXPECT_EQ(answered, 1);
  EXPECT_TRUE(window.findChildren<KivoPopoverList*>().isEmpty());
  EXPECT_TRUE(window.findChildren<KivoCombobox*>().isEmpty());
}

TEST_F(LookupTest, PickPassesTheValueAndNoOwnerMeansDisabled) {
  open();
  clock.advance(100ms);
  QTest::keyClick(combo()->lineEdit(), Qt::Key_Down);
  QTest::keyClick(combo()->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(picked, QVariantList{QStringLiteral("1")});
  pickable = false;
  lookup->setParams(params());
  EXPECT_FALSE(combo()->isEnabledControl());
  EXPECT_FALSE(combo()->lineEdit()->isEnabled());
}

}  // namespace
}  // namespace kivo::ui::test
