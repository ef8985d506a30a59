#include "ui/root/desktop_host.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "core/api/json_values.h"
#include "core/storage/memory_store.h"
#include <kivo/clock.h>
#include "support/test_support.h"

namespace kivo::ui {
namespace {

QCborMap conversationWith(qint64 id, qint64 unread, bool muted = false) {
  return QCborMap{{QStringLiteral("id"), id}, {QStringLiteral("unread"), unread}, {QStringLiteral("muted"), muted}};
}

QList<qint64> idsOf(const QSignalSpy& spy, int at) {
  QList<qint64> ids;
  for (const QCborMap& c : spy.at(at).at(0).value<QList<QCborMap>>()) ids << JsonValues::number(c, QStringLiteral("id"));
  return ids;
}

class DesktopHostUnreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kivo::test::await(store->write(QStringLiteral("kivo.notifications"), QStringLiteral("true")));
    host = std::make_unique<DesktopHost>(store, nullptr, nullptr, DesktopHost::Options{false, &clock});
    kivo::test::await(host->initialize());
    ASSERT_TRUE(host->notificationsEnabled());
  }
  FakeClock clock;
  std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
  std::unique_ptr<DesktopHost> host;
};

TEST_F(DesktopHostUnreadTest, AnnouncesConversationsWhoseUnreadGrew) {
  QSignalSpy announced(host.get(), &DesktopHost::newMessages);
  host->updateUnread({conversationWith(1, 2), conversationWith(2, 0), conversationWith(3, 0, true)});
  EXPECT_EQ(announced.count(), 0);  // the first list only sets the counts

  host->updateUnread({conversationWith(1, 2), conversationWith(2, 1), conversationWith(3, 4, true),
                      conversationWith(4, 1)});
  ASSERT_EQ(announced.count(), 1);
  EXPECT_EQ(idsOf(announced, 0), (QList<qint64>{2, 4}));

  // Read elsewhere, then a new message again.
  host->updateUnread({conversationWith(2, 0)});
  host->updateUnread({conversationWith(2, 1)});
  ASSERT_EQ(announced.count(), 2);
  EXPECT_EQ(idsOf(announced, 1), (QList<qint64>{2}));
}

TEST_F(DesktopHostUnreadTest, ResetForgetsCountsAndTheClickHandler) {
  QSignalSpy announced(host.get(), &DesktopHost::newMessages);
  qint64 clicked = 0;
  host->onNotificationClick = [&](qint64 id) { clicked = id; };
  host->notificationClicked(7);
  EXPECT_EQ(clicked, 7);

  host->updateUnread({conversationWith(1, 0)});
  host->resetAccount();
  host->updateUnread({conversationWith(1, 5)});
  EXPECT_EQ(announced.count(), 0);
  host->notificationClicked(8);
  EXPECT_EQ(clicked, 7);
}

}  // namespace
}  // namespace kivo::ui
