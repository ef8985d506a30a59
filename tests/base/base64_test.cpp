#include "kivo/base64.h"

#include <QList>
#include <gtest/gtest.h>

namespace kivo::base64 {
namespace {

TEST(StrictBase64Test, DecodesOnlyPaddedStandardBase64) {
  struct Case {
    const char* text;
    std::optional<QByteArray> bytes;
  };
  const QList<Case> cases = {
      {"", QByteArray()},
      {"Zg==", QByteArray("f")},
      {"Zm8=", QByteArray("fo")},
      {"Zm9v", QByteArray("foo")},
      {"Zm9vYmFy", QByteArray("foobar")},
      {"+/+/", QByteArray("\xfb\xff\xbf")},
      // Refused rather than skipped or guessed.
      {"Zg", std::nullopt},          // padding left out
      {"Zm8", std::nullopt},
      {"Zm9vY", std::nullopt},       // not a multiple of four
      {"Zm9v\n", std::nullopt},      // white space
      {" Zm9v", std::nullopt},
      {"Zm 9v", std::nullopt},
      {"-_-_", std::nullopt},        // the URL-safe alphabet
      {"Zg=a", std::nullopt},        // padding in the middle
      {"Zg==Zm9v", std::nullopt},    // padding before the end
      {"Z===", std::nullopt},        // three padding characters
      {"====", std::nullopt},
      {"Zm9v\xc3\xa9", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeStrict(QByteArrayView(c.text)), c.bytes) << c.text;
}

}  // namespace
}  // namespace kivo::base64
