// The upgrade recovery page over a store holding (or not) the recovery
// record: the drafts' cards, the unsent-writes notice, the empty state, an
// unreadable record, and copying a draft. The page never writes.
#include "features/upgrade_recovery/upgrade_recovery_screen.h"

#include "app/core/session/session_test_support.h"
#include "core/auth/auth_controller.h"
#include "core/i18n/translations.h"
#include "features/feature_modules.h"
#include "support/test_support.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/notices.h"
#include "ui/shell/module_registry.h"

#include <gtest/gtest.h>
#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

namespace kivo::features::upgrade_recovery_test {

using Phase = UpgradeRecoveryScreen::Phase;

struct Shown {
  Phase phase;
  QString notice;  // empty: none
  bool empty = false;
  QStringList titles;
  QStringList texts;
};

class UpgradeRecoveryScreenTest : public ::testing::Test {
 protected:
  Shown open(const std::optional<QString>& record, bool failRead = false) {
    store->memory.clearScope(QString());
    if (record) test::await(store->memory.write(AuthController::kRecoveryKey, *record));
    store->failReads = failRead;
    store->writes = 0;
    screen = new UpgradeRecoveryScreen(store, host);
    host->resize(900, 700);
    host->show();
    if (screen->phase() == Phase::Reading) {
      QSignalSpy loaded(screen, &UpgradeRecoveryScreen::loaded);
      EXPECT_TRUE(loaded.wait(2000));
    }
    Shown shown{screen->phase()};
    if (auto* notice = screen->findChild<ui::Notice*>(QStringLiteral("recovery-pending"))) shown.notice = notice->shownText();
    shown.empty = screen->findChild<ui::EmptyState*>(QStringLiteral("recovery-empty")) != nullptr;
    for (int i = 1;; ++i) {
      auto* title = screen->findChild<ui::Label*>(QStringLiteral("recovery-draft-title-%1").arg(i));
      if (!title) break;
      shown.titles << title->fullText();
      shown.texts << screen->findChild<ui::Label*>(QStringLiteral("recovery-draft-text-%1").arg(i))->fullText();
    }
    return shown;
  }
  void TearDown() override { delete host; }

  std::shared_ptr<test::SwitchableStore> store = std::make_shared<test::SwitchableStore>();
  ui::MessageBarHost* host = new ui::MessageBarHost;
  UpgradeRecoveryScreen* screen = nullptr;
};

TEST_F(UpgradeRecoveryScreenTest, ShowsWhatTheRecordHolds) {
  const Translations& t = Translations::current();
  const QString pending3 = t(QStringLiteral("identity.pendingActions"), {{QStringLiteral("count"), 3}});
  struct Case {
    const char* name;
    std::optional<QString> record;
    bool failRead;
    Phase phase;
    QString notice;
    bool empty;
    QStringList texts;
  } cases[] = {
      {"no record", std::nullopt, false, Phase::Shown, {}, true, {}},
      {"two drafts and three unsent writes",
       R"({"accountIds": ["a"], "drafts": [{"conversation": 4, "text": "Hello"}, {"conversation": 5, "text": "Later"}], "pendingWrites": 3})",
       false, Phase::Shown, pending3, false, {QStringLiteral("Hello"), QStringLiteral("Later")}},
      {"a draft without text", R"({"drafts": [{"conversation": 4}], "pendingWrites": 0})", false, Phase::Shown, {},
       false, {QString()}},
      {"drafts not a list", R"({"drafts": "x"})", false, Phase::Shown, {}, true, {}},
      {"not JSON", R"({"drafts": [)", false, Phase::Failed, {}, false, {}},
      {"not an object", R"([1])", false, Phase::Failed, {}, false, {}},
      {"the store fails", std::nullopt, true, Phase::Failed, {}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Shown shown = open(c.record, c.failRead);
    EXPECT_EQ(shown.phase, c.phase);
    EXPECT_EQ(shown.notice, c.notice);
    EXPECT_EQ(shown.empty, c.empty);
    EXPECT_EQ(shown.texts, c.texts);
    for (int i = 0; i < shown.titles.size(); ++i)
      EXPECT_EQ(shown.titles[i], t(QStringLiteral("identity.savedDraft"), {{QStringLiteral("number"), i + 1}}));
    auto* error = screen->findChild<ui::Label*>(QStringLiteral("recovery-error"));
    EXPECT_EQ(error != nullptr, c.phase == Phase::Failed);
    if (error) {
      EXPECT_EQ(error->fullText(), t(QStringLiteral("identity.recoveryError")));
    }
    EXPECT_EQ(store->writes, 0);
    delete screen;
  }
}

TEST_F(UpgradeRecoveryScreenTest, CopyPutsTheDraftOnTheClipboard) {
  open(QStringLiteral(R"({"drafts": [{"text": "First"}, {"conversation": 9}]})"));
  ASSERT_EQ(screen->copyButtons().size(), 2);
  QTest::mouseClick(screen->copyButtons()[0], Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("First"));
  ASSERT_NE(ui::MessageBar::current(screen), nullptr);
  EXPECT_EQ(ui::MessageBar::current(screen)->text(), Translations::current()(QStringLiteral("identity.draftCopied")));
  QTest::mouseClick(screen->copyButtons()[1], Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
}

TEST(UpgradeRecoveryModule, IsRegisteredUnderItsName) {
  ui::ModuleRegistry registry;
  EXPECT_TRUE(registry.isPlaceholder(QStringLiteral("UpgradeRecoveryScreen")));
  features::registerModules(registry);
  EXPECT_FALSE(registry.isPlaceholder(QStringLiteral("UpgradeRecoveryScreen")));
  std::unique_ptr<QWidget> page(registry.create(QStringLiteral("UpgradeRecoveryScreen"), {}));
  EXPECT_NE(qobject_cast<UpgradeRecoveryScreen*>(page.get()), nullptr);
}

}  // namespace kivo::features::upgrade_recovery_test
