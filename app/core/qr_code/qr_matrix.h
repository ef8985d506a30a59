#pragma once
// The modules of a QR code for a text, from libqrencode: byte mode, error
// correction level M (a version 40 symbol then holds 2,331 bytes), the
// smallest version that fits. Pure data: drawing it is the views' (the QR
// sign-in panel; the business card's contact code uses the same call).
#include "app_export.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace kivo::qr {

struct QrMatrix {
  int size = 0;                // modules per side, without the quiet zone
  std::vector<bool> dark;      // size * size, row by row
  bool at(int x, int y) const { return dark[std::size_t(y) * std::size_t(size) + std::size_t(x)]; }
};

// The code of `text` (sent as its UTF-8 bytes); nothing when the text is
// empty or too long for any version at level M.
KIVO_APP_EXPORT std::optional<QrMatrix> encode(const QString& text);

}  // namespace kivo::qr
