// Picked files with their names, and showing a saved file in its folder
// through the host's native channel.
#include <gtest/gtest.h>

#include <kivo/channel.h>
#include <QFile>
#include <QTemporaryDir>
#include <QVariantMap>
#include <stdexcept>

#include "core/api/api_exception.h"
#include "core/named_file/named_file.h"
#include "core/reveal_io/reveal_io.h"
#include "support/test_support.h"
#include "transfers_test_support.h"

namespace kivo::transfers_test {
namespace {

TEST(NamedFile, FromDataIsAPngInMemory) {
  const NamedFile pasted = NamedFile::fromData(QByteArray(1234, 'i'), "Pasted image.png");
  EXPECT_EQ(pasted.name(), "Pasted image.png");
  EXPECT_EQ(pasted.mimeType(), "image/png");
  EXPECT_TRUE(pasted.path().isEmpty());
  EXPECT_EQ(test::await(pasted.length()), 1234);
  EXPECT_EQ(test::await(pasted.readAsBytes()), QByteArray(1234, 'i'));
}

TEST(NamedFile, ReadsAFileOnDiskAndFailsClearlyWhenItIsGone) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("scan.pdf");
  QFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write("%PDF-1.7 receipt");
  out.close();

  const NamedFile picked(PickedFile(path, "application/pdf"), "Taxi receipt.pdf");
  EXPECT_EQ(picked.path(), path);
  EXPECT_EQ(picked.mimeType(), "application/pdf");
  EXPECT_EQ(test::await(picked.length()), 16);
  EXPECT_EQ(test::await(picked.readAsBytes()), "%PDF-1.7 receipt");

  // The read copies what it needs: the file object may go first.
  std::optional<NamedFile> temporary(picked);
  const auto pending = begin(temporary->readAsBytes());
  temporary.reset();
  ASSERT_TRUE(test::spinUntil([&] { return pending->done; }));
  EXPECT_EQ(pending->value, QByteArray("%PDF-1.7 receipt"));

  ASSERT_TRUE(QFile::remove(path));
  const auto gone = begin(picked.readAsBytes());
  ASSERT_TRUE(test::spinUntil([&] { return gone->done; }));
  EXPECT_TRUE(gone->failure<std::runtime_error>());
  const auto noLength = begin(picked.length());
  ASSERT_TRUE(test::spinUntil([&] { return noLength->done; }));
  EXPECT_TRUE(noLength->failure<std::runtime_error>());
}

class RevealInFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.setMethodCallHandler([this](const channel::MethodCall& call, channel::Reply reply) {
      calls.append(call);
      answer(reply);
    });
  }

  std::shared_ptr<Settled<bool>> reveal(const QString& path) {
    auto settled = begin(reveal_io::revealInFolder(&messenger, path));
    EXPECT_TRUE(test::spinUntil([&] { return settled->done; }));
    return settled;
  }

  channel::Messenger messenger;
  channel::MethodChannel host{&messenger, channel::channelName("/native"), channel::Side::Host};
  std::function<void(channel::Reply)> answer = [](channel::Reply reply) { reply.success(true); };
  QList<channel::MethodCall> calls;
};

TEST_F(RevealInFolderTest, AsksTheHostAndCompletesOnTrue) {
  const auto shown = reveal("/home/dana/Downloads/report.pdf");
  EXPECT_EQ(shown->value, true);
  ASSERT_EQ(calls.size(), 1);
  EXPECT_EQ(calls[0].method, "revealInFolder");
  EXPECT_EQ(calls[0].arguments, QVariant(QVariantMap{{"path", "/home/dana/Downloads/report.pdf"}}));
}

TEST_F(RevealInFolderTest, AnyOtherAnswerFailsAndChannelFailuresPassOn) {
  for (const QVariant& other : {QVariant(false), QVariant(), QVariant(1), QVariant("true")}) {
    SCOPED_TRACE(qPrintable(other.toString()));
    answer = [other](channel::Reply reply) { reply.success(other); };
    const auto refused = reveal("/tmp/a");
    const std::optional<FormatError> error = refused->failure<FormatError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "downloads.revealFailed");
  }

  answer = [](channel::Reply reply) { reply.error("no_file_manager", "No file manager."); };
  const std::optional<channel::ChannelError> failed = reveal("/tmp/a")->failure<channel::ChannelError>();
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code(), "no_file_manager");

  host.setMethodCallHandler({});
  EXPECT_TRUE(reveal("/tmp/a")->failure<channel::MissingHandlerError>());
}

}  // namespace
}  // namespace kivo::transfers_test
