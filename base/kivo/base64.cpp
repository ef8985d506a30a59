#include "kivo/base64.h"

namespace kivo::base64 {

namespace strict_detail {
// The value of one alphabet character, or -1.
int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace strict_detail

std::optional<QByteArray> decodeStrict(QByteArrayView text) {
  const qsizetype n = text.size();
  if (n % 4 != 0) return std::nullopt;
  qsizetype padding = 0;
  if (n > 0 && text[n - 1] == '=') padding = text[n - 2] == '=' ? 2 : 1;
  QByteArray out;
  out.reserve(n / 4 * 3);
  for (qsizetype i = 0; i < n; i += 4) {
    const bool last = i + 4 == n;
    quint32 group = 0;
    for (qsizetype j = 0; j < 4; ++j) {
      const char c = text[i + j];
      int value;
      if (last && j >= 4 - padding) {
        value = 0;  // a padding character, only in the last group's tail
      } else {
        value = strict_detail::sextet(c);
        if (value < 0) return std::nullopt;  // bad character, white space or "=" inside
      }
      group = group << 6 | quint32(value);
    }
    out.append(char(group >> 16 & 0xFF));
    if (!last || padding < 2) out.append(char(group >> 8 & 0xFF));
    if (!last || padding < 1) out.append(char(group & 0xFF));
  }
  return out;
}

}  // namespace kivo::base64
