// The demo chat's conversations for the conversation view: a direct chat, a
// group and a channel with some 300 messages over ten days, made from a
// fixed seed relative to a given moment, and the helpers that add messages
// as the server would.
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QTime>
#include <algorithm>
#include <random>

#include "workspace/demo_chat.h"

namespace kivo::workspace {

namespace demo_chat_seed_detail {

constexpr qint64 kDirectId = 40;
constexpr qint64 kGroupId = 41;
constexpr qint64 kChannelId = 42;
constexpr int kDays = 10;  // today and the nine days before
constexpr int kGroupUnread = 6;

// What a generated line is for; the special ones are placed by index.
enum class SeedKind { Text, Poll, Call, System, Sticker, Image, Edited, Deleted, Table, Code, Mention, Everyone, Parent, Reply };

struct SeedLine {
  QDateTime at;  // UTC
  qint64 conversation = 0;
  qint64 author = 0;
  SeedKind kind = SeedKind::Text;
  QString body;
  qint64 id = 0;
  int reply = -1;  // a Reply's place in its thread
};

const QStringList& seedDirectTexts() {
  static const QStringList texts = {
      QStringLiteral("Morning! Did you see the numbers from yesterday?"),
      QStringLiteral("Yes, **much** better than last week."),
      QStringLiteral("Can we move our 1:1 to Thursday?"),
      QStringLiteral("Sure, Thursday works. Same time?"),
      QStringLiteral("I left a few notes in the doc, mostly _wording_."),
      QStringLiteral("Thanks, I'll go through them after lunch."),
      QStringLiteral("Coffee later?"),
      QStringLiteral("The client liked the proposal 🎉"),
      QStringLiteral("Quick one: is the budget sheet final?"),
      QStringLiteral("Almost, waiting on one number from finance."),
      QStringLiteral("Here is the link: [launch plan](https://example.com/launch-plan)"),
      QStringLiteral("On my way, five minutes."),
  };
  return texts;
}

const QStringList& seedGroupTexts() {
  static const QStringList texts = {
      QStringLiteral("Checklist for today:\n- press kit\n- landing page copy\n- demo video"),
      QStringLiteral("Landing page is live on staging."),
      QStringLiteral("I'll take the press kit."),
      QStringLiteral("Who is on the partner call at 3?"),
      QStringLiteral("Me and Mira."),
      QStringLiteral("The video needs one more pass on the audio."),
      QStringLiteral("**Reminder:** freeze on Thursday evening."),
      QStringLiteral("Can someone check the German translation?"),
      QStringLiteral("Done, two small fixes."),
      QStringLiteral("Booth is confirmed for the fair 🙌"),
      QStringLiteral("Print order goes out tomorrow morning."),
      QStringLiteral("Let's keep the launch email under 150 words."),
      QStringLiteral("> Ship it when it's ready\nAgreed, but let's be ready on time."),
      QStringLiteral("Numbers look good, signups up 12 %."),
  };
  return texts;
}

const QStringList& seedChannelTexts() {
  static const QStringList texts = {
      QStringLiteral("Deploy of `api` 2.14 finished."),
      QStringLiteral("CI is green again after the flaky test fix."),
      QStringLiteral("Anyone else seeing slow builds on the runners?"),
      QStringLiteral("Bumped the cache size, builds should be faster now."),
      QStringLiteral("Reviewing the search index change now."),
      QStringLiteral("Heads-up: the database maintenance window is Sunday 02:00."),
      QStringLiteral("Merged the retry change, see the PR for details."),
      QStringLiteral("Postmortem draft is in the wiki."),
      QStringLiteral("1. reproduce\n2. bisect\n3. fix\n4. write the test first next time 😅"),
      QStringLiteral("The staging certificate renews next week."),
      QStringLiteral("Logs are back to normal volume."),
      QStringLiteral("Pairing on the outbox bug this afternoon, join if you like."),
  };
  return texts;
}

QString seedCodeBody() {
  return QStringLiteral(
      "The fix for the retry loop:\n\n```cpp\nfor (int attempt = 0; attempt < 3; ++attempt) {\n"
      "  if (send(message)) return true;\n  wait(backoff(attempt));\n}\nreturn false;\n```\n\nReviews welcome.");
}

QString seedTableBody() {
  return QStringLiteral(
      "Latency after the cache change:\n\n| Service | p50 | p95 |\n|---|---:|---:|\n| api | 42 ms | 180 ms |\n"
      "| search | 65 ms | 240 ms |\n| files | 30 ms | 95 ms |");
}

// Evenly spread, slightly jittered moments within [from, to), sorted.
QList<QDateTime> seedMoments(std::mt19937& rng, const QDateTime& from, const QDateTime& to, int count) {
  QList<QDateTime> out;
  const qint64 span = std::max<qint64>(1, from.secsTo(to));
  for (int i = 0; i < count; ++i) {
    const qint64 slot = span / count;
    const qint64 jitter = slot > 1 ? qint64(rng() % quint64(slot)) : 0;
    out.append(from.addSecs(std::min<qint64>(span - 1, i * slot + jitter)));
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace demo_chat_seed_detail

// ---- Helpers ---------------------------------------------------------------

void DemoChat::setServerTime(const QDateTime& at) { m_epoch = at.toUTC().addSecs(-m_counter); }

QJsonObject DemoChat::message(qint64 messageId) const {
  const StoredMessage* m = stored(messageId);
  return m ? m->message : QJsonObject();
}

qint64 DemoChat::addMessage(qint64 conversationId, qint64 author, const QString& body, const QJsonObject& extra) {
  const DemoUser* user = m_server->demo().user(author);
  QJsonObject message{{QStringLiteral("id"), m_nextId},
                      {QStringLiteral("conversation_id"), conversationId},
                      {QStringLiteral("parent_message_id"), QJsonValue::Null},
                      {QStringLiteral("author"), QJsonObject{{QStringLiteral("id"), author},
                                                             {QStringLiteral("name"), user ? user->name : QString()}}},
                      {QStringLiteral("type"), QStringLiteral("text")},
                      {QStringLiteral("body"), body},
                      {QStringLiteral("client_ref"), QJsonValue::Null},
                      {QStringLiteral("urgent"), false},
                      {QStringLiteral("is_urgent"), false},
                      {QStringLiteral("broadcast"), false},
                      {QStringLiteral("attachments"), QJsonArray{}},
                      {QStringLiteral("mention_people"), QJsonArray{}},
                      {QStringLiteral("mentions_all"), false},
                      {QStringLiteral("edited_at"), QJsonValue::Null},
                      {QStringLiteral("deleted"), false},
                      {QStringLiteral("reactions"), QJsonArray{}},
                      {QStringLiteral("reply_count"), 0}};
  for (auto it = extra.begin(); it != extra.end(); ++it) message.insert(it.key(), it.value());
  const QDateTime at = QDateTime::fromString(extra.value(QStringLiteral("created_at")).toString(), Qt::ISODateWithMs);
  const qint64 id = message.value(QStringLiteral("id")).toInteger();
  store(std::move(message), at);
  announce(id);
  return id;
}

void DemoChat::deleteMessage(qint64 messageId) {
  StoredMessage* m = stored(messageId);
  if (!m) return;
  m->message.insert(QStringLiteral("deleted"), true);
  m->message.insert(QStringLiteral("body"), QString());
  m->message.insert(QStringLiteral("attachments"), QJsonArray{});
  m->message.insert(QStringLiteral("reactions"), QJsonArray{});
  m->changedAt = ++m_counter;
}

void DemoChat::announce(qint64 messageId) {
  const StoredMessage* m = stored(messageId);
  if (!m) return;
  const qint64 conversationId = m->message.value(QStringLiteral("conversation_id")).toInteger();
  const DemoConversation* c = conversation(conversationId);
  if (!c) return;
  for (qint64 member : c->members)
    m_server->pushEvent(QStringLiteral("private-chat.user.%1").arg(member), QStringLiteral("message.sent"),
                        QJsonObject{{QStringLiteral("id"), messageId}, {QStringLiteral("conversation_id"), conversationId}});
}

// ---- The demo --------------------------------------------------------------

DemoConversationSet DemoChat::addConversationDemo(const QDateTime& now) {
  using namespace demo_chat_seed_detail;
  std::mt19937 rng(20260105u);
  const QDateTime nowUtc = now.toUTC();
  const QDate today = now.toLocalTime().date();

  DemoConversation direct{kDirectId, QStringLiteral("Tariq Twofactor"), {1, 2}, false, QString(), 0, 0};
  direct.type = QStringLiteral("direct");
  DemoConversation group{kGroupId, QStringLiteral("Launch crew"), {1, 2, 3, 4}, false, QString(), 0, 0};
  group.type = QStringLiteral("group");
  group.topic = QStringLiteral("Everything for the spring launch");
  group.roles = {{1, QStringLiteral("owner")}, {3, QStringLiteral("admin")}};
  DemoConversation channel{kChannelId, QStringLiteral("engineering"), {1, 2, 3, 5}, false, QString(), 0, 0};
  channel.type = QStringLiteral("channel");
  channel.topic = QStringLiteral("Builds, deploys and reviews");
  channel.roles = {{3, QStringLiteral("owner")}};
  channel.defaultReaction = QStringLiteral("\U0001F680");
  channel.visibility = QStringLiteral("open");
  for (const DemoConversation& c : {direct, group, channel}) putConversation(c);

  // The moments of each conversation's timeline, day by day: busy weekdays,
  // a quiet weekend, and today up to a minute before now.
  struct Plan {
    qint64 conversation;
    QList<qint64> authors;
    int weekday;
    int weekend;
  };
  const Plan plans[] = {{kDirectId, {1, 2}, 9, 2}, {kGroupId, {1, 2, 3, 4}, 13, 1}, {kChannelId, {1, 2, 3, 5}, 11, 0}};
  QList<SeedLine> lines;
  QHash<qint64, QList<qsizetype>> byConversation;  // indexes into lines, in time order
  for (const Plan& plan : plans) {
    for (int back = kDays - 1; back >= 0; --back) {
      const QDate day = today.addDays(-back);
      const bool weekend = day.dayOfWeek() >= 6;
      int count = weekend ? plan.weekend : plan.weekday;
      QDateTime from = QDateTime(day, QTime(8, 30), Qt::LocalTime).toUTC();
      QDateTime to = QDateTime(day, QTime(18, 30), Qt::LocalTime).toUTC();
      if (back == 0) {
        // Today: the hours before now, never before midnight.
        to = nowUtc.addSecs(-60);
        from = std::max(QDateTime(day, QTime(0, 0), Qt::LocalTime).toUTC().addSecs(60), to.addSecs(-6 * 3600));
        count = std::max(3, count / 2);
        if (from >= to) from = to.addSecs(-count);
      }
      for (const QDateTime& at : seedMoments(rng, from, to, count)) {
        SeedLine line;
        line.at = at;
        line.conversation = plan.conversation;
        line.author = plan.authors[qsizetype(rng() % quint64(plan.authors.size()))];
        byConversation[plan.conversation].append(lines.size());
        lines.append(line);
      }
    }
  }

  // Plain texts, then the special messages at fixed places of each timeline.
  for (SeedLine& line : lines) {
    const QStringList& pool = line.conversation == kDirectId ? seedDirectTexts()
                              : line.conversation == kGroupId ? seedGroupTexts()
                                                              : seedChannelTexts();
    line.body = pool[qsizetype(rng() % quint64(pool.size()))];
  }
  const auto place = [&](qint64 conversation, qsizetype fromEnd, SeedKind kind, qint64 author = 0) -> SeedLine& {
    const QList<qsizetype>& order = byConversation[conversation];
    SeedLine& line = lines[order[std::clamp<qsizetype>(order.size() - 1 - fromEnd, 0, order.size() - 1)]];
    line.kind = kind;
    if (author > 0) line.author = author;
    return line;
  };
  const qsizetype groupSize = byConversation[kGroupId].size();
  const qsizetype channelSize = byConversation[kChannelId].size();
  const qsizetype directSize = byConversation[kDirectId].size();
  place(kGroupId, groupSize - 3, SeedKind::System, 3).body = QStringLiteral("Mira Manager added Lee Limited");
  place(kGroupId, groupSize * 2 / 3, SeedKind::Poll, 3);
  place(kGroupId, groupSize / 2, SeedKind::Image, 2).body = QStringLiteral("The booth mock-up, first draft:");
  place(kGroupId, groupSize / 3, SeedKind::Everyone, 3).body = QStringLiteral("@everyone launch review moved to 16:00");
  place(kGroupId, 14, SeedKind::Parent, 2).body = QStringLiteral("Thread for the launch email wording, please reply here.");
  // Dana's unread messages in the group are all by others.
  for (qsizetype k = 0; k < kGroupUnread; ++k) {
    SeedLine& line = lines[byConversation[kGroupId][groupSize - 1 - k]];
    if (line.author == 1) line.author = 2 + k % 3;
  }
  place(kDirectId, directSize / 2, SeedKind::Call, 2);
  place(kDirectId, 8, SeedKind::Sticker, 2);
  place(kDirectId, 0, SeedKind::Text, 2);  // the newest, unread by Dana
  place(kChannelId, channelSize * 3 / 4, SeedKind::Code, 3).body = seedCodeBody();
  place(kChannelId, channelSize / 2, SeedKind::Table, 2).body = seedTableBody();
  place(kChannelId, channelSize / 3, SeedKind::Edited, 5).body = QStringLiteral("Release notes are ready for review (fixed the link).");
  place(kChannelId, channelSize / 4, SeedKind::Deleted, 2);
  place(kChannelId, channelSize * 2 / 3, SeedKind::Mention, 3).body = QStringLiteral("@Dana Demo thanks for the review yesterday!");
  place(kChannelId, 10, SeedKind::Mention, 2).body = QStringLiteral("@Dana Demo could you look at the migration before the deploy?");
  place(kChannelId, 3, SeedKind::Mention, 5).body = QStringLiteral("@Dana Demo the dashboard is back, see the numbers above.");

  // The thread: five replies within the half hour after its parent (never
  // after now), the third also sent to the group.
  {
    const QDateTime parentAt = lines[byConversation[kGroupId][groupSize - 1 - 14]].at;
    const QList<qint64> repliers = {3, 1, 4, 2, 1};
    const QStringList texts = {QStringLiteral("Shorter subject line, maybe?"), QStringLiteral("Agreed, I'll cut it to six words."),
                               QStringLiteral("Add the video link near the top."),
                               QStringLiteral("Updated draft is in the doc."), QStringLiteral("Looks great, sending it tomorrow.")};
    for (int i = 0; i < int(repliers.size()); ++i) {
      SeedLine reply;
      reply.at = std::min(parentAt.addSecs(300 * (i + 1)), nowUtc.addSecs(-50 + i));
      reply.conversation = kGroupId;
      reply.author = repliers[i];
      reply.kind = SeedKind::Reply;
      reply.body = texts[i];
      reply.reply = i;
      lines.append(reply);
    }
  }

  // Ids follow time across the three conversations.
  std::stable_sort(lines.begin(), lines.end(), [](const SeedLine& a, const SeedLine& b) { return a.at < b.at; });
  DemoConversationSet set;
  set.direct = kDirectId;
  set.group = kGroupId;
  set.channel = kChannelId;
  QList<qint64> seenMentions;
  bool firstMention = true;
  for (SeedLine& line : lines) {
    QJsonObject extra{{QStringLiteral("created_at"), line.at.toString(Qt::ISODateWithMs)}};
    const QJsonArray mentionDana{QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("name"), QStringLiteral("Dana Demo")}}};
    switch (line.kind) {
      case SeedKind::Text:
        break;
      case SeedKind::Poll:
        line.body.clear();
        extra.insert(QStringLiteral("type"), QStringLiteral("poll"));
        extra.insert(QStringLiteral("poll"),
                     QJsonObject{{QStringLiteral("id"), 9},
                                 {QStringLiteral("question"), QStringLiteral("Where do we celebrate the launch?")},
                                 {QStringLiteral("closed"), false},
                                 {QStringLiteral("multiple"), false},
                                 {QStringLiteral("options"),
                                  QJsonArray{QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("body"), QStringLiteral("Rooftop bar")},
                                                         {QStringLiteral("vote_count"), 2}, {QStringLiteral("voted"), true}},
                                             QJsonObject{{QStringLiteral("id"), 2}, {QStringLiteral("body"), QStringLiteral("Pizza in the office")},
                                                         {QStringLiteral("vote_count"), 1}, {QStringLiteral("voted"), false}},
                                             QJsonObject{{QStringLiteral("id"), 3}, {QStringLiteral("body"), QStringLiteral("Bowling")},
                                                         {QStringLiteral("vote_count"), 0}, {QStringLiteral("voted"), false}}}}});
        break;
      case SeedKind::Call:
        line.body.clear();
        extra.insert(QStringLiteral("type"), QStringLiteral("call"));
        extra.insert(QStringLiteral("call"), QJsonObject{{QStringLiteral("is_video"), false},
                                                         {QStringLiteral("answered"), true},
                                                         {QStringLiteral("duration_seconds"), 754},
                                                         {QStringLiteral("status"), QStringLiteral("ended")},
                                                         {QStringLiteral("recording_url"), QString()}});
        break;
      case SeedKind::System:
        extra.insert(QStringLiteral("type"), QStringLiteral("system"));
        break;
      case SeedKind::Sticker:
        line.body.clear();
        extra.insert(QStringLiteral("type"), QStringLiteral("sticker"));
        extra.insert(QStringLiteral("sticker"), QJsonObject{{QStringLiteral("id"), 3},
                                                            {QStringLiteral("name"), QStringLiteral("Party")},
                                                            {QStringLiteral("url"), QStringLiteral("/storage/stickers/party.png?w=160&h=160")}});
        break;
      case SeedKind::Image:
        extra.insert(QStringLiteral("attachments"),
                     QJsonArray{QJsonObject{{QStringLiteral("id"), 501},
                                            {QStringLiteral("name"), QStringLiteral("booth-mockup.png")},
                                            {QStringLiteral("original_name"), QStringLiteral("booth-mockup.png")},
                                            {QStringLiteral("mime_type"), QStringLiteral("image/png")},
                                            {QStringLiteral("size"), 482133},
                                            {QStringLiteral("width"), 1600},
                                            {QStringLiteral("height"), 1000},
                                            {QStringLiteral("url"), QStringLiteral("/storage/chat/booth-mockup.png?w=1600&h=1000")},
                                            {QStringLiteral("thumbnail_url"), QStringLiteral("/storage/chat/booth-mockup.png?w=480&h=300")}}});
        break;
      case SeedKind::Edited:
        extra.insert(QStringLiteral("edited_at"), line.at.addSecs(300).toString(Qt::ISODateWithMs));
        break;
      case SeedKind::Deleted:
        line.body.clear();
        extra.insert(QStringLiteral("deleted"), true);
        break;
      case SeedKind::Table:
      case SeedKind::Code:
        extra.insert(QStringLiteral("reactions"),
                     QJsonArray{QJsonObject{{QStringLiteral("emoji"), QStringLiteral("\U0001F44D")},
                                            {QStringLiteral("count"), 2},
                                            {QStringLiteral("mine"), true}},
                                QJsonObject{{QStringLiteral("emoji"), QStringLiteral("\U0001F680")},
                                            {QStringLiteral("count"), 1},
                                            {QStringLiteral("mine"), false}}});
        break;
      case SeedKind::Mention:
        extra.insert(QStringLiteral("mention_people"), mentionDana);
        break;
      case SeedKind::Everyone:
        extra.insert(QStringLiteral("mentions_all"), true);
        break;
      case SeedKind::Parent:
        break;
      case SeedKind::Reply:
        extra.insert(QStringLiteral("parent_message_id"), set.threadParent);
        extra.insert(QStringLiteral("broadcast"), line.reply == 2);
        break;
    }
    const DemoUser* user = m_server->demo().user(line.author);
    extra.insert(QStringLiteral("author"), QJsonObject{{QStringLiteral("id"), line.author},
                                                       {QStringLiteral("name"), user ? user->name : QString()},
                                                       {QStringLiteral("avatar_url"), QJsonValue::Null},
                                                       {QStringLiteral("avatar_hue"), int((line.author * 67) % 360)}});
    line.id = m_nextId;
    const QDateTime at = line.at;
    // Stored without telling the sockets: nobody is connected while seeding.
    QJsonObject message{{QStringLiteral("id"), line.id},
                        {QStringLiteral("conversation_id"), line.conversation},
                        {QStringLiteral("parent_message_id"), QJsonValue::Null},
                        {QStringLiteral("type"), QStringLiteral("text")},
                        {QStringLiteral("body"), line.body},
                        {QStringLiteral("client_ref"), QJsonValue::Null},
                        {QStringLiteral("urgent"), false},
                        {QStringLiteral("is_urgent"), false},
                        {QStringLiteral("broadcast"), false},
                        {QStringLiteral("attachments"), QJsonArray{}},
                        {QStringLiteral("mention_people"), QJsonArray{}},
                        {QStringLiteral("mentions_all"), false},
                        {QStringLiteral("edited_at"), QJsonValue::Null},
                        {QStringLiteral("deleted"), false},
                        {QStringLiteral("reactions"), QJsonArray{}},
                        {QStringLiteral("reply_count"), 0}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
      if (it.key() != QLatin1String("created_at")) message.insert(it.key(), it.value());
    store(std::move(message), at);
    switch (line.kind) {
      case SeedKind::Poll: set.poll = line.id; break;
      case SeedKind::Call: set.call = line.id; break;
      case SeedKind::System: set.system = line.id; break;
      case SeedKind::Sticker: set.sticker = line.id; break;
      case SeedKind::Image: set.image = line.id; break;
      case SeedKind::Edited: set.edited = line.id; break;
      case SeedKind::Deleted: set.deleted = line.id; break;
      case SeedKind::Table: set.table = line.id; break;
      case SeedKind::Code: set.code = line.id; break;
      case SeedKind::Parent: set.threadParent = line.id; break;
      case SeedKind::Mention:
        // The oldest mention was seen already; the newer ones wait.
        if (firstMention) seenMentions.append(line.id);
        else set.mentions.append(line.id);
        firstMention = false;
        break;
      case SeedKind::Reply: set.threadReplies.append(line.id); break;
      case SeedKind::Everyone: seenMentions.append(line.id); break;
      case SeedKind::Text: break;
    }
    const QDate day = line.at.toLocalTime().date();
    if (line.kind != SeedKind::Reply && !set.days.contains(day)) set.days.append(day);
  }
  m_mentionsSeen[1].append(seenMentions);

  // The thread's summary as the timeline shows it, and its readers.
  if (StoredMessage* parent = stored(set.threadParent)) {
    QJsonArray participants;
    QStringList names;
    QString lastAt;
    for (qint64 replyId : set.threadReplies) {
      const QJsonObject reply = message(replyId);
      lastAt = reply.value(QStringLiteral("created_at")).toString();
      const QJsonObject author = reply.value(QStringLiteral("author")).toObject();
      const QString name = author.value(QStringLiteral("name")).toString();
      if (names.contains(name)) continue;
      names.append(name);
      participants.append(QJsonObject{{QStringLiteral("name"), name},
                                      {QStringLiteral("avatar_url"), QJsonValue::Null},
                                      {QStringLiteral("avatar_hue"), author.value(QStringLiteral("avatar_hue"))}});
    }
    parent->message.insert(QStringLiteral("thread_summary"),
                           QJsonObject{{QStringLiteral("reply_count"), int(set.threadReplies.size())},
                                       {QStringLiteral("last_reply_at"), lastAt},
                                       {QStringLiteral("unread"), 0},
                                       {QStringLiteral("participants"), participants}});
    setLastReadReply(set.threadParent, 1, set.threadReplies.last());
    setLastReadReply(set.threadParent, 2, set.threadReplies.last());
    setLastReadReply(set.threadParent, 3, set.threadReplies.value(2));
  }
  std::sort(set.days.begin(), set.days.end());

  // Read state: Dana has one unread message from Tariq, six in the group and
  // none in the channel (where two mentions wait); the others read at
  // different places.
  const auto newest = [this](qint64 conversationId, int back) -> qint64 {
    const QList<const StoredMessage*> list = timeline(conversationId);
    return list.size() > back ? list[list.size() - 1 - back]->message.value(QStringLiteral("id")).toInteger() : 0;
  };
  setUnread(kDirectId, 1, 1);
  setLastRead(kDirectId, 2, newest(kDirectId, 0));
  setUnread(kGroupId, 1, kGroupUnread);
  set.groupFirstUnread = newest(kGroupId, kGroupUnread - 1);
  setLastRead(kGroupId, 2, newest(kGroupId, 0));
  setLastRead(kGroupId, 3, newest(kGroupId, 3));
  setLastRead(kGroupId, 4, newest(kGroupId, 40));
  for (qint64 member : {1, 2, 3, 5}) setLastRead(kChannelId, member, newest(kChannelId, member == 5 ? 12 : 0));
  if (DemoConversation* c = conversation(kChannelId)) c->mentions = int(set.mentions.size());
  setServerTime(now);
  return set;
}

}  // namespace kivo::workspace
