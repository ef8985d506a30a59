#pragma once
// The state of a conversation's composer, without widgets: the text field's
// value kept in step with the conversation's `ChatDraft` both ways (the
// composer's own writes are never echoed back), picked mentions deleted as a
// whole, typing notices, the "@" suggestions and the look-up of people who
// are not members yet, the invite prompt, editing an existing message, and
// sending and scheduling (composer_send.cpp). A view mirrors `value()` into
// its text field, reports the field's changes through `fieldChanged` (and
// user edits through `typed`), and redraws on `changed`.
#include "app_export.h"

#include <QCborMap>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

#include "core/chat/composer_attachments.h"
#include "core/chat_drafts/chat_draft.h"
#include "core/composer_editing/composer_editing.h"
#include "core/named_file/named_file.h"
#include "core/transfers/file_upload_progress.h"

namespace kivo {

class Session;
class UploadQueue;

// What the pane gives its composer.
struct KIVO_APP_EXPORT ComposerInputs {
  qint64 conversationId = 0;
  std::optional<qint64> parentId;  // the thread's parent message; none in a main pane
  std::optional<qint64> quotedId;  // the message the pane's draft quotes
  QList<QCborMap> members;         // "user_id", "name", "avatar_url"
  bool canPost = true;
  bool isGroup = false;  // enables "@everyone"
  std::optional<QCborMap> editing;  // "id", "body", "mention_people"
  QString title;                    // the conversation's name; empty in a thread pane
  bool canManageMembers = false;    // enables the non-member look-up and the invite prompt
};

// How the composer reports to its pane. Every member may be empty.
struct KIVO_APP_EXPORT ComposerCallbacks {
  // A message went out without the outbox (a scheduled send, a poll): the
  // pane publishes a resource update for the conversation's chat paths.
  std::function<void()> onSent;
  // A new message was queued: the pane brings its newest messages into view.
  std::function<void()> onQueued;
  // Editing was cancelled: the pane clears its edited message.
  std::function<void()> onCancelEdit;
  // An edit was saved: the pane patches the message into its window and
  // ends editing.
  std::function<void(const QCborMap& message)> onEdited;
  // Start editing the user's last message.
  std::function<void()> onEditLast;
  // A member was added: reload the conversation's detail.
  std::function<void()> onReloadConversation;
};

// The times the schedule menu offers.
enum class ScheduleChoice { in30Minutes, in2Hours, tomorrow9, custom };

// What the composer's controls reach beyond the draft and the server: the
// pickers of the view and the attachment, media and poll work of the pane.
// Every member may be empty; the control or menu entry that needs one is
// then not offered.
struct KIVO_APP_EXPORT ComposerTools {
  // The emoji picker; none when it was dismissed.
  std::function<QCoro::Task<std::optional<QString>>()> pickEmoji;
  // The moment of a scheduled send; none when dismissed (`now` is local).
  std::function<QCoro::Task<std::optional<QDateTime>>(QDateTime now)> chooseMoment;
  // Files from the file dialog ("file").
  std::function<void()> attach;
  // The composer's paste (Ctrl+V / Cmd+V): clipboard files, a pasted image
  // or plain text.
  std::function<void()> paste;
  // "voice", "dictate" and "sticker".
  std::function<QCoro::Task<>(QString action)> mediaAction;
  // The poll dialog of the conversation; true when a poll was posted.
  std::function<QCoro::Task<bool>(qint64 conversationId)> createPoll;
  // The status text of the running transcription; empty when there is none.
  std::function<QString()> transcriptionStatus;
  // Files a platform paste delivered into the field.
  std::function<void(QList<NamedFile> files)> stage;
};

// An entry of the message-tools menu.
struct KIVO_APP_EXPORT ComposerToolEntry {
  QString action;
  QString labelKey;
  QString icon;  // a glyph of the kit's icon font
  quint32 accent = 0;  // ARGB
  bool operator==(const ComposerToolEntry&) const = default;
};

// A control of the formatting toolbar: its tooltip and the action it runs.
struct KIVO_APP_EXPORT ComposerFormatEntry {
  QString tooltipKey;
  QString action;
  QString icon;
};

class KIVO_APP_EXPORT ComposerState : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxMemberMatches = 8;
  static constexpr int kMaxOutsiderMatches = 4;
  static constexpr int kMaxEditLength = 10000;  // user-perceived characters
  static constexpr qint64 kTypingNoticeSeconds = 4;

  static inline const QString kTooLong = QStringLiteral("chat.tooLong");
  static inline const QString kFutureOnly = QStringLiteral("chat.futureOnly");
  static inline const QString kScheduleUnsupported = QStringLiteral("chat.scheduleUnsupported");
  static inline const QString kMessageScheduled = QStringLiteral("chat.messageScheduled");

  // Picks the moment of a scheduled send (the view's menu and pickers);
  // none when the user dismissed it. `now` is local time.
  using ScheduleChooser = std::function<QCoro::Task<std::optional<QDateTime>>(QDateTime now)>;

  // Binds the draft of (conversation, parent) and the session's upload
  // queue once, puts the draft's text into the field and, when a message is
  // given to edit, starts editing it.
  ComposerState(Session* session, ComposerInputs inputs, ComposerCallbacks callbacks = {},
                QObject* parent = nullptr);
  ~ComposerState() override;

  // The pane's new inputs; starts or ends editing when the edited message's
  // id changed. The draft stays bound to the first conversation and thread.
  void setInputs(ComposerInputs inputs);
  void setCallbacks(ComposerCallbacks callbacks) { callbacks_ = std::move(callbacks); }
  const ComposerCallbacks& callbacks() const { return callbacks_; }
  const ComposerInputs& inputs() const { return inputs_; }
  // The composer is gone: later replies change nothing. Also on deletion.
  void end();
  bool ended() const { return ended_; }

  Session* session() const { return session_; }
  ChatDraft* draft() const { return draft_; }

  // ---- The text field ------------------------------------------------------
  // The field's value as the composer knows it.
  const EditingValue& value() const { return value_; }
  // The field's value changed (typing, a paste, a caret move).
  void fieldChanged(const EditingValue& value);
  // A user edit of the field (after `fieldChanged`): shows the suggestions
  // again, looks non-members up and sends a typing notice.
  void typed();
  // The mention control: "@" at the selection.
  void mention();

  // ---- Suggestions ---------------------------------------------------------
  // "everyone" (in a group) and the members whose name holds the query, at
  // most 8, then at most 4 non-members of the last look-up; empty without a
  // mention in progress or after a dismissal.
  QList<QCborMap> mentionMatches() const;
  int highlighted() const { return highlighted_; }
  void setHighlighted(int index);
  bool mentionsDismissed() const { return mentionsDismissed_; }
  void dismissMentions();
  // Writes "@" + name over the typed query and remembers the person.
  void chooseMention(const QCborMap& person);
  // The picked ids: the edit's while editing, else the draft's.
  QList<qint64> picked() const;
  // The edit's people, the members, then the non-members chosen here.
  QList<QCborMap> mentionPeople() const;
  // The names the field emphasises.
  QStringList highlightNames() const;
  // Refreshes the non-member candidates for the mention in progress.
  void lookupOutsiders();
  const QList<QCborMap>& outsiderMatches() const { return outsiderMatches_; }

  // ---- Invite prompt -------------------------------------------------------
  const std::optional<QCborMap>& invitee() const { return invitee_; }
  bool inviting() const { return inviting_; }
  void dismissInvite();
  QCoro::Task<> addInvite();

  // ---- Editing -------------------------------------------------------------
  bool isEditing() const { return inputs_.editing.has_value(); }
  QCoro::Task<> saveEdit();
  void cancelEdit();

  // ---- Sending (composer_send.cpp) -----------------------------------------
  // Whether the send control is enabled; `send` refuses in the same cases.
  bool canSend() const;
  // Whether uploads of this conversation and thread are unfinished.
  bool pendingUploads() const;
  QCoro::Task<> send();
  QCoro::Task<> schedule(ScheduleChooser chooser);
  void toggleUrgent();
  void setBroadcast(std::optional<bool> value);

  // ---- Attachments and media (composer_attachments.cpp) --------------------
  // The platform side of the media entries (dialogs, clipboard, recorder,
  // sticker picker); the view sets them once.
  void setMediaHooks(ComposerMediaHooks hooks);
  // Whether files may be staged now: shown, not editing, may post, not
  // busy, session open.
  bool canStage() const;
  // Whether a media entry ("file", "dictate", "voice", "sticker") is offered.
  bool mediaOffered(const QString& action) const;
  // Adds `files` to the upload queue for this conversation and thread; a
  // refusal goes to the error line. Also what the paste region delivers.
  QCoro::Task<> stage(QList<NamedFile> files);
  // The "file" entry: the open dialog, then `stage`.
  QCoro::Task<> attach();
  // Ctrl+V in the field: clipboard files are staged, else its plain text
  // goes in at the selection. The field must not paste by itself.
  QCoro::Task<> paste();
  // "voice", "dictate" or "sticker"; anything else does nothing.
  QCoro::Task<> mediaAction(QString action);
  // The draft's finished uploads, which a send carries.
  QList<QCborMap> attachments() const;
  // Takes an attachment (compared by value) out of the draft; not while busy.
  void removeAttachment(const QCborMap& attachment);
  // The dictated clip on its way to the transcription, shown first in the
  // upload strip.
  const std::optional<FileUploadProgress>& uploadProgress() const { return uploadProgress_; }
  // The session's chat upload queue (null without one).
  UploadQueue* uploads() const { return uploads_; }
  // ---- Tools and formatting (composer_actions.cpp) ---------------------------
  // The pane's hooks; `setDefaultTools` gives the view's own (the emoji
  // picker, the schedule dialog), used where the pane gives none.
  void setTools(ComposerTools tools);
  void setDefaultTools(ComposerTools tools);
  ComposerTools tools() const;
  // The message-tools entries offered now, in menu order.
  QList<ComposerToolEntry> toolEntries() const;
  static QList<ComposerFormatEntry> formatEntries();
  // The me record's settings offer transcription.
  bool dictationAvailable() const;
  // The formatting toolbar is shown.
  bool formatting() const { return formatting_; }
  void toggleFormatting();
  // Wraps the selection (the caret when none) in `marker` and focuses the field.
  void format(const QString& marker, bool block = false);
  // Runs a tool or format action by name; returns when it is done.
  QCoro::Task<> composerAction(QString action);
  // Text other than blanks, or an attachment.
  bool hasContent() const;
  // Shows a failure of the view's own work (a paste) as the composer's error.
  void showError(const QString& error);

  // ---- State ---------------------------------------------------------------
  bool busy() const { return busy_; }
  bool sendingMessage() const { return sendingMessage_; }
  // A message key, a server message or a text; translated when shown.
  const QString& error() const { return error_; }
  // The composer's notice: its own error, else (not editing) the draft's.
  QString notice() const;
  bool applyingValue() const { return applyingValue_; }
  std::optional<QDateTime> lastTypingNotice() const { return lastTypingNotice_; }

 Q_SIGNALS:
  // Redraw.
  void changed();
  // The composer put `value` into the field; the view shows it without
  // reporting it back.
  void valueSet(const kivo::EditingValue& value);
  // Give the field the keyboard focus.
  void focusRequested();
  // A short, passing message (a translation key).
  void message(const QString& key);

 private:
  friend struct ComposerSendRun;
  friend struct ComposerMediaRun;
  friend struct ComposerActionRun;
  void draftChanged();
  void startEdit();
  void endEdit();
  // Puts `value` into the field as the composer's own write.
  void applyValue(const EditingValue& value);
  void putValue(const EditingValue& value);
  void rebuild();
  bool shown() const { return !ended_; }
  QString trimmedText() const;
  static QCoro::Task<> fetchOutsiders(QPointer<ComposerState> self, QString path, QString query);
  static QCoro::Task<> sendTypingNotice(QPointer<ComposerState> self, QString path);
  static QCoro::Task<> flushOutbox(QPointer<ComposerState> self);

  Session* session_;
  ComposerInputs inputs_;
  ComposerCallbacks callbacks_;
  QPointer<ChatDraft> draft_;
  UploadQueue* uploads_ = nullptr;  // the session's; lives as long as it
  QList<QMetaObject::Connection> connections_;

  EditingValue value_;
  EditingValue lastValue_;
  bool applyingValue_ = false;
  bool ended_ = false;

  QList<qint64> editPicked_;
  QHash<qint64, QCborMap> editPeople_;
  QList<qint64> editPeopleOrder_;
  std::optional<EditingValue> savedValue_;

  QList<QCborMap> outsiderMatches_;
  QString outsiderQuery_;
  QHash<qint64, QCborMap> outsiders_;
  QList<qint64> outsiderOrder_;
  std::optional<QCborMap> invitee_;
  bool inviting_ = false;

  std::shared_ptr<ComposerMediaHooks> mediaHooks_;
  std::optional<FileUploadProgress> uploadProgress_;

  bool busy_ = false;
  bool sendingMessage_ = false;
  QString error_;
  std::optional<QDateTime> lastTypingNotice_;
  std::optional<qint64> lastTypingMs_;
  int highlighted_ = 0;
  bool mentionsDismissed_ = false;
  ComposerTools tools_;
  ComposerTools defaultTools_;
  bool formatting_ = false;
};

}  // namespace kivo
