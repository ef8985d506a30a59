#pragma once
// The native plug-in library's single registration entry. It opens the five
// channels of the platform layer on the host side of a messenger and answers
// "/desktop-updates" itself.
#include "native/native_export.h"

#include <kivo/channel.h>

#include <QObject>
#include <QVariantMap>

namespace kivo::native {

class KIVO_NATIVE_EXPORT KivoNativePlugin : public QObject {
  Q_OBJECT
 public:
  // Opens every channel of the library on `messenger`; the plug-ins live as
  // children of `owner`.
  static void registerWith(channel::Messenger* messenger, QObject* owner);

  explicit KivoNativePlugin(channel::MethodChannel channel, QObject* parent = nullptr);

  const QVariantMap& state() const { return state_; }

 private:
  void handle(const channel::MethodCall& call, const channel::Reply& reply);

  channel::MethodChannel channel_;
  // No update framework ships on this platform: updates come from the
  // system's package manager, so the updater stays "unavailable".
  QVariantMap state_{{QStringLiteral("phase"), QStringLiteral("unavailable")}};
};

}  // namespace kivo::native
