// The watermark's lines, its tiles, its minute refresh on the clock, and
// retained content released after its retention or on memory pressure.
#include "ui/shell/retained_content.h"
#include "ui/shell/workspace_watermark.h"

#include "support/test_support.h"
#include "ui/kit/decorative.h"

#include <QApplication>
#include <QCborMap>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <kivo/clock.h>
#include <gtest/gtest.h>

namespace kivo::ui {
namespace {

using namespace std::chrono_literals;

QCborMap cbor(std::initializer_list<std::pair<QString, QCborValue>> entries) {
  QCborMap map;
  for (const auto& [key, value] : entries) map.insert(key, value);
  return map;
}

TEST(WatermarkLinesTest, TheSettingsAndTheUserMakeTheLines) {
  const QDateTime at(QDate(2026, 3, 4), QTime(7, 5));
  const QCborMap both = cbor({{"name", "Dana Demo"}, {"email", "dana@kivo.test"}});
  const QCborMap mailOnly = cbor({{"email", "dana@kivo.test"}});
  struct Case {
    const char* name;
    QCborMap user;
    QCborMap settings;
    QStringList lines;
  };
  const Case cases[] = {
      {"off", both, cbor({{"enabled", false}, {"text", "Secret"}}), {}},
      {"missing enabled", both, cbor({{"text", "Secret"}, {"include_datetime", true}}), {}},
      {"enabled as text is not true", both, cbor({{"enabled", "true"}}), {}},
      {"the name alone", both, cbor({{"enabled", true}}), {"Dana Demo"}},
      {"1 counts as true", both, cbor({{"enabled", 1}}), {"Dana Demo"}},
      {"name and address", both, cbor({{"enabled", true}, {"include_email", true}}),
       {QStringLiteral("Dana Demo \u00B7 dana@kivo.test")}},
      {"no name: the address, e-mail flag or not", mailOnly, cbor({{"enabled", true}, {"include_email", true}}),
       {"dana@kivo.test"}},
      {"no name, no flag", mailOnly, cbor({{"enabled", true}}), {"dana@kivo.test"}},
      {"text, identity, time", both,
       cbor({{"enabled", true}, {"text", "  Confidential "}, {"include_datetime", true}}),
       {"Confidential", "Dana Demo", "2026-03-04 07:05"}},
      {"blank text adds nothing", both, cbor({{"enabled", true}, {"text", "   "}}), {"Dana Demo"}},
      {"nothing to show", QCborMap(), cbor({{"enabled", true}}), {}},
      {"a number is no name", cbor({{"name", 7}}), cbor({{"enabled", true}}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(watermark::watermarkLines(c.user, c.settings, at), c.lines);
  }
}

TEST(WatermarkPainterTest, TilesRepeatEvery320By170AndNeedRepaintOnlyForOtherLines) {
  WatermarkPainter painter({QStringLiteral("CONFIDENTIAL WATERMARK TEXT"), QStringLiteral("Dana Demo")});
  EXPECT_FALSE(WatermarkPainter(painter.lines()).shouldRepaint(painter));
  EXPECT_TRUE(WatermarkPainter({QStringLiteral("other")}).shouldRepaint(painter));
  QImage image(800, 400, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter p(&image);
  EXPECT_TRUE(painter.paint(p, image.rect(), 1.0));
  // The tile is drawn once and laid over the rest.
  EXPECT_FALSE(painter.paint(p, image.rect(), 1.0));
  p.end();
  int inked = 0;
  for (int y = 0; y < 170; ++y) {
    for (int x = 0; x < 320; ++x) {
      const QRgb a = image.pixel(x, y);
      EXPECT_EQ(a, image.pixel(x + 320, y + 170)) << x << "," << y;
      if (a != qRgb(255, 255, 255)) ++inked;
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(inked, 100);
  // Faint: nothing darker than a light grey over white.
  for (int x = 0; x < 320; ++x) EXPECT_GT(qGray(image.pixel(x, 85)), 200);
}

class WorkspaceWatermarkTest : public ::testing::Test {
 protected:
  FakeClock clock;
  QWidget window;
  QCborMap user = cbor({{"name", "Dana Demo"}, {"email", "dana@kivo.test"}});
};

TEST_F(WorkspaceWatermarkTest, CoversItsParentIgnoresPressesAndRefreshesTheTimeOnlyWhenShown) {
  window.resize(700, 500);
  auto* view = new WorkspaceWatermark(&clock, &window);
  window.show();
  QApplication::processEvents();
  EXPECT_EQ(view->geometry(), window.rect());
  EXPECT_TRUE(view->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_TRUE(hiddenFromAccessibility(view));
  EXPECT_FALSE(view->isVisible());

  view->setMaps(user, cbor({{"enabled", true}}));
  EXPECT_TRUE(view->isVisible());
  EXPECT_FALSE(view->refreshing());
  window.resize(900, 600);
  QApplication::processEvents();
  EXPECT_EQ(view->geometry(), window.rect());

  // Turning the time on starts the minute refresh at once; 60 s from then, not from the minute.
  clock.advance(25s);
  view->setMaps(user, cbor({{"enabled", true}, {"include_datetime", true}}));
  ASSERT_TRUE(view->refreshing());
  const QString first = view->lines().last();
  clock.advance(59s);
  EXPECT_EQ(view->lines().last(), first);
  clock.advance(1s);
  EXPECT_NE(view->lines().last(), first);

  // Paused with the application: no timer; back, the time is current at once.
  view->setPaused(true);
  EXPECT_FALSE(view->refreshing());
  clock.advance(10min);
  view->setPaused(false);
  EXPECT_TRUE(view->refreshing());
  EXPECT_EQ(view->lines().last(), clock.now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));

  // Other changes keep the refresh going; turning the time or the watermark off stops it.
  view->setMaps(cbor({{"name", "Other"}}), cbor({{"enabled", true}, {"include_datetime", true}, {"text", "x"}}));
  EXPECT_TRUE(view->refreshing());
  view->setMaps(user, cbor({{"enabled", true}}));
  EXPECT_FALSE(view->refreshing());
  view->setMaps(user, cbor({{"enabled", false}, {"include_datetime", true}}));
  EXPECT_FALSE(view->refreshing());
  EXPECT_FALSE(view->isVisible());
}

// ---- Retained content ------------------------------------------------------------

class RetainedContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* column = new QVBoxLayout(&window);
    page = new QWidget;
    auto* pageColumn = new QVBoxLayout(page);
    retained = new RetainedContent(
        [this] {
          ++builds;
          return new QLabel(QStringLiteral("message body"));
        },
        30s, &clock);
    pageColumn->addWidget(retained);
    column->addWidget(page);
    window.resize(400, 300);
    window.show();
    QApplication::processEvents();
  }
  void hidePage() {
    page->hide();
    QApplication::processEvents();
  }
  void showPage() {
    page->show();
    QApplication::processEvents();
  }

  FakeClock clock;
  QWidget window;
  QWidget* page = nullptr;
  RetainedContent* retained = nullptr;
  int builds = 0;
};

TEST_F(RetainedContentTest, HiddenForItsRetentionTheContentGoesAndComesBackWhenShown) {
  ASSERT_EQ(builds, 1);
  QWidget* first = retained->content();
  hidePage();
  EXPECT_TRUE(retained->releasePending());
  clock.advance(29s);
  showPage();
  EXPECT_TRUE(retained->retained());
  EXPECT_EQ(retained->content(), first);
  EXPECT_EQ(builds, 1);

  // Hidden, shown after 10 s, hidden again: the full retention again.
  hidePage();
  clock.advance(10s);
  showPage();
  hidePage();
  clock.advance(29s);
  EXPECT_TRUE(retained->retained());
  clock.advance(1s);
  EXPECT_FALSE(retained->retained());
  EXPECT_EQ(retained->content()->objectName(), QStringLiteral("retained-content-empty"));
  showPage();
  EXPECT_TRUE(retained->retained());
  EXPECT_EQ(builds, 2);
}

TEST_F(RetainedContentTest, MemoryPressureReleasesOnlyHiddenContentAtOnce) {
  MemoryPressure::instance()->notify();
  QApplication::processEvents();
  EXPECT_TRUE(retained->retained());
  hidePage();
  MemoryPressure::instance()->notify();
  EXPECT_FALSE(retained->retained());
  EXPECT_FALSE(retained->releasePending());
  showPage();
  EXPECT_TRUE(retained->retained());
  EXPECT_EQ(builds, 2);
}

}  // namespace
}  // namespace kivo::ui
