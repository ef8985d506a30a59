#include "core/auth/workspace_account.h"

#include <QJsonArray>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/auth/remote_agent.h"
#include "core/refresh/resource.h"
#include "support/test_support.h"

namespace kivo {
namespace {

using WorkspaceAccountTest = test::SessionFixture;

TEST_F(WorkspaceAccountTest, IdentityLabelJoinsNameAndHandle) {
  struct Case {
    QCborMap user;
    QString label;
  };
  const QList<Case> cases{
      {QCborMap{{QStringLiteral("name"), QStringLiteral("Ana Lee")}, {QStringLiteral("username"), QStringLiteral("ana")},
                {QStringLiteral("email"), QStringLiteral("ana@acme.test")}},
       QStringLiteral("Ana Lee \u00B7 @ana")},
      {QCborMap{{QStringLiteral("name"), QStringLiteral("Ana Lee")}, {QStringLiteral("email"), QStringLiteral("ana@acme.test")}},
       QStringLiteral("Ana Lee \u00B7 ana@acme.test")},
      {QCborMap{{QStringLiteral("name"), QStringLiteral("ana")}, {QStringLiteral("username"), QStringLiteral("ana")}},
       QStringLiteral("ana")},
      {QCborMap{{QStringLiteral("username"), QStringLiteral("ana")}}, QStringLiteral("@ana")},
      {QCborMap{}, QString()},
  };
  for (const Case& c : cases) {
    QCborMap record = me();
    QCborMap user = c.user;
    user.insert(QStringLiteral("id"), 1);
    record.insert(QStringLiteral("user"), user);
    WorkspaceAccount account(QStringLiteral("a"), makeSession(record), nullptr);
    EXPECT_EQ(account.identityLabel(), c.label);
  }
}

TEST_F(WorkspaceAccountTest, UnreadIsTheInboxTotalElseTheSumOfItsConversations) {
  WorkspaceAccount account(QStringLiteral("a"), makeSession(), nullptr);
  EXPECT_EQ(account.unread(), 0);  // not loaded yet
  server.script("GET", Session::kInboxPath,
                workspace::Reply::json(QJsonObject{
                    {"conversations", QJsonArray{QJsonObject{{"id", 1}, {"unread", 2}}, QJsonObject{{"id", 2}, {"unread", 3}}}}}));
  Resource* inbox = account.session()->inbox();
  ASSERT_TRUE(test::spinUntil([&] { return inbox->settled() && !inbox->busy(); }));
  EXPECT_EQ(account.unread(), 5);
  server.script("GET", Session::kInboxPath,
                workspace::Reply::json(QJsonObject{{"conversations", QJsonArray{QJsonObject{{"id", 1}, {"unread", 2}}}},
                                                   {"unread_total", 9}}));
  test::await(inbox->reload());
  EXPECT_EQ(account.unread(), 9);
}

}  // namespace
}  // namespace kivo
