#pragma once
// "/launch-at-login": whether the application starts when the user logs in,
// and switching it on or off, through the XDG autostart entry
// (XdgAutostart). "isEnabled" answers a flag; "enable" and "disable" answer
// true or the error "launch_at_login_failed" with the failure's text. Where
// the platform check refuses, every call gets "unsupported_os" first.
// The entry is read and written on a pool thread; the answer reaches the
// caller on the UI thread.
#include "native/native_export.h"
#include "native/xdg_autostart.h"

#include <kivo/channel.h>

#include <QObject>
#include <functional>

namespace kivo::native {

class KIVO_NATIVE_EXPORT LaunchAtLoginPlugin : public QObject {
  Q_OBJECT
 public:
  // Whether login items are supported here; always true on a freedesktop
  // session (tests replace it).
  using PlatformCheck = std::function<bool()>;
  static constexpr char kUnsupportedMessage[] = "Launch at login requires macOS 13 or later.";

  explicit LaunchAtLoginPlugin(channel::MethodChannel channel, XdgAutostart autostart = XdgAutostart(),
                               PlatformCheck supported = {}, QObject* parent = nullptr);

 private:
  void handle(const channel::MethodCall& call, const channel::Reply& reply);

  channel::MethodChannel channel_;
  XdgAutostart autostart_;
  PlatformCheck supported_;
};

}  // namespace kivo::native
