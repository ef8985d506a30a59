#pragma once
// The demo mail API, kept per server (a child object of the WorkspaceServer):
// two mailboxes with their folders, a few dozen messages in threads (some
// with attachments), server drafts and an outbox, shared by every demo user.
//
// The seed: mailbox 1 "dana@kivo.test" (can send) with folders Inbox (1),
// Sent (2), Drafts (3), Archive (4), Junk (5), Trash (6) and "Projects" (7,
// no role); mailbox 2 "team@kivo.test" (cannot send) with Inbox (11), Sent
// (12), Drafts (13), Archive (14), Junk (15) and Trash (16). Message 9
// ("Quarterly figures", unseen) and 7 ("Welcome", seen, with the attachments
// "report 2026/Q1.pdf" and "notes.txt" of demo_files.cpp) are in Dana's
// inbox; three focused inbox messages are unseen. Messages 24 to 26 are
// snoozed. Server drafts 501 and 502; outbox entries 801 (scheduled) and
// 802 (failed).
//
// Routes (token required; all under /api/v1/mail):
//   GET  rail → {"mailboxes": [{"id", "address", "display_name", "provider",
//        "can_send", "unread", "sync_state", "last_synced_at", "folders":
//        [{"id", "role" (null for a folder without one), "display_name",
//        "unread", "total"}]}], "unified": {"roles", "unread",
//        "focused_unread", "counts": {role: {"unread", "total"}}}}
//   GET  unified/{role}/messages, folders/{id}/messages: "page" (from 1),
//        "q" (subject, sender, snippet and body contain it, any case),
//        "bucket" ("focused"/"other"; inboxes only), "filter" ("unread",
//        "starred", "attachments") → {"messages": rows newest first,
//        "page", "has_more", "total", "buckets": {"applies" (an inbox),
//        "counts": {"focused": {"unread"}, "other": {"unread"}}}}; snoozed
//        messages are left out; 404 for an unknown folder or role, 422
//        for an unknown filter or bucket. An unpaged read of the unified
//        inbox is the alert feeds' (demo_alerts.h)
//   GET  mailboxes/{id}/search: "page", "q", "filter", "scope" ("server"
//        searches whole bodies; otherwise only downloaded ones) → the list
//        shape over every folder of the mailbox plus "search": {"complete",
//        "scope"}; 422 without "q"
//   GET  snoozed?page= → the snoozed messages in the list shape
//   GET  drafts, outbox → {"drafts" | "outbox": rows, "page" 1,
//        "has_more" false}
//   GET  messages/{id} → {"message": the detail record with "to_addresses",
//        "cc_addresses", "attachments" [{"part_id", "filename", "size"
//        (text), "mime_type"}], "blocked_images", "body_text", "body_url" and
//        "body_url_with_images" (signed paths of this server)}; 404 unknown
//   GET  messages/{id}/body?images=&signature= (no token: the signature is
//        the proof) → the body as an HTML page; 403 for a wrong signature
//   POST messages/opened {"folder_id", "ids"} → {"updated"}
//   POST messages/batch/flags {"ids", "seen"?, "flagged"?} and
//        messages/batch/move-to-role {"ids", "role"} → {"updated",
//        "refused": [{"id", "address", "message"}]}; messages of the
//        refused address (setRefusedAddress) and moves to a role the
//        mailbox lacks are refused rows; 422 without ids or a valid change
//   POST messages/snooze {"ids", "until" (ISO 8601 or null: wake)}
//        → {"updated"}; 422 for an unreadable time
//   POST messages/pin-sender {"message_id", "bucket" ("focused", "other",
//        null for automatic)} → {"pinned": {"email", "bucket"}, "updated"};
//        the sender's messages move to that bucket
//   POST send (Idempotency-Key) {"mailbox_id", "to", "cc", "bcc",
//        "subject", "body", "body_html", "in_reply_to_message_id",
//        "attachments" (each with a "path" from an upload), "send_at"
//        (ISO 8601 or null; any time schedules), "draft_id"?} → 201
//        {"outbox": the entry}; a
//        repeated key answers the same entry and creates nothing; 422 for
//        an unknown mailbox, one that cannot send, no recipient, an
//        unknown attachment path or an unreadable "send_at"
//   POST attachments (multipart: file "file", field "mailbox_id") → 201
//        {"attachment": {"path", "filename", "size", "mime_type",
//        "mailbox_id"}}; 422 without a file, 400 for a broken form
//   GET  mailboxes/{id}/thread?thread_id= → {"messages": the thread's
//        rows, oldest first}; 404 for an unknown mailbox
//   POST unified/{role}/sync, mailboxes/{id}/sync {"folder"?} →
//        {"synced", "refused": [{"address", "message"}]}
//   PATCH  outbox/{id} {"send_at": a time, or null to send now} → {"outbox"}
//   DELETE outbox/{id}            cancels a scheduled send → 204
//   POST   outbox/{id}/discard    clears a failed send → 204
//   DELETE drafts/{id}            → 204
//   outbox writes answer 409 when the entry is not in a state that allows
//   them, and every write 404 for an unknown record.
// Outbox rows: "id", "mailbox_id", "subject", "to", "status" ("queued",
// "scheduled", "failed"), "is_scheduled", "send_at", "last_error",
// "can_cancel", "can_discard", "local_id" (""), "created_at".
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>

#include "workspace/workspace_server.h"

namespace kivo::workspace {

class DemoMail : public QObject {
  Q_OBJECT
 public:
  explicit DemoMail(WorkspaceServer* server);
  // The mail of `server`; null when its routes were not installed.
  static DemoMail* of(WorkspaceServer& server);

  // ---- Test hooks ---------------------------------------------------------
  void setCanSend(qint64 mailboxId, bool canSend);
  // A new mailbox with the six role folders; returns its id.
  qint64 addMailbox(const QString& address, bool canSend = true);
  // Takes a mailbox away with its folders and messages; false when unknown.
  bool removeMailbox(qint64 mailboxId);
  // `count` new unseen messages in the folder, the newest last; their ids.
  QList<qint64> addMessages(qint64 folderId, int count);
  // One new message in the folder; `fields` override the generated ones.
  qint64 addMessage(qint64 folderId, const QJsonObject& fields = {});
  // The stored detail record (without body addresses); empty when unknown.
  QJsonObject message(qint64 messageId) const;
  // The id of the mailbox's folder of that role; 0 when it has none.
  qint64 folderOf(qint64 mailboxId, const QString& role) const;
  // Write refusals: batch changes of this mailbox's messages and its syncs
  // answer a refused row instead (empty: none refused).
  void setRefusedAddress(const QString& address) { m_refusedAddress = address; }
  // Rows per list page (20 at first).
  void setPageSize(int size) { m_pageSize = qMax(1, size); }
  // Sends that created an outbox entry (replays not counted).
  int sendCount() const { return m_sendCount; }
  // Attachments received by the upload route.
  int uploadCount() const { return int(m_uploads.size()); }
  QJsonObject outboxEntry(qint64 id) const { return m_outbox.value(id); }
  QList<QJsonObject> outbox() const { return m_outbox.values(); }
  // Marks an entry failed with that error (it may then be discarded).
  void failOutbox(qint64 id, const QString& error);
  // Every "queued" entry leaves the outbox and lands in its Sent folder.
  void deliverOutbox();
  // With auto delivery an entry that an outbox read has shown once is
  // delivered before the next read, and a scheduled one once its time has
  // passed on the real clock (as a real server sends in the background);
  // off at first.
  void setAutoDeliver(bool on) { m_autoDeliver = on; }
  qint64 addDraft(const QJsonObject& fields);

  // The unified list of a role ("unified/{role}/messages"); the alert feeds'
  // route hands the mail screen's paged reads of the inbox here.
  Reply unifiedList(const Request& request, const QString& role);
  QJsonObject draft(qint64 id) const { return m_drafts.value(id); }

 private:
  friend void installDemoMail(WorkspaceServer& server);

  struct Folder {
    qint64 id = 0;
    QString role;  // empty for a folder without one
    QString name;
  };
  struct Mailbox {
    qint64 id = 0;
    QString address;
    QString name;
    bool canSend = true;
    QList<Folder> folders;
  };

  void seed();
  Mailbox* mailbox(qint64 id);
  const Mailbox* mailbox(qint64 id) const;
  const Mailbox* mailboxOfFolder(qint64 folderId) const;
  const Folder* folder(qint64 folderId) const;
  bool snoozed(const QJsonObject& message) const;
  QJsonObject row(const QJsonObject& message) const;
  QJsonObject detail(const QJsonObject& message) const;
  QJsonObject outboxRow(const QJsonObject& entry) const;
  QJsonObject mailboxJson(const Mailbox& box) const;
  int threadCount(const QJsonObject& message) const;
  QString bodySignature(qint64 messageId, bool images) const;
  Reply list(const Request& request, const std::function<bool(const QJsonObject&)>& where, bool inbox,
             bool bodies);

  Reply rail(const Request& request) const;
  Reply folderList(const Request& request);
  Reply search(const Request& request);
  Reply snoozedList(const Request& request);
  Reply draftsList(const Request& request) const;
  Reply outboxList(const Request& request);
  Reply show(const Request& request) const;
  Reply body(const Request& request) const;
  // Sets `field` on each known message of `ids`; answers {"updated": count}.
  Reply setOnMessages(const QList<qint64>& ids, const QString& field, const QJsonValue& value);
  Reply opened(const Request& request);
  Reply batchFlags(const Request& request);
  Reply moveToRole(const Request& request);
  Reply snooze(const Request& request);
  Reply pinSender(const Request& request);
  Reply send(const Request& request);
  Reply upload(const Request& request);
  Reply thread(const Request& request) const;
  Reply syncUnified(const Request& request) const;
  Reply syncMailbox(const Request& request) const;
  Reply patchOutbox(const Request& request);
  Reply cancelOutbox(const Request& request);
  Reply discardOutbox(const Request& request);
  Reply deleteDraft(const Request& request);

  WorkspaceServer* m_server;
  QList<Mailbox> m_mailboxes;
  QMap<qint64, QJsonObject> m_messages;  // id -> detail record
  QMap<qint64, QJsonObject> m_drafts;
  QMap<qint64, QJsonObject> m_outbox;
  QHash<QString, qint64> m_sendKeys;     // user and Idempotency-Key -> outbox id
  QHash<qint64, QJsonObject> m_sentEntries;  // delivered entries, for replays
  QHash<QString, QJsonObject> m_uploads;     // path -> attachment
  QHash<qint64, int> m_outboxShown;          // entry -> outbox reads that listed it
  QDateTime m_now;                           // the seed's "now"
  QString m_refusedAddress;
  int m_pageSize = 20;
  int m_sendCount = 0;
  bool m_autoDeliver = false;
  qint64 m_nextMailbox = 3;
  qint64 m_nextFolder = 100;
  qint64 m_nextMessage = 1000;
  qint64 m_nextDraft = 600;
  qint64 m_nextOutbox = 900;
};

}  // namespace kivo::workspace
