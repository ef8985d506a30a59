#pragma once
// The measures and counts the conversation pane lays out from: the side
// panel's width, the member facepile, count badges and the new-since
// banner's count and time.
#include "app_export.h"

#include <QCborMap>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace kivo::chat {

inline constexpr int kWidePane = 760;       // thread beside the conversation from here
inline constexpr int kSidePanelMax = 400;
inline constexpr int kFacepileStep = 14;    // each avatar's offset from the previous one
inline constexpr int kFacepileAvatar = 20;  // an 18 avatar with its ring
inline constexpr int kFloatingDayProbe = 24;

// The side panel: the available width minus 16, within 0..400.
KIVO_APP_EXPORT int sidePanelWidth(int available);
KIVO_APP_EXPORT bool wideArrangement(int available);
// The facepile's avatar box for `members` people (at most three drawn);
// 0 for none.
KIVO_APP_EXPORT int facepileWidth(int members);
// A count as a badge shows it: "99+" from 100 on.
KIVO_APP_EXPORT QString countBadge(int count);
// The avatar hue of a member: its whole value, 0 when not a whole number,
// none when absent or not a number.
KIVO_APP_EXPORT std::optional<int> memberHue(const QCborMap& member);

// The banner's count: messages by others from the first unread one on, or
// the conversation's `unread` when that is larger.
KIVO_APP_EXPORT int newSinceCount(const QList<QCborMap>& displayed, qint64 firstUnreadId, qint64 userId,
                                  qint64 unread);
// The first unread message's time: "jm" today, else "MMMd" and "jm"; empty
// when `createdAt` does not parse. `now` is local time.
KIVO_APP_EXPORT QString newSinceTime(const QString& createdAt, const QDateTime& now);

}  // namespace kivo::chat
