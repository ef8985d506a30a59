// How views find their translations and hear about changes.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>
#include <QWidget>

#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/storage/memory_store.h"
#include "support/test_support.h"

namespace kivo {
namespace {

using test::await;

class TranslationsScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedLocale_ = QLocale();
    await(store->write(QStringLiteral("app.i18n.de"), QStringLiteral(R"({"common.cancel": "Abbrechen"})")));
    await(store->write(QStringLiteral("app.i18n.fr"), QStringLiteral(R"({"common.cancel": "Annuler"})")));
  }
  void TearDown() override { QLocale::setDefault(savedLocale_); }

  std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();

 private:
  QLocale savedLocale_;
};

TEST_F(TranslationsScopeTest, TheNearestScopeAnswersAndEnglishOutsideAny) {
  Translations german(store, QStringLiteral("app"));
  Translations french(store, QStringLiteral("app"));
  await(german.load(QStringLiteral("de")));
  await(french.load(QStringLiteral("fr")));

  QWidget window;
  auto* page = new QWidget(&window);
  auto* dialog = new QWidget(page);
  auto* button = new QLabel(dialog);
  auto* sibling = new QLabel(page);
  QObject loose;

  EXPECT_EQ(&TranslationsScope::of(nullptr), &Translations::english());
  EXPECT_EQ(&TranslationsScope::of(button), &Translations::english());
  EXPECT_EQ(TranslationsScope::maybeOf(button), nullptr);
  EXPECT_EQ(TranslationsScope::of(&loose)(QStringLiteral("common.cancel")), QStringLiteral("Cancel"));

  new TranslationsScope(&window, &german);
  auto* inner = new TranslationsScope(dialog, &french);
  EXPECT_EQ(&TranslationsScope::of(&window), &german);
  EXPECT_EQ(&TranslationsScope::of(sibling), &german);
  EXPECT_EQ(&TranslationsScope::of(dialog), &french);
  EXPECT_EQ(TranslationsScope::of(button)(QStringLiteral("common.cancel")), QStringLiteral("Annuler"));

  delete inner;
  EXPECT_EQ(TranslationsScope::maybeOf(button), &german);
}

TEST_F(TranslationsScopeTest, AScopeWhoseTranslationsAreGoneIsPassedOver) {
  Translations german(store, QStringLiteral("app"));
  QWidget window;
  auto* child = new QWidget(&window);
  new TranslationsScope(&window, &german);
  {
    Translations shortLived(store, QStringLiteral("app"));
    new TranslationsScope(child, &shortLived);
    EXPECT_EQ(TranslationsScope::maybeOf(child), &shortLived);
  }
  EXPECT_EQ(TranslationsScope::maybeOf(child), &german);
}

TEST_F(TranslationsScopeTest, WatchingViewsShowTheirTextsAgainAfterEveryChange) {
  Translations translations(store, QStringLiteral("app"));
  QWidget window;
  new TranslationsScope(&window, &translations);
  auto* label = new QLabel(&window);
  int calls = 0;
  TranslationsScope::watch(label, [label, &calls] {
    ++calls;
    label->setText(TranslationsScope::of(label)(QStringLiteral("common.cancel")));
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(label->text(), QStringLiteral("Cancel"));

  await(translations.load(QStringLiteral("de")));
  EXPECT_EQ(label->text(), QStringLiteral("Abbrechen"));
  await(translations.load(QStringLiteral("fr")));
  EXPECT_EQ(label->text(), QStringLiteral("Annuler"));
  EXPECT_EQ(calls, 3);

  // A view that reads the current language through i18n::text hears the
  // current instance going away too.
  auto* plain = new QLabel(&window);
  TranslationsScope::watch(plain, [plain] { plain->setText(i18n::text(QStringLiteral("common.cancel"))); });
  EXPECT_EQ(plain->text(), QStringLiteral("Annuler"));
  {
    Translations other(store, QStringLiteral("app"));
    await(other.load(QStringLiteral("de")));
    EXPECT_EQ(plain->text(), QStringLiteral("Abbrechen"));
  }
  EXPECT_EQ(plain->text(), QStringLiteral("Cancel"));  // english() again

  // A destroyed view is not called any more.
  const int before = calls;
  delete label;
  await(translations.load(QStringLiteral("de")));
  EXPECT_EQ(calls, before);
}

}  // namespace
}  // namespace kivo
