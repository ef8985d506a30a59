#include "core/qr_code/qr_matrix.h"

#include <qrencode.h>

namespace kivo::qr {

std::optional<QrMatrix> encode(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  if (bytes.isEmpty()) return std::nullopt;
  // Byte mode keeps the text exactly as given (the string mode would read
  // digits and upper-case runs in their own modes, which is also valid but
  // depends on the library's choices); version 0 picks the smallest fit.
  QRcode* code = QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0,
                                   QR_ECLEVEL_M);
  if (!code) return std::nullopt;
  QrMatrix out;
  out.size = code->width;
  out.dark.resize(std::size_t(code->width) * std::size_t(code->width));
  for (std::size_t i = 0; i < out.dark.size(); ++i) out.dark[i] = (code->data[i] & 1) != 0;
  QRcode_free(code);
  return out;
}

}  // namespace kivo::qr
