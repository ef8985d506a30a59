#pragma once
// The unread count on the application's launcher icon. Sends only real
// changes to the host ("badge" on "/native"), one at a time and in the order
// asked; a failed send does not stop the ones behind it.
#include "app_export.h"

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

namespace kivo {
namespace channel {
class Messenger;
}

class KIVO_APP_EXPORT LauncherBadge {
 public:
  explicit LauncherBadge(channel::Messenger* messenger);
  ~LauncherBadge();
  LauncherBadge(const LauncherBadge&) = delete;
  LauncherBadge& operator=(const LauncherBadge&) = delete;

  // Shows `count` (a negative count counts as 0), or clears the badge when
  // `show` is false. Completes once this update has been sent or found
  // unnecessary; fails when its call to the host fails.
  QCoro::Task<> update(qint64 count, bool show = true);

  // The count the host last accepted; none before the first.
  std::optional<qint64> lastCount() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace kivo
