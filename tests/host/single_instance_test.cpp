#include "host/single_instance.h"

#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace kivo::host {
namespace {

TEST(SingleInstance, ASecondLaunchAsksTheFirstToShowItsWindow) {
  QTemporaryDir runtime;
  const QString name = runtime.filePath(QStringLiteral("com.kivo.desktop.instance"));
  SingleInstance first(name);
  QSignalSpy shown(&first, &SingleInstance::showRequested);
  ASSERT_TRUE(first.claim());

  SingleInstance second(name);
  EXPECT_FALSE(second.claim()) << "the running copy answered";
  ASSERT_TRUE(test::spinUntil([&] { return shown.count() == 1; }));
  SingleInstance third(name);
  EXPECT_FALSE(third.claim());
  ASSERT_TRUE(test::spinUntil([&] { return shown.count() == 2; }));
}

TEST(SingleInstance, ASocketLeftByAnEndedCopyIsTakenOver) {
  QTemporaryDir runtime;
  const QString name = runtime.filePath(QStringLiteral("com.kivo.desktop.instance"));
  {
    // A listening socket file that nobody will serve again.
    QLocalServer ended;
    ASSERT_TRUE(ended.listen(name));
    ended.close();
  }
  QFile(name).open(QIODevice::WriteOnly);  // the file stays behind
  SingleInstance next(name);
  EXPECT_TRUE(next.claim());
  SingleInstance later(name);
  EXPECT_FALSE(later.claim());
}

TEST(SingleInstance, TheDefaultNameIsTheUsersOwn) {
  const QString name = SingleInstance::defaultName();
  EXPECT_TRUE(name.contains(QStringLiteral("com.kivo.desktop"))) << name.toStdString();
}

}  // namespace
}  // namespace kivo::host
