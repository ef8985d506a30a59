// The workspace welcome card: its arrangement by width and text scale, the
// identity row, the avatar button that opens the accounts, and the drawing
// in both themes.
#include "ui/shell/workspace_welcome.h"

#include "../kit_test_support.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/media/avatar.h"
#include "ui/shell/workspace_illustration.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QTest>

namespace kivo::ui {
namespace {

class WorkspaceWelcomeTest : public test::KitTest {
 protected:
  WorkspaceWelcome* card(WorkspaceWelcome::Params p, int width) {
    holder = std::make_unique<WorkspaceWelcome>(std::move(p));
    layoutAt(holder.get(), QSize(width, holder->heightForWidth(width)));
    return holder.get();
  }
  static WorkspaceWelcome::Params dana() {
    return {QStringLiteral("Dana Demo"), QStringLiteral("demo@kivo.test"), {}, {}};
  }
  static bool near(const QColor& a, const QColor& b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
  }
  std::unique_ptr<WorkspaceWelcome> holder;
};

TEST_F(WorkspaceWelcomeTest, TheWidthAndTextScaleChooseTheArrangement) {
  enum class Form { Wide, Compact, Stacked };
  struct Case {
    int width;
    double scale;
    Form form;
    QSize box;
  };
  const Case cases[] = {
      {900, 1.0, Form::Wide, {340, 194}},    {620, 1.0, Form::Wide, {340, 194}},
      {619, 1.0, Form::Compact, {130, 104}}, {310, 1.0, Form::Compact, {130, 104}},
      {309, 1.0, Form::Stacked, {190, 116}},
      // A 14-unit text above 19 units stacks even a wide card, which keeps
      // its large drawing above the greeting; 1.35 keeps it at 18.9.
      {900, 1.5, Form::Stacked, {340, 194}}, {900, 1.35, Form::Wide, {340, 194}},
      {500, 1.5, Form::Stacked, {190, 116}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " at " << c.scale);
    LayoutEnvironment::instance()->setTextScale(c.scale);
    WorkspaceWelcome* w = card(dana(), c.width);
    EXPECT_EQ(w->compactForm(), c.width < 620);
    EXPECT_EQ(w->stackedForm(), c.form == Form::Stacked);
    const QRect drawing = w->illustration()->geometry();
    const QRect greeting = w->greeting()->geometry();
    EXPECT_EQ(drawing.size(), c.box);
    // Everything lies inside the card.
    for (QWidget* part : {static_cast<QWidget*>(w->greeting()), static_cast<QWidget*>(w->avatarButton()),
                          static_cast<QWidget*>(w->nameLabel()), static_cast<QWidget*>(w->illustration())})
      EXPECT_TRUE(w->rect().contains(part->geometry())) << part->objectName().toStdString();
    // The hint only in the wide arrangement.
    EXPECT_EQ(w->hint()->isVisible(), c.form == Form::Wide);
    switch (c.form) {
      case Form::Wide:
      case Form::Compact:
        // The greeting beside the drawing, which keeps the right edge.
        EXPECT_LT(greeting.right(), drawing.left());
        EXPECT_GE(greeting.bottom(), drawing.top());
        break;
      case Form::Stacked:
        EXPECT_LT(drawing.bottom(), greeting.top());
        EXPECT_GT(drawing.left(), greeting.left()) << "at the right end of its line";
        break;
    }
    EXPECT_EQ(w->illustration()->geometry().right() + (c.width < 620 ? 16 : 24), c.width - 1);
    // The identity row under the greeting; the name beside the avatar.
    EXPECT_GT(w->avatarButton()->geometry().top(), greeting.bottom());
    EXPECT_GT(w->nameLabel()->geometry().left(), w->avatarButton()->geometry().right());
    EXPECT_EQ(w->avatar()->params().size, c.width < 620 ? 36 : 34);
    // The greeting is larger on the wide card.
    EXPECT_EQ(w->greeting()->font().pixelSize(), qRound((c.width < 620 ? 20 : 24) * c.scale));
  }
}

TEST_F(WorkspaceWelcomeTest, ResizingAcrossTheLimitsRearrangesTheSameCard) {
  WorkspaceWelcome* w = card(dana(), 900);
  QWidget* greeting = w->greeting();
  for (const int width : {619, 309, 700}) {
    w->resize(width, w->heightForWidth(width));
    QApplication::processEvents();
    EXPECT_EQ(w->compactForm(), width < 620);
    EXPECT_EQ(w->stackedForm(), width < 310);
    EXPECT_EQ(w->illustration()->size(), WorkspaceWelcome::illustrationBox(width < 620, width < 310));
  }
  EXPECT_EQ(w->greeting(), greeting);
}

TEST_F(WorkspaceWelcomeTest, TheIdentityRowAndTheAvatarButton) {
  QList<QWidget*> anchors;
  auto p = dana();
  p.onSwitchWorkspace = [&](QWidget* anchor) { anchors << anchor; };
  WorkspaceWelcome* w = card(p, 900);
  EXPECT_EQ(w->greeting()->fullText(), "Welcome back");
  EXPECT_EQ(w->nameLabel()->fullText(), "Dana Demo");
  EXPECT_TRUE(w->emailLabel()->isVisible());
  EXPECT_GT(w->emailLabel()->geometry().top(), w->nameLabel()->geometry().top());
  EXPECT_EQ(w->avatar()->params().name, "Dana Demo");
  EXPECT_EQ(w->avatarButton()->toolTip(), "Switch account");
  EXPECT_EQ(w->avatarButton()->accessibleName(), "Switch account");

  QTest::mouseClick(w->avatarButton(), Qt::LeftButton, {}, w->avatarButton()->rect().center());
  w->avatarButton()->setFocus();
  QTest::keyClick(w->avatarButton(), Qt::Key_Space);
  EXPECT_EQ(anchors, (QList<QWidget*>{w->avatarButton(), w->avatarButton()}));

  // An empty e-mail leaves the name alone, centred on the avatar.
  p.email.clear();
  w->setParams(p);
  QApplication::processEvents();
  EXPECT_FALSE(w->emailLabel()->isVisible());
  EXPECT_LE(std::abs(w->nameLabel()->geometry().center().y() - w->avatarButton()->geometry().center().y()), 1);

  // Without a switcher the avatar does nothing.
  p.onSwitchWorkspace = {};
  w->setParams(p);
  EXPECT_FALSE(w->avatarButton()->isEnabled());
  QTest::mouseClick(w->avatarButton(), Qt::LeftButton, {}, w->avatarButton()->rect().center());
  EXPECT_EQ(anchors.size(), 2);
}

TEST_F(WorkspaceWelcomeTest, TheCardAndItsDrawingFollowTheTheme) {
  struct Case {
    ThemeMode mode;
    QColor topLeft, bottomRight, windowCard;
  };
  for (const Case& c : {Case{ThemeMode::Light, QColor(0xFF, 0xEF, 0xEB), QColor(0xFF, 0xF9, 0xF4), Qt::white},
                        Case{ThemeMode::Dark, QColor(0x39, 0x2A, 0x2B), QColor(0x25, 0x25, 0x29),
                             QColor(0x2A, 0x26, 0x28)}}) {
    SCOPED_TRACE(c.mode == ThemeMode::Dark ? "dark" : "light");
    ThemeController::instance()->setThemeMode(c.mode);
    WorkspaceWelcome* w = card(dana(), 900);
    const QImage shot = w->grab().toImage();
    // The diagonal gradient, inside the rounded corners.
    EXPECT_TRUE(near(shot.pixelColor(8, 8), c.topLeft, 6)) << shot.pixelColor(8, 8).name().toStdString();
    EXPECT_TRUE(near(shot.pixelColor(w->width() - 9, w->height() - 9), c.bottomRight, 6));
    EXPECT_EQ(w->illustration()->dark(), c.mode == ThemeMode::Dark);
    // The drawing's window is filled with the card colour: canvas (200, 105)
    // lies between its heading and its tiles.
    WorkspaceIllustration* drawing = w->illustration();
    const QRectF canvas = drawing->drawingRect();
    const qreal scale = canvas.width() / WorkspaceIllustration::kCanvasWidth;
    const QPoint inWindow = (canvas.topLeft() + QPointF(200, 105) * scale).toPoint();
    EXPECT_TRUE(near(drawing->grab().toImage().pixelColor(inWindow), c.windowCard));
  }
}

TEST_F(WorkspaceWelcomeTest, TheDrawingIsRenderedOnceAndHiddenFromAssistiveTechnology) {
  WorkspaceIllustration drawing(false);
  layoutAt(&drawing, QSize(340, 194));
  drawing.repaint();
  drawing.repaint();
  EXPECT_EQ(drawing.renders(), 1);
  // Fitted into the box: the 360 x 220 canvas scaled by 194 / 220, centred.
  EXPECT_NEAR(drawing.drawingRect().width(), 360 * 194 / 220.0, 0.01);
  EXPECT_NEAR(drawing.drawingRect().left(), (340 - 360 * 194 / 220.0) / 2, 0.01);
  drawing.setDark(false);
  drawing.repaint();
  EXPECT_EQ(drawing.renders(), 1);
  drawing.setDark(true);
  drawing.repaint();
  EXPECT_EQ(drawing.renders(), 2);

  EXPECT_TRUE(drawing.testAttribute(Qt::WA_TransparentForMouseEvents));
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&drawing);
  ASSERT_NE(accessible, nullptr);
  EXPECT_TRUE(accessible->state().invisible);
  EXPECT_EQ(accessible->role(), QAccessible::NoRole);
}

}  // namespace
}  // namespace kivo::ui
