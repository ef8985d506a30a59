#include "core/alert_feeds/alert_feed.h"

#include "core/session/session.h"
#include "core/session/shared_completion.h"
#include "core/storage/store.h"

namespace kivo {

AlertFeed::AlertFeed(AccountServiceKind kind, Session* session, QString cursorKey)
    : AccountService(kind), session_(session), cursorKey_(std::move(cursorKey)) {}

AlertFeed::~AlertFeed() = default;

QCoro::Task<> AlertFeed::poll(Notify notify, Active active) {
  if (!session_ || session_->isClosed() || !active || !active() || !applies()) co_return;
  std::shared_ptr<SharedCompletion> completion = running_;
  if (!completion) {
    completion = std::make_shared<SharedCompletion>();
    running_ = completion;
    // Started here and left to run: every poll waits on the completion.
    start(completion, std::move(notify), std::move(active));
  }
  co_await SharedCompletion::wait(completion, true);
}

QCoro::Task<> AlertFeed::start(std::shared_ptr<SharedCompletion> completion, Notify notify, Active active) {
  QPointer<AlertFeed> self(this);
  const Active test = [self, active = std::move(active)] {
    return self && self->session_ && !self->session_->isClosed() && active();
  };
  std::exception_ptr failure;
  try {
    auto task = run(std::move(notify), test);
    co_await std::move(task);
  } catch (...) {
    failure = std::current_exception();
  }
  if (self && self->running_ == completion) self->running_.reset();
  completion->finish(failure);
}

QCoro::Task<> AlertFeed::close() {
  const std::shared_ptr<SharedCompletion> completion = running_;
  if (completion) co_await SharedCompletion::wait(completion, false);
}

QCoro::Task<std::optional<qint64>> AlertFeed::readCursor() {
  const std::shared_ptr<Store> store = session_->store();
  const std::optional<QString> text = co_await store->read(session_->scope() + cursorKey_);
  if (!text) co_return std::nullopt;
  bool ok = false;
  const qint64 cursor = text->toLongLong(&ok);
  co_return ok ? std::optional<qint64>(cursor) : std::nullopt;
}

QCoro::Task<> AlertFeed::writeCursor(qint64 cursor) {
  const std::shared_ptr<Store> store = session_->store();
  co_await store->write(session_->scope() + cursorKey_, QString::number(cursor));
}

QCborMap AlertFeed::addressed(QCborMap item) const {
  item.insert(QStringLiteral("workspace_id"), session_->me().value(QStringLiteral("workspace_id")));
  item.insert(QStringLiteral("to_user_id"), session_->userId());
  return item;
}

}  // namespace kivo
