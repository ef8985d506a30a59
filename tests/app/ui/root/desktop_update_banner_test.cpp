// The update banner over a scripted plug-in: when the strip shows and what
// it says, that the content keeps its place, and that nothing reaches the
// content while the update restarts.
#include "ui/root/desktop_update_banner.h"

#include "../kit_test_support.h"
#include "core/i18n/translations.h"
#include "desktop_updates_rig.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace kivo::ui {
namespace {

using kivo::test::DesktopUpdatesRig;

class DesktopUpdateBannerTest : public test::KitTest {
 protected:
  DesktopUpdateBannerTest() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    field = new QLineEdit(page);
    field->setObjectName(QStringLiteral("content-field"));
    action = new QPushButton(QStringLiteral("Act"), page);
    column->addWidget(field);
    column->addWidget(action);
    column->addStretch(1);
    QObject::connect(action, &QPushButton::clicked, [this] { ++actions; });
    banner.setChild(page);
    layoutAt(&banner, QSize(900, 600));
  }

  DesktopUpdatesRig rig;
  DesktopUpdateBanner banner{&rig.updates};
  QLineEdit* field;
  QPushButton* action;
  int actions = 0;
};

TEST_F(DesktopUpdateBannerTest, ShowsTheStripForAvailableReadyAndRestarting) {
  struct Case {
    const char* phase;
    QString error;
    bool shown;
    QString text;
    QString button;
    bool enabled;
  };
  const Translations& t = Translations::english();
  const QString version = QStringLiteral("2.0");
  QCborMap args;
  args.insert(QStringLiteral("version"), version);
  const QList<Case> cases = {
      {"unavailable", {}, false, {}, {}, false},
      {"idle", {}, false, {}, {}, false},
      {"checking", {}, false, {}, {}, false},
      {"current", {}, false, {}, {}, false},
      {"downloading", {}, false, {}, {}, false},
      {"verifying", {}, false, {}, {}, false},
      {"error", QStringLiteral("Updates are temporarily unavailable. Try again later."), false, {}, {}, false},
      {"available", {}, true, t(QStringLiteral("desktopUpdates.availableBanner"), args), QStringLiteral("desktopUpdates.review"), true},
      {"ready", {}, true, QStringLiteral("Kivo 2.0 is ready to install"), QStringLiteral("desktopUpdates.restart"), true},
      {"ready", QStringLiteral("desktopUpdates.finishCall"), true, QStringLiteral("Finish your call before restarting to update."),
       QStringLiteral("desktopUpdates.restart"), true},
      {"ready", QStringLiteral("A text of the plug-in"), true, QStringLiteral("A text of the plug-in"),
       QStringLiteral("desktopUpdates.restart"), true},
      {"restarting", {}, true, t(QStringLiteral("desktopUpdates.saving")), QStringLiteral("desktopUpdates.restart"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.phase) + " " + c.error.toStdString());
    rig.publish(QLatin1String(c.phase), version, c.error);
    EXPECT_EQ(banner.strip() != nullptr, c.shown);
    if (!c.shown) continue;
    EXPECT_EQ(banner.text()->fullText(), c.text);
    EXPECT_EQ(banner.button()->textKey(), c.button);
    EXPECT_EQ(banner.button()->isEnabled(), c.enabled);
  }
}

TEST_F(DesktopUpdateBannerTest, TheContentKeepsItsPlaceAndStateWhenTheStripComesAndGoes) {
  QTest::keyClicks(field, QStringLiteral("draft"));
  QWidget* page = banner.child();
  rig.publish(QStringLiteral("ready"));
  ASSERT_NE(banner.strip(), nullptr);
  EXPECT_EQ(banner.child(), page);
  EXPECT_EQ(page->parentWidget(), banner.content());
  EXPECT_EQ(banner.content()->objectName(), QStringLiteral("desktop-update-content"));
  // The strip sits above the content, which fills the rest.
  EXPECT_GE(banner.content()->geometry().top(), banner.strip()->geometry().bottom());
  EXPECT_EQ(banner.content()->geometry().bottom(), banner.rect().bottom());
  rig.publish(QStringLiteral("idle"));
  EXPECT_EQ(field->text(), QStringLiteral("draft"));
  EXPECT_EQ(page->parentWidget(), banner.content());
}

TEST_F(DesktopUpdateBannerTest, PressingTheButtonInstallsOrReviews) {
  rig.publish(QStringLiteral("ready"));
  rig.calls.clear();
  QTest::mouseClick(banner.button(), Qt::LeftButton);
  rig.settle();
  EXPECT_EQ(rig.calls, QStringList{QStringLiteral("install")});
}

TEST_F(DesktopUpdateBannerTest, WhileRestartingTheContentTakesNoInput) {
  rig.publish(QStringLiteral("ready"));
  field->setFocus();
  rig.publish(QStringLiteral("restarting"));
  EXPECT_TRUE(banner.blocking());
  EXPECT_FALSE(field->hasFocus());
  QTest::mouseClick(action, Qt::LeftButton);
  QTest::mouseClick(field, Qt::LeftButton);
  QTest::keyClicks(field, QStringLiteral("lost"));
  QTest::mouseClick(banner.button(), Qt::LeftButton);
  rig.settle();
  EXPECT_EQ(actions, 0);
  EXPECT_TRUE(field->text().isEmpty());
  EXPECT_FALSE(banner.button()->isEnabled());
  EXPECT_FALSE(rig.calls.contains(QStringLiteral("install")));
  // The content looks as it did: not disabled.
  EXPECT_TRUE(field->isEnabled());

  // A refused preparation makes the update ready again: input is back.
  rig.publish(QStringLiteral("ready"), QStringLiteral("2.0"), QStringLiteral("desktopUpdates.finishCall"));
  EXPECT_FALSE(banner.blocking());
  QTest::mouseClick(action, Qt::LeftButton);
  QTest::keyClicks(field, QStringLiteral("kept"));
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(field->text(), QStringLiteral("kept"));
}

TEST_F(DesktopUpdateBannerTest, WithoutUpdatesOnlyTheContentShows) {
  DesktopUpdateBanner bare(nullptr);
  auto* child = new QWidget;
  bare.setChild(child);
  layoutAt(&bare, QSize(400, 300));
  EXPECT_EQ(bare.strip(), nullptr);
  EXPECT_EQ(child->parentWidget(), bare.content());
}

}  // namespace
}  // namespace kivo::ui
