// The demo mail API: mailboxes, folders, messages in threads, server drafts
// and the outbox of one server, with the writes the mail client sends.
#include "workspace/demo_mail.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <functional>
#include <optional>

#include "workspace/demo_files.h"
#include "workspace/demo_routes.h"

namespace kivo::workspace {

namespace demo_mail_detail {

const char kMailObjectName[] = "kivo-demo-mail";
// Signs body addresses (a test value of a local test server).
const QByteArray kBodyKey = "kivo-demo-mail-body-key";
const QStringList kUnifiedRoles = {QStringLiteral("inbox"),   QStringLiteral("sent"), QStringLiteral("drafts"),
                                   QStringLiteral("archive"), QStringLiteral("junk"), QStringLiteral("trash")};

QString mk(const char* text) { return QString::fromLatin1(text); }

QString roleName(const QString& role) {
  if (role == u"inbox") return QStringLiteral("Inbox");
  if (role == u"sent") return QStringLiteral("Sent");
  if (role == u"drafts") return QStringLiteral("Drafts");
  if (role == u"archive") return QStringLiteral("Archive");
  if (role == u"junk") return QStringLiteral("Junk");
  if (role == u"trash") return QStringLiteral("Trash");
  return role;
}

QString isoUtc(const QDateTime& time) { return time.toUTC().toString(Qt::ISODate); }

// An ISO 8601 time; nothing when the text is not one.
std::optional<QDateTime> parseTime(const QJsonValue& value) {
  if (!value.isString()) return std::nullopt;
  const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
  if (!time.isValid()) return std::nullopt;
  return time.toUTC();
}

// Ids of a request body's list: whole positive numbers or numeric texts.
QList<qint64> idList(const QJsonValue& value) {
  QList<qint64> ids;
  for (const QJsonValue& v : value.toArray()) {
    qint64 id = 0;
    if (v.isDouble() && v.toDouble() == double(v.toInteger())) id = v.toInteger();
    else if (v.isString()) id = v.toString().toLongLong();
    if (id > 0 && !ids.contains(id)) ids.append(id);
  }
  return ids;
}

qint64 idOf(const QJsonValue& value) {
  if (value.isDouble()) return value.toInteger();
  if (value.isString()) return value.toString().toLongLong();
  return 0;
}

// Recipients as one text: a list joined with ", ", else the text.
QString recipients(const QJsonValue& value) {
  if (value.isArray()) {
    QStringList parts;
    for (const QJsonValue& v : value.toArray()) {
      const QString text = v.isObject() ? v.toObject().value(mk("email")).toString() : v.toString();
      if (!text.trimmed().isEmpty()) parts.append(text.trimmed());
    }
    return parts.join(QStringLiteral(", "));
  }
  return value.toString().trimmed();
}

Reply notFound() { return Reply::error(404, QStringLiteral("Not found.")); }

Reply invalid(const QString& field, const QString& message) {
  return Reply::error(422, message, {}, {{field, QJsonArray{message}}});
}

int pageOf(const Request& request) {
  bool ok = false;
  const int page = request.query(mk("page")).toInt(&ok);
  return ok && page >= 1 ? page : 1;
}

struct SeedMessage {
  qint64 id;
  qint64 folder;
  const char* thread;
  const char* fromName;
  const char* fromEmail;
  const char* subject;
  const char* snippet;
  int minutesAgo;
  bool seen;
  bool flagged;
  bool other;           // the "other" bucket
  bool downloaded;      // the body is on the server's index
  int snoozeHours;      // > 0: snoozed for that long
  const char* to;       // the recipient of a sent message
};

// A few dozen messages in two mailboxes; threads share a thread id.
const SeedMessage kSeedMessages[] = {
    {9, 1, "<q1-figures@kivo.test>", "Tariq Aziz", "tariq@demo.test", "Quarterly figures",
     "The report for the first quarter.", 35, false, false, false, true, 0, nullptr},
    {31, 1, "<harbour-rollout@harbourfoods.test>", "Lena Ortiz", "lena@harbourfoods.test",
     "Re: Rollout plan for the Harbour Foods stores", "Week two works for us if the tills arrive on the Monday.", 120,
     false, true, false, true, 0, nullptr},
    {30, 1, "<design-review@kivo.test>", "Sam Patel", "sam@demo.test", "Design review moved to Thursday",
     "The room was double-booked, so we meet on Thursday at 10:00 instead.", 300, false, false, false, true, 0,
     nullptr},
    {29, 1, "<invoice-march@cloudhost.test>", "Cloudhost Billing", "billing@cloudhost.test", "Your March invoice",
     "Invoice CH-2291 for your hosting plan is ready.", 420, false, false, true, true, 0, nullptr},
    {28, 1, "<letters-42@letters.test>", "Inbox Letters", "news@letters.test",
     "Ten tips for a calmer inbox", "This week: filters, snoozing and the art of the empty inbox.", 600, false,
     false, true, true, 0, nullptr},
    {10, 1, "<team-lunch@kivo.test>", "Mira Stone", "mira@demo.test", "Team lunch on Friday",
     "Shall we try the new noodle place around the corner?", 1500, true, false, false, true, 0, nullptr},
    {27, 1, "<team-lunch@kivo.test>", "Sam Patel", "sam@demo.test", "Re: Team lunch on Friday",
     "Count me in. 12:30 suits me best.", 1440, true, false, false, true, 0, nullptr},
    {11, 1, "<pw-expiry@kivo.test>", "IT Helpdesk", "helpdesk@kivo.test", "Your password expires in 7 days",
     "Choose a new password before it expires to keep your access.", 2900, true, false, true, true, 0, nullptr},
    {7, 1, "<welcome-dana@kivo.test>", "Mira Stone", "mira@demo.test", "Welcome",
     "Good to have you on board.", 4320, true, false, false, true, 0, nullptr},
    {12, 1, "<contract-v3@kivo.test>", "Jonas Berg", "jonas@lawfirm.test", "Contract draft for review",
     "Attached is version 3 with the changes we discussed.", 7200, true, true, false, true, 0, nullptr},
    {13, 1, "<planning-invite@kivo.test>", "Calendar", "calendar@kivo.test", "Invitation: Quarterly planning",
     "Tuesday 14:00 to 16:00 in the Harbour room.", 8600, true, false, false, false, 0, nullptr},
    {14, 1, "<claim-118@kivo.test>", "Aisha Rahman", "aisha@demo.test", "Expense claim approved",
     "Your claim for the Rotterdam trip was approved and will be paid on the 25th.", 10100, true, false, false, true,
     0, nullptr},
    {15, 1, "<trip-rotterdam@kivo.test>", "Travel Desk", "travel@kivo.test", "Your trip to Rotterdam",
     "Your train leaves at 07:42 from platform 5.", 12960, true, false, true, true, 0, nullptr},
    {24, 1, "<supplier-visit@kivo.test>", "Lena Ortiz", "lena@harbourfoods.test", "Follow up: supplier visit",
     "Can we plan the visit to the bakery supplier?", 1900, true, false, false, true, 24, nullptr},
    {25, 1, "<renewal@cloudhost.test>", "Cloudhost Billing", "billing@cloudhost.test", "Renewal reminder",
     "Your plan renews next month.", 5000, true, false, true, true, 72, nullptr},
    {8, 2, "<q1-figures@kivo.test>", "Dana Demo", "dana@kivo.test", "Quarterly figures",
     "Could you send me the figures before Friday?", 1600, true, false, false, true, 0, "tariq@demo.test"},
    {16, 2, "<welcome-dana@kivo.test>", "Dana Demo", "dana@kivo.test", "Re: Welcome",
     "Thanks Mira, glad to be here.", 4200, true, false, false, true, 0, "mira@demo.test"},
    {21, 2, "<harbour-rollout@harbourfoods.test>", "Dana Demo", "dana@kivo.test",
     "Re: Rollout plan for the Harbour Foods stores", "Would the second week of April work for the first stores?",
     1400, true, false, false, true, 0, "lena@harbourfoods.test"},
    {20, 4, "<harbour-rollout@harbourfoods.test>", "Lena Ortiz", "lena@harbourfoods.test",
     "Rollout plan for the Harbour Foods stores", "Here is our plan for the first twelve stores.", 2880, true,
     false, false, true, 0, nullptr},
    {17, 4, "<offsite-photos@kivo.test>", "Sam Patel", "sam@demo.test", "Offsite photos",
     "All the photos from the offsite in one archive.", 20160, true, false, false, true, 0, nullptr},
    {18, 4, "<board-jan@kivo.test>", "Board Office", "board@kivo.test", "Board minutes January",
     "The minutes of the January board meeting.", 40320, true, false, false, false, 0, nullptr},
    {19, 5, "<cruise-prize@win.test>", "Prize Team", "prize@win.test", "You have won a cruise!",
     "Claim your prize within 24 hours.", 900, false, false, true, true, 0, nullptr},
    {23, 6, "<parking-rules@kivo.test>", "Facilities", "facilities@kivo.test", "Old parking rules",
     "These rules were replaced in January.", 30000, true, false, false, true, 0, nullptr},
    {22, 7, "<design-review@kivo.test>", "Sam Patel", "sam@demo.test", "Design review notes",
     "Notes from the last review, with the open questions.", 9000, true, false, false, true, 0, nullptr},
    {32, 7, "<supplier-shortlist@kivo.test>", "Lena Ortiz", "lena@harbourfoods.test", "Supplier shortlist",
     "Three bakeries made the shortlist.", 11000, true, true, false, true, 0, nullptr},
    {40, 11, "<delivery-times@kivo.test>", "Peter Holm", "peter@customer.test",
     "Customer question about delivery times", "How long does delivery to Norway take?", 200, true, false, false,
     true, 0, nullptr},
    {43, 11, "<delivery-times@kivo.test>", "Peter Holm", "peter@customer.test",
     "Re: Customer question about delivery times", "Thanks, that helps a lot.", 90, true, false, false, true, 0,
     nullptr},
    {41, 11, "<applicant-support@kivo.test>", "Careers", "careers@kivo.test", "New applicant for the support role",
     "A new application arrived for the support role.", 3000, true, false, false, true, 0, nullptr},
    {42, 11, "<support-digest@kivo.test>", "Support Desk", "desk@kivo.test", "Weekly support digest",
     "42 tickets closed, 3 waiting for a reply.", 700, false, false, true, true, 0, nullptr},
    {44, 11, "<holiday-rota@kivo.test>", "Mira Stone", "mira@demo.test", "Holiday rota",
     "Please add your days off before the end of the month.", 6000, true, true, false, true, 0, nullptr},
    {45, 11, "<printer-2@kivo.test>", "Facilities", "facilities@kivo.test", "Printer on floor 2",
     "The printer on floor 2 is fixed.", 8000, true, false, true, true, 0, nullptr},
    {26, 11, "<survey-q1@kivo.test>", "Peter Holm", "peter@customer.test", "Quarterly customer survey",
     "Would you answer five short questions?", 2500, true, false, false, true, 48, nullptr},
    {46, 12, "<delivery-times@kivo.test>", "Support Team", "team@kivo.test",
     "Re: Customer question about delivery times", "Delivery to Norway takes three to four working days.", 150,
     true, false, false, true, 0, "peter@customer.test"},
    {47, 14, "<support-targets@kivo.test>", "Support Desk", "desk@kivo.test", "Support targets 2025",
     "The targets for next year, for comment.", 50000, true, false, false, false, 0, nullptr},
    {48, 16, "<test-message@kivo.test>", "Support Team", "team@kivo.test", "Test message",
     "Testing the new signature.", 60000, true, false, false, true, 0, "team@kivo.test"},
};

struct SeedAttachment {
  qint64 message;
  const char* filename;
  qint64 size;
  const char* mime;
};

// Message 7's files are the bytes that demo_files.cpp serves.
const SeedAttachment kSeedAttachments[] = {
    {7, "report 2026/Q1.pdf", 20009, "application/pdf"},
    {7, "notes.txt", 18, "text/plain"},
    {12, "Contract v3.docx", 48211, "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {15, "Itinerary.pdf", 81234, "application/pdf"},
    {17, "offsite-photos.zip", 5242880, "application/zip"},
    {20, "Rollout plan.xlsx", 30412, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {29, "Invoice CH-2291.pdf", 61002, "application/pdf"},
};

// Fields of a list row; the detail record adds the rest.
const char* const kRowFields[] = {"id",        "mailbox_id",   "folder_id",       "thread_id",     "subject",
                                  "snippet",   "from_name",    "from_email",      "date",          "arrived_at",
                                  "is_seen",   "is_flagged",   "has_attachments", "body_downloaded",
                                  "snoozed_until", "folder_name", "bucket"};

}  // namespace demo_mail_detail

DemoMail::DemoMail(WorkspaceServer* server) : QObject(server), m_server(server) {
  setObjectName(QString::fromLatin1(demo_mail_detail::kMailObjectName));
  seed();
}

DemoMail* DemoMail::of(WorkspaceServer& server) {
  return server.findChild<DemoMail*>(QString::fromLatin1(demo_mail_detail::kMailObjectName),
                                     Qt::FindDirectChildrenOnly);
}

void DemoMail::seed() {
  using namespace demo_mail_detail;
  // Whole minutes, so that dates read well and compare as texts.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  m_now = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() / 60 * 60, Qt::UTC);
  const auto folders = [](qint64 first) {
    QList<Folder> list;
    for (qsizetype i = 0; i < kUnifiedRoles.size(); ++i)
      list.append({first + i, kUnifiedRoles[i], roleName(kUnifiedRoles[i])});
    return list;
  };
  Mailbox dana{1, QStringLiteral("dana@kivo.test"), QStringLiteral("Dana Demo"), true, folders(1)};
  dana.folders.append({7, QString(), QStringLiteral("Projects")});
  m_mailboxes = {dana, Mailbox{2, QStringLiteral("team@kivo.test"), QStringLiteral("Support Team"), false, folders(11)}};

  for (const SeedMessage& s : kSeedMessages) {
    const Mailbox* box = mailboxOfFolder(s.folder);
    const Folder* f = folder(s.folder);
    const QString date = isoUtc(m_now.addSecs(-60LL * s.minutesAgo));
    QJsonArray attachments;
    int part = 2;
    for (const SeedAttachment& a : kSeedAttachments) {
      if (a.message != s.id) continue;
      attachments.append(QJsonObject{{mk("part_id"), QString::number(part++)},
                                     {mk("filename"), QString::fromUtf8(a.filename)},
                                     {mk("size"), QString::number(a.size)},
                                     {mk("mime_type"), QString::fromLatin1(a.mime)}});
    }
    const QJsonObject self{{mk("name"), box->name}, {mk("email"), box->address}};
    const QJsonArray to = s.to ? QJsonArray{QJsonObject{{mk("name"), QString()}, {mk("email"), QString::fromLatin1(s.to)}}}
                               : QJsonArray{self};
    const QString snippet = QString::fromUtf8(s.snippet);
    const QString bucket = s.other ? QStringLiteral("other") : QStringLiteral("focused");
    QJsonObject m{{mk("id"), s.id},
                  {mk("mailbox_id"), box->id},
                  {mk("folder_id"), s.folder},
                  {mk("thread_id"), QString::fromLatin1(s.thread)},
                  {mk("subject"), QString::fromUtf8(s.subject)},
                  {mk("snippet"), snippet},
                  {mk("from_name"), QString::fromUtf8(s.fromName)},
                  {mk("from_email"), QString::fromLatin1(s.fromEmail)},
                  {mk("date"), date},
                  {mk("arrived_at"), date},
                  {mk("is_seen"), s.seen},
                  {mk("is_flagged"), s.flagged},
                  {mk("has_attachments"), !attachments.isEmpty()},
                  {mk("body_downloaded"), s.downloaded},
                  {mk("snoozed_until"), s.snoozeHours > 0 ? QJsonValue(isoUtc(m_now.addSecs(3600LL * s.snoozeHours)))
                                                          : QJsonValue()},
                  {mk("folder_name"), f->name},
                  {mk("bucket"), bucket},
                  {mk("auto_bucket"), bucket},
                  {mk("to_addresses"), to},
                  {mk("cc_addresses"), QJsonArray{}},
                  {mk("attachments"), attachments},
                  {mk("blocked_images"), s.id == 28 ? 4 : 0},
                  {mk("body_text"), snippet + QStringLiteral("\n\nBest regards,\n") + QString::fromUtf8(s.fromName)}};
    m_messages.insert(s.id, m);
  }

  const auto seedDraft = [this](qint64 id, qint64 box, const char* to, const char* subject, const char* body,
                                int minutesAgo) {
    m_drafts.insert(id, QJsonObject{{mk("id"), id},
                                    {mk("mailbox_id"), box},
                                    {mk("to"), QString::fromLatin1(to)},
                                    {mk("cc"), QString()},
                                    {mk("bcc"), QString()},
                                    {mk("subject"), QString::fromUtf8(subject)},
                                    {mk("body"), QString::fromUtf8(body)},
                                    {mk("body_html"), QStringLiteral("<p>%1</p>").arg(QString::fromUtf8(body))},
                                    {mk("author_name"), QStringLiteral("Dana Demo")},
                                    {mk("mode"), QStringLiteral("new")},
                                    {mk("in_reply_to_message_id"), QJsonValue()},
                                    {mk("attachments"), QJsonArray{}},
                                    {mk("local_id"), QString()},
                                    {mk("updated_at"), isoUtc(m_now.addSecs(-60LL * minutesAgo))}});
  };
  seedDraft(501, 1, "lena@harbourfoods.test", "Store opening checklist", "Here is the checklist for the first stores.",
            240);
  seedDraft(502, 1, "", "Ideas for the team day", "Boat trip, cooking class or climbing?", 3000);

  m_outbox.insert(801, QJsonObject{{mk("id"), 801},
                                   {mk("mailbox_id"), 1},
                                   {mk("subject"), QStringLiteral("Monthly report")},
                                   {mk("to"), QStringLiteral("board@kivo.test")},
                                   {mk("status"), QStringLiteral("scheduled")},
                                   {mk("is_scheduled"), true},
                                   {mk("send_at"), isoUtc(m_now.addDays(1))},
                                   {mk("last_error"), QJsonValue()},
                                   {mk("created_at"), isoUtc(m_now.addSecs(-3600))}});
  m_outbox.insert(802, QJsonObject{{mk("id"), 802},
                                   {mk("mailbox_id"), 1},
                                   {mk("subject"), QStringLiteral("Photos from the offsite")},
                                   {mk("to"), QStringLiteral("old-address@gone.test")},
                                   {mk("status"), QStringLiteral("failed")},
                                   {mk("is_scheduled"), false},
                                   {mk("send_at"), QJsonValue()},
                                   {mk("last_error"), QStringLiteral("The recipient's server does not accept mail for this address.")},
                                   {mk("created_at"), isoUtc(m_now.addSecs(-7200))}});
}

// ---- Lookups -----------------------------------------------------------------

DemoMail::Mailbox* DemoMail::mailbox(qint64 id) {
  for (Mailbox& box : m_mailboxes)
    if (box.id == id) return &box;
  return nullptr;
}

const DemoMail::Mailbox* DemoMail::mailbox(qint64 id) const {
  for (const Mailbox& box : m_mailboxes)
    if (box.id == id) return &box;
  return nullptr;
}

const DemoMail::Mailbox* DemoMail::mailboxOfFolder(qint64 folderId) const {
  for (const Mailbox& box : m_mailboxes)
    for (const Folder& f : box.folders)
      if (f.id == folderId) return &box;
  return nullptr;
}

const DemoMail::Folder* DemoMail::folder(qint64 folderId) const {
  for (const Mailbox& box : m_mailboxes)
    for (const Folder& f : box.folders)
      if (f.id == folderId) return &f;
  return nullptr;
}

qint64 DemoMail::folderOf(qint64 mailboxId, const QString& role) const {
  if (const Mailbox* box = mailbox(mailboxId))
    for (const Folder& f : box->folders)
      if (!role.isEmpty() && f.role == role) return f.id;
  return 0;
}

bool DemoMail::snoozed(const QJsonObject& message) const {
  return message.value(QStringLiteral("snoozed_until")).isString();
}

int DemoMail::threadCount(const QJsonObject& message) const {
  const QJsonValue box = message.value(QStringLiteral("mailbox_id"));
  const QJsonValue thread = message.value(QStringLiteral("thread_id"));
  int count = 0;
  for (const QJsonObject& m : m_messages)
    if (m.value(QStringLiteral("mailbox_id")) == box && m.value(QStringLiteral("thread_id")) == thread) ++count;
  return count;
}

QJsonObject DemoMail::row(const QJsonObject& message) const {
  QJsonObject out;
  for (const char* field : demo_mail_detail::kRowFields) {
    const QString key = QString::fromLatin1(field);
    out.insert(key, message.value(key));
  }
  out.insert(QStringLiteral("thread_count"), threadCount(message));
  return out;
}

QString DemoMail::bodySignature(qint64 messageId, bool images) const {
  return QString::fromLatin1(QMessageAuthenticationCode::hash(QByteArray::number(messageId) + (images ? ":1" : ":0"),
                                                              demo_mail_detail::kBodyKey, QCryptographicHash::Sha256)
                                 .toHex());
}

QJsonObject DemoMail::detail(const QJsonObject& message) const {
  QJsonObject out = message;
  out.remove(QStringLiteral("auto_bucket"));
  out.insert(QStringLiteral("thread_count"), threadCount(message));
  const qint64 id = message.value(QStringLiteral("id")).toInteger();
  const auto address = [&](bool images) {
    return QStringLiteral("/api/v1/mail/messages/%1/body?images=%2&signature=%3")
        .arg(id)
        .arg(images ? 1 : 0)
        .arg(bodySignature(id, images));
  };
  out.insert(QStringLiteral("body_url"), address(false));
  out.insert(QStringLiteral("body_url_with_images"), address(true));
  return out;
}

QJsonObject DemoMail::outboxRow(const QJsonObject& entry) const {
  QJsonObject out = entry;
  const QString status = entry.value(QStringLiteral("status")).toString();
  out.insert(QStringLiteral("can_cancel"), status == u"scheduled");
  out.insert(QStringLiteral("can_discard"), status == u"failed");
  out.insert(QStringLiteral("local_id"), QString());
  out.remove(QStringLiteral("payload"));
  return out;
}

QJsonObject DemoMail::mailboxJson(const Mailbox& box) const {
  using demo_mail_detail::mk;
  QJsonArray folders;
  qint64 inboxUnread = 0;
  for (const Folder& f : box.folders) {
    qint64 unread = 0, total = 0;
    for (const QJsonObject& m : m_messages) {
      if (m.value(mk("folder_id")).toInteger() != f.id || snoozed(m)) continue;
      ++total;
      if (!m.value(mk("is_seen")).toBool()) ++unread;
    }
    if (f.role == u"inbox") inboxUnread += unread;
    folders.append(QJsonObject{{mk("id"), f.id},
                               {mk("role"), f.role.isEmpty() ? QJsonValue() : QJsonValue(f.role)},
                               {mk("display_name"), f.name},
                               {mk("unread"), unread},
                               {mk("total"), total}});
  }
  return {{mk("id"), box.id},
          {mk("address"), box.address},
          {mk("display_name"), box.name},
          {mk("provider"), QStringLiteral("kivo")},
          {mk("can_send"), box.canSend},
          {mk("unread"), inboxUnread},
          {mk("sync_state"), QStringLiteral("ok")},
          {mk("last_synced_at"), demo_mail_detail::isoUtc(m_now)},
          {mk("folders"), folders}};
}

// ---- Test hooks -----------------------------------------------------------------

void DemoMail::setCanSend(qint64 mailboxId, bool canSend) {
  if (Mailbox* box = mailbox(mailboxId)) box->canSend = canSend;
}

qint64 DemoMail::addMailbox(const QString& address, bool canSend) {
  using namespace demo_mail_detail;
  Mailbox box{m_nextMailbox++, address, address.section(QLatin1Char('@'), 0, 0), canSend, {}};
  for (const QString& role : kUnifiedRoles) box.folders.append({m_nextFolder++, role, roleName(role)});
  m_mailboxes.append(box);
  return box.id;
}

bool DemoMail::removeMailbox(qint64 mailboxId) {
  for (qsizetype i = 0; i < m_mailboxes.size(); ++i) {
    if (m_mailboxes[i].id != mailboxId) continue;
    m_mailboxes.removeAt(i);
    for (auto it = m_messages.begin(); it != m_messages.end();)
      it = it->value(QStringLiteral("mailbox_id")).toInteger() == mailboxId ? m_messages.erase(it) : std::next(it);
    return true;
  }
  return false;
}

qint64 DemoMail::addMessage(qint64 folderId, const QJsonObject& fields) {
  using demo_mail_detail::mk;
  const Mailbox* box = mailboxOfFolder(folderId);
  const Folder* f = folder(folderId);
  if (!box || !f) return 0;
  const qint64 id = fields.contains(mk("id")) ? fields.value(mk("id")).toInteger() : m_nextMessage++;
  const QString date = demo_mail_detail::isoUtc(QDateTime::currentDateTimeUtc());
  QJsonObject m{{mk("id"), id},
                {mk("mailbox_id"), box->id},
                {mk("folder_id"), folderId},
                {mk("thread_id"), QStringLiteral("<demo-%1@kivo.test>").arg(id)},
                {mk("subject"), QStringLiteral("Message %1").arg(id)},
                {mk("snippet"), QStringLiteral("The text of message %1.").arg(id)},
                {mk("from_name"), QStringLiteral("Demo Sender")},
                {mk("from_email"), QStringLiteral("sender@demo.test")},
                {mk("date"), date},
                {mk("arrived_at"), date},
                {mk("is_seen"), false},
                {mk("is_flagged"), false},
                {mk("has_attachments"), false},
                {mk("body_downloaded"), true},
                {mk("snoozed_until"), QJsonValue()},
                {mk("folder_name"), f->name},
                {mk("bucket"), QStringLiteral("focused")},
                {mk("to_addresses"), QJsonArray{QJsonObject{{mk("name"), box->name}, {mk("email"), box->address}}}},
                {mk("cc_addresses"), QJsonArray{}},
                {mk("attachments"), QJsonArray{}},
                {mk("blocked_images"), 0},
                {mk("body_text"), QStringLiteral("The text of message %1.").arg(id)}};
  for (auto it = fields.begin(); it != fields.end(); ++it) m.insert(it.key(), it.value());
  m.insert(mk("auto_bucket"), m.value(mk("bucket")));
  m_messages.insert(id, m);
  return id;
}

QList<qint64> DemoMail::addMessages(qint64 folderId, int count) {
  QList<qint64> ids;
  for (int i = 0; i < count; ++i) {
    const qint64 id = addMessage(folderId);
    if (id == 0) break;
    ids.append(id);
  }
  return ids;
}

QJsonObject DemoMail::message(qint64 messageId) const {
  QJsonObject m = m_messages.value(messageId);
  m.remove(QStringLiteral("auto_bucket"));
  return m;
}

qint64 DemoMail::addDraft(const QJsonObject& fields) {
  using demo_mail_detail::mk;
  const qint64 id = m_nextDraft++;
  QJsonObject d{{mk("id"), id},           {mk("mailbox_id"), 1},         {mk("to"), QString()},
                {mk("cc"), QString()},    {mk("bcc"), QString()},        {mk("subject"), QString()},
                {mk("body"), QString()},  {mk("body_html"), QString()},  {mk("author_name"), QStringLiteral("Dana Demo")},
                {mk("mode"), QStringLiteral("new")}, {mk("in_reply_to_message_id"), QJsonValue()},
                {mk("attachments"), QJsonArray{}}, {mk("local_id"), QString()},
                {mk("updated_at"), demo_mail_detail::isoUtc(QDateTime::currentDateTimeUtc())}};
  for (auto it = fields.begin(); it != fields.end(); ++it) d.insert(it.key(), it.value());
  d.insert(mk("id"), id);
  m_drafts.insert(id, d);
  return id;
}

void DemoMail::failOutbox(qint64 id, const QString& error) {
  auto it = m_outbox.find(id);
  if (it == m_outbox.end()) return;
  it->insert(QStringLiteral("status"), QStringLiteral("failed"));
  it->insert(QStringLiteral("is_scheduled"), false);
  it->insert(QStringLiteral("last_error"), error);
}

void DemoMail::deliverOutbox() {
  using demo_mail_detail::mk;
  for (auto it = m_outbox.begin(); it != m_outbox.end();) {
    if (it->value(mk("status")).toString() != u"queued") {
      ++it;
      continue;
    }
    QJsonObject entry = *it;
    const QJsonObject payload = entry.value(mk("payload")).toObject();
    const qint64 boxId = entry.value(mk("mailbox_id")).toInteger();
    if (const qint64 sent = folderOf(boxId, QStringLiteral("sent")); sent > 0) {
      const Mailbox* box = mailbox(boxId);
      QJsonArray to;
      for (const QString& address : entry.value(mk("to")).toString().split(QStringLiteral(", "), Qt::SkipEmptyParts))
        to.append(QJsonObject{{mk("name"), QString()}, {mk("email"), address}});
      const QString body = payload.value(mk("body")).toString();
      // A reply joins the thread of the message it answers.
      const QJsonObject answered = m_messages.value(demo_mail_detail::idOf(payload.value(mk("in_reply_to_message_id"))));
      QJsonObject fields{{mk("subject"), entry.value(mk("subject"))},
                        {mk("from_name"), box->name},
                        {mk("from_email"), box->address},
                        {mk("to_addresses"), to},
                        {mk("is_seen"), true},
                        {mk("snippet"), body.left(120)},
                        {mk("body_text"), body}};
      if (answered.value(mk("mailbox_id")).toInteger() == boxId) fields.insert(mk("thread_id"), answered.value(mk("thread_id")));
      addMessage(sent, fields);
    }
    entry.insert(mk("status"), QStringLiteral("sent"));
    m_sentEntries.insert(it.key(), outboxRow(entry));
    it = m_outbox.erase(it);
  }
}

// ---- Reads ------------------------------------------------------------------------

Reply DemoMail::rail(const Request&) const {
  using demo_mail_detail::mk;
  QJsonArray boxes;
  for (const Mailbox& box : m_mailboxes) boxes.append(mailboxJson(box));
  QJsonObject counts;
  qint64 unread = 0, focusedUnread = 0;
  for (const QString& role : demo_mail_detail::kUnifiedRoles) {
    qint64 roleUnread = 0, total = 0;
    for (const QJsonObject& m : m_messages) {
      const Folder* f = folder(m.value(mk("folder_id")).toInteger());
      if (!f || f->role != role || snoozed(m)) continue;
      ++total;
      if (m.value(mk("is_seen")).toBool()) continue;
      ++roleUnread;
      if (role == u"inbox" && m.value(mk("bucket")).toString() != u"other") ++focusedUnread;
    }
    if (role == u"inbox") unread = roleUnread;
    counts.insert(role, QJsonObject{{mk("unread"), roleUnread}, {mk("total"), total}});
  }
  return Reply::json(QJsonObject{
      {mk("mailboxes"), boxes},
      {mk("unified"), QJsonObject{{mk("roles"), QJsonArray::fromStringList(demo_mail_detail::kUnifiedRoles)},
                                  {mk("unread"), unread},
                                  {mk("focused_unread"), focusedUnread},
                                  {mk("counts"), counts}}},
  });
}

Reply DemoMail::list(const Request& request, const std::function<bool(const QJsonObject&)>& where, bool inbox,
                     bool bodies) {
  using demo_mail_detail::mk;
  const QString query = request.query(mk("q")).trimmed().toLower();
  const QString filter = request.query(mk("filter"));
  if (!filter.isEmpty() && filter != u"unread" && filter != u"starred" && filter != u"attachments")
    return demo_mail_detail::invalid(mk("filter"), QStringLiteral("The filter must be unread, starred or attachments."));
  const QString bucket = inbox ? request.query(mk("bucket")) : QString();
  if (!bucket.isEmpty() && bucket != u"focused" && bucket != u"other")
    return demo_mail_detail::invalid(mk("bucket"), QStringLiteral("The bucket must be focused or other."));

  QList<QJsonObject> rows;
  qint64 focusedUnread = 0, otherUnread = 0;
  for (const QJsonObject& m : m_messages) {
    if (!where(m)) continue;
    if (!query.isEmpty()) {
      QString text = m.value(mk("subject")).toString() + u' ' + m.value(mk("from_name")).toString() + u' ' +
                     m.value(mk("from_email")).toString() + u' ' + m.value(mk("snippet")).toString();
      if (bodies || m.value(mk("body_downloaded")).toBool()) text += u' ' + m.value(mk("body_text")).toString();
      if (!text.toLower().contains(query)) continue;
    }
    if (filter == u"unread" && m.value(mk("is_seen")).toBool()) continue;
    if (filter == u"starred" && !m.value(mk("is_flagged")).toBool()) continue;
    if (filter == u"attachments" && !m.value(mk("has_attachments")).toBool()) continue;
    const bool other = m.value(mk("bucket")).toString() == u"other";
    if (!m.value(mk("is_seen")).toBool()) ++(other ? otherUnread : focusedUnread);
    if (!bucket.isEmpty() && (bucket == u"other") != other) continue;
    rows.append(m);
  }
  std::sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
    const QString da = a.value(QStringLiteral("date")).toString(), db = b.value(QStringLiteral("date")).toString();
    if (da != db) return da > db;
    return a.value(QStringLiteral("id")).toInteger() > b.value(QStringLiteral("id")).toInteger();
  });
  const int page = demo_mail_detail::pageOf(request);
  const qsizetype from = qsizetype(page - 1) * m_pageSize;
  QJsonArray messages;
  for (qsizetype i = from; i < rows.size() && i < from + m_pageSize; ++i) messages.append(row(rows[i]));
  return Reply::json(QJsonObject{
      {mk("messages"), messages},
      {mk("page"), page},
      {mk("has_more"), from + m_pageSize < rows.size()},
      {mk("total"), rows.size()},
      {mk("buckets"), QJsonObject{{mk("applies"), inbox},
                                  {mk("counts"), QJsonObject{{mk("focused"), QJsonObject{{mk("unread"), focusedUnread}}},
                                                             {mk("other"), QJsonObject{{mk("unread"), otherUnread}}}}}}},
  });
}

Reply DemoMail::unifiedList(const Request& request, const QString& role) {
  if (!demo_mail_detail::kUnifiedRoles.contains(role)) return demo_mail_detail::notFound();
  return list(
      request,
      [this, role](const QJsonObject& m) {
        const Folder* f = folder(m.value(QStringLiteral("folder_id")).toInteger());
        return f && f->role == role && !snoozed(m);
      },
      role == u"inbox", false);
}

Reply DemoMail::folderList(const Request& request) {
  const qint64 folderId = request.paramInt(QStringLiteral("id"));
  const Folder* f = folder(folderId);
  if (!f) return demo_mail_detail::notFound();
  return list(
      request,
      [this, folderId](const QJsonObject& m) {
        return m.value(QStringLiteral("folder_id")).toInteger() == folderId && !snoozed(m);
      },
      f->role == u"inbox", false);
}

Reply DemoMail::search(const Request& request) {
  using demo_mail_detail::mk;
  const qint64 boxId = request.paramInt(mk("id"));
  if (!mailbox(boxId)) return demo_mail_detail::notFound();
  if (request.query(mk("q")).trimmed().isEmpty())
    return demo_mail_detail::invalid(mk("q"), QStringLiteral("Enter something to search for."));
  const bool server = request.query(mk("scope")) == u"server";
  Reply reply = list(
      request, [boxId](const QJsonObject& m) { return m.value(QStringLiteral("mailbox_id")).toInteger() == boxId; },
      false, server);
  if (reply.status != 200) return reply;
  bool complete = server;
  if (!server) {
    complete = true;
    for (const QJsonObject& m : m_messages)
      if (m.value(mk("mailbox_id")).toInteger() == boxId && !m.value(mk("body_downloaded")).toBool()) complete = false;
  }
  QJsonObject body = QJsonDocument::fromJson(reply.body).object();
  body.remove(mk("buckets"));
  body.insert(mk("search"), QJsonObject{{mk("complete"), complete},
                                        {mk("scope"), server ? QStringLiteral("server") : QStringLiteral("mailbox")}});
  return Reply::json(body);
}

Reply DemoMail::snoozedList(const Request& request) {
  return list(request, [this](const QJsonObject& m) { return snoozed(m); }, false, false);
}

Reply DemoMail::draftsList(const Request&) const {
  QJsonArray drafts;
  QList<QJsonObject> rows = m_drafts.values();
  std::sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
    return a.value(QStringLiteral("updated_at")).toString() > b.value(QStringLiteral("updated_at")).toString();
  });
  for (const QJsonObject& d : rows) drafts.append(d);
  return Reply::json(QJsonObject{{QStringLiteral("drafts"), drafts},
                                 {QStringLiteral("page"), 1},
                                 {QStringLiteral("has_more"), false}});
}

Reply DemoMail::outboxList(const Request&) {
  if (m_autoDeliver) {
    // What an earlier read showed as queued has gone out since; entries not
    // shown yet wait for the next read.
    const QString now = demo_mail_detail::isoUtc(QDateTime::currentDateTimeUtc());
    for (QJsonObject& entry : m_outbox)
      if (entry.value(QStringLiteral("status")).toString() == u"scheduled" &&
          entry.value(QStringLiteral("send_at")).toString() <= now)
        entry.insert(QStringLiteral("status"), QStringLiteral("queued"));
    QMap<qint64, QJsonObject> unseen;
    for (auto it = m_outbox.begin(); it != m_outbox.end();) {
      if (m_outboxShown.value(it.key()) == 0) {
        unseen.insert(it.key(), *it);
        it = m_outbox.erase(it);
      } else {
        ++it;
      }
    }
    deliverOutbox();
    m_outbox.insert(unseen);
  }
  QJsonArray rows;
  for (auto it = m_outbox.begin(); it != m_outbox.end(); ++it) {
    rows.append(outboxRow(*it));
    ++m_outboxShown[it.key()];
  }
  return Reply::json(QJsonObject{{QStringLiteral("outbox"), rows},
                                 {QStringLiteral("page"), 1},
                                 {QStringLiteral("has_more"), false}});
}

Reply DemoMail::show(const Request& request) const {
  const auto it = m_messages.constFind(request.paramInt(QStringLiteral("id")));
  if (it == m_messages.cend()) return demo_mail_detail::notFound();
  return Reply::json(QJsonObject{{QStringLiteral("message"), detail(*it)}});
}

Reply DemoMail::body(const Request& request) const {
  using demo_mail_detail::mk;
  const qint64 id = request.paramInt(mk("id"));
  const bool images = request.query(mk("images")) == u"1";
  if (request.query(mk("signature")) != bodySignature(id, images))
    return Reply::error(403, QStringLiteral("This body address is not valid."));
  const auto it = m_messages.constFind(id);
  if (it == m_messages.cend()) return demo_mail_detail::notFound();
  const QString text = it->value(mk("body_text")).toString().toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
  const QString html = QStringLiteral(
                           "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                           "<body style=\"font-family: sans-serif\"><p>%2</p></body></html>")
                           .arg(it->value(mk("subject")).toString().toHtmlEscaped(), text);
  return Reply::html(200, html.toUtf8());
}

Reply DemoMail::thread(const Request& request) const {
  using demo_mail_detail::mk;
  const qint64 boxId = request.paramInt(mk("id"));
  if (!mailbox(boxId)) return demo_mail_detail::notFound();
  const QString threadId = request.query(mk("thread_id"));
  if (threadId.isEmpty()) return demo_mail_detail::invalid(mk("thread_id"), QStringLiteral("The thread is missing."));
  QList<QJsonObject> rows;
  for (const QJsonObject& m : m_messages)
    if (m.value(mk("mailbox_id")).toInteger() == boxId && m.value(mk("thread_id")).toString() == threadId) rows.append(m);
  std::sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
    return a.value(QStringLiteral("date")).toString() < b.value(QStringLiteral("date")).toString();
  });
  QJsonArray messages;
  for (const QJsonObject& m : rows) messages.append(row(m));
  return Reply::json(QJsonObject{{mk("messages"), messages}});
}

// ---- Writes -----------------------------------------------------------------------

Reply DemoMail::setOnMessages(const QList<qint64>& ids, const QString& field, const QJsonValue& value) {
  int updated = 0;
  for (const qint64 id : ids) {
    auto it = m_messages.find(id);
    if (it == m_messages.end()) continue;
    it->insert(field, value);
    ++updated;
  }
  return Reply::json(QJsonObject{{QStringLiteral("updated"), updated}});
}

Reply DemoMail::opened(const Request& request) {
  using demo_mail_detail::mk;
  const QList<qint64> ids = demo_mail_detail::idList(request.json().value(mk("ids")));
  if (ids.isEmpty()) return demo_mail_detail::invalid(mk("ids"), QStringLiteral("Choose at least one message."));
  return setOnMessages(ids, mk("is_seen"), true);
}

Reply DemoMail::batchFlags(const Request& request) {
  using demo_mail_detail::mk;
  const QJsonObject body = request.json();
  const QList<qint64> ids = demo_mail_detail::idList(body.value(mk("ids")));
  if (ids.isEmpty()) return demo_mail_detail::invalid(mk("ids"), QStringLiteral("Choose at least one message."));
  const QJsonValue seen = body.value(mk("seen"));
  const QJsonValue flagged = body.value(mk("flagged"));
  if (!seen.isBool() && !flagged.isBool())
    return demo_mail_detail::invalid(mk("seen"), QStringLiteral("Say which flag to change."));
  QJsonArray refused;
  int updated = 0;
  for (const qint64 id : ids) {
    auto it = m_messages.find(id);
    if (it == m_messages.end()) continue;
    const Mailbox* box = mailbox(it->value(mk("mailbox_id")).toInteger());
    if (box && !m_refusedAddress.isEmpty() && box->address == m_refusedAddress) {
      refused.append(QJsonObject{{mk("id"), id},
                                 {mk("address"), box->address},
                                 {mk("message"), QStringLiteral("The mail server refused the change.")}});
      continue;
    }
    if (seen.isBool()) it->insert(mk("is_seen"), seen.toBool());
    if (flagged.isBool()) it->insert(mk("is_flagged"), flagged.toBool());
    ++updated;
  }
  return Reply::json(QJsonObject{{mk("updated"), updated}, {mk("refused"), refused}});
}

Reply DemoMail::moveToRole(const Request& request) {
  using demo_mail_detail::mk;
  const QJsonObject body = request.json();
  const QList<qint64> ids = demo_mail_detail::idList(body.value(mk("ids")));
  if (ids.isEmpty()) return demo_mail_detail::invalid(mk("ids"), QStringLiteral("Choose at least one message."));
  const QString role = body.value(mk("role")).toString();
  if (!demo_mail_detail::kUnifiedRoles.contains(role))
    return demo_mail_detail::invalid(mk("role"), QStringLiteral("Choose a folder to move to."));
  QJsonArray refused;
  int updated = 0;
  for (const qint64 id : ids) {
    auto it = m_messages.find(id);
    if (it == m_messages.end()) continue;
    const Mailbox* box = mailbox(it->value(mk("mailbox_id")).toInteger());
    if (!box) continue;
    const qint64 target = folderOf(box->id, role);
    if ((!m_refusedAddress.isEmpty() && box->address == m_refusedAddress) || target == 0) {
      refused.append(QJsonObject{{mk("id"), id},
                                 {mk("address"), box->address},
                                 {mk("message"), target == 0 ? QStringLiteral("This mailbox has no %1 folder.").arg(role)
                                                             : QStringLiteral("The mail server refused the move.")}});
      continue;
    }
    it->insert(mk("folder_id"), target);
    it->insert(mk("folder_name"), folder(target)->name);
    ++updated;
  }
  return Reply::json(QJsonObject{{mk("updated"), updated}, {mk("refused"), refused}});
}

Reply DemoMail::snooze(const Request& request) {
  using demo_mail_detail::mk;
  const QJsonObject body = request.json();
  const QList<qint64> ids = demo_mail_detail::idList(body.value(mk("ids")));
  if (ids.isEmpty()) return demo_mail_detail::invalid(mk("ids"), QStringLiteral("Choose at least one message."));
  if (!body.contains(mk("until")))
    return demo_mail_detail::invalid(mk("until"), QStringLiteral("Choose when the messages come back."));
  const QJsonValue until = body.value(mk("until"));
  QJsonValue stored;  // null wakes the messages
  if (!until.isNull()) {
    const std::optional<QDateTime> time = demo_mail_detail::parseTime(until);
    if (!time) return demo_mail_detail::invalid(mk("until"), QStringLiteral("The snooze time is not a valid time."));
    stored = demo_mail_detail::isoUtc(*time);
  }
  return setOnMessages(ids, mk("snoozed_until"), stored);
}

Reply DemoMail::pinSender(const Request& request) {
  using demo_mail_detail::mk;
  const QJsonObject body = request.json();
  const auto it = m_messages.constFind(demo_mail_detail::idOf(body.value(mk("message_id"))));
  if (it == m_messages.cend()) return demo_mail_detail::notFound();
  const QJsonValue bucket = body.value(mk("bucket"));
  if (!bucket.isNull() && !bucket.isUndefined() && bucket.toString() != u"focused" && bucket.toString() != u"other")
    return demo_mail_detail::invalid(mk("bucket"), QStringLiteral("The bucket must be focused, other or null."));
  const QString email = it->value(mk("from_email")).toString();
  int updated = 0;
  for (QJsonObject& m : m_messages) {
    if (m.value(mk("from_email")).toString().compare(email, Qt::CaseInsensitive) != 0) continue;
    m.insert(mk("bucket"), bucket.isString() ? bucket : m.value(mk("auto_bucket")));
    ++updated;
  }
  return Reply::json(QJsonObject{{mk("pinned"), QJsonObject{{mk("email"), email},
                                                           {mk("bucket"), bucket.isString() ? bucket : QJsonValue()}}},
                                 {mk("updated"), updated}});
}

Reply DemoMail::send(const Request& request) {
  using demo_mail_detail::mk;
  const QByteArray key = request.header("Idempotency-Key");
  const QString keyed = QString::number(request.userId) + u'\n' + QString::fromUtf8(key);
  if (!key.isEmpty() && m_sendKeys.contains(keyed)) {
    // The same send again: the entry it made, wherever it is now.
    const qint64 id = m_sendKeys.value(keyed);
    const QJsonObject entry = m_outbox.contains(id) ? outboxRow(m_outbox.value(id)) : m_sentEntries.value(id);
    return Reply::json(201, QJsonObject{{mk("outbox"), entry}}).withHeader("Idempotent-Replayed", "true");
  }
  const QJsonObject body = request.json();
  const Mailbox* box = mailbox(demo_mail_detail::idOf(body.value(mk("mailbox_id"))));
  if (!box) return demo_mail_detail::invalid(mk("mailbox_id"), QStringLiteral("Choose a mailbox to send from."));
  if (!box->canSend)
    return demo_mail_detail::invalid(mk("mailbox_id"), QStringLiteral("This mailbox cannot send mail."));
  const QString to = demo_mail_detail::recipients(body.value(mk("to")));
  if (to.isEmpty()) return demo_mail_detail::invalid(mk("to"), QStringLiteral("Add at least one recipient."));
  for (const QJsonValue& a : body.value(mk("attachments")).toArray())
    if (!m_uploads.contains(a.toObject().value(mk("path")).toString()))
      return demo_mail_detail::invalid(mk("attachments"), QStringLiteral("An attachment was not uploaded."));
  const QJsonValue sendAt = body.value(mk("send_at"));
  std::optional<QDateTime> at;
  if (!sendAt.isNull() && !sendAt.isUndefined()) {
    at = demo_mail_detail::parseTime(sendAt);
    if (!at) return demo_mail_detail::invalid(mk("send_at"), QStringLiteral("The send time is not a valid time."));
  }
  // Any send time schedules: the sender's clock decides what is in the
  // future (tests run on a clock of their own), so the server never second-
  // guesses it.
  const bool scheduled = at.has_value();
  const qint64 id = m_nextOutbox++;
  QJsonObject payload = body;
  QJsonObject entry{{mk("id"), id},
                    {mk("mailbox_id"), box->id},
                    {mk("subject"), body.value(mk("subject")).toString()},
                    {mk("to"), to},
                    {mk("status"), scheduled ? QStringLiteral("scheduled") : QStringLiteral("queued")},
                    {mk("is_scheduled"), scheduled},
                    {mk("send_at"), scheduled ? QJsonValue(demo_mail_detail::isoUtc(*at)) : QJsonValue()},
                    {mk("last_error"), QJsonValue()},
                    {mk("created_at"), demo_mail_detail::isoUtc(QDateTime::currentDateTimeUtc())},
                    {mk("payload"), payload}};
  m_outbox.insert(id, entry);
  if (!key.isEmpty()) m_sendKeys.insert(keyed, id);
  ++m_sendCount;
  if (const qint64 draftId = demo_mail_detail::idOf(body.value(mk("draft_id"))); draftId > 0) m_drafts.remove(draftId);
  return Reply::json(201, QJsonObject{{mk("outbox"), outboxRow(entry)}});
}

Reply DemoMail::upload(const Request& request) {
  using demo_mail_detail::mk;
  const std::optional<QList<DemoFormPart>> parts = parseDemoForm(request);
  if (!parts) return Reply::error(400, QStringLiteral("The request is not a valid multipart form."));
  const DemoFormPart* file = nullptr;
  qint64 boxId = 0;
  for (const DemoFormPart& part : *parts) {
    if (part.isFile && part.name == u"file" && !file) file = &part;
    if (!part.isFile && part.name == u"mailbox_id") boxId = part.content.trimmed().toLongLong();
  }
  if (!file) return demo_mail_detail::invalid(mk("file"), QStringLiteral("The file field is required."));
  if (!mailbox(boxId)) return demo_mail_detail::invalid(mk("mailbox_id"), QStringLiteral("Choose a mailbox."));
  const QString filename = file->filename.isEmpty() ? QStringLiteral("attachment") : file->filename;
  const QString path = QStringLiteral("mail-attachments/%1/%2")
                           .arg(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                QString::fromLatin1(QUrl::toPercentEncoding(filename)));
  const QJsonObject attachment{
      {mk("path"), path},
      {mk("filename"), filename},
      {mk("size"), file->content.size()},
      {mk("mime_type"), file->contentType.isEmpty() ? QStringLiteral("application/octet-stream")
                                                    : QString::fromLatin1(file->contentType)},
      {mk("mailbox_id"), boxId}};
  m_uploads.insert(path, attachment);
  return Reply::json(201, QJsonObject{{mk("attachment"), attachment}});
}

Reply DemoMail::syncUnified(const Request& request) const {
  using demo_mail_detail::mk;
  if (!demo_mail_detail::kUnifiedRoles.contains(request.param(mk("role")))) return demo_mail_detail::notFound();
  QJsonArray refused;
  int synced = 0;
  for (const Mailbox& box : m_mailboxes) {
    if (!m_refusedAddress.isEmpty() && box.address == m_refusedAddress)
      refused.append(QJsonObject{{mk("address"), box.address},
                                 {mk("message"), QStringLiteral("The mail server did not accept the sign-in.")}});
    else
      ++synced;
  }
  return Reply::json(QJsonObject{{mk("synced"), synced}, {mk("refused"), refused}});
}

Reply DemoMail::syncMailbox(const Request& request) const {
  using demo_mail_detail::mk;
  const Mailbox* box = mailbox(request.paramInt(mk("id")));
  if (!box) return demo_mail_detail::notFound();
  const QJsonValue folderId = request.json().value(mk("folder"));
  if (!folderId.isUndefined() && !folderId.isNull() && mailboxOfFolder(demo_mail_detail::idOf(folderId)) != box)
    return demo_mail_detail::invalid(mk("folder"), QStringLiteral("The folder is not in this mailbox."));
  QJsonArray refused;
  if (!m_refusedAddress.isEmpty() && box->address == m_refusedAddress)
    refused.append(QJsonObject{{mk("address"), box->address},
                               {mk("message"), QStringLiteral("The mail server did not accept the sign-in.")}});
  return Reply::json(QJsonObject{{mk("synced"), refused.isEmpty() ? 1 : 0}, {mk("refused"), refused}});
}

Reply DemoMail::patchOutbox(const Request& request) {
  using demo_mail_detail::mk;
  auto it = m_outbox.find(request.paramInt(mk("id")));
  if (it == m_outbox.end()) return demo_mail_detail::notFound();
  const QString status = it->value(mk("status")).toString();
  if (status != u"scheduled" && status != u"queued")
    return Reply::error(409, QStringLiteral("This send can no longer be changed."));
  const QJsonObject body = request.json();
  if (!body.contains(mk("send_at")))
    return demo_mail_detail::invalid(mk("send_at"), QStringLiteral("Choose when to send."));
  const QJsonValue sendAt = body.value(mk("send_at"));
  std::optional<QDateTime> at;
  if (!sendAt.isNull()) {
    at = demo_mail_detail::parseTime(sendAt);
    if (!at) return demo_mail_detail::invalid(mk("send_at"), QStringLiteral("The send time is not a valid time."));
  }
  const bool scheduled = at.has_value();
  it->insert(mk("status"), scheduled ? QStringLiteral("scheduled") : QStringLiteral("queued"));
  it->insert(mk("is_scheduled"), scheduled);
  it->insert(mk("send_at"), scheduled ? QJsonValue(demo_mail_detail::isoUtc(*at)) : QJsonValue());
  return Reply::json(QJsonObject{{mk("outbox"), outboxRow(*it)}});
}

Reply DemoMail::cancelOutbox(const Request& request) {
  auto it = m_outbox.find(request.paramInt(QStringLiteral("id")));
  if (it == m_outbox.end()) return demo_mail_detail::notFound();
  if (it->value(QStringLiteral("status")).toString() != u"scheduled")
    return Reply::error(409, QStringLiteral("Only a scheduled send can be cancelled."));
  m_outbox.erase(it);
  return Reply::empty();
}

Reply DemoMail::discardOutbox(const Request& request) {
  auto it = m_outbox.find(request.paramInt(QStringLiteral("id")));
  if (it == m_outbox.end()) return demo_mail_detail::notFound();
  if (it->value(QStringLiteral("status")).toString() != u"failed")
    return Reply::error(409, QStringLiteral("Only a failed send can be cleared."));
  m_outbox.erase(it);
  return Reply::empty();
}

Reply DemoMail::deleteDraft(const Request& request) {
  if (m_drafts.remove(request.paramInt(QStringLiteral("id"))) == 0) return demo_mail_detail::notFound();
  return Reply::empty();
}

// ---- Routes ---------------------------------------------------------------------

void installDemoMail(WorkspaceServer& server) {
  DemoMail* existing = DemoMail::of(server);
  const QPointer<DemoMail> mail(existing ? existing : new DemoMail(&server));
  const auto on = [&server, mail](const QByteArray& method, const char* path, Reply (DemoMail::*handler)(const Request&),
                                  Access access = Access::Authenticated) {
    server.route(
        method, QStringLiteral("/api/v1/mail/") + QString::fromLatin1(path),
        [mail, handler](const Request& r) {
          return mail ? (mail.data()->*handler)(r) : Reply::error(503, QStringLiteral("Not available."));
        },
        access);
  };
  const auto onConst = [&server, mail](const QByteArray& method, const char* path,
                                       Reply (DemoMail::*handler)(const Request&) const,
                                       Access access = Access::Authenticated) {
    server.route(
        method, QStringLiteral("/api/v1/mail/") + QString::fromLatin1(path),
        [mail, handler](const Request& r) {
          return mail ? (mail.data()->*handler)(r) : Reply::error(503, QStringLiteral("Not available."));
        },
        access);
  };
  onConst("GET", "rail", &DemoMail::rail);
  server.route("GET", QStringLiteral("/api/v1/mail/unified/{role}/messages"), [mail](const Request& r) {
    return mail ? mail->unifiedList(r, r.param(QStringLiteral("role"))) : Reply::error(503, QStringLiteral("Not available."));
  });
  on("GET", "folders/{id}/messages", &DemoMail::folderList);
  on("GET", "mailboxes/{id}/search", &DemoMail::search);
  on("GET", "snoozed", &DemoMail::snoozedList);
  onConst("GET", "drafts", &DemoMail::draftsList);
  on("GET", "outbox", &DemoMail::outboxList);
  onConst("GET", "messages/{id}", &DemoMail::show);
  onConst("GET", "messages/{id}/body", &DemoMail::body, Access::Public);
  on("POST", "messages/opened", &DemoMail::opened);
  on("POST", "messages/batch/flags", &DemoMail::batchFlags);
  on("POST", "messages/batch/move-to-role", &DemoMail::moveToRole);
  on("POST", "messages/snooze", &DemoMail::snooze);
  on("POST", "messages/pin-sender", &DemoMail::pinSender);
  on("POST", "send", &DemoMail::send);
  on("POST", "attachments", &DemoMail::upload);
  onConst("GET", "mailboxes/{id}/thread", &DemoMail::thread);
  onConst("POST", "unified/{role}/sync", &DemoMail::syncUnified);
  onConst("POST", "mailboxes/{id}/sync", &DemoMail::syncMailbox);
  on("PATCH", "outbox/{id}", &DemoMail::patchOutbox);
  on("DELETE", "outbox/{id}", &DemoMail::cancelOutbox);
  on("POST", "outbox/{id}/discard", &DemoMail::discardOutbox);
  on("DELETE", "drafts/{id}", &DemoMail::deleteDraft);
}

}  // namespace kivo::workspace
