#include "core/api/error_text.h"

#include "core/api/api_exception.h"

#include <kivo/channel.h>

namespace kivo::api {

QString platformErrorKey(const channel::ChannelError& error) {
  static const struct {
    const char* code;
    const char* key;
  } kKnown[] = {
      {"save_busy", "native.saveBusy"},
      {"save_file", "native.saveFile"},
      {"call_audio_service", "native.callAudio"},
      {"share_credentials", "native.shareCredentials"},
      {"notification_state", "native.notificationState"},
  };
  for (const auto& known : kKnown)
    if (error.code() == QLatin1StringView(known.code)) return QString::fromLatin1(known.key);
  return error.message().isEmpty() ? error.code() : error.message();
}

QString errorText(const std::exception& error, TextLookup t) {
  QString text;
  if (const auto* format = dynamic_cast<const FormatError*>(&error)) {
    text = format->message();
  } else if (const auto* native = dynamic_cast<const channel::ChannelError*>(&error)) {
    text = platformErrorKey(*native);
  } else if (const auto* api = dynamic_cast<const ApiException*>(&error)) {
    text = api->message();
  } else if (const auto* keyed = dynamic_cast<const KeyedStateError*>(&error)) {
    text = keyed->key();
  } else {
    text = QString::fromUtf8(error.what());
  }
  return t ? t(text) : text;
}

QString errorText(const std::exception_ptr& error, TextLookup t) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return errorText(e, t);
  } catch (...) {
  }
  const QString text = QStringLiteral("system.request.failed");
  return t ? t(text) : text;
}

}  // namespace kivo::api
