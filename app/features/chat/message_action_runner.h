#pragma once
// Carries out the actions on one message of a conversation pane, by name
// (chat::message_action): selection, copy, thread, quote, save, pin, link
// to a record, forward, read status, who reacted, translate, close poll,
// reactions, edit, delete, acknowledge, the jump to a quoted message, and
// the poll vote. It also holds the pane's guarded server change (`mutate`),
// which the pane's own commands use too.
//
// What belongs to the pane (its selection, drawer, editing, draft, local
// message copies, error text, resources) and the dialogs of other features
// come in through `MessageActionHooks`; `MessageActionHooks::fromPane` fills
// the parts `ChatPaneState` already offers. The runner is owned by the pane:
// once it is gone, a request or dialog that ends afterwards changes nothing.
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>
#include <utility>

namespace kivo {
class ChatPaneState;
class Session;
}  // namespace kivo

namespace kivo::features {

struct KIVO_APP_EXPORT MessageActionHooks {
  // ---- The pane ------------------------------------------------------------
  // In one rebuild: selection mode on and the id selected.
  std::function<void(qint64 id)> select;
  // Opens around the message (the pane shows "chat.msgGone" or the failure).
  std::function<QCoro::Task<>(qint64 id)> jumpTo;
  // In one rebuild: the side panel shows the thread of `id`, with no message
  // to focus and the details closed; `focusBefore` had the keyboard focus
  // and gets it back when the thread closes.
  std::function<void(qint64 id, QPointer<QWidget> focusBefore)> openThread;
  // The composer is busy (a send, an edit save, a schedule, a sticker post
  // or a dictation): editing does not start then.
  std::function<bool()> composerBusy;
  // In one rebuild: the composer edits the message.
  std::function<void(QCborMap message)> startEditing;
  // The draft's quote (`ChatDraft::setQuote`), and the keyboard focus to the
  // composer, asked for after the next frame.
  std::function<void(QCborMap message)> setQuote;
  std::function<void()> focusComposer;
  // The local copies of messages shown while a toggle runs.
  std::function<bool(qint64 id)> hasLocalOverride;
  std::function<void(qint64 id, std::optional<QCborMap> copy)> setLocalOverride;
  // The pane's notice ("" clears it).
  std::function<void(QString text)> setErrorText;
  // Reload the message resource / the conversation detail; complete when
  // the load ended.
  std::function<QCoro::Task<>()> reloadMessages;
  std::function<QCoro::Task<>()> reloadDetail;

  // ---- Dialogs and views of other features --------------------------------
  // Who reacted to the message.
  std::function<QCoro::Task<>(qint64 messageId)> showReactions;
  // The read status of a message (the author is left out of the list).
  std::function<QCoro::Task<>(qint64 conversationId, qint64 messageId, std::optional<qint64> threadParentId,
                              qint64 senderId)>
      showReadStatus;
  // Forwards messages (the forward dialog).
  std::function<QCoro::Task<>(QList<qint64> messageIds)> forward;
  // Translates the message and shows the translation under it (the pane's
  // translation store); required for "translate".
  std::function<QCoro::Task<>(QCborMap message)> translate;

  // ---- Dialogs the runner opens itself (replaceable) -----------------------
  // The emoji picker: the chosen emoji, none when dismissed.
  std::function<QCoro::Task<std::optional<QString>>()> pickEmoji;
  // The record-links dialog of the message.
  std::function<QCoro::Task<>(qint64 messageId)> linkRecord;
  // "Delete this message?": true for yes, false for no, none when dismissed.
  std::function<QCoro::Task<std::optional<bool>>()> confirmDelete;

  // The pane's own parts taken from its state: jumpTo, setQuote (the
  // state's draft), the local copies, the error text and both reloads.
  static MessageActionHooks fromPane(ChatPaneState* state);
};

class KIVO_APP_EXPORT MessageActionRunner : public QObject {
  Q_OBJECT
 public:

  // `threadParentId`: the pane's thread parent (none for a main pane).
  MessageActionRunner(Session* session, qint64 conversationId, std::optional<qint64> threadParentId,
                      MessageActionHooks hooks, QObject* parent = nullptr);
  ~MessageActionRunner() override;

  // Where dialogs open (the pane's widget); without one no dialog opens.
  void setContext(QWidget* context) { context_ = context; }
  MessageActionHooks& hooks() { return hooks_; }

  // Runs one action on the message; completes when it is done. A failed
  // server change shows in the pane's notice; a dialog that fails to open
  // fails the action (the hover toolbar shows that in a message bar).
  QCoro::Task<> action(QString name, QCborMap message);
  // One guarded server change: dropped while another runs (`busy`); then
  // the message list and the conversation detail are reloaded and the
  // session refreshed. A failure goes to the pane's notice.
  QCoro::Task<> mutate(QString path, std::optional<QCborMap> body = std::nullopt,
                       QString method = QStringLiteral("POST"));
  // The tile's poll vote.
  QCoro::Task<> vote(QCborMap message, qint64 optionId);
  // The tile's quote: the draft quotes the message, then the composer takes
  // the focus.
  void quote(const QCborMap& message);

  bool busy() const { return busy_; }

 Q_SIGNALS:
  // Rebuild: `busy` changed.
  void changed();

 private:
  QCoro::Task<> toggle(QString name, QCborMap message);
  QCoro::Task<> pickReaction(QCborMap message);
  QCoro::Task<> confirmAndDelete(qint64 id);
  void setErrorText(const QString& text);

  QPointer<Session> session_;
  qint64 conversationId_;
  std::optional<qint64> threadParentId_;
  MessageActionHooks hooks_;
  QPointer<QWidget> context_;
  bool busy_ = false;
};

// The delete confirmation: "chat.deleteOneTitle", "chat.deleteOneBody",
// "chat.cancel" (no) and "chat.delete" (yes); none when dismissed.
KIVO_APP_EXPORT QCoro::Task<std::optional<bool>> confirmMessageDelete(QWidget* context);

}  // namespace kivo::features
