// The add action draws its icon at the size it was given, as a filled
// button and as an icon button.
#include "../kit_test_support.h"
#include "ui/kit/add_action.h"
#include "ui/kit/controls.h"

#include <QVBoxLayout>

namespace kivo::ui::test {
namespace {

class AddActionTest : public KitTest {};

TEST_F(AddActionTest, BothFormsUseTheIconSize) {
  // Outside a bar: the filled button.
  KivoAddAction plain({QStringLiteral("New"), [] {}});
  KivoAddAction large({QStringLiteral("New"), [] {}, QStringLiteral("add"), 28});
  auto* filled = qobject_cast<KitButton*>(large.button());
  ASSERT_TRUE(filled);
  EXPECT_EQ(filled->params().iconSize, 28);
  EXPECT_EQ(qobject_cast<KitButton*>(plain.button())->params().iconSize, 0);
  EXPECT_GT(filled->sizeHint().width(), plain.button()->sizeHint().width());

  // In a bar on a narrow window: the icon button, grown to hold the icon.
  useMobile();
  QWidget window;
  auto* bar = new KivoBarScope(&window);
  new QVBoxLayout(bar);
  auto* small = new KivoAddAction({QStringLiteral("New"), [] {}}, bar);
  auto* big = new KivoAddAction({QStringLiteral("New"), [] {}, QStringLiteral("add"), 40}, bar);
  bar->layout()->addWidget(small);
  bar->layout()->addWidget(big);
  layoutAt(&window, {400, 300});
  ASSERT_TRUE(big->iconOnly());
  auto* icon = qobject_cast<KitIconButton*>(big->button());
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->params().iconSize, 40);
  EXPECT_GE(icon->sizeHint().width(), 40);
  EXPECT_GT(icon->sizeHint().width(), small->button()->sizeHint().width());
  // A new label keeps the size.
  big->setParams({QStringLiteral("Add"), [] {}, QStringLiteral("add"), 40});
  EXPECT_EQ(qobject_cast<KitIconButton*>(big->button())->params().iconSize, 40);
}

}  // namespace
}  // namespace kivo::ui::test
