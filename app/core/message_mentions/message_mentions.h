#pragma once
// Mentions in message text: "@" followed by a person's display name (which
// may hold spaces). Bodies travel as plain text with this syntax and no ids;
// the server returns the mentioned people with each message
// ("mention_people"), and `messageWithMentions` turns the body into Markdown
// where each mention links to "kivo-person://" + the user id, leaving code
// and links as they are.
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace kivo {

namespace mentions {

inline const QString kPersonScheme = QStringLiteral("kivo-person://");

// The pattern of mentions of `names` (ASCII word characters only, matched
// without regard to case): an "@" that follows neither a word character nor
// another "@", one of the names, and no word character after it. Names are
// tried longest first so "@Ann Lee" is taken whole before "@Ann". With
// `capturing` the name is group 1. An empty list gives an invalid pattern
// that matches nothing.
KIVO_APP_EXPORT QRegularExpression pattern(QStringList names, bool capturing);

// `names` without empty ones and repeats (compared as written), longest
// first, equal lengths in their given order.
KIVO_APP_EXPORT QStringList longestFirst(const QStringList& names);

// "[" + `written` with "[", "]" and "\" escaped + "](kivo-person://" + id + ")".
KIVO_APP_EXPORT QString link(const QString& written, qint64 userId);

}  // namespace mentions

// `body` as Markdown with every mention of a person of `mentionPeople` (the
// server's records: "id", "name", "exact") turned into a mention link; fenced
// and inline code, Markdown links and bare web addresses stay unchanged.
// `body` itself when no record is usable.
KIVO_APP_EXPORT QString messageWithMentions(const QString& body, const QList<QCborMap>& mentionPeople);

}  // namespace kivo
