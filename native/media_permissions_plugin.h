#pragma once
#include "native/native_export.h"

#include <kivo/channel.h>

#include <QObject>

namespace kivo::native {

class KIVO_NATIVE_EXPORT MediaPermissionsPlugin : public QObject {
  Q_OBJECT
 public:
  explicit MediaPermissionsPlugin(channel::MethodChannel channel, QObject* parent = nullptr);

 private:
  void handle(const channel::MethodCall& call, const channel::Reply& reply);

  channel::MethodChannel channel_;
};

}  // namespace kivo::native
