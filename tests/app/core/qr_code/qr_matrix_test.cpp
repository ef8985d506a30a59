// QR codes at error-correction level M: the smallest version that holds the
// text, up to version 40's 2,331 bytes (a business card's 1,800 fit).
#include "core/qr_code/qr_matrix.h"

#include <gtest/gtest.h>

namespace kivo::qr {
namespace {

TEST(QrMatrix, PicksTheSmallestVersionAtLevelMAndRefusesWhatNoVersionHolds) {
  struct Case {
    int bytes;
    int modules;  // 0: no code
  };
  // Versions 1, 2, 40 hold 14, 26 and 2,331 bytes at level M.
  for (const Case c : {Case{1, 21}, Case{14, 21}, Case{15, 25}, Case{2331, 177}, Case{2332, 0}, Case{0, 0}}) {
    SCOPED_TRACE(c.bytes);
    const std::optional<QrMatrix> m = encode(QString(c.bytes, QLatin1Char('a')));
    ASSERT_EQ(m.has_value(), c.modules > 0);
    if (m) {
      EXPECT_EQ(m->size, c.modules);
      EXPECT_EQ(int(m->dark.size()), c.modules * c.modules);
      // The finder pattern's corner module is dark, the one inside its ring light.
      EXPECT_TRUE(m->at(0, 0));
      EXPECT_FALSE(m->at(1, 1));
    }
  }
}

TEST(QrMatrix, ATextBeyondLatinIsEncodedAsItsUtf8Bytes) {
  // 777 three-byte characters are 2,331 bytes; one more does not fit.
  EXPECT_TRUE(encode(QString(777, QChar(0x20AC))).has_value());
  EXPECT_FALSE(encode(QString(778, QChar(0x20AC))).has_value());
}

}  // namespace
}  // namespace kivo::qr
