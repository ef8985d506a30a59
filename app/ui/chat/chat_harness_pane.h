#pragma once
// A small conversation pane that puts the chat core's pieces together the
// way the conversation view will: the latest messages in a StableMessageList
// (compact rows or expanded bubbles, by the display preference), each tile
// wrapped in a DesktopMessageHover with the first message of a block carrying
// its author's avatar in a StickyAvatar and a quoting message showing a
// MessageQuote; the typing line fed by the conversation's live record; and a
// composer over the conversation's ChatDraft with "@" suggestions, whose
// Enter queues the message in the session's Outbox and then clears the draft
// unless it changed meanwhile. Queued messages show at once (optimistic
// stand-ins) until the server's copy arrives.
//
// The action handler carries out "copy", "quote", "react:" + emoji and
// "react-picker" (the emoji picker, over the nearest navigator); the other
// ids are left to the full conversation view.
#include "app_export.h"
#include "core/chat_display/chat_display_preference.h"
#include "core/composer_editing/composer_editing.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <optional>

namespace kivo {
class ChatDraft;
class Clock;
class Session;
}  // namespace kivo

namespace kivo::ui {

class ChatTypingIndicator;
class DesktopMessageHover;
class Label;
class MentionField;
class MessageQuote;
class StableMessageList;
class TextController;

class KIVO_APP_EXPORT ChatHarnessPane : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    Session* session = nullptr;  // required: drafts, outbox, emoji recents
    qint64 conversationId = 0;
    std::optional<qint64> parentId;
    // The loaded messages, oldest first (server records: "id", "author",
    // "body", "created_at", optional "client_ref", "quoted", "reactions").
    QList<QCborMap> messages;
    // The people who may be mentioned: "user_id", "name", "avatar_url".
    QList<QCborMap> people;
    // The conversation's live record (who is typing).
    QCborMap live;
    // None: the session's display preference decides.
    std::optional<ChatDisplayMode> mode;
    bool canPost = true;
    bool canManage = false;
  };

  explicit ChatHarnessPane(Params params, QWidget* parent = nullptr, Clock* clock = nullptr);
  ~ChatHarnessPane() override;

  StableMessageList* list() const { return list_; }
  MentionField* composer() const { return composer_; }
  ChatTypingIndicator* typing() const { return typing_; }
  // The quote above the composer while the draft quotes a message.
  MessageQuote* draftQuote() const;
  ChatDraft* draft() const { return draft_; }
  ChatDisplayMode mode() const;
  // What the list shows: the messages, then the queued ones not delivered yet.
  const QList<QCborMap>& shown() const { return shown_; }
  // The hover of message `key` ("client:" + reference, or the id) while its
  // row is built.
  DesktopMessageHover* hoverOf(const QString& key) const;

  void setLive(const QCborMap& live);
  // Carries out a message action as the tiles' handler does; fails with the
  // error to show.
  QCoro::Task<> runAction(QString action, QCborMap message);
  // Queues the draft (what Enter does); a failure leaves the draft as it is
  // and shows its message.
  QCoro::Task<> send();

  // The list identity of a message.
  static QString keyOf(const QCborMap& message);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void environmentChanged() override;

 private:
  static QCoro::Task<> queue(QPointer<ChatHarnessPane> self);
  static QCoro::Task<> loadPending(QPointer<ChatHarnessPane> self);
  static QCoro::Task<> restoreDraft(QPointer<ChatHarnessPane> self);
  QWidget* buildRow(int index, int width);
  void rebuildShown();
  void toggleReaction(const QCborMap& message, const QString& emoji);
  // Puts the draft's text into the editor when they differ (after the
  // restore, and after a send emptied the draft).
  void syncDraft();
  void syncQuote();
  qint64 myUserId() const;
  QStringList pickedNames() const;

  Params params_;
  Clock* clock_;
  QPointer<Session> session_;
  ChatDraft* draft_ = nullptr;
  StableMessageList* list_;
  ChatTypingIndicator* typing_;
  QWidget* quoteSlot_;
  QPointer<MessageQuote> quote_;
  MentionField* composer_;
  TextController* text_;
  QList<QCborMap> pending_;
  QList<QCborMap> shown_;
  // Reactions changed here, by message key.
  QHash<QString, QList<QCborMap>> reactions_;
  // The composer's value as of the last edit or caret move.
  EditingValue editing_;
  quint64 pendingGeneration_ = 0;
  bool sending_ = false;
  // The composer is writing into the draft.
  bool writing_ = false;
  bool restored_ = false;
  std::optional<ChatDisplayMode> shownMode_;
};

}  // namespace kivo::ui
