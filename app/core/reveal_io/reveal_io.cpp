#include "core/reveal_io/reveal_io.h"

#include "core/api/api_exception.h"

#include <kivo/channel.h>
#include <QVariantMap>

namespace kivo::reveal_io {

namespace {
channel::Messenger*& revealMessengerSlot() {
  static channel::Messenger* messenger = nullptr;
  return messenger;
}
}  // namespace

void setMessenger(channel::Messenger* messenger) { revealMessengerSlot() = messenger; }

channel::Messenger* messenger() { return revealMessengerSlot(); }

QCoro::Task<void> revealInFolder(channel::Messenger* messenger, QString path) {
  const channel::MethodChannel native(messenger, channel::channelName(QString::fromLatin1("/native")),
                                      channel::Side::App);
  QVariantMap arguments;
  arguments.insert(QString::fromLatin1("path"), path);
  const QVariant answer = co_await native.invokeMethod(QString::fromLatin1("revealInFolder"), arguments);
  if (answer.typeId() != QMetaType::Bool || !answer.toBool())
    throw FormatError(QString::fromLatin1("downloads.revealFailed"));
}

}  // namespace kivo::reveal_io
