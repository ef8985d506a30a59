#include "core/chat_display/chat_display_preference.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "core/session/shared_completion.h"

#include "app/core/session/gated_store.h"
#include "app/core/session/session_test_support.h"
#include "support/test_support.h"

namespace kivo {
namespace {

TEST(ChatDisplayPreferenceTest, ModeKeys) {
  EXPECT_EQ(chat_display::labelKey(ChatDisplayMode::compact), QStringLiteral("chat.displayCompact"));
  EXPECT_EQ(chat_display::labelKey(ChatDisplayMode::expanded), QStringLiteral("chat.displayExpanded"));
  EXPECT_EQ(chat_display::descriptionKey(ChatDisplayMode::compact), QStringLiteral("chat.displayCompactHint"));
  EXPECT_EQ(chat_display::descriptionKey(ChatDisplayMode::expanded), QStringLiteral("chat.displayExpandedHint"));
}

TEST(ChatDisplayPreferenceTest, ChoiceRoundTripsThroughTheDeviceStore) {
  auto store = std::make_shared<test::SwitchableStore>();
  {
    ChatDisplayPreference preference(store);
    test::await(preference.ready());
    // Undecided: the layout chooses.
    EXPECT_FALSE(preference.fromStore());
    EXPECT_EQ(preference.on(true), ChatDisplayMode::compact);
    EXPECT_EQ(preference.on(false), ChatDisplayMode::expanded);

    QSignalSpy changes(&preference, &ChatDisplayPreference::changed);
    test::await(preference.setMode(ChatDisplayMode::expanded));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(preference.on(true), ChatDisplayMode::expanded);
  }
  EXPECT_EQ(store->text(QStringLiteral("kivo-chat-display")), QStringLiteral("expanded"));

  ChatDisplayPreference restored(store);
  test::await(restored.ready());
  EXPECT_TRUE(restored.fromStore());
  EXPECT_EQ(restored.value(), ChatDisplayMode::expanded);
  EXPECT_EQ(restored.on(true), ChatDisplayMode::expanded);
}

TEST(ChatDisplayPreferenceTest, ChoosingTheCurrentModeStillDecidesIt) {
  auto store = std::make_shared<test::SwitchableStore>();
  ChatDisplayPreference preference(store);
  test::await(preference.ready());
  QSignalSpy changes(&preference, &ChatDisplayPreference::changed);
  // compact is the value already, but `on(false)` answered expanded until now.
  test::await(preference.setMode(ChatDisplayMode::compact));
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(preference.on(false), ChatDisplayMode::compact);
  test::await(preference.setMode(ChatDisplayMode::compact));
  EXPECT_EQ(changes.count(), 1);
}

TEST(ChatDisplayPreferenceTest, UnknownStoredTextAndFailedWritesAreHarmless) {
  auto store = std::make_shared<test::SwitchableStore>();
  store->put(QStringLiteral("kivo-chat-display"), QStringLiteral("bubbles"));
  ChatDisplayPreference preference(store);
  test::await(preference.ready());
  EXPECT_FALSE(preference.fromStore());
  EXPECT_EQ(preference.on(false), ChatDisplayMode::expanded);

  store->failWrites = true;
  test::await(preference.setMode(ChatDisplayMode::compact));  // does not fail
  EXPECT_EQ(preference.value(), ChatDisplayMode::compact);
  EXPECT_EQ(store->text(QStringLiteral("kivo-chat-display")), QStringLiteral("bubbles"));

  // After disposal nothing changes or is written.
  store->failWrites = false;
  preference.dispose();
  test::await(preference.setMode(ChatDisplayMode::expanded));
  EXPECT_EQ(preference.value(), ChatDisplayMode::compact);
  EXPECT_EQ(store->text(QStringLiteral("kivo-chat-display")), QStringLiteral("bubbles"));
}


TEST(ChatDisplayPreferenceTest, AChoiceDuringTheRestoreWinsOverTheStoredValue) {
  auto store = std::make_shared<test::GatedStore>();
  store->put(ChatDisplayPreference::kStoreKey, QStringLiteral("compact"));
  store->readGate = std::make_shared<SharedCompletion>();
  ChatDisplayPreference preference(store);
  test::await(preference.setMode(ChatDisplayMode::expanded));
  test::GatedStore::release(store->readGate);
  test::await(preference.ready());
  EXPECT_FALSE(preference.fromStore());
  EXPECT_EQ(preference.value(), ChatDisplayMode::expanded);
  EXPECT_EQ(store->text(ChatDisplayPreference::kStoreKey), QStringLiteral("expanded"));
}

TEST(ChatDisplayPreferenceTest, AStoredTextNamingNoModeTellsTheListenersOnce) {
  auto store = std::make_shared<test::GatedStore>();
  store->put(ChatDisplayPreference::kStoreKey, QStringLiteral("grid"));
  store->readGate = std::make_shared<SharedCompletion>();
  ChatDisplayPreference preference(store);
  QSignalSpy changes(&preference, &ChatDisplayPreference::changed);
  test::GatedStore::release(store->readGate);
  test::await(preference.ready());
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(preference.value(), ChatDisplayMode::compact);
  EXPECT_EQ(preference.on(true), ChatDisplayMode::compact);
  EXPECT_EQ(preference.on(false), ChatDisplayMode::expanded);
}

TEST(ChatDisplayPreferenceTest, WritesLandInTheOrderOfTheChoices) {
  auto store = std::make_shared<test::GatedStore>();
  ChatDisplayPreference preference(store);
  test::await(preference.ready());
  store->writeGate = std::make_shared<SharedCompletion>();
  auto first = preference.setMode(ChatDisplayMode::expanded);
  auto second = preference.setMode(ChatDisplayMode::compact);
  auto third = preference.setMode(ChatDisplayMode::expanded);
  EXPECT_EQ(preference.value(), ChatDisplayMode::expanded);  // on screen at once
  test::GatedStore::release(store->writeGate);
  test::await(std::move(third));
  EXPECT_EQ(store->log, (QStringList{QStringLiteral("write expanded"), QStringLiteral("write compact"),
                                     QStringLiteral("write expanded")}));
  EXPECT_EQ(store->text(ChatDisplayPreference::kStoreKey), QStringLiteral("expanded"));
}

}  // namespace
}  // namespace kivo
