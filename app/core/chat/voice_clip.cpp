#include "core/chat/voice_clip.h"

#include <QUuid>
#include <algorithm>

#include "core/i18n/text.h"

namespace kivo {

VoiceRecorder::~VoiceRecorder() = default;

namespace voice_clip {

QString recordingFileName() {
  return QStringLiteral("kivo-voice-") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".m4a");
}

QString elapsedText(int seconds) {
  const int shown = std::max(seconds, 0);
  return QString::number(shown / 60) + QLatin1Char(':') + QStringLiteral("%1").arg(shown % 60, 2, 10, QLatin1Char('0'));
}

QString displayName() { return i18n::text(QStringLiteral("chat.composerMedia.voiceNoteFile")) + QStringLiteral(".m4a"); }

}  // namespace voice_clip

}  // namespace kivo
