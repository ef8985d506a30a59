#pragma once
// What can be done to one chat message and what each action changes, with
// no widgets and no requests: the menu entries of a message (in their
// order, with their heights), which of them the hover toolbar receives, the
// local copy a toggle shows while its request runs, and the body of a poll
// vote. The conversation view's action runner
// (features/chat/message_action_runner.h) carries the actions out.
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QString>

namespace kivo::chat {

// The names every message action travels under.
namespace message_action {
inline constexpr char kSelect[] = "select";
inline constexpr char kCopy[] = "copy";
inline constexpr char kThread[] = "thread";
inline constexpr char kQuote[] = "quote";
inline constexpr char kSave[] = "save";
inline constexpr char kLinkRecord[] = "link-record";
inline constexpr char kForward[] = "forward";
inline constexpr char kReaders[] = "readers";
inline constexpr char kReactors[] = "reactors";
inline constexpr char kTranslate[] = "translate";
inline constexpr char kClosePoll[] = "close-poll";
inline constexpr char kReactPicker[] = "react-picker";
inline constexpr char kReactPrefix[] = "react:";
inline constexpr char kPin[] = "pin";
inline constexpr char kEdit[] = "edit";
inline constexpr char kDelete[] = "delete";
inline constexpr char kAck[] = "ack";
inline constexpr char kJumpQuote[] = "jump-quote";
}  // namespace message_action

// One entry of a message's menu: the action it runs and its label (a text
// key; the two fixed reaction labels are shown as they are).
struct KIVO_APP_EXPORT MessageMenuEntry {
  QString action;
  QString label;
  int height = 48;
  friend bool operator==(const MessageMenuEntry&, const MessageMenuEntry&) = default;
};

// Who looks at the message, as the tile knows it.
struct KIVO_APP_EXPORT MessageActionInputs {
  QCborMap message;
  bool own = false;
  bool mayManage = false;
  bool mayPost = false;
  bool member = false;
  bool mainPane = true;
  // The workspace translates messages (the me record's settings).
  bool translationAvailable = false;
};


// The message's menu entries, in order.
KIVO_APP_EXPORT QList<MessageMenuEntry> messageMenuEntries(const MessageActionInputs& in);
// The entries the hover toolbar takes (the others have buttons of their own
// there): "select", "link-record", "forward", "readers", "reactors",
// "translate" and "close-poll".
KIVO_APP_EXPORT bool offeredInHoverMenu(const QString& action);
KIVO_APP_EXPORT QList<MessageMenuEntry> hoverMenuEntries(const MessageActionInputs& in);

// "save", "pin", "ack" and every "react:" + emoji: flipped on the server
// while a local copy shows the change.
KIVO_APP_EXPORT bool isToggle(const QString& action);
// The local copy a toggle shows: "save" and "pin" flip `saved` and `pinned`,
// "ack" always sets `acknowledged`; "react:" + emoji adds the user's
// reaction (count 1) or withdraws or adds it on the first entry of that
// emoji, dropping entries whose count falls below 1.
KIVO_APP_EXPORT QCborMap toggledCopy(const QCborMap& message, const QString& action);

// "/api/v1/chat/messages/" + id.
KIVO_APP_EXPORT QString messagePath(qint64 id);
// "/api/v1/chat/polls/" + the poll's id + "/" + what ("vote", "close").
KIVO_APP_EXPORT QString pollPath(const QCborMap& poll, const QString& what);
// The vote's body, {"option_ids": [...]}: the options voted now, in option
// order, with `optionId` flipped (a poll of several answers) or alone.
KIVO_APP_EXPORT QCborMap pollVoteBody(const QCborMap& poll, qint64 optionId);

}  // namespace kivo::chat
