#include "core/chat_display/chat_display_preference.h"

#include <QPointer>
#include <QtDebug>

#include "core/session/shared_completion.h"
#include "core/storage/store.h"

namespace kivo {

namespace chat_display {

QString modeName(ChatDisplayMode mode) {
  return mode == ChatDisplayMode::expanded ? QStringLiteral("expanded") : QStringLiteral("compact");
}

QString labelKey(ChatDisplayMode mode) {
  QString name = modeName(mode);
  name[0] = name[0].toUpper();
  return QStringLiteral("chat.display") + name;
}

QString descriptionKey(ChatDisplayMode mode) { return labelKey(mode) + QStringLiteral("Hint"); }

}  // namespace chat_display

ChatDisplayPreference::ChatDisplayPreference(std::shared_ptr<Store> store, QObject* parent)
    : AccountService(AccountServiceKind::ChatDisplay, parent),
      store_(std::move(store)),
      ready_(std::make_shared<SharedCompletion>()),
      lastWrite_(std::make_shared<SharedCompletion>()) {
  lastWrite_->finish();
  SharedCompletion::run(ready_, restore());
}

ChatDisplayPreference::~ChatDisplayPreference() = default;

QCoro::Task<> ChatDisplayPreference::ready() { return SharedCompletion::wait(ready_, false); }

ChatDisplayMode ChatDisplayPreference::on(bool desktopLayout) const {
  if (chosen_ || fromStore_) return value_;
  return desktopLayout ? ChatDisplayMode::compact : ChatDisplayMode::expanded;
}

QCoro::Task<> ChatDisplayPreference::restore() {
  QPointer<ChatDisplayPreference> self(this);
  const std::shared_ptr<Store> store = store_;
  std::optional<QString> stored;
  try {
    stored = co_await store->read(kStoreKey);
  } catch (const std::exception& e) {
    qDebug().noquote() << "Chat display preference could not be loaded:" << e.what();
    co_return;
  }
  // A choice made while the read ran wins over the stored one.
  if (!self || self->disposed_ || self->chosen_) co_return;
  std::optional<ChatDisplayMode> matched;
  for (ChatDisplayMode mode : {ChatDisplayMode::expanded, ChatDisplayMode::compact})
    if (stored && *stored == chat_display::modeName(mode)) matched = mode;
  self->fromStore_ = matched.has_value();
  const ChatDisplayMode next = matched.value_or(ChatDisplayMode::compact);
  const bool differs = next != self->value_;
  self->value_ = next;
  // Nothing stored still tells the listeners that the restore is over.
  if (differs || !matched) self->notify();
}

QCoro::Task<> ChatDisplayPreference::setMode(ChatDisplayMode mode) {
  if (disposed_) co_return;
  const bool undecided = !chosen_ && !fromStore_;
  chosen_ = true;
  if (mode != value_ || undecided) {
    // Same value, but `on` may answer differently now that it is chosen.
    value_ = mode;
    notify();
  }
  auto step = std::make_shared<SharedCompletion>();
  SharedCompletion::run(step, write(store_, lastWrite_, chat_display::modeName(mode)));
  lastWrite_ = step;
  co_await SharedCompletion::wait(step, false);
}

QCoro::Task<> ChatDisplayPreference::write(std::shared_ptr<Store> store, std::shared_ptr<SharedCompletion> previous,
                                           QString text) {
  co_await SharedCompletion::wait(previous, false);
  try {
    co_await store->write(kStoreKey, text);
  } catch (const std::exception& e) {
    qDebug().noquote() << "Chat display preference could not be saved:" << e.what();
  }
}

void ChatDisplayPreference::notify() {
  if (!disposed_) Q_EMIT changed();
}

void ChatDisplayPreference::dispose() {
  disposed_ = true;
  disconnect(this, &ChatDisplayPreference::changed, nullptr, nullptr);
}

QCoro::Task<> ChatDisplayPreference::close() {
  dispose();
  co_return;
}

}  // namespace kivo
