#include "core/global_search/global_search_controller.h"

#include <QCborArray>

#include "core/api/json.h"
#include "core/session/session.h"
#include "core/session/shared_completion.h"
#include "core/storage/store.h"

namespace kivo {

namespace global_search_controller_detail {

// Writes `text` once every earlier save is done, while `alive` holds.
QCoro::Task<> writeRecents(std::shared_ptr<SharedCompletion> previous, QPointer<GlobalSearchController> owner,
                           QString key, QString text) {
  co_await SharedCompletion::wait(previous, false);
  if (!owner || !owner->alive()) co_return;
  Session* session = owner->session();
  try {
    co_await session->trackLocalWrite(session->store()->write(key, text));
  } catch (...) {
    // The list stays in memory; the next save tries again.
  }
}

}  // namespace global_search_controller_detail

GlobalSearchController::GlobalSearchController(Session* session, QObject* parent)
    : QObject(parent),
      session_(session),
      storageKey_(session ? session->scope() + kRecentsKey : kRecentsKey),
      ready_(std::make_shared<SharedCompletion>()),
      saveChain_(std::make_shared<SharedCompletion>()) {
  saveChain_->finish();
  SharedCompletion::run(ready_, restore());
}

GlobalSearchController::~GlobalSearchController() = default;

Session* GlobalSearchController::session() const { return session_; }

QString GlobalSearchController::storageKey() const { return storageKey_; }

QCoro::Task<> GlobalSearchController::ready() { return SharedCompletion::wait(ready_, false); }

bool GlobalSearchController::alive() const { return !disposed_ && session_ && !session_->isClosed(); }

void GlobalSearchController::notify() {
  if (alive()) Q_EMIT changed();
}

QCoro::Task<> GlobalSearchController::restore() {
  if (!session_) co_return;
  QPointer<GlobalSearchController> self(this);
  const std::shared_ptr<Store> store = session_->store();
  const QString key = storageKey_;
  try {
    const std::optional<QString> stored = co_await store->read(key);
    if (!self) co_return;
    const std::optional<QCborValue> decoded = stored ? json::decode(stored->toUtf8()) : std::nullopt;
    if (self->alive() && decoded && decoded->isArray()) {
      QStringList recents;
      for (const QCborValue& entry : decoded->toArray()) {
        if (!entry.isString()) continue;
        recents.append(entry.toString());
        if (recents.size() == kMaxRecents) break;
      }
      self->recents_ = recents;
    }
  } catch (...) {
    // An unreadable list restores as empty.
  }
  if (self) self->notify();
}

QCoro::Task<> GlobalSearchController::remember(QString pageKey) {
  QPointer<GlobalSearchController> self(this);
  co_await ready();
  if (!self) co_return;
  if (self->alive()) {
    self->recents_.removeAll(pageKey);
    self->recents_.prepend(pageKey);
    while (self->recents_.size() > kMaxRecents) self->recents_.removeLast();
  }
  co_await self->save();
}

QCoro::Task<> GlobalSearchController::clearRecents() {
  QPointer<GlobalSearchController> self(this);
  co_await ready();
  if (!self) co_return;
  if (self->alive()) self->recents_.clear();
  co_await self->save();
}

QCoro::Task<> GlobalSearchController::save() {
  // The text written is the list as it is now.
  QCborArray list;
  for (const QString& key : recents_) list.append(key);
  const QString text = QString::fromUtf8(json::encode(list));
  notify();
  auto step = std::make_shared<SharedCompletion>();
  SharedCompletion::run(step, global_search_controller_detail::writeRecents(saveChain_, this, storageKey_, text));
  saveChain_ = step;
  return SharedCompletion::wait(step, false);
}

void GlobalSearchController::dispose() {
  disposed_ = true;
  disconnect(this, &GlobalSearchController::changed, nullptr, nullptr);
}

}  // namespace kivo
