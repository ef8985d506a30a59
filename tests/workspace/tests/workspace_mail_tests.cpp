// The demo mail API over real HTTP: the rail and its counts, the lists with
// their pages, filters and searches, message details and bodies, the
// writes, idempotent sends with uploaded attachments, the outbox and
// drafts, threads and syncs.
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

#include "workspace/demo_alerts.h"
#include "workspace/demo_mail.h"
#include "workspace/tests/workspace_test_helpers.h"

namespace kivo::workspace {
namespace {

using testing::HttpCall;
using testing::HttpResult;
using testing::jsonBytes;

class WorkspaceMail : public testing::SignedInWorkspace {
 protected:
  void SetUp() override {
    SignedInWorkspace::SetUp();
    mail = DemoMail::of(server);
    ASSERT_NE(mail, nullptr);
  }

  HttpResult get(const QString& path) { return call({"GET", QStringLiteral("/api/v1/mail/") + path}); }
  HttpResult post(const QString& path, const QJsonObject& body, const QByteArray& key = {}) {
    HttpCall c{"POST", QStringLiteral("/api/v1/mail/") + path, jsonBytes(body)};
    if (!key.isEmpty()) c.headers.append({"Idempotency-Key", key});
    return call(c);
  }
  HttpResult write(const QByteArray& method, const QString& path, const QJsonObject& body = {}) {
    return call({method, QStringLiteral("/api/v1/mail/") + path, body.isEmpty() ? QByteArray() : jsonBytes(body)});
  }

  static QList<qint64> ids(const HttpResult& result, const QString& key = QStringLiteral("messages")) {
    QList<qint64> out;
    for (const QJsonValue& v : result.json().value(key).toArray()) out.append(v.toObject().value("id").toInteger());
    return out;
  }
  QJsonObject unified() { return get("rail").json().value("unified").toObject(); }

  // A multipart upload as the composer sends it: the file under "file" and
  // the mailbox id as a text field.
  HttpResult upload(const QByteArray& bytes, const QString& filename, const QByteArray& mailboxId) {
    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart box;
    box.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"mailbox_id\"");
    box.setBody(mailboxId);
    form->append(box);
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(filename));
    file.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain");
    file.setBody(bytes);
    form->append(file);
    QNetworkRequest request(QUrl(server.baseUrl().toString() + "/api/v1/mail/attachments"));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply* reply = nam.post(request, form);
    form->setParent(reply);
    HttpResult result;
    QObject::connect(reply, &QNetworkReply::finished, reply, [&result, reply] {
      result.finished = true;
      result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      result.body = reply->readAll();
    });
    kivo::test::spinUntil([&] { return result.finished; });
    reply->deleteLater();
    return result;
  }

  DemoMail* mail = nullptr;
};

TEST_F(WorkspaceMail, TheRailListsMailboxesFoldersAndTheCountsTheHooksChange) {
  const HttpResult rail = get("rail");
  ASSERT_EQ(rail.status, 200);
  const QJsonArray boxes = rail.json().value("mailboxes").toArray();
  ASSERT_EQ(boxes.size(), 2);
  const QJsonObject dana = boxes[0].toObject();
  EXPECT_EQ(dana.value("address").toString(), "dana@kivo.test");
  EXPECT_TRUE(dana.value("can_send").toBool());
  EXPECT_FALSE(boxes[1].toObject().value("can_send").toBool());
  const QJsonArray folders = dana.value("folders").toArray();
  ASSERT_EQ(folders.size(), 7);
  EXPECT_EQ(folders[0].toObject().value("role").toString(), "inbox");
  EXPECT_EQ(folders[0].toObject().value("display_name").toString(), "Inbox");
  EXPECT_TRUE(folders[6].toObject().value("role").isNull()) << "Projects has no role";
  const QJsonObject counts = rail.json().value("unified").toObject();
  EXPECT_EQ(counts.value("roles").toArray(), (QJsonArray{"inbox", "sent", "drafts", "archive", "junk", "trash"}));
  EXPECT_EQ(counts.value("focused_unread").toInteger(), 3);
  EXPECT_EQ(counts.value("unread").toInteger(), 6);

  // The hooks: new messages, a sender right, mailboxes coming and going.
  EXPECT_EQ(mail->addMessages(1, 2).size(), 2);
  EXPECT_EQ(unified().value("focused_unread").toInteger(), 5);
  mail->setCanSend(2, true);
  const qint64 added = mail->addMailbox(QStringLiteral("sales@kivo.test"), false);
  QJsonArray now = get("rail").json().value("mailboxes").toArray();
  ASSERT_EQ(now.size(), 3);
  EXPECT_TRUE(now[1].toObject().value("can_send").toBool());
  EXPECT_EQ(now[2].toObject().value("id").toInteger(), added);
  EXPECT_EQ(now[2].toObject().value("folders").toArray().size(), 6);
  EXPECT_TRUE(mail->removeMailbox(2));
  EXPECT_FALSE(mail->removeMailbox(2));
  now = get("rail").json().value("mailboxes").toArray();
  ASSERT_EQ(now.size(), 2);
  EXPECT_EQ(now[1].toObject().value("id").toInteger(), added);
  EXPECT_EQ(get("folders/11/messages?page=1").status, 404) << "its folders went with it";
}

TEST_F(WorkspaceMail, ListsFilterSearchAndCountAsAsked) {
  struct Case {
    const char* path;
    int status;
    int total;
    bool bucketsApply;  // for 200 list replies
    QList<qint64> first;  // leading ids, newest first
  };
  const QList<Case> cases = {
      {"unified/inbox/messages?page=1&bucket=focused", 200, 13, true, {9, 43, 31, 40, 30}},
      {"unified/inbox/messages?page=1&bucket=other", 200, 6, true, {29, 28, 42}},
      {"unified/inbox/messages?page=1", 200, 19, true, {9, 43, 31}},
      {"unified/inbox/messages?page=1&bucket=focused&filter=unread", 200, 3, true, {9, 31, 30}},
      {"unified/inbox/messages?page=1&filter=attachments", 200, 4, true, {29, 7, 12, 15}},
      {"unified/inbox/messages?page=1&q=ROLLOUT", 200, 1, true, {31}},
      {"unified/sent/messages?page=1", 200, 4, false, {46, 21, 8, 16}},
      {"folders/1/messages?page=1&filter=starred", 200, 2, true, {31, 12}},
      {"folders/7/messages?page=1", 200, 2, false, {22, 32}},
      {"snoozed?page=1", 200, 3, false, {24, 26, 25}},
      // Only downloaded bodies are searched on the device's index; the
      // server scope reads them all.
      {"mailboxes/1/search?page=1&q=regards", 200, 23, false, {}},
      {"mailboxes/1/search?page=1&q=regards&scope=server", 200, 25, false, {}},
      {"mailboxes/1/search?page=1&q=board%20minutes", 200, 1, false, {18}},
      {"folders/99/messages?page=1", 404, -1, false, {}},
      {"unified/outbox/messages?page=1", 404, -1, false, {}},
      {"folders/1/messages?page=1&filter=big", 422, -1, false, {}},
      {"unified/inbox/messages?page=1&bucket=later", 422, -1, false, {}},
      {"mailboxes/1/search?page=1&q=%20", 422, -1, false, {}},
      {"mailboxes/9/search?page=1&q=x", 404, -1, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const HttpResult r = get(QString::fromLatin1(c.path));
    ASSERT_EQ(r.status, c.status) << r.body.constData();
    if (c.status != 200) continue;
    const QJsonObject body = r.json();
    EXPECT_EQ(body.value("page").toInt(), 1);
    EXPECT_EQ(body.value("total").toInt(), c.total);
    EXPECT_EQ(body.value("has_more").toBool(), c.total > 20) << "20 rows a page";
    EXPECT_EQ(ids(r).mid(0, c.first.size()), c.first);
    if (QByteArray(c.path).startsWith("mailboxes/")) {
      EXPECT_FALSE(body.contains("buckets"));
      EXPECT_EQ(body.value("search").toObject().value("scope").toString(),
                QByteArray(c.path).contains("scope=server") ? "server" : "mailbox");
    } else {
      EXPECT_EQ(body.value("buckets").toObject().value("applies").toBool(), c.bucketsApply);
    }
  }
  // The device's index lacks two bodies of mailbox 1: its search is partial.
  EXPECT_FALSE(get("mailboxes/1/search?page=1&q=x").json().value("search").toObject().value("complete").toBool());
  EXPECT_TRUE(get("mailboxes/1/search?page=1&q=x&scope=server").json().value("search").toObject().value("complete").toBool());
  // The bucket counts of an inbox count unread rows of either bucket.
  const QJsonObject buckets = get("folders/1/messages?page=1&bucket=focused").json().value("buckets").toObject();
  EXPECT_EQ(buckets.value("counts").toObject().value("focused").toObject().value("unread").toInt(), 3);
  EXPECT_EQ(buckets.value("counts").toObject().value("other").toObject().value("unread").toInt(), 2);
  // Rows carry what the list shows, not the detail.
  const QJsonObject row = get("folders/1/messages?page=1").json().value("messages").toArray()[0].toObject();
  EXPECT_EQ(row.value("thread_count").toInt(), 2);
  EXPECT_EQ(row.value("folder_name").toString(), "Inbox");
  EXPECT_FALSE(row.contains("body_url"));
  EXPECT_FALSE(row.contains("body_text"));
}

TEST_F(WorkspaceMail, PagesFollowEachOtherAndTheAlertFeedKeepsItsOwnInbox) {
  mail->setPageSize(5);
  QList<qint64> seen;
  for (int page = 1; page <= 3; ++page) {
    const HttpResult r = get(QStringLiteral("unified/inbox/messages?page=%1&bucket=focused").arg(page));
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.json().value("page").toInt(), page);
    EXPECT_EQ(r.json().value("has_more").toBool(), page < 3);
    EXPECT_EQ(ids(r).size(), page < 3 ? 5 : 3);
    seen += ids(r);
  }
  EXPECT_EQ(QSet<qint64>(seen.cbegin(), seen.cend()).size(), 13);
  EXPECT_TRUE(ids(get("unified/inbox/messages?page=4&bucket=focused")).isEmpty());
  // Without a page the alert feed's own focused inbox answers.
  EXPECT_EQ(ids(get("unified/inbox/messages?bucket=focused")), (QList<qint64>{9, 7}));
}

TEST_F(WorkspaceMail, AMessageHasItsDetailAndASignedBodyPage) {
  const HttpResult r = get("messages/7");
  ASSERT_EQ(r.status, 200);
  const QJsonObject m = r.json().value("message").toObject();
  EXPECT_EQ(m.value("subject").toString(), "Welcome");
  const QJsonArray attachments = m.value("attachments").toArray();
  ASSERT_EQ(attachments.size(), 2);
  EXPECT_EQ(attachments[0].toObject().value("filename").toString(), "report 2026/Q1.pdf");
  EXPECT_EQ(attachments[0].toObject().value("size").toString(), "20009");
  EXPECT_EQ(m.value("to_addresses").toArray()[0].toObject().value("email").toString(), "dana@kivo.test");
  const QString bodyUrl = m.value("body_url").toString();
  ASSERT_TRUE(bodyUrl.startsWith("/api/v1/mail/messages/7/body?")) << qPrintable(bodyUrl);
  EXPECT_TRUE(QUrlQuery(QUrl(bodyUrl).query()).hasQueryItem("signature"));
  EXPECT_NE(m.value("body_url_with_images").toString(), bodyUrl);

  // The page needs no token but a right signature.
  const HttpResult page = testing::send(nam, server.baseUrl(), {"GET", bodyUrl});
  EXPECT_EQ(page.status, 200);
  EXPECT_TRUE(page.header("Content-Type").startsWith("text/html"));
  EXPECT_TRUE(page.body.contains("Good to have you on board."));
  const QString forged = QString(bodyUrl).replace("images=0", "images=1");
  EXPECT_EQ(testing::send(nam, server.baseUrl(), {"GET", forged}).status, 403);
  EXPECT_EQ(get("messages/9999").status, 404);
}

TEST_F(WorkspaceMail, WritesChangeMessagesAndRefuseTheRefusedAddress) {
  // Opened: seen, and the badge count drops.
  ASSERT_EQ(post("messages/opened", {{"folder_id", 1}, {"ids", QJsonArray{9}}}).status, 200);
  EXPECT_TRUE(mail->message(9).value("is_seen").toBool());
  EXPECT_EQ(unified().value("focused_unread").toInteger(), 2);

  // Flags: mailbox 2's messages are refused rows, the rest change.
  mail->setRefusedAddress(QStringLiteral("team@kivo.test"));
  HttpResult flags = post("messages/batch/flags", {{"ids", QJsonArray{31, 40, 31, "12"}}, {"flagged", false}});
  ASSERT_EQ(flags.status, 200);
  EXPECT_EQ(flags.json().value("updated").toInt(), 2);
  EXPECT_EQ(flags.json().value("refused").toArray(),
            (QJsonArray{QJsonObject{{"id", 40}, {"address", "team@kivo.test"}, {"message", "The mail server refused the change."}}}));
  EXPECT_FALSE(mail->message(31).value("is_flagged").toBool());
  EXPECT_FALSE(mail->message(12).value("is_flagged").toBool());

  // Move to a role: into the mailbox's own folder of that role.
  const HttpResult moved = post("messages/batch/move-to-role", {{"ids", QJsonArray{10, 44}}, {"role", "archive"}});
  ASSERT_EQ(moved.status, 200);
  EXPECT_EQ(moved.json().value("refused").toArray().size(), 1);
  EXPECT_EQ(mail->message(10).value("folder_id").toInteger(), 4);
  EXPECT_EQ(mail->message(10).value("folder_name").toString(), "Archive");
  EXPECT_EQ(mail->message(44).value("folder_id").toInteger(), 11);
  mail->setRefusedAddress({});

  // Snooze takes messages out of their folder until woken.
  ASSERT_EQ(post("messages/snooze", {{"ids", QJsonArray{30}}, {"until", "2031-05-01T08:00:00Z"}}).status, 200);
  EXPECT_FALSE(ids(get("folders/1/messages?page=1")).contains(30));
  EXPECT_TRUE(ids(get("snoozed?page=1")).contains(30));
  EXPECT_EQ(mail->message(30).value("snoozed_until").toString(), "2031-05-01T08:00:00Z");
  ASSERT_EQ(post("messages/snooze", {{"ids", QJsonArray{30}}, {"until", QJsonValue()}}).status, 200);
  EXPECT_TRUE(ids(get("folders/1/messages?page=1")).contains(30));

  // Pinning a sender moves all of their messages; null gives the choice back.
  ASSERT_EQ(post("messages/pin-sender", {{"message_id", 10}, {"bucket", "other"}}).status, 200);
  EXPECT_EQ(mail->message(7).value("bucket").toString(), "other") << "Mira's other message";
  ASSERT_EQ(post("messages/pin-sender", {{"message_id", 10}, {"bucket", QJsonValue()}}).status, 200);
  EXPECT_EQ(mail->message(7).value("bucket").toString(), "focused");

  // Bad input changes nothing.
  struct Bad {
    const char* path;
    QJsonObject body;
    int status;
  };
  const QList<Bad> bad = {
      {"messages/opened", {{"ids", QJsonArray{}}}, 422},
      {"messages/batch/flags", {{"ids", QJsonArray{31}}}, 422},
      {"messages/batch/flags", {{"ids", "31"}, {"seen", true}}, 422},
      {"messages/batch/move-to-role", {{"ids", QJsonArray{31}}, {"role", "outbox"}}, 422},
      {"messages/snooze", {{"ids", QJsonArray{31}}, {"until", "next week"}}, 422},
      {"messages/snooze", {{"ids", QJsonArray{31}}}, 422},
      {"messages/pin-sender", {{"message_id", 31}, {"bucket", "spam"}}, 422},
      {"messages/pin-sender", {{"message_id", 9999}, {"bucket", "other"}}, 404},
  };
  const QJsonObject before = mail->message(31);
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.path);
    EXPECT_EQ(post(QString::fromLatin1(b.path), b.body).status, b.status);
  }
  EXPECT_EQ(mail->message(31), before);
}

TEST_F(WorkspaceMail, ASendIsMadeOnceForItsKeyWithItsUploadedAttachments) {
  const HttpResult uploaded = upload("Agenda", QStringLiteral("agenda.txt"), "1");
  ASSERT_EQ(uploaded.status, 201) << uploaded.body.constData();
  const QJsonObject attachment = uploaded.json().value("attachment").toObject();
  EXPECT_FALSE(attachment.value("path").toString().isEmpty());
  EXPECT_EQ(attachment.value("filename").toString(), "agenda.txt");
  EXPECT_EQ(attachment.value("size").toInt(), 6);
  EXPECT_EQ(mail->uploadCount(), 1);

  const QJsonObject body{{"mailbox_id", 1},
                         {"to", "lena@harbourfoods.test"},
                         {"subject", "Agenda"},
                         {"body", "See the agenda."},
                         {"attachments", QJsonArray{attachment}},
                         {"send_at", QJsonValue()},
                         {"draft_id", 501}};
  const HttpResult first = post("send", body, "send-key-1");
  ASSERT_EQ(first.status, 201) << first.body.constData();
  const QJsonObject entry = first.json().value("outbox").toObject();
  const qint64 id = entry.value("id").toInteger();
  EXPECT_GT(id, 0);
  EXPECT_EQ(entry.value("status").toString(), "queued");
  EXPECT_FALSE(entry.value("is_scheduled").toBool());
  EXPECT_TRUE(mail->draft(501).isEmpty()) << "the sent server draft is gone";

  // The same key: the same entry, nothing new.
  const HttpResult again = post("send", body, "send-key-1");
  EXPECT_EQ(again.status, 201);
  EXPECT_EQ(again.header("Idempotent-Replayed"), "true");
  EXPECT_EQ(again.json().value("outbox").toObject().value("id").toInteger(), id);
  EXPECT_EQ(mail->sendCount(), 1);
  EXPECT_EQ(ids(get("outbox"), "outbox"), (QList<qint64>{801, 802, id}));

  // A new key is a new send; a future time schedules it.
  QJsonObject later = body;
  later.insert("send_at", "2031-01-02T09:00:00.000Z");
  later.remove("attachments");
  const QJsonObject scheduled = post("send", later, "send-key-2").json().value("outbox").toObject();
  EXPECT_NE(scheduled.value("id").toInteger(), id);
  EXPECT_EQ(scheduled.value("status").toString(), "scheduled");
  EXPECT_EQ(scheduled.value("send_at").toString(), "2031-01-02T09:00:00Z");
  EXPECT_TRUE(scheduled.value("can_cancel").toBool());
  EXPECT_EQ(mail->sendCount(), 2);

  // Refused sends make nothing and leave their key free for a retry.
  struct Refusal {
    const char* name;
    QJsonObject changes;
    const char* field;
  };
  const QList<Refusal> refusals = {
      {"mailbox that cannot send", {{"mailbox_id", 2}}, "mailbox_id"},
      {"unknown mailbox", {{"mailbox_id", 77}}, "mailbox_id"},
      {"no recipient", {{"to", QJsonArray{" "}}}, "to"},
      {"attachment never uploaded", {{"attachments", QJsonArray{QJsonObject{{"path", "elsewhere/x.pdf"}}}}}, "attachments"},
      {"unreadable time", {{"send_at", "tomorrow"}}, "send_at"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    QJsonObject b = later;
    for (auto it = r.changes.begin(); it != r.changes.end(); ++it) b.insert(it.key(), it.value());
    const HttpResult refused = post("send", b, "send-key-3");
    EXPECT_EQ(refused.status, 422);
    EXPECT_TRUE(refused.json().value("errors").toObject().contains(QString::fromLatin1(r.field)));
  }
  EXPECT_EQ(mail->sendCount(), 2);
  EXPECT_EQ(post("send", later, "send-key-3").status, 201);
  EXPECT_EQ(mail->sendCount(), 3);

  // Uploads need a file and a known mailbox.
  EXPECT_EQ(upload("x", QStringLiteral("x.txt"), "9").status, 422);
  EXPECT_EQ(call({"POST", "/api/v1/mail/attachments", "not a form"}).status, 400);
}

TEST_F(WorkspaceMail, OutboxEntriesAndDraftsChangeOnlyInTheirOwnStates) {
  // 801 is scheduled, 802 failed.
  struct Step {
    QByteArray method;
    const char* path;
    QJsonObject body;
    int status;
  };
  const QList<Step> steps = {
      {"POST", "outbox/801/discard", {}, 409},
      {"DELETE", "outbox/802", {}, 409},
      {"PATCH", "outbox/802", {{"send_at", QJsonValue()}}, 409},
      {"PATCH", "outbox/801", {{"send_at", "soon"}}, 422},
      {"PATCH", "outbox/801", {}, 422},
      {"PATCH", "outbox/801", {{"send_at", "2031-03-01T10:00:00Z"}}, 200},
      {"PATCH", "outbox/801", {{"send_at", QJsonValue()}}, 200},
      {"DELETE", "outbox/801", {}, 409},  // no longer scheduled
      {"POST", "outbox/802/discard", {}, 204},
      {"POST", "outbox/802/discard", {}, 404},
      {"PATCH", "outbox/9", {{"send_at", QJsonValue()}}, 404},
      {"DELETE", "drafts/502", {}, 204},
      {"DELETE", "drafts/502", {}, 404},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(QByteArray(s.method + ' ' + s.path).constData());
    EXPECT_EQ(write(s.method, QString::fromLatin1(s.path), s.body).status, s.status);
  }
  EXPECT_EQ(mail->outboxEntry(801).value("status").toString(), "queued");
  EXPECT_EQ(ids(get("drafts"), "drafts"), QList<qint64>{501});

  // A scheduled send can be cancelled.
  const qint64 id = post("send", {{"mailbox_id", 1}, {"to", "a@x.test"}, {"send_at", "2031-01-01T00:00:00Z"}}, "k")
                        .json().value("outbox").toObject().value("id").toInteger();
  EXPECT_EQ(write("DELETE", QStringLiteral("outbox/%1").arg(id)).status, 204);
  EXPECT_TRUE(mail->outboxEntry(id).isEmpty());

  // Delivery takes queued entries to Sent; a replay still names the entry.
  const QJsonObject mailBody{{"mailbox_id", 1}, {"to", QJsonArray{"mira@demo.test", "sam@demo.test"}}, {"subject", "Hello"}};
  const qint64 sent = post("send", mailBody, "deliver-key").json().value("outbox").toObject().value("id").toInteger();
  mail->deliverOutbox();
  EXPECT_TRUE(ids(get("outbox"), "outbox").isEmpty());
  const QJsonObject newest = get("folders/2/messages?page=1").json().value("messages").toArray()[0].toObject();
  EXPECT_EQ(newest.value("subject").toString(), "Hello");
  const HttpResult replay = post("send", mailBody, "deliver-key");
  EXPECT_EQ(replay.json().value("outbox").toObject().value("id").toInteger(), sent);
  EXPECT_EQ(replay.json().value("outbox").toObject().value("status").toString(), "sent");

  // A failed entry offers clearing; with auto delivery a queued entry shows
  // once and is gone on the next read.
  const qint64 failing = post("send", mailBody, "fail-key").json().value("outbox").toObject().value("id").toInteger();
  mail->failOutbox(failing, QStringLiteral("Mailbox full."));
  const QJsonArray rows = get("outbox").json().value("outbox").toArray();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_TRUE(rows[0].toObject().value("can_discard").toBool());
  EXPECT_EQ(rows[0].toObject().value("last_error").toString(), "Mailbox full.");
  mail->setAutoDeliver(true);
  const qint64 quick = post("send", mailBody, "auto-key").json().value("outbox").toObject().value("id").toInteger();
  EXPECT_EQ(ids(get("outbox"), "outbox"), (QList<qint64>{failing, quick}));
  EXPECT_EQ(ids(get("outbox"), "outbox"), QList<qint64>{failing});

  // Any send time schedules (the sender's clock judges the future); auto
  // delivery sends one whose time has passed.
  QJsonObject overdue = mailBody;
  overdue.insert("send_at", "2020-01-01T08:00:00Z");
  const QJsonObject due = post("send", overdue, "due-key").json().value("outbox").toObject();
  EXPECT_TRUE(due.value("is_scheduled").toBool());
  EXPECT_EQ(due.value("status").toString(), "scheduled");
  EXPECT_EQ(ids(get("outbox"), "outbox"), (QList<qint64>{failing, due.value("id").toInteger()}));
  EXPECT_EQ(ids(get("outbox"), "outbox"), QList<qint64>{failing});
}

TEST_F(WorkspaceMail, ThreadsAndSyncsAnswerPerMailbox) {
  const QString thread = QString::fromLatin1(QUrl::toPercentEncoding("<harbour-rollout@harbourfoods.test>"));
  const HttpResult r = get("mailboxes/1/thread?thread_id=" + thread);
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(ids(r), (QList<qint64>{20, 21, 31})) << "oldest first, across folders";
  EXPECT_TRUE(ids(get("mailboxes/2/thread?thread_id=" + thread)).isEmpty());
  EXPECT_EQ(get("mailboxes/1/thread").status, 422);
  EXPECT_EQ(get("mailboxes/9/thread?thread_id=x").status, 404);

  // A delivered reply joins the thread of the message it answers.
  post("send", {{"mailbox_id", 1}, {"to", "tariq@demo.test"}, {"subject", "Re: Quarterly figures"}, {"in_reply_to_message_id", 9}},
       "reply-key");
  mail->deliverOutbox();
  const QJsonArray figures =
      get("mailboxes/1/thread?thread_id=" + QString::fromLatin1(QUrl::toPercentEncoding("<q1-figures@kivo.test>")))
          .json().value("messages").toArray();
  ASSERT_EQ(figures.size(), 3);
  EXPECT_EQ(figures[2].toObject().value("subject").toString(), "Re: Quarterly figures");
  EXPECT_EQ(figures[2].toObject().value("thread_count").toInt(), 3);

  EXPECT_EQ(post("unified/inbox/sync", {}).json().value("synced").toInt(), 2);
  mail->setRefusedAddress(QStringLiteral("team@kivo.test"));
  const HttpResult synced = post("unified/inbox/sync", {});
  EXPECT_EQ(synced.json().value("synced").toInt(), 1);
  EXPECT_EQ(synced.json().value("refused").toArray()[0].toObject().value("address").toString(), "team@kivo.test");
  EXPECT_EQ(post("mailboxes/2/sync", {{"folder", 11}}).json().value("refused").toArray().size(), 1);
  EXPECT_EQ(post("mailboxes/1/sync", {{"folder", 1}}).json().value("synced").toInt(), 1);
  EXPECT_EQ(post("mailboxes/1/sync", {{"folder", 11}}).status, 422);
  EXPECT_EQ(post("mailboxes/9/sync", {}).status, 404);
  EXPECT_EQ(post("unified/nowhere/sync", {}).status, 404);
}

}  // namespace
}  // namespace kivo::workspace
