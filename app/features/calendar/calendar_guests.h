#pragma once
// The external guests of an event's online meeting: people outside the
// workspace who join through a personal link. The owner invites one by name
// and optional e-mail address, revokes one, and copies a guest's link. The
// event's details open it in a modal page (540 × 620); it has its own page
// bar and reports nothing back.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <QList>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <optional>

class QVBoxLayout;

namespace kivo {
class CalendarGuestsState;
class Session;
}  // namespace kivo

namespace kivo::ui {
class KitButton;
class KitIconButton;
class KivoInput;
class Label;
class TextController;
}  // namespace kivo::ui

namespace kivo::features {

class KIVO_APP_EXPORT CalendarGuests : public ui::KitWidget {
  Q_OBJECT
 public:
  CalendarGuests(Session* session, QCborMap event, QWidget* parent = nullptr);
  ~CalendarGuests() override;

  CalendarGuestsState* state() const { return state_; }
  ui::TextController* nameText() const { return name_; }
  ui::TextController* emailText() const { return email_; }

  // Invites the guest typed in (no `remove`), or revokes guest `remove`.
  QCoro::Task<> act(std::optional<qint64> remove = std::nullopt);

 protected:
  void environmentChanged() override;

 private:
  void rebuild();
  void rebuildGuests();
  void sync();
  QWidget* guestBlock(const QCborMap& guest);
  void copyLink(const QString& link);

  CalendarGuestsState* state_;
  ui::TextController* name_;
  ui::TextController* email_;
  QPointer<QWidget> page_;
  QPointer<ui::Label> error_;
  QPointer<ui::KivoInput> nameInput_;
  QPointer<ui::KivoInput> emailInput_;
  QPointer<ui::KitButton> invite_;
  QPointer<QWidget> guestsBox_;
  QList<QPointer<ui::KitIconButton>> revokes_;
  QList<QCborMap> shownGuests_;
  bool guestsBuilt_ = false;
};

}  // namespace kivo::features
