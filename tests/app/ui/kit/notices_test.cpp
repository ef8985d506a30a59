#include "core/i18n/text.h"
#include "../kit_test_support.h"
#include "ui/theme/icons.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/notices.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace kivo::ui::test {
namespace {

using NoticesTest = KitTest;

TEST_F(NoticesTest, EmptyMessageTakesNoSpaceWhateverElseIsGiven) {
  QWidget page;
  auto* column = new QVBoxLayout(&page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* notice = new Notice({QString(), NoticeTone::error, [] {}, new KitButton(QStringLiteral("a"), KitButton::Variant::Text), std::nullopt});
  auto* below = new QWidget;
  below->setFixedHeight(10);
  column->addWidget(notice);
  column->addWidget(below);
  column->addStretch();
  layoutAt(&page, QSize(400, 200));
  EXPECT_FALSE(notice->isVisible());
  EXPECT_EQ(below->y(), 0);
  notice->setParams({QStringLiteral("Could not load"), NoticeTone::warning, {}, nullptr, std::nullopt});
  layoutAt(&page, QSize(400, 200));
  EXPECT_TRUE(notice->isVisible());
  EXPECT_GT(below->y(), 0);
}

TEST_F(NoticesTest, LinesAreResolvedOneByOneAndToneSetsTheColours) {
  // A keyed text on the first line shows through the translations; the plain
  // second line stays as written.
  const QString keyed = QStringLiteral("errors.load") + QChar(0x1F) + QStringLiteral("{\"n\":1}");
  Notice notice({keyed + QStringLiteral("\nserver said <b>no</b>"), NoticeTone::warning, {}, nullptr, std::nullopt});
  EXPECT_EQ(notice.shownText(), i18n::text(keyed) + QStringLiteral("\nserver said <b>no</b>"));
  EXPECT_EQ(notice.accessibleName(), notice.shownText());
  EXPECT_EQ(notice.colour(), KivoTokens::light().amber);
  EXPECT_EQ(notice.toneIcon()->glyph(), QStringLiteral("error_outline"));
  EXPECT_EQ(notice.toneIcon()->iconSize(), 16);
  EXPECT_EQ(notice.layout()->contentsMargins(), QMargins(8, 8, 8, 8));
  EXPECT_TRUE(notice.retryButton()->isHidden());
  notice.setParams({QStringLiteral("Saved"), NoticeTone::success, {}, nullptr, QMargins()});
  EXPECT_EQ(notice.colour(), KivoTokens::light().success);
  EXPECT_EQ(notice.toneIcon()->glyph(), QStringLiteral("check_circle"));
  EXPECT_EQ(notice.layout()->contentsMargins(), QMargins());
  EXPECT_EQ(toString(NoticeTone::error), QStringLiteral("NoticeTone.error"));
  useMobile();
  notice.setParams({QStringLiteral("Saved"), NoticeTone::error, {}, nullptr, std::nullopt});
  EXPECT_EQ(notice.layout()->contentsMargins(), QMargins(12, 12, 12, 12));
  EXPECT_EQ(notice.toneIcon()->iconSize(), 20);
  EXPECT_EQ(notice.colour(), KivoTokens::light().error);
}

TEST_F(NoticesTest, ActionComesBeforeRetryAndRetryCallsBack) {
  int retries = 0;
  auto* action = new KitButton(QStringLiteral("common.details"), KitButton::Variant::Text);
  Notice notice({QStringLiteral("Failed"), NoticeTone::error, [&] { ++retries; }, action, std::nullopt});
  layoutAt(&notice, QSize(500, 60));
  EXPECT_LT(action->x(), notice.retryButton()->x());
  EXPECT_EQ(notice.retryButton()->toolTip(), i18n::text(QStringLiteral("common.retry")));
  notice.retryButton()->click();
  EXPECT_EQ(retries, 1);
  // The notice's box is the tone at 13 %.
  const QColor fill = pixel(notice.box(), QPoint(notice.box()->width() / 2, 2));
  const QColor bg = notice.palette().color(QPalette::Window);
  const QColor expected = lerpColor(bg, KivoTokens::light().error, 0.13);
  EXPECT_NEAR(fill.red(), expected.red(), 3);
  EXPECT_NEAR(fill.green(), expected.green(), 3);
}

TEST_F(NoticesTest, EmptyStateDesktopForm) {
  auto* action = new KitButton(QStringLiteral("common.add"), KitButton::Variant::Filled);
  EmptyState empty({QStringLiteral("No invoices"), QString(), QStringLiteral("receipt"), false, action});
  layoutAt(&empty, QSize(600, 500));
  ASSERT_NE(empty.disc(), nullptr);
  EXPECT_EQ(empty.disc()->size(), QSize(48, 48));
  EXPECT_EQ(empty.glyphView()->glyph(), QStringLiteral("receipt"));
  EXPECT_EQ(empty.glyphView()->color(), KivoTokens::light().mutedText);
  EXPECT_TRUE(empty.messageLabel()->isHidden());
  const int titleBottom = empty.titleLabel()->mapTo(&empty, QPoint(0, empty.titleLabel()->height())).y();
  EXPECT_EQ(action->mapTo(&empty, QPoint(0, 0)).y(), titleBottom + 16);
  EXPECT_EQ(empty.titleLabel()->font().weight(), QFont::DemiBold);
  empty.setParams({QStringLiteral("No results"), QStringLiteral("Try other words"), QStringLiteral("receipt"), true, nullptr});
  EXPECT_EQ(empty.glyphView()->glyph(), QStringLiteral("search"));
  EXPECT_FALSE(empty.messageLabel()->isHidden());
  // The message stands centred, at most 448 wide.
  layoutAt(&empty, QSize(600, 500));
  EXPECT_EQ(empty.messageLabel()->width(), 448);
  EXPECT_EQ(empty.messageLabel()->mapTo(&empty, QPoint(0, 0)).x(), (600 - 448) / 2);
}

TEST_F(NoticesTest, EmptyStateMobileFormPicksIllustrationAndSize) {
  useMobile();
  struct Case {
    const char* title;
    bool search;
    int height;
    bool searchLook;
    int artHeight;
  };
  const Case cases[] = {
      {"Nothing MATCHES", false, 800, true, 136}, {"No person found", false, 800, true, 136},
      {"No tasks yet", false, 800, false, 136}, {"No tasks yet", true, 800, true, 136},
      {"No tasks yet", false, 400, false, 78},
  };
  for (const Case& c : cases) {
    EmptyState empty({QString::fromUtf8(c.title), QString(), QStringLiteral("task"), c.search, nullptr});
    layoutAt(&empty, QSize(390, c.height));
    ASSERT_NE(empty.illustration(), nullptr) << c.title;
    EXPECT_EQ(empty.searchLook(), c.searchLook) << c.title;
    EXPECT_EQ(empty.badge() != nullptr, !c.searchLook) << c.title;
    EXPECT_EQ(empty.illustration()->height(), c.artHeight) << c.title;
    EXPECT_FALSE(empty.messageLabel()->isHidden());  // shown also when empty
  }
}

TEST_F(NoticesTest, AccentIconBoxByLayout) {
  AccentIcon icon({QStringLiteral("bookmark"), QColor::fromRgba(0xFFB58028), 44});
  EXPECT_EQ(icon.size(), QSize(32, 32));
  useMobile();
  QApplication::processEvents();
  EXPECT_EQ(icon.size(), QSize(44, 44));
  const QColor centre = pixel(&icon, QPoint(2, 22));
  const QColor expected = lerpColor(icon.palette().color(QPalette::Window), QColor::fromRgba(0xFFB58028), 0.12);
  EXPECT_NEAR(centre.red(), expected.red(), 3);
}

TEST_F(NoticesTest, BirthdayHatPaintsItsThreeShapes) {
  QImage img(48, 48, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  paintBirthdayHat(&p, QRectF(0, 0, 48, 48));
  p.end();
  EXPECT_EQ(img.pixelColor(24, 5), QColor::fromRgba(0xFFC15B47));    // pompom
  EXPECT_EQ(img.pixelColor(12, 32), QColor::fromRgba(0xFFF5A524));   // hat
  EXPECT_EQ(img.pixelColor(24, 18), QColor::fromRgba(0xFFFF7A45));   // stripe
  EXPECT_EQ(img.pixelColor(2, 45).alpha(), 0);
}

}  // namespace
}  // namespace kivo::ui::test
