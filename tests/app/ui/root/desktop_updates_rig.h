#pragma once
// A DesktopUpdates over the real messenger whose host side the test
// scripts: it sets the state the plug-in would publish and records the
// calls the views make.
#include "core/desktop_updates/desktop_updates.h"

#include <kivo/channel.h>
#include <kivo/clock.h>

#include <QCoreApplication>
#include <QStringList>
#include <QVariantMap>

#include "../../../support/test_support.h"

namespace kivo::test {

struct DesktopUpdatesRig {
  DesktopUpdatesRig() {
    host.setMethodCallHandler([this](const channel::MethodCall& call, const channel::Reply& reply) {
      calls.append(call.method);
      reply.success(state);
    });
    kivo::test::await(updates.start());
  }
  ~DesktopUpdatesRig() {
    updates.dispose();
    settle();
  }
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  // Publishes a state as the plug-in does; replies carry it from now on.
  void publish(const QString& phase, const QString& version = QStringLiteral("2.0"), const QString& error = {}) {
    state = {{QStringLiteral("phase"), phase}, {QStringLiteral("version"), version}, {QStringLiteral("error"), error}};
    kivo::test::await(host.invokeMethod(QStringLiteral("state"), state));
    settle();
  }

  FakeClock clock;
  channel::Messenger messenger{nullptr, &clock};
  channel::MethodChannel host{&messenger, channel::channelName(QStringLiteral("/desktop-updates")),
                              channel::Side::Host};
  QVariantMap state{{QStringLiteral("phase"), QStringLiteral("unavailable")}};
  QStringList calls;
  DesktopUpdates updates{&messenger};
};

}  // namespace kivo::test
