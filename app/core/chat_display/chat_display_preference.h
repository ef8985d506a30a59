#pragma once
// How conversations are laid out: compact rows across the full width, or
// expanded bubbles. The user's choice is kept on this device for every
// account (the key carries no session scope); until the user has chosen,
// the window's layout decides (compact in the desktop layout). One
// preference per session, made on first use (`Session::chatDisplay`) and
// closed with the session.
#include "app_export.h"

#include <QString>
#include <QCoro/QCoroTask>
#include <memory>

#include "core/session/account_service.h"

namespace kivo {

class SharedCompletion;
class Store;

enum class ChatDisplayMode { expanded, compact };

namespace chat_display {
// "expanded" or "compact": the stored form.
KIVO_APP_EXPORT QString modeName(ChatDisplayMode mode);
// "chat.display" + the capitalised mode name ("chat.displayCompact").
KIVO_APP_EXPORT QString labelKey(ChatDisplayMode mode);
// The label key + "Hint".
KIVO_APP_EXPORT QString descriptionKey(ChatDisplayMode mode);
}  // namespace chat_display

class KIVO_APP_EXPORT ChatDisplayPreference : public AccountService {
  Q_OBJECT
 public:
  static inline const QString kStoreKey = QStringLiteral("kivo-chat-display");

  // Starts reading the stored choice from `store` (the device-wide store
  // the session was given).
  explicit ChatDisplayPreference(std::shared_ptr<Store> store, QObject* parent = nullptr);
  ~ChatDisplayPreference() override;

  // Completes once the stored choice has been read (or failed to be).
  QCoro::Task<> ready();
  // The chosen or stored mode; compact before either.
  ChatDisplayMode value() const { return value_; }
  // The mode to draw with: the chosen or stored one; while the user never
  // chose, compact when `desktopLayout` is set, else expanded.
  ChatDisplayMode on(bool desktopLayout) const;
  bool chosen() const { return chosen_; }
  bool fromStore() const { return fromStore_; }

  // Sets the mode, tells the listeners and stores it; completes when the
  // write is done. A failed write is logged and swallowed. Writes reach the
  // store in the order of the calls.
  QCoro::Task<> setMode(ChatDisplayMode mode);

  // Disposes: no later change or write, no more notices.
  void dispose();
  bool disposed() const { return disposed_; }
  QCoro::Task<> close() override;

 Q_SIGNALS:
  void changed();

 private:
  QCoro::Task<> restore();
  // Runs after `previous`; the preference may be gone by then.
  static QCoro::Task<> write(std::shared_ptr<Store> store, std::shared_ptr<SharedCompletion> previous, QString text);
  void notify();

  std::shared_ptr<Store> store_;
  std::shared_ptr<SharedCompletion> ready_;
  std::shared_ptr<SharedCompletion> lastWrite_;
  ChatDisplayMode value_ = ChatDisplayMode::compact;
  bool chosen_ = false;
  bool fromStore_ = false;
  bool disposed_ = false;
};

}  // namespace kivo
