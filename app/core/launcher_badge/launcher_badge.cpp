#include "core/launcher_badge/launcher_badge.h"

#include "core/storage/store_ports.h"

#include <kivo/channel.h>

#include <QVariantMap>

namespace kivo {

// Shared with the running updates, so the badge may go while they finish.
struct LauncherBadge::State {
  channel::Messenger* messenger = nullptr;
  std::optional<qint64> lastCount;
  // How many updates were asked for, and how many have finished: an update
  // waits until every earlier one has.
  quint64 asked = 0;
  quint64 finished = 0;
  storage_detail::Wakeup wakeup;
};

LauncherBadge::LauncherBadge(channel::Messenger* messenger) : state_(std::make_shared<State>()) {
  state_->messenger = messenger;
}

LauncherBadge::~LauncherBadge() = default;

std::optional<qint64> LauncherBadge::lastCount() const { return state_->lastCount; }

QCoro::Task<> LauncherBadge::update(qint64 count, bool show) {
  const std::shared_ptr<State> state = state_;
  const quint64 turn = state->asked++;
  const qint64 n = show ? std::max<qint64>(count, 0) : 0;
  while (state->finished != turn) co_await state->wakeup.next();
  // Whatever happens below, the next update may go once this one ends.
  struct Finish {
    std::shared_ptr<State> state;
    ~Finish() {
      ++state->finished;
      state->wakeup.fire();
    }
  } finish{state};
  if (state->lastCount == n) co_return;
  const channel::MethodChannel native(state->messenger, channel::channelName(QStringLiteral("/native")),
                                      channel::Side::App);
  QVariantMap arguments;
  arguments.insert(QStringLiteral("count"), n);
  co_await native.invokeMethod(QStringLiteral("badge"), arguments);
  state->lastCount = n;
}

}  // namespace kivo
