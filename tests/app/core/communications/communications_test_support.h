#pragma once
// The communications hub over real accounts of the test workspace server:
// an AuthController with signed-in users, the host's end of "/native"
// answering the badge and the call panel, and a notification facility that
// records what is shown.
#include <QCborMap>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <kivo/channel.h>

#include "app/core/auth/auth_test_support.h"
#include "core/auth/workspace_account.h"
#include "core/communications/communications.h"
#include "core/native_notifications/local_notifications.h"
#include "core/notification_target/notification_target.h"
#include "core/session/session.h"
#include "workspace/demo_chat.h"

namespace kivo::hub_test {

using test::await;
using test::spinUntil;

class RecordingFacility final : public NotificationFacility {
 public:
  void configure(QList<NotificationCategory>, std::function<void(const NotificationResponse&)> r) override {
    onResponse = std::move(r);
  }
  QCoro::Task<> showNotification(LocalNotification n) override {
    shown.append(n);
    co_return;
  }
  QCoro::Task<> cancelNotification(qint32 id) override {
    cancelled.append(id);
    co_return;
  }
  std::function<void(const NotificationResponse&)> onResponse;
  QList<LocalNotification> shown;
  QList<qint32> cancelled;
};


class HubFixture : public auth_test::AuthFixture {
 protected:
  void SetUp() override {
    server.demo().advertiseRealtime = false;
    AuthFixture::SetUp();
    host.setMethodCallHandler([this](const channel::MethodCall& call, channel::Reply reply) {
      hostCalls.append(call.method);
      if (call.method == QLatin1String("badge")) badges.append(call.arguments.toMap().value(QStringLiteral("count")).toLongLong());
      if (call.method == QLatin1String("showDesktopCall")) return reply.success(false);
      reply.success();
    });
    auth = controller();
  }
  void TearDown() override {
    if (hub) await(hub->close());
    hub.reset();
    // Requests still in flight end with their sessions, not after the server.
    if (auth)
      for (WorkspaceAccount* account : auth->accounts()) await(account->session()->close());
    QCoreApplication::processEvents();
    if (auth) auth->dispose();
    QCoreApplication::processEvents();
  }

  // Restores (nothing saved) and signs the users in, the first one active.
  void signIn(const QList<qint64>& users) {
    await(auth->restore());
    for (qint64 user : users) ASSERT_TRUE(await(auth->signInWithToken(address, server.issueToken(user))));
    await(auth->switchAccount(idOf(users.first())));
    // Nothing sent before the test is news: every cursor starts at the latest message.
    qint64 latest = 0;
    for (const QJsonObject& m : chat().allMessages()) latest = std::max(latest, m.value(QStringLiteral("id")).toInteger());
    for (WorkspaceAccount* account : auth->accounts())
      await(store->write(account->session()->scope() + Communications::kCursorKey, QString::number(latest)));
  }
  QString idOf(qint64 user) const {
    for (WorkspaceAccount* account : auth->accounts())
      if (account->session()->userId() == user) return account->id();
    return {};
  }
  Session* sessionOf(qint64 user) const {
    for (WorkspaceAccount* account : auth->accounts())
      if (account->session()->userId() == user) return account->session();
    return nullptr;
  }
  workspace::DemoChat& chat() { return *workspace::DemoChat::of(server); }

  static QCoro::Task<> done() { co_return; }

  // Starts the hub and waits for its start and first pings.
  Communications& start(std::optional<bool> enabled = true) {
    if (enabled) await(store->write(QStringLiteral("kivo.notifications"), *enabled ? QStringLiteral("true") : QStringLiteral("false")));
    Communications::Options o;
    o.clock = &clock;
    o.messenger = &messenger;
    o.notifications = &notifications;
    o.followApplicationState = false;
    o.host.focused = [this] { return focused; };
    o.host.show = [this]() -> QCoro::Task<> {
      ++windowShown;
      return done();
    };
    o.openNotification = [this](QString id, NotificationTarget target) -> QCoro::Task<> {
      opened.append({id, target});
      return done();
    };
    hub = std::make_unique<Communications>(auth.get(), o);
    EXPECT_TRUE(spinUntil([&] { return !hub->initializing(); }));
    settle();
    return *hub;
  }
  // Lets every ping in flight finish.
  void settle() {
    EXPECT_TRUE(spinUntil([&] {
      for (WorkspaceAccount* account : auth->accounts())
        if (hub->pinging(account->id())) return false;
      return true;
    }));
    QCoreApplication::processEvents();
  }
  qsizetype pings() const { return server.journal("GET", QStringLiteral("/api/v1/chat/ping")).size(); }
  // A chat event for the user as the ping hands it on.
  QCborMap chatEvent(qint64 user, qint64 conversation, qint64 message, const QString& tag = QStringLiteral("t")) const {
    QCborMap e;
    e.insert(QStringLiteral("type"), QStringLiteral("chat"));
    e.insert(QStringLiteral("workspace_id"), server.meRecord(user).value(QStringLiteral("workspace_id")).toVariant().toString());
    e.insert(QStringLiteral("to_user_id"), user);
    e.insert(QStringLiteral("conversation_id"), conversation);
    e.insert(QStringLiteral("message_id"), message);
    e.insert(QStringLiteral("title"), QStringLiteral("Tariq"));
    e.insert(QStringLiteral("body"), QStringLiteral("Hello"));
    e.insert(QStringLiteral("tag"), tag);
    return e;
  }

  channel::Messenger messenger;
  channel::MethodChannel host{&messenger, channel::channelName(QStringLiteral("/native")), channel::Side::Host};
  std::shared_ptr<RecordingFacility> facility = std::make_shared<RecordingFacility>();
  LocalNotifications notifications{facility, &messenger};
  std::unique_ptr<AuthController> auth;
  std::unique_ptr<Communications> hub;
  QStringList hostCalls;
  QList<qint64> badges;
  bool focused = false;
  int windowShown = 0;
  QList<std::pair<QString, NotificationTarget>> opened;
};

}  // namespace kivo::hub_test
