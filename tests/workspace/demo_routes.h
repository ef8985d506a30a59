#pragma once
// Routes of the demo organisation, one installer per area. Each area lives in
// its own file (demo_auth.cpp, demo_broadcasting.cpp, ...); a new area adds
// its file, declares its installer here and calls it from installDemoRoutes
// (demo_routes.cpp). Installers use only WorkspaceServer's public API and
// keep any state of their own (pending challenges, ...) in their closures.
#include <QByteArray>
#include <QJsonArray>
#include <QString>

namespace kivo::workspace {

class WorkspaceServer;

// Every demo area. The WorkspaceServer constructor calls this for Seed::Demo.
void installDemoRoutes(WorkspaceServer& server);

// POST /api/v1/auth/login, POST /api/v1/auth/two-factor/challenge,
// GET /api/v1/me, POST /api/v1/auth/logout.
void installDemoAuth(WorkspaceServer& server);

// QR sign-in: start, claim, look-up, approve and reject (demo_qr_signin.h).
void installDemoQrSignIn(WorkspaceServer& server);

// POST /api/v1/broadcasting/auth.
void installDemoBroadcasting(WorkspaceServer& server);

// GET /api/v1/i18n, GET /api/v1/i18n/{code} (demo_i18n.h).
void installDemoI18n(WorkspaceServer& server);
// Files. Downloads (token required): GET /api/v1/chat/attachments/{id},
// GET /api/v1/mail/messages/{id}/attachments/{name} and
// GET /api/v1/files/{id}/download, which answers {"url": a presigned link};
// the link, GET /storage/presigned/{id}?expires=&signature= (public), refuses
// any request that carries an Authorization header (400) and a wrong or
// expired signature (403); it honours Range and If-Range, as does
// GET /storage/ranged/{name} (demo_files.h: DemoFiles). Uploads (multipart/form-data, token required)
// answer 201 {"upload": {"parts": [...], "idempotency_key": ...}, ...}
// describing each part received: POST /api/v1/chat/conversations/{id}/image
// (a file under "image"), POST
// /api/v1/me/expense-claims/{claim}/lines/{line}/receipt (under "receipt"),
// POST /api/v1/projects/tasks/{id}/comment (any parts). A body that is not a
// valid form gets 400.
void installDemoFiles(WorkspaceServer& server);

// The bytes those routes serve; empty for an unknown file. Chat attachments
// 1 (a short text) and 2 (150,000 bytes); mail message 7's attachments
// "report 2026/Q1.pdf" and "notes.txt"; library files 1 (the welcome PDF),
// 2 (90,002 bytes), 4 (a six-second clip), 14 and 15 (JPEG pictures) and 16
// (a PNG logo).
QByteArray demoAttachmentBytes(qint64 id);
QByteArray demoMailAttachmentBytes(qint64 messageId, const QString& name);
QByteArray demoLibraryFileBytes(qint64 id);
// The library's real files (demo_library_samples.cpp); empty for the others.
QByteArray demoLibrarySample(qint64 id);
// The documents library: listings per scope and folder, find, bulk
// actions, stars, recycle bin, rename and delete (demo_library.h).
void installDemoLibrary(WorkspaceServer& server);

// Chunked uploads (demo_uploads.h): the library protocol (preflight,
// status, chunk, finish under /api/v1/files/upload/) and the chat
// attachment protocol (status, chunk, finish under /api/v1/chat/upload/).
void installDemoLibraryUploads(WorkspaceServer& server);
void installDemoChatUploads(WorkspaceServer& server);
// The mail API under /api/v1/mail (demo_mail.h): rail, lists, messages,
// writes, sends, uploads, threads, syncs, outbox and drafts.
void installDemoMail(WorkspaceServer& server);

// GET /api/v1/approvals.
void installDemoApprovals(WorkspaceServer& server);

// The chat (demo_chat.h): the inbox with its delta, conversation message
// lists and their changes feed, message and reply posts with
// Idempotency-Key, threads; one data model behind all of them.
void installDemoChat(WorkspaceServer& server);
// The chat inbox's row actions and read-all (demo_chat_rows.cpp), over the
// demo chat; installed after it.
void installDemoChatRows(WorkspaceServer& server);
// The conversation view's routes over the demo chat: read status, live
// state, mentions, typing, members, the date jump, edits, deletions and
// scheduled sends (demo_chat_conversation.cpp); installed after it.
void installDemoChatConversation(WorkspaceServer& server);
// The message actions over the demo chat: save, pin, acknowledge, reactions,
// poll votes and closing polls (demo_chat_actions.cpp); installed after it.
void installDemoChatActions(WorkspaceServer& server);

// The workspace's stickers and sticker posts over the demo chat
// (demo_chat_stickers.h); installed after it.
void installDemoChatStickers(WorkspaceServer& server);
// The composer's media routes over the demo chat (demo_chat_upload.cpp):
// POST .../conversations/{id}/stickers {"sticker_id"} stores a sticker
// message of the user (201 {"message"}; members only); POST
// /api/v1/chat/transcribe (multipart, the clip under "audio") answers
// {"text": a fixed sentence, empty for an empty clip}.
void installDemoChatComposerMedia(WorkspaceServer& server);
// Message reactions over the demo chat: the detail and the toggle
// (demo_chat_receipts.cpp); installed after it.
void installDemoChatReceipts(WorkspaceServer& server);

// Chat search over the demo chat and users: messages, people and the open
// groups (demo_chat_search.cpp).
void installDemoChatSearch(WorkspaceServer& server);

// The presence statuses of the demo users (demo_chat_presence.cpp).
void installDemoChatPresence(WorkspaceServer& server);

// Message translation over the demo chat (demo_chat_translate.cpp).
void installDemoChatTranslate(WorkspaceServer& server);

// Chat calls: incoming, accept, decline, leave (demo_calls.h).
void installDemoCalls(WorkspaceServer& server);

// Impersonation start, refresh and leave (demo_impersonation.h; its
// installer returns the state tests can adjust).

// GET /storage/{bucket}/{file}: demo pictures (demo_images.cpp).
void installDemoImages(WorkspaceServer& server);

// GET /api/v1/people/{id}/card, POST /api/v1/chat/conversations/direct.
void installDemoPeople(WorkspaceServer& server);
// The own profile: demo_profile.cpp.
void installDemoProfile(WorkspaceServer& server);

// The activity notifications (demo_notifications.h): the paged list, the
// unread count, one notification, and marking one read or unread and all
// read.
void installDemoNotifications(WorkspaceServer& server);

// The focused unified mail inbox, the conversation read mark
// (demo_alerts.h).
void installDemoAlerts(WorkspaceServer& server);

// The chat ping, presence heartbeat, push-token withdrawal and due calendar
// reminders (demo_hub.h).
void installDemoHub(WorkspaceServer& server);

// The calendar under /api/v1/meetings: events by window with recurring
// series expanded, event writes, answers, meet now, people, rooms, guests,
// calendars, members, the feed and the import (demo_calendar.h). Installed
// after the hub and the calls, which answer the reminders and the join.
void installDemoCalendar(WorkspaceServer& server);

// The user's CRM activities (demo_my_activities.cpp): GET
// /api/v1/sales/crm/my-activities {"open_count", "overdue", "today",
// "upcoming", "undated" (open ones by due time), "done" (the five latest
// completed)}; POST .../{id}/complete and .../{id}/reopen (404 for an
// activity of another user; a repeated Idempotency-Key gets the first
// answer again). Each user has five open activities (one per kind; one
// overdue, one today, two later, one without a date) and one completed.
void installDemoMyActivities(WorkspaceServer& server);

// Record links and signed file links (demo_links.cpp).
void installDemoLinks(WorkspaceServer& server);

// GET /api/v1/me/info-changes: {"requests": the signed-in user's
// profile-change requests (demoInfoChanges)}.
void installDemoInfoChanges(WorkspaceServer& server);
// A demo user's profile-change requests, newest first: ids user * 10 + 3
// ("pending", may be withdrawn), + 2 ("reviewed": one item approved, one
// rejected with a reason) and + 1 ("withdrawn"). Each has "id", "number",
// "status", "submitted_at", "created_at", "can_withdraw" and "items"
// ({"field", "status", "current", "proposed"[, "rejection_reason"]}).
QJsonArray demoInfoChanges(qint64 userId);

// The employee relations (demo_relations.h): HR warnings with their
// references and employees, and the user's own whistleblowing reports.
void installDemoRelations(WorkspaceServer& server);

// PUT /api/v1/me/preferences/desktop: stores {"nav_order", "nav_hidden"
// (lists of texts; absent or null: empty), "start_page" (a text or null)} as
// the user's "preferences" → "desktop" and answers {"preferences":
// {"desktop": ...}}; 422 for any other shape. A repeated Idempotency-Key
// gets the first answer again (demo_idempotency.h).
void installDemoPreferences(WorkspaceServer& server);

// GET /api/v1/search (a query holding "slow" answers after 5 s), GET and
// PUT /api/v1/me/nav-pins (demo_search.cpp).
void installDemoSearch(WorkspaceServer& server);

}  // namespace kivo::workspace
