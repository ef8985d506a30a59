#include "features/chat/composer_view.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/chat/composer_send.h"
#include "core/chat/composer_state.h"
#include "core/chat_drafts/chat_draft.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/session/session.h"
#include "features/chat/composer_controls.h"
#include "ui/chat/attachment_paste_region.h"
#include "ui/chat/emoji_picker_view.h"
#include "ui/chat/mention_editing_controller.h"
#include "ui/chat/mention_field.h"
#include "ui/kit/controls.h"
#include "ui/kit/date_time_pickers.h"
#include "ui/kit/environment.h"
#include "ui/kit/input.h"
#include "ui/kit/label.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/modal.h"
#include "ui/kit/notices.h"
#include "ui/kit/text_field.h"
#include "ui/shell/phone_actions.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

namespace kivo::features {

namespace composer_view_detail {

constexpr qreal kFontSize = 13;
constexpr int kSuggestionsHeight = 240;

// Object names of the formatting toolbar's controls, in its order.
const QStringList& formatNames() {
  static const QStringList names = {QStringLiteral("composer-format-bold"),    QStringLiteral("composer-format-italic"),
                                    QStringLiteral("composer-format-strike"),  QStringLiteral("composer-format-code"),
                                    QStringLiteral("composer-format-block"),   QStringLiteral("composer-format-quote")};
  return names;
}

ComposerControl* glyphControl(const QString& icon, const QString& tooltipKey, const QString& name, QWidget* parent) {
  ComposerControl::Params p;
  p.icon = icon;
  p.tooltipKey = tooltipKey;
  auto* control = new ComposerControl(p, parent);
  control->setObjectName(name);
  return control;
}

QCoro::Task<std::optional<QString>> pickEmojiFrom(QPointer<ComposerView> view) {
  if (!view || !view->state()) co_return std::nullopt;
  auto picking = ui::emoji::pickEmoji(view, view->state()->session());
  std::optional<QString> chosen = co_await std::move(picking);
  co_return chosen;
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
  buildBanners(column);
  buildBox(column);

  ui::KitTextArea* area = editor();
  // After the field's own filter, so this one runs first.
  area->installEventFilter(this);
  connect(area, &QPlainTextEdit::textChanged, this, &ComposerView::editorChanged);
  connect(area, &QPlainTextEdit::cursorPositionChanged, this, &ComposerView::editorChanged);
  // Select all with the caret already at the end moves no caret.
  connect(area, &QPlainTextEdit::selectionChanged, this, &ComposerView::editorChanged);
  showValue(state->value());

  // The view's own pickers; the pane's hooks bring the rest.
  QPointer<ComposerView> self(this);
  ComposerTools defaults;
  defaults.pickEmoji = [self] { return composer_view_detail::pickEmojiFrom(self); };
  defaults.chooseMoment = [self](QDateTime now) { return chooseMoment(self, now); };
  state->setDefaultTools(std::move(defaults));

  connect(state, &ComposerState::changed, this, &ComposerView::rebuild);
  connect(state, &ComposerState::valueSet, this, &ComposerView::showValue);
  connect(state, &ComposerState::focusRequested, this, [this] { editor()->setFocus(Qt::OtherFocusReason); });
  connect(state, &ComposerState::message, this, [this](const QString& key) {
    ui::MessageBar::post(this, i18n::text(key), state_ ? state_->session()->clock() : nullptr);
  });
  refreshEnvironment(true);
  rebuild();
}

ComposerView::~ComposerView() {
  // The pickers go with the view.
  if (!state_) return;
  disconnect(state_, nullptr, this, nullptr);
  state_->setDefaultTools({});
}

void ComposerView::buildBanners(QVBoxLayout* column) {
  editBar_ = new QWidget(this);
  editBar_->setObjectName(QStringLiteral("composer-edit-bar"));
  auto* editRow = new QHBoxLayout(editBar_);
  editRow->setContentsMargins(4, 0, 0, 0);
  editRow->setSpacing(8);
  editIcon_ = new ui::IconView(QStringLiteral("edit"), 18, {}, editBar_);
  editTitle_ = new ui::Label({}, editBar_);
  editHint_ = new ui::Label({}, editBar_);
  editHint_->setElideMode(Qt::ElideRight);
  cancelEdit_ = composer_view_detail::glyphControl(QStringLiteral("close"), QStringLiteral("chat.cancelEditing"),
                                                   QStringLiteral("composer-cancel-edit"), editBar_);
  editRow->addWidget(editIcon_);
  editRow->addWidget(editTitle_);
  editRow->addWidget(editHint_, 1);
  editRow->addWidget(cancelEdit_);
  column->addWidget(editBar_);
  connect(cancelEdit_, &QAbstractButton::clicked, this, [this] {
    if (state_) state_->cancelEdit();
  });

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
  for (QWidget* w : {static_cast<QWidget*>(inviteDismiss_), static_cast<QWidget*>(inviteAdd_)})
    w->setFocusPolicy(Qt::NoFocus);
  inviteRow->addWidget(inviteText_, 1);
  inviteRow->addWidget(inviteDismiss_);
  inviteRow->addWidget(inviteAdd_);
  invite_->setAutoFillBackground(true);
  column->addWidget(invite_);
  connect(inviteDismiss_, &QAbstractButton::clicked, this, [this] {
    if (state_) state_->dismissInvite();
  });
  connect(inviteAdd_, &QAbstractButton::clicked, this, [this] {
    if (state_) async::runDetached(state_->addInvite());
  });

  notice_ = new ui::Notice({}, this);
  notice_->setObjectName(QStringLiteral("composer-error"));
  column->addWidget(notice_);

  urgent_ = new ComposerChip(QStringLiteral("composer-must-read-clear"), this);
  urgent_->setObjectName(QStringLiteral("composer-must-read"));
  column->addWidget(urgent_, 0, Qt::AlignLeft);
  connect(urgent_->deleteButton(), &QAbstractButton::clicked, this, [this] {
    if (state_ && state_->draft()) state_->draft()->setUrgent(false);
  });

  alsoSend_ = new QCheckBox(this);
  alsoSend_->setObjectName(QStringLiteral("composer-also-send"));
  alsoSend_->setFocusPolicy(Qt::NoFocus);
  column->addWidget(alsoSend_, 0, Qt::AlignLeft);
  connect(alsoSend_, &QCheckBox::clicked, this, [this](bool checked) {
    if (state_) state_->setBroadcast(checked);
  });

  readOnly_ = new ui::Label({}, this);
  readOnly_->setObjectName(QStringLiteral("composer-read-only"));
  column->addWidget(readOnly_);
}

void ComposerView::buildBox(QVBoxLayout* column) {
  QPointer<ComposerView> self(this);
  box_ = new ComposerBox(this);
  auto* inner = new QVBoxLayout(box_);
  inner->setContentsMargins(8, 6, 8, 6);
  inner->setSpacing(0);

  auto* stripHolder = new QWidget(box_);
  stripSlot_ = new QVBoxLayout(stripHolder);
  stripSlot_->setContentsMargins(0, 0, 0, 4);
  stripHolder->setObjectName(QStringLiteral("composer-upload-slot"));
  stripHolder->hide();
  inner->addWidget(stripHolder);

  formatBar_ = new QScrollArea(box_);
  formatBar_->setObjectName(QStringLiteral("composer-formatting-toolbar"));
  formatBar_->setFrameShape(QFrame::NoFrame);
  formatBar_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  formatBar_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  formatBar_->setFocusPolicy(Qt::NoFocus);
  formatBar_->setWidgetResizable(true);
  formatBar_->viewport()->setAutoFillBackground(false);
  auto* formatRow = new QWidget(formatBar_);
  formatRow->setAutoFillBackground(false);
  auto* formatLayout = new QHBoxLayout(formatRow);
  formatLayout->setContentsMargins(0, 0, 0, 0);
  formatLayout->setSpacing(0);
  const QList<ComposerFormatEntry> entries = ComposerState::formatEntries();
  for (int i = 0; i < entries.size(); ++i) {
    ComposerControl* control = composer_view_detail::glyphControl(
        entries[i].icon, entries[i].tooltipKey, composer_view_detail::formatNames().value(i), formatRow);
    const QString action = entries[i].action;
    connect(control, &QAbstractButton::clicked, this, [this, action] {
      if (state_) async::runDetached(state_->composerAction(action));
    });
    formatControls_.append(control);
    formatLayout->addWidget(control);
  }
  formatLayout->addStretch(1);
  formatBar_->setWidget(formatRow);
  // The box's own surface shows through the scrolling row.
  QPalette clear = formatBar_->palette();
  clear.setColor(QPalette::Window, Qt::transparent);
  clear.setColor(QPalette::Base, Qt::transparent);
  for (QWidget* w : {static_cast<QWidget*>(formatBar_), formatBar_->viewport(), formatRow}) {
    w->setPalette(clear);
    w->setAutoFillBackground(false);
  }
  inner->addWidget(formatBar_);

  ui::MentionField::Params p;
  p.controller = text_;
  p.minLines = 1;
  p.maxLines = 5;
  p.bare = true;
  p.fontSize = composer_view_detail::kFontSize;
  p.hintMaxLines = 1;
  p.maxListHeight = composer_view_detail::kSuggestionsHeight;
  p.key = QStringLiteral("composer-input");
  p.onChanged = [self](const QString&) {
    if (self) self->userEdited();
  };
  p.mentionNames = [self] { return self && self->state_ ? self->state_->highlightNames() : QStringList(); };
  p.matches = [self] { return self && self->state_ ? self->state_->mentionMatches() : QList<QCborMap>(); };
  p.choose = [self](const QCborMap& person) {
    if (self && self->state_) self->state_->chooseMention(person);
  };
  p.highlighted = [self] { return self && self->state_ ? self->state_->highlighted() : 0; };
  p.personNote = [](const QCborMap& person) {
    return JsonValues::flag(person, QStringLiteral("outsider")) ? i18n::text(QStringLiteral("chat.mentionInvite.notMember"))
                                                                 : QString();
  };
  field_ = new ui::MentionField(p, nullptr, state_->session()->clock());
  ui::AttachmentPasteRegion::Params region;
  region.child = field_;
  region.onFiles = [self](QList<NamedFile> files) {
    if (!self || !self->state_) return;
    if (const ComposerTools tools = self->state_->tools(); tools.stage) tools.stage(std::move(files));
  };
  region.onError = [self](std::exception_ptr error) {
    if (self && self->state_) self->state_->showError(api::errorText(error));
  };
  paste_ = new ui::AttachmentPasteRegion(region, box_);
  inner->addWidget(paste_);
  inner->addSpacing(4);

  toolbar_ = new QWidget(box_);
  toolbar_->setObjectName(QStringLiteral("desktop-composer-toolbar"));
  auto* row = new QHBoxLayout(toolbar_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  ui::KivoMenuButton::Params menu;
  menu.icon = QStringLiteral("add_circle_outline");
  menu.tooltipKey = QStringLiteral("chat.messageTools");
  menu.items = [self] {
    QList<ui::KivoMenuButton::Item> items;
    if (!self || !self->state_) return items;
    for (const ComposerToolEntry& entry : self->state_->toolEntries()) {
      ui::KivoMenuButton::Item item;
      item.key = QStringLiteral("composer-tool-") + entry.action;
      item.label = i18n::text(entry.labelKey);
      const QString action = entry.action;
      item.onSelected = [self, action] {
        if (!self || !self->state_) return;
        if (action == QStringLiteral("file")) {
          if (const ComposerTools tools = self->state_->tools(); tools.attach) tools.attach();
          return;
        }
        async::runDetached(self->state_->composerAction(action));
      };
      items.append(item);
    }
    return items;
  };
  tools_ = new ui::KivoMenuButton(menu, toolbar_);
  tools_->setObjectName(QStringLiteral("composer-tools"));
  tools_->setFocusPolicy(Qt::NoFocus);

  ComposerControl::Params toggle;
  toggle.content = ComposerControl::Content::text;
  toggle.text = QStringLiteral("Aa");
  toggle.tooltipKey = QStringLiteral("chat.formatting");
  formatToggle_ = new ComposerControl(toggle, toolbar_);
  formatToggle_->setObjectName(QStringLiteral("composer-format-toggle"));
  connect(formatToggle_, &QAbstractButton::clicked, this, [this] {
    if (state_) state_->toggleFormatting();
  });

  ComposerControl::Params at;
  at.content = ComposerControl::Content::mention;
  at.tooltipKey = QStringLiteral("chat.mention");
  mention_ = new ComposerControl(at, toolbar_);
  mention_->setObjectName(QStringLiteral("composer-mention"));
  connect(mention_, &QAbstractButton::clicked, this, [this] {
    if (state_) state_->mention();
  });

  ComposerControl::Params sticker;
  sticker.content = ComposerControl::Content::sticker;
  sticker.tooltipKey = QStringLiteral("chat.stickers");
  sticker_ = new ComposerControl(sticker, toolbar_);
  sticker_->setObjectName(QStringLiteral("composer-sticker"));
  connect(sticker_, &QAbstractButton::clicked, this, [this] {
    if (state_) async::runDetached(state_->composerAction(QStringLiteral("sticker")));
  });

  voice_ = composer_view_detail::glyphControl(QStringLiteral("mic"), QStringLiteral("chat.recordVoice"),
                                              QStringLiteral("composer-voice"), toolbar_);
  connect(voice_, &QAbstractButton::clicked, this, [this] {
    if (state_) async::runDetached(state_->composerAction(QStringLiteral("voice")));
  });

  send_ = new ComposerSendButton(state_->session()->clock(), toolbar_);
  send_->onLongPress = [self] { return self && self->longPressSend(); };
  send_->installEventFilter(this);
  connect(send_, &QAbstractButton::clicked, this, [this] {
    if (state_) async::runDetached(state_->send());
  });

  row->addWidget(tools_);
  row->addWidget(formatToggle_);
  row->addWidget(mention_);
  row->addWidget(sticker_);
  row->addStretch(1);
  row->addWidget(voice_);
  row->addSpacing(4);
  row->addWidget(send_);
  inner->addWidget(toolbar_);
  column->addWidget(box_);
}

ui::KitTextArea* ComposerView::editor() const { return field_->editor(); }

int ComposerView::controlSize() const { return composerControlSize(ui::LayoutEnvironment::instance()->textScale()); }

void ComposerView::setUploadStrip(QWidget* strip) {
  if (strip_ == strip) return;
  delete strip_.data();
  strip_ = strip;
  if (strip) stripSlot_->addWidget(strip);
  rebuild();
}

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
  const bool editing = s.isEditing();
  const bool mainPane = !in.parentId;
  const int side = controlSize();
  const ComposerTools tools = s.tools();
  const QString transcription = tools.transcriptionStatus ? tools.transcriptionStatus() : QString();

  // Banners.
  editBar_->setVisible(editing);
  editIcon_->setColor(theme.scheme.primary);
  ui::TextStyle title;
  title.size = composer_view_detail::kFontSize;
  title.weight = 600;
  editTitle_->setTextStyle(title, theme.scheme.primary);
  editTitle_->setText(i18n::text(QStringLiteral("chat.editing")));
  editHint_->setTextStyle(theme.text.bodySmall);
  editHint_->setText(i18n::text(QStringLiteral("chat.saveCancelHint")));
  cancelEdit_->setSide(side);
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

  ui::Notice::Params notice;
  notice.message = s.notice();
  notice.tone = ui::NoticeTone::warning;
  notice.margin = QMargins();
  notice_->setParams(notice);
  notice_->setVisible(!notice.message.isEmpty());

  ChatDraft* draft = s.draft();
  urgent_->setVisible(!editing && draft && draft->urgent());
  urgent_->setText(i18n::text(QStringLiteral("chat.mustReadHint")));
  alsoSend_->setVisible(!editing && !mainPane);
  alsoSend_->setText(i18n::text(QStringLiteral("chat.alsoSend")));
  alsoSend_->setFont(ui::Theme::font(11));
  alsoSend_->setChecked(draft && draft->broadcast());
  alsoSend_->setEnabled(in.canPost);
  readOnly_->setVisible(!in.canPost);
  readOnly_->setTextStyle(theme.text.bodySmall);
  readOnly_->setText(i18n::text(QStringLiteral("chat.readOnly")));

  // The box.
  const bool controlsOn = in.canPost && !s.busy();
  if (QWidget* slot = stripSlot_->parentWidget()) slot->setVisible(!editing && strip_);
  formatBar_->setVisible(s.formatting());
  for (ComposerControl* control : formatControls_) {
    control->setSide(side);
    control->setEnabled(controlsOn);
  }
  formatBar_->setFixedHeight(side + (formatBar_->horizontalScrollBar()->isVisible()
                                         ? formatBar_->horizontalScrollBar()->sizeHint().height()
                                         : 0));

  ui::MentionField::Params p = field_->params();
  // Typing goes on while a message is queued or an edit saved; a schedule,
  // a sticker post or a dictation holds the field.
  const bool enabled = in.canPost && (!s.busy() || s.sendingMessage() || editing);
  const bool readOnly = editing && s.busy();
  const QString hintText = hint();
  const std::optional<int> maxLength =
      editing ? std::optional<int>(ComposerState::kMaxEditLength) : std::optional<int>();
  const QString label = editing ? i18n::text(QStringLiteral("chat.editMessage")) : QString();
  if (p.enabled != enabled || p.hintText != hintText || p.readOnly != readOnly || p.maxLength != maxLength ||
      p.accessibleLabel != label || p.minHeight != side) {
    p.enabled = enabled;
    p.hintText = hintText;
    p.readOnly = readOnly;
    p.maxLength = maxLength;
    p.accessibleLabel = label;
    p.minHeight = side;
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
  ui::AttachmentPasteRegion::Params region = paste_->params();
  region.enabled = !editing && in.canPost && !s.busy() && !s.session()->isClosed();
  paste_->setParams(region);

  // The toolbar row.
  tools_->setFixedSize(side, side);
  // An empty menu is not offered (while editing no entry applies).
  tools_->setEnabled(controlsOn && !s.toolEntries().isEmpty());
  ComposerControl::Params toggle = formatToggle_->params();
  toggle.selected = s.formatting();
  formatToggle_->setParams(toggle);
  for (ComposerControl* control : {formatToggle_, mention_, sticker_, voice_}) {
    control->setSide(side);
    control->setEnabled(controlsOn);
  }
  sticker_->setVisible(mainPane && !editing && tools.mediaAction);
  voice_->setVisible(!editing && tools.mediaAction);

  send_->setSide(side);
  send_->setEnabled(s.canSend());
  ComposerSendButton::Params sp;
  sp.editing = editing;
  sp.spinning = s.busy() && transcription.isEmpty();
  if (!transcription.isEmpty()) sp.tooltip = transcription;
  else if (editing) sp.tooltip = i18n::text(s.busy() ? QStringLiteral("chat.saving") : QStringLiteral("chat.saveChanges"));
  else sp.tooltip = i18n::text(s.busy() ? QStringLiteral("chat.sending") : QStringLiteral("chat.sendMessage"));
  send_->setParams(sp);
}

bool ComposerView::longPressSend() {
  if (!state_) return false;
  const ComposerState& s = *state_;
  if (s.inputs().parentId || s.isEditing() || !s.inputs().canPost || s.busy()) return false;
  scheduleMessage();
  return true;
}

bool ComposerView::handleKey(QKeyEvent* key, bool probe) {
  ComposerState* s = state_;
  if (!s) return false;
  // While an edit is being saved the field is read-only: keys go to it.
  if (s->busy() && s->isEditing()) return false;
  const bool composing = !ui::MentionEditingController::valueOf(editor()).composing.isEmpty();
  if (composing) return false;
  const int k = key->key();
  const Qt::KeyboardModifiers mods = key->modifiers();
  const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;

  const QList<QCborMap> matches = editor()->hasFocus() ? s->mentionMatches() : QList<QCborMap>();
  if (!matches.isEmpty()) {
    const int count = int(matches.size());
    const int at = std::clamp(s->highlighted(), 0, count - 1);
    if (k == Qt::Key_Down || k == Qt::Key_Up) {
      if (!probe) s->setHighlighted(k == Qt::Key_Down ? (at + 1) % count : (at + count - 1) % count);
      return true;
    }
    if (enter || k == Qt::Key_Tab) {
      if (!probe) s->chooseMention(QCborMap(matches[at]));
      return true;
    }
    if (k == Qt::Key_Escape) {
      if (!probe) s->dismissMentions();
      return true;
    }
  }
  if (s->isEditing() && k == Qt::Key_Escape) {
    if (!probe) s->cancelEdit();
    return true;
  }
  const Qt::KeyboardModifiers held =
      mods & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier);
  if (!s->isEditing() && s->callbacks().onEditLast && k == Qt::Key_Up && !held && s->value().text.isEmpty() &&
      (!s->draft() || s->draft()->attachments().isEmpty())) {
    if (!probe) s->callbacks().onEditLast();
    return true;
  }
  if (mods & (Qt::ControlModifier | Qt::MetaModifier)) {
    if (k == Qt::Key_V) {
      const ComposerTools tools = s->tools();
      // Without the composer's paste the field pastes its plain text.
      if (!tools.paste) return false;
      if (!probe) tools.paste();
      return true;
    }
    if (k == Qt::Key_B || k == Qt::Key_I) {
      if (!probe) s->format(k == Qt::Key_B ? composer::kBold : composer::kItalic);
      return true;
    }
  }
  if (enter && !(mods & Qt::ShiftModifier)) {
    if (!probe) async::runDetached(s->send());
    return true;
  }
  if (enter && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    // Shift+Enter: a plain line break. The editor's own would insert a
    // Unicode line separator, which the message would carry as it is.
    if (!probe) editor()->textCursor().insertText(QStringLiteral("\n"));
    return true;
  }
  return false;
}

bool ComposerView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == send_ && event->type() == QEvent::ContextMenu) {
    // The send control's secondary action, as a long press.
    longPressSend();
    return true;
  }
  if (watched == editor() && state_) {
    switch (event->type()) {
      case QEvent::ShortcutOverride:
        // Keys the composer handles never reach a window's shortcuts.
        if (handleKey(static_cast<QKeyEvent*>(event), true)) {
          event->accept();
          return true;
        }
        break;
      case QEvent::KeyPress:
        if (handleKey(static_cast<QKeyEvent*>(event), false)) return true;
        break;
      case QEvent::FocusIn:
      case QEvent::FocusOut:
        box_->setFocused(event->type() == QEvent::FocusIn);
        break;
      default:
        break;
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
