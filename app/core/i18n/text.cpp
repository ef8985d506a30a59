#include "core/i18n/text.h"

namespace kivo::i18n {

QString text(const QString& keyOrKeyedText) {
  // Until the translation tables load, a key stands for itself.
  const qsizetype sep = keyOrKeyedText.indexOf(QChar(0x1F));
  return sep < 0 ? keyOrKeyedText : keyOrKeyedText.left(sep);
}

}  // namespace kivo::i18n
