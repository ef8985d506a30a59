#pragma once
// The composer of a conversation pane, top to bottom: the edit banner, the
// invite prompt for a chosen non-member, the notice, the must-read chip, the
// also-send line of a thread, the read-only line, and the rounded box
// ("desktop-composer") holding the upload strip, the formatting toolbar, the
// mention field and the toolbar row (message tools, "Aa", mention, sticker,
// voice, send). The composer reads keys before its field: the suggestion
// list's keys, Escape to cancel an edit, Arrow Up to edit the last message,
// Ctrl/Cmd + V, B and I, and Enter to send (Shift+Enter breaks the line).
// The state belongs to the pane; the view borrows it.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <optional>

#include "core/chat/composer_state.h"
#include "core/composer_editing/composer_editing.h"

class QCheckBox;
class QKeyEvent;
class QScrollArea;
class QVBoxLayout;

namespace kivo {
class ComposerState;
}

namespace kivo::ui {
class AttachmentPasteRegion;
class IconView;
class KitButton;
class KitTextArea;
class KivoMenuButton;
class Label;
class MentionField;
class Notice;
class TextController;
}  // namespace kivo::ui

namespace kivo::features {

class ComposerBox;
class ComposerChip;
class ComposerControl;
class ComposerSendButton;

class KIVO_APP_EXPORT ComposerView : public ui::KitWidget {
  Q_OBJECT
 public:
  explicit ComposerView(ComposerState* state, QWidget* parent = nullptr);
  ~ComposerView() override;

  ComposerState* state() const { return state_; }
  ui::MentionField* field() const { return field_; }
  ui::KitTextArea* editor() const;
  ComposerSendButton* sendButton() const { return send_; }
  ComposerBox* box() const { return box_; }
  ui::KivoMenuButton* toolsButton() const { return tools_; }
  // The side of the composer's icon controls at the current text scale.
  int controlSize() const;

  // Puts the upload strip at the top of the box (owned by the view from
  // then on; shown while no message is edited). Null removes it.
  void setUploadStrip(QWidget* strip);
  QWidget* uploadStrip() const { return strip_; }

  // The schedule dialog and pickers (the send control's long press and
  // secondary action, and the tools menu's entry).
  void scheduleMessage();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void environmentChanged() override;

 private:
  static QCoro::Task<std::optional<QDateTime>> chooseMoment(QPointer<ComposerView> self, QDateTime now);
  void buildBanners(QVBoxLayout* column);
  void buildBox(QVBoxLayout* column);
  void rebuild();
  void showValue(const EditingValue& value);
  void editorChanged();
  void userEdited();
  // Handles `key` before the field; with `probe`, only tells whether it would.
  bool handleKey(QKeyEvent* key, bool probe);
  bool longPressSend();
  QString hint() const;

  QPointer<ComposerState> state_;
  ui::TextController* text_;
  QWidget* editBar_;
  ui::IconView* editIcon_;
  ui::Label* editTitle_;
  ui::Label* editHint_;
  ComposerControl* cancelEdit_;
  QWidget* invite_;
  ui::Label* inviteText_;
  ui::KitButton* inviteDismiss_;
  ui::KitButton* inviteAdd_;
  ui::Notice* notice_;
  ComposerChip* urgent_;
  QCheckBox* alsoSend_;
  ui::Label* readOnly_;
  ComposerBox* box_;
  QVBoxLayout* stripSlot_;
  QPointer<QWidget> strip_;
  QScrollArea* formatBar_;
  QList<ComposerControl*> formatControls_;
  ui::AttachmentPasteRegion* paste_;
  ui::MentionField* field_;
  QWidget* toolbar_;
  ui::KivoMenuButton* tools_;
  ComposerControl* formatToggle_;
  ComposerControl* mention_;
  ComposerControl* sticker_;
  ComposerControl* voice_;
  ComposerSendButton* send_;
  QStringList highlighted_;  // the names emphasised last
  bool applying_ = false;
};

}  // namespace kivo::features
