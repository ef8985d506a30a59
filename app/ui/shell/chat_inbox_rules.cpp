#include "ui/shell/chat_inbox_rules.h"

#include "core/api/json_values.h"

#include <QCborArray>
#include <algorithm>
#include <vector>

namespace kivo::ui::chat_inbox {

namespace chat_inbox_rules_detail {

// The sort keys of one conversation, read once so that sorting thousands
// of conversations compares plain values.
struct SortEntry {
  bool selfNote = false;
  bool favorite = false;
  QString time;
  qsizetype index = 0;
};

bool passes(const QCborMap& c, Filter filter) {
  switch (filter) {
    case Filter::all:
      return true;
    case Filter::unread:
      return isUnread(c);
    case Filter::favourites:
      return JsonValues::flag(c, QStringLiteral("favorite"));
    case Filter::groups:
      return JsonValues::text(c, QStringLiteral("type")) == QLatin1String("channel");
  }
  return true;
}

}  // namespace chat_inbox_rules_detail

QString filterName(Filter filter) {
  switch (filter) {
    case Filter::all:
      return QStringLiteral("all");
    case Filter::unread:
      return QStringLiteral("unread");
    case Filter::favourites:
      return QStringLiteral("favourites");
    case Filter::groups:
      return QStringLiteral("groups");
  }
  return QStringLiteral("all");
}

bool isUnread(const QCborMap& conversation) {
  return JsonValues::number(conversation, QStringLiteral("unread")) >= 1 ||
         JsonValues::flag(conversation, QStringLiteral("marked_unread"));
}

bool hasUnread(const QList<QCborMap>& conversations) {
  return std::any_of(conversations.cbegin(), conversations.cend(), [](const QCborMap& c) { return isUnread(c); });
}

int unreadCount(const QList<QCborMap>& conversations) {
  return int(std::count_if(conversations.cbegin(), conversations.cend(), [](const QCborMap& c) { return isUnread(c); }));
}

QList<QCborMap> visibleConversations(const QList<QCborMap>& conversations, Filter filter) {
  using chat_inbox_rules_detail::SortEntry;
  std::vector<SortEntry> entries;
  entries.reserve(size_t(conversations.size()));
  for (qsizetype i = 0; i < conversations.size(); ++i) {
    const QCborMap& c = conversations[i];
    if (!chat_inbox_rules_detail::passes(c, filter)) continue;
    entries.push_back({JsonValues::flag(c, QStringLiteral("is_self_note")), JsonValues::flag(c, QStringLiteral("favorite")),
                       JsonValues::text(c, QStringLiteral("last_message_at")), i});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const SortEntry& a, const SortEntry& b) {
    if (a.selfNote != b.selfNote) return a.selfNote;
    if (a.favorite != b.favorite) return a.favorite;
    // ISO-8601 texts compare as times; "" (no time) sorts after every time.
    return a.time > b.time;
  });
  QList<QCborMap> out;
  out.reserve(qsizetype(entries.size()));
  for (const SortEntry& e : entries) out.append(conversations[e.index]);
  return out;
}

QString sectionKey(Section section) {
  switch (section) {
    case Section::favourites:
      return QStringLiteral("favourites");
    case Section::channels:
      return QStringLiteral("channels");
    case Section::direct:
      return QStringLiteral("direct");
  }
  return QString();
}

QString sectionTitleKey(Section section) { return QStringLiteral("chat.sections.") + sectionKey(section); }

Section sectionOf(const QCborMap& conversation) {
  if (JsonValues::flag(conversation, QStringLiteral("favorite")) ||
      JsonValues::flag(conversation, QStringLiteral("is_self_note")))
    return Section::favourites;
  return JsonValues::text(conversation, QStringLiteral("type")) == QLatin1String("channel") ? Section::channels
                                                                                           : Section::direct;
}

ChipCounts chipCounts(const QCborMap& reply) {
  ChipCounts counts;
  counts.activity = std::max<qint64>(0, JsonValues::number(reply, QStringLiteral("mention_total"))) +
                    std::max<qint64>(0, JsonValues::number(reply, QStringLiteral("thread_unread_total")));
  for (const QCborMap& c : JsonValues::list(reply, QStringLiteral("conversations"))) {
    if (JsonValues::flag(c, QStringLiteral("muted"))) continue;
    if (JsonValues::number(c, QStringLiteral("unread")) >= 1) ++counts.unreads;
    counts.threads += std::max<qint64>(0, JsonValues::number(c, QStringLiteral("thread_unread")));
  }
  return counts;
}

QList<MenuEntry> rowMenu(const QCborMap& conversation) {
  const bool channel = JsonValues::text(conversation, QStringLiteral("type")) == QLatin1String("channel");
  const bool unread = isUnread(conversation);
  return {
      {QStringLiteral("favorite"), JsonValues::flag(conversation, QStringLiteral("favorite"))
                                       ? QStringLiteral("chat.unfavorite")
                                       : QStringLiteral("home.favourite")},
      {QStringLiteral("mute"), JsonValues::flag(conversation, QStringLiteral("muted")) ? QStringLiteral("home.unmute")
                                                                                      : QStringLiteral("home.mute")},
      unread ? MenuEntry{QStringLiteral("read"), QStringLiteral("chat.markRead")}
             : MenuEntry{QStringLiteral("unread"), QStringLiteral("chat.markUnread")},
      {QStringLiteral("leave"), channel ? QStringLiteral("chat.leaveChannel") : QStringLiteral("home.removeConversation")},
  };
}

bool isRowAction(const QString& action) {
  static const QStringList actions{QStringLiteral("favorite"), QStringLiteral("mute"), QStringLiteral("read"),
                                   QStringLiteral("unread"), QStringLiteral("leave")};
  return actions.contains(action);
}

QCborMap afterAction(const QCborMap& conversation, const QString& action) {
  QCborMap c = conversation;
  if (action == QLatin1String("favorite")) {
    c.insert(QStringLiteral("favorite"), !JsonValues::flag(conversation, QStringLiteral("favorite")));
  } else if (action == QLatin1String("mute")) {
    c.insert(QStringLiteral("muted"), !JsonValues::flag(conversation, QStringLiteral("muted")));
  } else if (action == QLatin1String("unread")) {
    c.insert(QStringLiteral("marked_unread"), true);
  } else if (action == QLatin1String("read")) {
    c.insert(QStringLiteral("unread"), 0);
    c.insert(QStringLiteral("marked_unread"), false);
  }
  return c;
}

QCborMap withConversation(const QCborMap& reply, qint64 id, const QCborMap& conversation) {
  QCborArray list = reply.value(QLatin1String("conversations")).toArray();
  for (qsizetype i = 0; i < list.size(); ++i) {
    if (!list.at(i).isMap()) continue;
    if (JsonValues::number(list.at(i).toMap(), QStringLiteral("id")) != id) continue;
    list[i] = conversation;
    QCborMap out = reply;
    out.insert(QStringLiteral("conversations"), list);
    return out;
  }
  return reply;
}

QCborMap allRead(const QCborMap& reply) {
  QCborArray list = reply.value(QLatin1String("conversations")).toArray();
  for (qsizetype i = 0; i < list.size(); ++i) {
    if (!list.at(i).isMap()) continue;
    QCborMap c = list.at(i).toMap();
    c.insert(QStringLiteral("unread"), 0);
    c.insert(QStringLiteral("mentions"), 0);
    list[i] = c;
  }
  QCborMap out = reply;
  if (reply.contains(QLatin1String("conversations"))) out.insert(QStringLiteral("conversations"), list);
  out.insert(QStringLiteral("unread_total"), 0);
  return out;
}

LeaveTexts leaveTexts(const QCborMap& conversation) {
  if (JsonValues::text(conversation, QStringLiteral("type")) == QLatin1String("channel"))
    return {QStringLiteral("chat.leaveChannel"), QStringLiteral("home.leaveGroupBody")};
  return {QStringLiteral("home.removeConversation"), QStringLiteral("home.removeConversationBody")};
}

QList<KeyRow> shortcutRows() {
  const auto row = [](std::initializer_list<const char*> keys, const char* text) {
    KeyRow r;
    for (const char* k : keys) r.keys.append(QString::fromUtf8(k));
    r.textKey = QString::fromLatin1(text);
    return r;
  };
  return {
      row({"⌘", "K"}, "keys.chat.search"),
      row({"⌘", "N"}, "home.newConversation"),
      row({"⌘", "F"}, "keys.chat.find"),
      row({"⌥", "↑ ↓"}, "keys.chat.step"),
      row({"⌥", "⇧", "↑ ↓"}, "keys.chat.unread"),
      row({"⇧", "Esc"}, "chat.markAllRead"),
      row({"↵"}, "keys.chat.send"),
      row({"⇧", "↵"}, "keys.chat.newline"),
      row({"↑"}, "keys.chat.editLast"),
      row({"Esc"}, "keys.chat.cancel"),
      row({"⌘", "B"}, "keys.chat.bold"),
      row({"⌘", "I"}, "keys.chat.italic"),
      row({"⌥", "1–9"}, "keys.chat.account"),
  };
}

QString keyLabel(const QStringList& keys) {
  QStringList shown;
  shown.reserve(keys.size());
  for (const QString& k : keys) {
    if (k == QStringLiteral("⌘"))
      shown.append(QStringLiteral("Ctrl"));
    else if (k == QStringLiteral("⌥"))
      shown.append(QStringLiteral("Alt"));
    else if (k == QStringLiteral("⇧"))
      shown.append(QStringLiteral("Shift"));
    else
      shown.append(k);
  }
  return shown.join(QLatin1Char(' '));
}

}  // namespace kivo::ui::chat_inbox
