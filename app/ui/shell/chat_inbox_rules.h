#pragma once
// The rules of the home chat inbox over the inbox reply's conversation
// objects: which conversations are unread, which pass a filter and in what
// order they are listed, the sections of the compact inbox, the chip counts,
// the row menu's entries, the local change each row action shows before the
// server confirms it, and the chat key sheet. Plain values, no widgets: the
// chat page and its model call them, tests drive them on their own.
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kivo::ui::chat_inbox {

// The filter tabs, by index.
enum class Filter : int { all = 0, unread = 1, favourites = 2, groups = 3 };
// "all", "unread", "favourites", "groups".
KIVO_APP_EXPORT QString filterName(Filter filter);

// "unread" at least 1, or "marked_unread" set.
KIVO_APP_EXPORT bool isUnread(const QCborMap& conversation);
// Any conversation of the list is unread.
KIVO_APP_EXPORT bool hasUnread(const QList<QCborMap>& conversations);
KIVO_APP_EXPORT int unreadCount(const QList<QCborMap>& conversations);
// The conversations that pass `filter`, self notes first, then favourites,
// then by "last_message_at" (plain text, newest first; none sorts last).
KIVO_APP_EXPORT QList<QCborMap> visibleConversations(const QList<QCborMap>& conversations, Filter filter);

// The sections of the compact inbox, in their order.
enum class Section : int { favourites = 0, channels = 1, direct = 2 };
KIVO_APP_EXPORT QString sectionKey(Section section);
KIVO_APP_EXPORT QString sectionTitleKey(Section section);
KIVO_APP_EXPORT Section sectionOf(const QCborMap& conversation);

// The badges of the chips "unreads", "activity" and "threads".
struct KIVO_APP_EXPORT ChipCounts {
  qint64 unreads = 0;   // conversations not muted with "unread" at least 1
  qint64 activity = 0;  // "mention_total" + "thread_unread_total" of the reply
  qint64 threads = 0;   // "thread_unread" over the conversations not muted
};
KIVO_APP_EXPORT ChipCounts chipCounts(const QCborMap& reply);

// One entry of the row menu: the action word and its label key.
struct KIVO_APP_EXPORT MenuEntry {
  QString action;
  QString labelKey;
};
KIVO_APP_EXPORT QList<MenuEntry> rowMenu(const QCborMap& conversation);
// The action words a row action may post.
KIVO_APP_EXPORT bool isRowAction(const QString& action);

// The conversation as it shows once `action` went through ("leave" changes nothing).
KIVO_APP_EXPORT QCborMap afterAction(const QCborMap& conversation, const QString& action);
// `reply` with the conversation of `id` replaced by `conversation`; the reply
// as it is when no conversation has that id.
KIVO_APP_EXPORT QCborMap withConversation(const QCborMap& reply, qint64 id, const QCborMap& conversation);
// `reply` with "unread" and "mentions" of every conversation and "unread_total" at 0.
KIVO_APP_EXPORT QCborMap allRead(const QCborMap& reply);

// The confirmation of "leave": title and body keys.
struct KIVO_APP_EXPORT LeaveTexts {
  QString title;
  QString body;
};
KIVO_APP_EXPORT LeaveTexts leaveTexts(const QCborMap& conversation);

// One line of the chat key sheet.
struct KIVO_APP_EXPORT KeyRow {
  QStringList keys;  // key symbols, as on a Mac keyboard
  QString textKey;
};
// The thirteen lines of the chat key sheet, in order.
KIVO_APP_EXPORT QList<KeyRow> shortcutRows();
// The keys of a line as this platform names them, joined with one blank
// (the Command key is Ctrl, Option is Alt, Shift is written out).
KIVO_APP_EXPORT QString keyLabel(const QStringList& keys);

}  // namespace kivo::ui::chat_inbox
