#include "core/global_search/global_search_controller.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "support/test_support.h"

namespace kivo {
namespace {

class GlobalSearchControllerTest : public test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    session = makeSession();
    key = session->scope() + QStringLiteral("nav.recent.v1");
  }
  std::unique_ptr<Session> session;
  QString key;
};

TEST_F(GlobalSearchControllerTest, RemembersNewestFirstOnceAndAtMostEight) {
  GlobalSearchController controller(session.get());
  EXPECT_EQ(controller.storageKey(), key);
  test::await(controller.ready());
  for (int i = 1; i <= 9; ++i) test::await(controller.remember(QStringLiteral("p%1").arg(i)));
  const QStringList eight{QStringLiteral("p9"), QStringLiteral("p8"), QStringLiteral("p7"), QStringLiteral("p6"),
                          QStringLiteral("p5"), QStringLiteral("p4"), QStringLiteral("p3"), QStringLiteral("p2")};
  EXPECT_EQ(controller.recents(), eight);

  test::await(controller.remember(QStringLiteral("p5")));
  const QStringList moved{QStringLiteral("p5"), QStringLiteral("p9"), QStringLiteral("p8"), QStringLiteral("p7"),
                          QStringLiteral("p6"), QStringLiteral("p4"), QStringLiteral("p3"), QStringLiteral("p2")};
  EXPECT_EQ(controller.recents(), moved);
  EXPECT_EQ(store->text(key), QStringLiteral(R"(["p5","p9","p8","p7","p6","p4","p3","p2"])"));

  // A new controller of the same account finds them.
  GlobalSearchController next(session.get());
  test::await(next.ready());
  EXPECT_EQ(next.recents(), moved);
  test::await(next.clearRecents());
  EXPECT_EQ(store->text(key), QStringLiteral("[]"));
}

TEST_F(GlobalSearchControllerTest, RestoresOnlyAStoredListOfTexts) {
  struct Case {
    QString stored;
    QStringList recents;
  };
  const QList<Case> cases{
      {QStringLiteral(R"(["mail",1,null,"chat",{"k":2}])"), {QStringLiteral("mail"), QStringLiteral("chat")}},
      {QStringLiteral(R"(["a","b","c","d","e","f","g","h","i"])"),
       {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e"),
        QStringLiteral("f"), QStringLiteral("g"), QStringLiteral("h")}},
      {QStringLiteral("not json"), {}},
      {QStringLiteral(R"({"mail":true})"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qPrintable(c.stored));
    store->put(key, c.stored);
    GlobalSearchController controller(session.get());
    test::await(controller.ready());
    EXPECT_EQ(controller.recents(), c.recents);
  }

  // An unreadable store restores as empty, and remembering still works.
  store->failReads = true;
  GlobalSearchController controller(session.get());
  test::await(controller.remember(QStringLiteral("files")));
  EXPECT_EQ(controller.recents(), QStringList{QStringLiteral("files")});
}

TEST_F(GlobalSearchControllerTest, RememberKeepsWhatWasStoredAndSurvivesAFailedWrite) {
  store->put(key, QStringLiteral(R"(["chat"])"));
  GlobalSearchController controller(session.get());
  // Not waiting for the restore: remember does.
  test::await(controller.remember(QStringLiteral("mail")));
  EXPECT_EQ(controller.recents(), (QStringList{QStringLiteral("mail"), QStringLiteral("chat")}));

  store->failWrites = true;
  test::await(controller.remember(QStringLiteral("files")));  // does not fail
  EXPECT_EQ(controller.recents().first(), QStringLiteral("files"));
  EXPECT_EQ(store->text(key), QStringLiteral(R"(["mail","chat"])"));
}

TEST_F(GlobalSearchControllerTest, NothingChangesOrIsWrittenOnceDisposedOrClosed) {
  GlobalSearchController controller(session.get());
  test::await(controller.ready());
  QSignalSpy changes(&controller, &GlobalSearchController::changed);
  controller.dispose();
  const int writes = store->writes;
  test::await(controller.remember(QStringLiteral("mail")));
  EXPECT_TRUE(controller.recents().isEmpty());
  EXPECT_EQ(store->writes, writes);
  EXPECT_EQ(changes.count(), 0);

  GlobalSearchController other(session.get());
  test::await(other.ready());
  test::await(session->close());
  EXPECT_FALSE(other.alive());
  test::await(other.remember(QStringLiteral("mail")));
  EXPECT_TRUE(other.recents().isEmpty());
  EXPECT_FALSE(store->has(key));
}

}  // namespace
}  // namespace kivo
