#pragma once
// The plain composer of a conversation pane: the mention field mirroring the
// composer's state, a send control (Enter sends, Shift+Enter starts a new
// line) whose secondary action schedules the message, the edit bar while a
// message is edited, the invite prompt for a chosen non-member, and the
// error line. The state belongs to the pane; the view borrows it.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <optional>

#include "core/composer_editing/composer_editing.h"

class QAbstractButton;

namespace kivo {
class ComposerState;
}

namespace kivo::ui {
class KitButton;
class KitIconButton;
class KitTextArea;
class Label;
class MentionField;
class TextController;
}  // namespace kivo::ui

namespace kivo::features {

class KIVO_APP_EXPORT ComposerView : public ui::KitWidget {
  Q_OBJECT
 public:
  explicit ComposerView(ComposerState* state, QWidget* parent = nullptr);
  ~ComposerView() override;

  ComposerState* state() const { return state_; }
  ui::MentionField* field() const { return field_; }
  ui::KitTextArea* editor() const;
  ui::KitIconButton* sendButton() const { return send_; }
  ui::KitIconButton* scheduleButton() const { return schedule_; }

  // The schedule dialog and pickers (the send control's secondary action).
  void scheduleMessage();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void environmentChanged() override;

 private:
  static QCoro::Task<std::optional<QDateTime>> chooseMoment(QPointer<ComposerView> self, QDateTime now);
  void rebuild();
  void showValue(const EditingValue& value);
  void editorChanged();
  void userEdited();
  QString hint() const;

  QPointer<ComposerState> state_;
  ui::TextController* text_;
  QWidget* editBar_;
  ui::Label* editTitle_;
  ui::Label* editHint_;
  ui::KitIconButton* cancelEdit_;
  QWidget* invite_;
  ui::Label* inviteText_;
  ui::KitButton* inviteDismiss_;
  ui::KitButton* inviteAdd_;
  ui::Label* error_;
  ui::Label* readOnly_;
  ui::MentionField* field_;
  ui::KitIconButton* send_;
  ui::KitIconButton* schedule_;
  QStringList highlighted_;  // the names emphasised last
  bool applying_ = false;
};

}  // namespace kivo::features
