// The composer's actions by name: the message-tools entries, the formatting
// markers and the dispatch both run through.
#include <QCborMap>
#include <QPointer>

#include "core/api/json_values.h"
#include "core/chat/composer_state.h"
#include "core/chat_drafts/chat_draft.h"
#include "core/composer_editing/composer_editing.h"
#include "core/session/session.h"

namespace kivo {

namespace composer_actions_detail {

template <typename F>
F either(const F& mine, const F& fallback) {
  return mine ? mine : fallback;
}

}  // namespace composer_actions_detail

struct ComposerActionRun {
  static QCoro::Task<> run(QPointer<ComposerState> self, QString action) {
    if (!self || self->ended_ || self->busy_) co_return;
    const ComposerTools tools = self->tools();
    if (action == QStringLiteral("emoji")) {
      if (!tools.pickEmoji) co_return;
      std::optional<QString> emoji;
      try {
        auto picking = tools.pickEmoji();
        emoji = co_await std::move(picking);
      } catch (...) {
        emoji.reset();
      }
      if (!self || self->ended_ || !emoji || emoji->isEmpty()) co_return;
      self->putValue(composer::insertAtSelection(self->value_, *emoji));
      Q_EMIT self->focusRequested();
      co_return;
    }
    if (action == QStringLiteral("voice") || action == QStringLiteral("dictate") ||
        action == QStringLiteral("sticker")) {
      if (!tools.mediaAction) co_return;
      auto running = tools.mediaAction(action);
      co_await std::move(running);
      co_return;
    }
    if (action == QStringLiteral("poll")) {
      if (!tools.createPoll) co_return;
      bool posted = false;
      try {
        auto creating = tools.createPoll(self->inputs_.conversationId);
        posted = co_await std::move(creating);
      } catch (...) {
        posted = false;
      }
      if (posted && self && !self->ended_ && self->callbacks_.onSent) self->callbacks_.onSent();
      co_return;
    }
    if (action == QStringLiteral("urgent")) {
      self->toggleUrgent();
      co_return;
    }
    if (action == QStringLiteral("schedule")) {
      if (!tools.chooseMoment) co_return;
      auto scheduling = self->schedule(tools.chooseMoment);
      co_await std::move(scheduling);
      co_return;
    }
    if (action == QStringLiteral("quote")) {
      self->format(composer::kQuote, true);
      co_return;
    }
    // Anything else is a marker ("**", "_", "~~", "`", the code fence).
    self->format(action);
  }
};

void ComposerState::setTools(ComposerTools tools) {
  tools_ = std::move(tools);
  rebuild();
}

void ComposerState::setDefaultTools(ComposerTools tools) {
  defaultTools_ = std::move(tools);
  rebuild();
}

ComposerTools ComposerState::tools() const {
  using composer_actions_detail::either;
  ComposerTools t;
  t.pickEmoji = either(tools_.pickEmoji, defaultTools_.pickEmoji);
  t.chooseMoment = either(tools_.chooseMoment, defaultTools_.chooseMoment);
  t.attach = either(tools_.attach, defaultTools_.attach);
  t.paste = either(tools_.paste, defaultTools_.paste);
  t.mediaAction = either(tools_.mediaAction, defaultTools_.mediaAction);
  t.createPoll = either(tools_.createPoll, defaultTools_.createPoll);
  t.transcriptionStatus = either(tools_.transcriptionStatus, defaultTools_.transcriptionStatus);
  t.stage = either(tools_.stage, defaultTools_.stage);
  return t;
}

bool ComposerState::dictationAvailable() const {
  const QCborMap settings = JsonValues::obj(session_->me(), QStringLiteral("settings"));
  return JsonValues::flag(JsonValues::obj(settings, QStringLiteral("transcription")), QStringLiteral("available"));
}

QList<ComposerToolEntry> ComposerState::toolEntries() const {
  if (isEditing()) return {};
  const ComposerTools t = tools();
  const bool mainPane = !inputs_.parentId;
  QList<ComposerToolEntry> entries;
  if (t.attach) entries.append({QStringLiteral("file"), QStringLiteral("chat.attachFile"), QStringLiteral("attach_file"), 0xFF3F7BD9});
  if (t.pickEmoji) entries.append({QStringLiteral("emoji"), QStringLiteral("chat.emoji"), QStringLiteral("mood"), 0xFFE0A100});
  if (t.mediaAction && dictationAvailable())
    entries.append({QStringLiteral("dictate"), QStringLiteral("chat.dictate"), QStringLiteral("mic"), 0xFF7A5AF8});
  if (mainPane) {
    entries.append({QStringLiteral("urgent"), QStringLiteral("chat.mustRead"), QStringLiteral("priority_high"), 0xFFD64545});
    if (t.chooseMoment)
      entries.append({QStringLiteral("schedule"), QStringLiteral("chat.scheduleSend"), QStringLiteral("schedule_send"), 0xFF1F9D8B});
    if (t.createPoll) entries.append({QStringLiteral("poll"), QStringLiteral("chat.poll_create"), QStringLiteral("poll"), 0xFF2E9D4F});
  }
  return entries;
}

QList<ComposerFormatEntry> ComposerState::formatEntries() {
  return {
      {QStringLiteral("chat.boldHint"), composer::kBold, QStringLiteral("format_bold")},
      {QStringLiteral("chat.italicHint"), composer::kItalic, QStringLiteral("format_italic")},
      {QStringLiteral("chat.strikethrough"), composer::kStrikethrough, QStringLiteral("strikethrough_s")},
      {QStringLiteral("chat.inlineCode"), composer::kInlineCode, QStringLiteral("code")},
      {QStringLiteral("chat.codeBlock"), composer::kCodeBlock, QStringLiteral("data_object")},
      {QStringLiteral("chat.quote"), QStringLiteral("quote"), QStringLiteral("format_quote")},
  };
}

void ComposerState::toggleFormatting() {
  formatting_ = !formatting_;
  rebuild();
}

void ComposerState::format(const QString& marker, bool block) {
  if (ended_) return;
  putValue(composer::formatSelection(value_, marker, block));
  Q_EMIT focusRequested();
}

QCoro::Task<> ComposerState::composerAction(QString action) { return ComposerActionRun::run(this, std::move(action)); }

void ComposerState::showError(const QString& error) {
  if (ended_) return;
  error_ = error;
  rebuild();
}

bool ComposerState::hasContent() const {
  return !trimmedText().isEmpty() || (draft_ && !draft_->attachments().isEmpty());
}

}  // namespace kivo
