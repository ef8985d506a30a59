#include "features/chat/composer_view.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/chat/composer_send.h"
#include "core/chat/composer_state.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/session/session.h"
#include "ui/chat/mention_editing_controller.h"
#include "ui/chat/mention_field.h"
#include "ui/kit/controls.h"
#include "ui/kit/date_time_pickers.h"
#include "ui/kit/input.h"
#include "ui/kit/label.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/modal.h"
#include "ui/kit/text_field.h"
#include "ui/theme/theme.h"

namespace kivo::features {

namespace composer_view_detail {

ui::KitIconButton* iconButton(const QString& icon, const QString& tooltipKey, const QString& name, QWidget* parent) {
  ui::KitIconButton::Params p;
  p.icon = icon;
  p.tooltipKey = tooltipKey;
  auto* button = new ui::KitIconButton(p, parent);
  button->setObjectName(name);
  return button;
}

}  // namespace composer_view_detail

ComposerView::ComposerView(ComposerState* state, QWidget* parent)
    : ui::KitWidget(parent), state_(state), text_(new ui::TextController(state->value().text, this)) {
  setObjectName(QStringLiteral("composer"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  // Given more height than it needs, the composer keeps to the bottom edge.
  column->addStretch(1);

  editBar_ = new QWidget(this);
  editBar_->setObjectName(QStringLiteral("composer-edit-bar"));
  auto* editRow = new QHBoxLayout(editBar_);
  editRow->setContentsMargins(0, 0, 0, 0);
  editTitle_ = new ui::Label({}, editBar_);
  editHint_ = new ui::Label({}, editBar_);
  editHint_->setElideMode(Qt::ElideRight);
  cancelEdit_ = composer_view_detail::iconButton(QStringLiteral("close"), QStringLiteral("chat.cancelEditing"),
                                                 QStringLiteral("composer-cancel-edit"), editBar_);
  editRow->addWidget(editTitle_);
  editRow->addWidget(editHint_, 1);
  editRow->addWidget(cancelEdit_);
  column->addWidget(editBar_);

  invite_ = new QWidget(this);
  invite_->setObjectName(QStringLiteral("mention-invite"));
  auto* inviteRow = new QHBoxLayout(invite_);
  inviteRow->setContentsMargins(8, 6, 8, 6);
  inviteText_ = new ui::Label({}, invite_);
  inviteText_->setWordWrap(true);
  inviteDismiss_ = new ui::KitButton(QStringLiteral("chat.mentionInvite.notNow"), ui::KitButton::Variant::Text, invite_);
  inviteDismiss_->setObjectName(QStringLiteral("mention-invite-dismiss"));
  inviteAdd_ = new ui::KitButton(QStringLiteral("chat.mentionInvite.add"), ui::KitButton::Variant::Filled, invite_);
  inviteAdd_->setObjectName(QStringLiteral("mention-invite-add"));
  inviteRow->addWidget(inviteText_, 1);
  inviteRow->addWidget(inviteDismiss_);
  inviteRow->addWidget(inviteAdd_);
  invite_->setAutoFillBackground(true);
  column->addWidget(invite_);

  error_ = new ui::Label({}, this);
  error_->setObjectName(QStringLiteral("composer-error"));
  error_->setWordWrap(true);
  column->addWidget(error_);
  readOnly_ = new ui::Label({}, this);
  readOnly_->setObjectName(QStringLiteral("composer-read-only"));
  column->addWidget(readOnly_);

  auto* row = new QHBoxLayout();
  row->setSpacing(4);
  ui::MentionField::Params p;
  p.controller = text_;
  p.minLines = 2;
  p.maxLines = 6;
  p.key = QStringLiteral("composer-input");
  QPointer<ComposerView> self(this);
  p.onChanged = [self](const QString&) {
    if (self) self->userEdited();
  };
  p.mentionNames = [self] { return self && self->state_ ? self->state_->highlightNames() : QStringList(); };
  p.matches = [self] { return self && self->state_ ? self->state_->mentionMatches() : QList<QCborMap>(); };
  p.choose = [self](const QCborMap& person) {
    if (self && self->state_) self->state_->chooseMention(person);
  };
  field_ = new ui::MentionField(p, this, state->session()->clock());
  row->addWidget(field_, 1);
  send_ = composer_view_detail::iconButton(QStringLiteral("send"), QStringLiteral("chat.sendMessage"),
                                           QStringLiteral("composer-send"), this);
  schedule_ = composer_view_detail::iconButton(QStringLiteral("schedule_send"), QStringLiteral("chat.scheduleSend"),
                                               QStringLiteral("composer-schedule"), this);
  row->addWidget(send_, 0, Qt::AlignBottom);
  row->addWidget(schedule_, 0, Qt::AlignBottom);
  column->addLayout(row);

  ui::KitTextArea* area = editor();
  area->installEventFilter(this);
  send_->installEventFilter(this);
  connect(area, &QPlainTextEdit::textChanged, this, &ComposerView::editorChanged);
  connect(area, &QPlainTextEdit::cursorPositionChanged, this, &ComposerView::editorChanged);
  showValue(state->value());

  connect(state, &ComposerState::changed, this, &ComposerView::rebuild);
  connect(state, &ComposerState::valueSet, this, &ComposerView::showValue);
  connect(state, &ComposerState::focusRequested, this, [this] { editor()->setFocus(Qt::OtherFocusReason); });
  connect(state, &ComposerState::message, this, [this](const QString& key) {
    ui::MessageBar::post(this, i18n::text(key), state_ ? state_->session()->clock() : nullptr);
  });
  connect(send_, &QAbstractButton::clicked, this, [this] {
    if (state_) async::runDetached(state_->send());
  });
  connect(schedule_, &QAbstractButton::clicked, this, &ComposerView::scheduleMessage);
  connect(cancelEdit_, &QAbstractButton::clicked, this, [this] {
    if (state_) state_->cancelEdit();
  });
  connect(inviteDismiss_, &QAbstractButton::clicked, this, [this] {
    if (state_) state_->dismissInvite();
  });
  connect(inviteAdd_, &QAbstractButton::clicked, this, [this] {
    if (state_) async::runDetached(state_->addInvite());
  });
  rebuild();
}

ComposerView::~ComposerView() = default;

ui::KitTextArea* ComposerView::editor() const { return field_->editor(); }

void ComposerView::showValue(const EditingValue& value) {
  applying_ = true;
  ui::MentionEditingController::apply(editor(), value);
  text_->setText(value.text);
  applying_ = false;
  if (field_->highlighter()) field_->highlighter()->refresh();
}

void ComposerView::editorChanged() {
  if (applying_ || !state_) return;
  const EditingValue value = ui::MentionEditingController::valueOf(editor());
  // Highlighting again reports the same text: only real changes count.
  if (value == state_->value()) return;
  state_->fieldChanged(value);
}

void ComposerView::userEdited() {
  if (applying_ || !state_) return;
  // The field reports the edit before the editor's own change signal
  // reaches this view: take the value first, so the suggestions and the
  // look-up see the new text.
  editorChanged();
  if (state_) state_->typed();
}

QString ComposerView::hint() const {
  const ComposerInputs& in = state_->inputs();
  if (state_->isEditing()) return i18n::text(QStringLiteral("chat.editPlaceholder"));
  if (in.parentId) return i18n::text(QStringLiteral("chat.replyPlaceholder"));
  if (!in.title.isEmpty()) {
    QCborMap args;
    args[QStringLiteral("name")] = in.title;
    return i18n::text(Translations::keyed(QStringLiteral("chat.placeholderTo"), args));
  }
  return i18n::text(QStringLiteral("chat.placeholder"));
}

void ComposerView::environmentChanged() { rebuild(); }

void ComposerView::rebuild() {
  if (!state_) return;
  const ComposerState& s = *state_;
  const ComposerInputs& in = s.inputs();
  const ui::Theme& theme = ui::Theme::of(this);

  editBar_->setVisible(s.isEditing());
  editTitle_->setTextStyle(theme.text.labelLarge, theme.scheme.primary);
  editTitle_->setText(i18n::text(QStringLiteral("chat.editing")));
  editHint_->setTextStyle(theme.text.bodySmall);
  editHint_->setText(i18n::text(QStringLiteral("chat.saveCancelHint")));
  cancelEdit_->setEnabled(!s.busy());

  invite_->setVisible(s.invitee().has_value());
  if (s.invitee()) {
    QCborMap args;
    args[QStringLiteral("name")] = JsonValues::text(*s.invitee(), QStringLiteral("name"));
    inviteText_->setText(i18n::text(Translations::keyed(QStringLiteral("chat.mentionInvite.prompt"), args)));
    QPalette palette = invite_->palette();
    palette.setColor(QPalette::Window, theme.scheme.primaryContainer);
    invite_->setPalette(palette);
  }
  inviteDismiss_->setEnabled(!s.inviting());
  inviteAdd_->setEnabled(!s.inviting());

  const QString notice = s.notice();
  error_->setVisible(!notice.isEmpty());
  error_->setTextStyle(theme.text.bodySmall, theme.scheme.error);
  error_->setText(i18n::text(notice));
  readOnly_->setVisible(!in.canPost);
  readOnly_->setTextStyle(theme.text.bodySmall);
  readOnly_->setText(i18n::text(QStringLiteral("chat.readOnly")));

  ui::MentionField::Params p = field_->params();
  const bool enabled = in.canPost && (!s.busy() || s.sendingMessage());
  const QString hintText = hint();
  if (p.enabled != enabled || p.hintText != hintText) {
    p.enabled = enabled;
    p.hintText = hintText;
    field_->setParams(p);
  } else {
    field_->refresh();
  }
  // Highlighting again runs over the whole text: only when the names changed.
  const QStringList names = s.highlightNames();
  if (names != highlighted_ && field_->highlighter()) {
    highlighted_ = names;
    field_->highlighter()->refresh();
  }

  send_->setEnabled(s.canSend());
  ui::KitIconButton::Params sp = send_->params();
  sp.tooltipKey = s.isEditing() ? (s.busy() ? QStringLiteral("chat.saving") : QStringLiteral("chat.saveChanges"))
                                : (s.busy() ? QStringLiteral("chat.sending") : QStringLiteral("chat.sendMessage"));
  sp.icon = s.isEditing() ? QStringLiteral("check") : QStringLiteral("send");
  send_->setParams(sp);
  // Scheduling is for new messages of a main pane.
  schedule_->setVisible(!s.isEditing() && !in.parentId);
  // Offered with something to send, as the send control is.
  schedule_->setEnabled(!s.isEditing() && s.canSend());
}

bool ComposerView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == send_ && event->type() == QEvent::ContextMenu) {
    // The send control's secondary action.
    if (schedule_->isVisible() && schedule_->isEnabled()) scheduleMessage();
    return true;
  }
  if (watched == editor() && event->type() == QEvent::KeyPress && state_) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool composing = !ui::MentionEditingController::valueOf(editor()).composing.isEmpty();
    // The suggestion list handles its own keys first.
    if (composing || field_->suggestions()) return ui::KitWidget::eventFilter(watched, event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers others = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (enter && !others && key->modifiers() & Qt::ShiftModifier) {
      // A plain line break: the editor's own Shift+Enter would insert a
      // Unicode line separator, which the message would carry as it is.
      editor()->textCursor().insertText(QStringLiteral("\n"));
      return true;
    }
    if (enter && !others) {
      async::runDetached(state_->send());
      return true;
    }
    if (key->key() == Qt::Key_Escape && state_->isEditing()) {
      state_->cancelEdit();
      return true;
    }
  }
  return ui::KitWidget::eventFilter(watched, event);
}

void ComposerView::scheduleMessage() {
  if (!state_) return;
  QPointer<ComposerView> self(this);
  async::runDetached(state_->schedule([self](QDateTime now) { return chooseMoment(self, now); }));
}

QCoro::Task<std::optional<QDateTime>> ComposerView::chooseMoment(QPointer<ComposerView> self, QDateTime now) {
  if (!self) co_return std::nullopt;
  const std::function<QWidget*()> builder = [] {
    auto* body = new QWidget();
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(0, 0, 0, 0);
    const auto choices = chat::scheduleChoices();
    for (int i = 0; i < choices.size(); ++i) {
      auto* option = new ui::KitButton(choices[i].second, ui::KitButton::Variant::Text, body);
      option->setObjectName(QStringLiteral("composer-schedule-option-%1").arg(i));
      QObject::connect(option, &QAbstractButton::clicked, option, [option, i] { ui::modal::closeDialog(option, i); });
      list->addWidget(option, 0, Qt::AlignLeft);
    }
    auto* modal = new ui::KivoModal({i18n::text(QStringLiteral("chat.schedule")), body, {}, 360});
    modal->setObjectName(QStringLiteral("composer-schedule-dialog"));
    return modal;
  };
  auto shown = ui::modal::showKivoDialog(self, builder);
  const QVariant answer = co_await std::move(shown);
  const auto choices = chat::scheduleChoices();
  if (!self || !answer.isValid() || answer.toInt() < 0 || answer.toInt() >= choices.size()) co_return std::nullopt;
  const ScheduleChoice choice = choices[answer.toInt()].first;
  if (choice != ScheduleChoice::custom) co_return chat::scheduleMoment(choice, now);
  const chat::CustomMomentBounds bounds = chat::customMomentBounds(now);
  auto pickingDate =
      ui::DateTimePickers::instance()->pickDate(self, bounds.initialDate, bounds.firstDate, bounds.lastDate);
  const std::optional<QDate> date = co_await std::move(pickingDate);
  if (!self || !date) co_return std::nullopt;
  auto pickingTime = ui::DateTimePickers::instance()->pickTime(self, bounds.initialTime);
  const std::optional<QTime> time = co_await std::move(pickingTime);
  if (!self || !time) co_return std::nullopt;
  co_return QDateTime(*date, QTime(time->hour(), time->minute()), Qt::LocalTime);
}

}  // namespace kivo::features
