#include "../kit_test_support.h"
#include "ui/kit/card.h"
#include "ui/kit/controls.h"
#include "ui/kit/divider.h"
#include "ui/kit/info_section.h"
#include "ui/kit/label.h"
#include "ui/kit/list_tile.h"
#include "ui/kit/panel.h"
#include "ui/kit/tag.h"
#include "ui/kit/tile_wrap.h"

#include <QLayout>

namespace kivo::ui::test {
namespace {

using CardsTest = KitTest;

TEST_F(CardsTest, StatusToneTable) {
  struct Case {
    const char* status;
    KivoTone tone;
  };
  const Case cases[] = {
      {"approved", KivoTone::success}, {"ApPrOvEd", KivoTone::success}, {"PAID", KivoTone::success},
      {"pending_approval", KivoTone::warning}, {"review", KivoTone::warning}, {"overdue", KivoTone::error},
      {"in_progress", KivoTone::blue}, {"in progress", KivoTone::neutral}, {"void", KivoTone::neutral},
      {"", KivoTone::neutral}, {" active", KivoTone::neutral},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tag::kivoStatusTone(QString::fromUtf8(c.status)), c.tone) << c.status;
}

TEST_F(CardsTest, ToneColoursComeFromTheThemeAndTokens) {
  const Theme& light = ThemeController::instance()->theme(Brightness::Light, true);
  const Theme& dark = ThemeController::instance()->theme(Brightness::Dark, true);
  EXPECT_EQ(tag::kivoToneColor(light, KivoTone::neutral), light.scheme.onSurfaceVariant);
  EXPECT_EQ(tag::kivoToneColor(light, KivoTone::primary), light.scheme.primary);
  EXPECT_EQ(tag::kivoToneColor(light, KivoTone::info), tag::kivoToneColor(light, KivoTone::blue));
  EXPECT_EQ(tag::kivoToneColor(dark, KivoTone::blue), QColor::fromRgba(0xFF6F9AE8));
  EXPECT_EQ(tag::kivoToneColor(light, KivoTone::amber), QColor::fromRgba(0xFFB58028));
}

TEST_F(CardsTest, TagsDrawInTheirTone) {
  KivoTag plain({QStringLiteral("Draft")});
  EXPECT_EQ(plain.params().tone, KivoTone::neutral);
  EXPECT_EQ(plain.color(), Theme::of(&plain).scheme.onSurfaceVariant);
  EXPECT_EQ(plain.accessibleName(), QStringLiteral("Draft"));
  EXPECT_GE(plain.sizeHint().height(), 20);
  KivoStatusTag overridden({QStringLiteral("rejected"), QStringLiteral("Rejected"), KivoTone::amber});
  EXPECT_EQ(overridden.color(), KivoTokens::light().amber);
  KivoStatusTag byStatus({QStringLiteral("Rejected"), QStringLiteral("Rejected"), std::nullopt});
  EXPECT_EQ(byStatus.color(), KivoTokens::light().error);
  // The tone's colour at 10 % fills the tag inside its outline.
  layoutAt(&byStatus, byStatus.sizeHint());
  const QColor fill = pixel(&byStatus, QPoint(3, byStatus.height() / 2));
  const QColor expected = lerpColor(byStatus.palette().color(QPalette::Window), KivoTokens::light().error, 0.10);
  EXPECT_NEAR(fill.red(), expected.red(), 3);
  EXPECT_NEAR(fill.green(), expected.green(), 3);
}

TEST_F(CardsTest, CardScopeIsSeenByContentOnly) {
  auto* inner = new QWidget;
  KivoCard card({inner, QMargins(16, 16, 16, 16)});
  EXPECT_TRUE(KivoCard::contains(inner));
  EXPECT_FALSE(KivoCard::contains(&card));
  auto* panelChild = new QWidget;
  KivoPanel panel({QStringLiteral("Panel"), {}, nullptr, panelChild, {}});
  EXPECT_TRUE(KivoCard::contains(panelChild));
  // A new child replaces the old one; the same child is kept.
  QPointer<QWidget> old(inner);
  card.setParams({inner, QMargins(4, 4, 4, 4)});
  EXPECT_FALSE(old.isNull());
  card.setParams({new QWidget, QMargins()});
  EXPECT_TRUE(old.isNull());
}

TEST_F(CardsTest, PanelPutsTrailingBesideTheHeadingFrom400Inside) {
  auto* button = new KitButton(QStringLiteral("common.add"), KitButton::Variant::Outlined);
  KivoPanel panel({QStringLiteral("Invoices"), QStringLiteral("Last 30 days"), button, new QWidget, {}});
  layoutAt(&panel, QSize(420, 300));
  QWidget* heading = panel.titleLabel()->parentWidget();
  // 420 wide: 388 inside the header's padding: stacked, 8 apart.
  EXPECT_EQ(button->x(), heading->x());
  EXPECT_EQ(button->y(), heading->geometry().bottom() + 1 + 8);
  layoutAt(&panel, QSize(440, 300));
  EXPECT_EQ(button->x(), heading->geometry().right() + 1 + 12);
  EXPECT_EQ(button->geometry().right(), panel.header()->width() - 16 - 1);
  EXPECT_EQ(panel.subtitleLabel()->fullText(), QStringLiteral("Last 30 days"));
}

TEST_F(CardsTest, InfoSectionDividersAndTitle) {
  auto tile = [](const char* t) {
    return new KitListTile({QString::fromUtf8(t), {}, {}, KitListTile::Variant::Plain, false, {}});
  };
  auto* a = tile("A");
  KivoInfoSection section({QString(), {a}, 56});
  EXPECT_TRUE(section.titleLabel()->parentWidget()->isHidden());
  EXPECT_EQ(section.dividerCount(), 0);
  EXPECT_EQ(section.layout()->contentsMargins().bottom(), 20);
  // Tiles inside take the section's 20 / 0 padding.
  EXPECT_EQ(a->contentPadding(), QMargins(20, 0, 20, 0));
  auto* b = tile("B");
  auto* c = tile("C");
  section.setParams({QStringLiteral("Account"), {a, b, c}, 56});
  EXPECT_EQ(section.dividerCount(), 2);
  EXPECT_FALSE(section.titleLabel()->parentWidget()->isHidden());
  const auto dividers = section.body()->findChildren<KitDivider*>();
  EXPECT_EQ(dividers.first()->indent(), 56);
  // A child left out is deleted, the kept ones survive.
  QPointer<QWidget> gone(b);
  section.setParams({QStringLiteral("Account"), {a, c}, 20});
  EXPECT_TRUE(gone.isNull());
  EXPECT_EQ(section.dividerCount(), 1);
}

TEST_F(CardsTest, TileWrapTwoPerLineOnNarrowWindows) {
  useMobile();
  QList<QWidget*> tiles;
  for (int i = 0; i < 3; ++i) {
    auto* t = new QWidget;
    t->setMinimumHeight(40);
    t->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    tiles << t;
  }
  KivoTileWrap wrap({tiles, 12, 12});
  layoutAt(&wrap, QSize(332, 300));
  EXPECT_EQ(tiles[0]->width(), 160);
  EXPECT_EQ(tiles[1]->width(), 160);
  EXPECT_EQ(tiles[2]->width(), 332);
  EXPECT_EQ(tiles[1]->x(), 172);
  EXPECT_EQ(tiles[2]->y(), tiles[0]->height() + 12);
  auto* fourth = new QWidget;
  wrap.setParams({tiles + QList<QWidget*>{fourth}, 12, 12});
  layoutAt(&wrap, QSize(332, 300));
  EXPECT_EQ(tiles[2]->width(), 160);
  EXPECT_EQ(fourth->width(), 160);
  // On a wide window tiles keep their own widths.
  for (QWidget* t : tiles) t->setFixedWidth(100);
  layoutAt(&wrap, QSize(700, 300));
  EXPECT_EQ(tiles[0]->width(), 100);
}

}  // namespace
}  // namespace kivo::ui::test
