// The mail client's built-in English texts: every key its screens and
// engine name resolves to its wording, placeholders fill, and a language
// table that lacks a mail key falls back to English.
#include <gtest/gtest.h>

#include <QCborMap>
#include <QLocale>
#include <QString>
#include <memory>

#include "core/i18n/translations.h"
#include "core/storage/memory_store.h"
#include "support/test_support.h"

namespace kivo::mail_texts_test {

struct EnglishText {
  const char* key;
  const char* text;
};

// The mail client's keys with their English wording, in key order.
const EnglishText kMailTexts[] = {
    {"business.validate.inProgress", "This action is already in progress."},
    {"businessWidgets.uncertain", "The server response was not received. Retry to confirm this same action, or check your request history before starting another."},
    {"chat.dropFolder", "Drop individual files, or zip the folder first."},
    {"common.cancel", "Cancel"},
    {"common.close", "Close"},
    {"common.confirm", "Confirm"},
    {"common.retry", "Retry"},
    {"files.download", "Download"},
    {"files.open", "Open"},
    {"mail.accessChanged", "Mail access changed. Refresh to continue."},
    {"mail.action.archive", "Archive"},
    {"mail.action.delete", "Delete"},
    {"mail.action.markRead", "Mark read"},
    {"mail.action.markUnread", "Mark unread"},
    {"mail.allAccounts", "All accounts"},
    {"mail.archive", "Archive"},
    {"mail.archiveMessage", "Archive message"},
    {"mail.backToOutbox", "Back to Outbox"},
    {"mail.band.earlier", "Earlier"},
    {"mail.band.today", "Today"},
    {"mail.band.yesterday", "Yesterday"},
    {"mail.cacheFailed", "Mail is available online, but could not be saved on this device."},
    {"mail.cancelScheduledBody", "This stops the email if it has not started sending."},
    {"mail.cancelScheduledTitle", "Cancel scheduled email?"},
    {"mail.cancelSend", "Cancel send"},
    {"mail.clear", "Clear"},
    {"mail.clearFailed", "Clear failed entry"},
    {"mail.clearFailedBody", "Remove this failed entry from Outbox."},
    {"mail.clearFailedTitle", "Clear failed email?"},
    {"mail.compose.accountClosed", "This account has been signed out."},
    {"mail.compose.allowResend", "Allow another send after checking"},
    {"mail.compose.attach", "Attach files"},
    {"mail.compose.attachmentUnconfirmed", "The attachment upload could not be confirmed."},
    {"mail.compose.bcc", "Bcc"},
    {"mail.compose.bodyHint", "Type your message here…"},
    {"mail.compose.bold", "Bold"},
    {"mail.compose.bullets", "Bulleted list"},
    {"mail.compose.cannotSend", "This mailbox no longer permits sending."},
    {"mail.compose.cc", "Cc"},
    {"mail.compose.ccBcc", "Cc / Bcc"},
    {"mail.compose.checkOutbox", "Check Outbox"},
    {"mail.compose.close", "Close composer"},
    {"mail.compose.date", "Date"},
    {"mail.compose.draftOptions", "Draft options"},
    {"mail.compose.draftSaved", "Draft saved"},
    {"mail.compose.draftUnconfirmed", "The draft could not be confirmed."},
    {"mail.compose.dropFiles", "Drop files to attach to this message"},
    {"mail.compose.editQuote", "Edit quoted content"},
    {"mail.compose.expand", "Expand composer"},
    {"mail.compose.fileSize", "{{name}} must be non-empty and no larger than 25 MB."},
    {"mail.compose.forward", "Forward message"},
    {"mail.compose.from", "From"},
    {"mail.compose.fromDirectory", "Directory"},
    {"mail.compose.fromHistory", "Mail history"},
    {"mail.compose.futureTime", "Choose a future send time."},
    {"mail.compose.hideOriginal", "Hide original message"},
    {"mail.compose.inOneHour", "In one hour"},
    {"mail.compose.inlineImage", "[Inline image]"},
    {"mail.compose.insert", "Insert"},
    {"mail.compose.insertLink", "Insert link"},
    {"mail.compose.invalidTime", "Enter a valid future date and time."},
    {"mail.compose.italic", "Italic"},
    {"mail.compose.linkAddress", "Address"},
    {"mail.compose.localTime", "Your local time"},
    {"mail.compose.minimize", "Minimize composer"},
    {"mail.compose.numbered", "Numbered list"},
    {"mail.compose.offlineAttachmentLimit", "Offline attachments can total up to 10 MB per draft. Connect to attach larger files."},
    {"mail.compose.openOnlineFirst", "Open this message online before replying offline."},
    {"mail.compose.publish", "Save a copy to provider Drafts"},
    {"mail.compose.publishFailed", "Draft saved here. The provider could not accept a copy."},
    {"mail.compose.publishedDraft", "Saved to provider Drafts"},
    {"mail.compose.queuedNotCleared", "Mail was queued. The local draft could not be cleared."},
    {"mail.compose.quote", "Quote"},
    {"mail.compose.quoteHint", "Quoted content"},
    {"mail.compose.recipientRequired", "Enter at least one recipient."},
    {"mail.compose.reply", "Reply"},
    {"mail.compose.saveDraft", "Save draft"},
    {"mail.compose.saveLocalFailed", "Your draft is open, but could not be saved on this device."},
    {"mail.compose.savedLocal", "Saved on this device"},
    {"mail.compose.schedule", "Schedule send"},
    {"mail.compose.scheduledFor", "Scheduled {{time}}"},
    {"mail.compose.send", "Send"},
    {"mail.compose.sendAgainBody", "Only send again after checking Outbox and Sent for the previous attempt."},
    {"mail.compose.sendAgainConfirm", "I checked — allow another send"},
    {"mail.compose.sendAgainTitle", "Send again?"},
    {"mail.compose.showOriginal", "Show original message"},
    {"mail.compose.strikethrough", "Strikethrough"},
    {"mail.compose.subject", "Subject"},
    {"mail.compose.subjectHint", "Add a subject"},
    {"mail.compose.time", "Time"},
    {"mail.compose.to", "To"},
    {"mail.compose.toHint", "Add recipients"},
    {"mail.compose.tomorrowMorning", "Tomorrow at 9:00 AM"},
    {"mail.compose.tooManyAttachments", "A message can have up to 20 attachments."},
    {"mail.compose.uncertain", "Delivery could not be confirmed. Check Outbox and Sent before sending this draft again."},
    {"mail.compose.underline", "Underline"},
    {"mail.compose.undo", "Undo"},
    {"mail.compose.useTime", "Use this time"},
    {"mail.connectToUpdate", "Connect to update mail."},
    {"mail.discardDraft", "Discard draft"},
    {"mail.discardDraftBody", "This removes this saved draft."},
    {"mail.discardDraftTitle", "Discard draft?"},
    {"mail.draftBy", "Draft by {{name}}"},
    {"mail.empty.body", "Messages in this view will appear here."},
    {"mail.empty.title", "No messages here"},
    {"mail.emptyConnect.body", "Connect a mailbox to get started."},
    {"mail.emptyConnect.title", "Your mail, in one place"},
    {"mail.field.cc", "Cc"},
    {"mail.field.from", "From"},
    {"mail.field.mailbox", "Mailbox"},
    {"mail.field.to", "To"},
    {"mail.filter.attachments", "Attachments"},
    {"mail.filter.starred", "Starred"},
    {"mail.filter.unread", "Unread"},
    {"mail.focused", "Focused"},
    {"mail.headerLine", "{{field}}: {{addresses}}"},
    {"mail.loadMore", "Load more"},
    {"mail.mailFolders", "Mail folders"},
    {"mail.moveToDrafts", "Move to Drafts"},
    {"mail.moveToTrash", "Move to Trash"},
    {"mail.needsAttention", "Needs attention"},
    {"mail.newMessage", "New message"},
    {"mail.noSubject", "(No subject)"},
    {"mail.notDownloaded", "Message not downloaded yet"},
    {"mail.offlineMail", "Offline mail"},
    {"mail.onDeviceSends", "On this device · sends when connected"},
    {"mail.onThisDevice", "On this device"},
    {"mail.other", "Other"},
    {"mail.otherDrafts", "Drafts from other mail apps"},
    {"mail.outbox", "Outbox"},
    {"mail.outboxActions", "Outbox actions"},
    {"mail.previewFile", "Preview {{name}}"},
    {"mail.queue.scheduleMissed", "The scheduled time passed while offline. Move to Drafts to choose a new time."},
    {"mail.queue.senderBlocked", "This mailbox no longer permits sending. Move to Drafts to choose a sender."},
    {"mail.reader.actions", "Message actions"},
    {"mail.reader.attachment", "Attachment"},
    {"mail.reader.attachmentOffline", "This attachment has not been saved on this device. Connect to download it."},
    {"mail.reader.close", "Close message"},
    {"mail.reader.details", "Message details"},
    {"mail.reader.downloadOriginal", "Download original email"},
    {"mail.reader.forward", "Forward"},
    {"mail.reader.hideImages", "Hide images"},
    {"mail.reader.imagesHidden", "External images are hidden"},
    {"mail.reader.imagesShown", "External images shown"},
    {"mail.reader.linkRecord", "Link to a record"},
    {"mail.reader.loadImages", "Load images"},
    {"mail.reader.notSaved", "This message’s content has not been saved yet. Open it online to make it available offline."},
    {"mail.reader.pinAuto", "Classify sender automatically"},
    {"mail.reader.pinFocused", "Always put sender in Focused"},
    {"mail.reader.pinOther", "Always put sender in Other"},
    {"mail.reader.readOnly", "This mailbox is read-only."},
    {"mail.reader.reply", "Reply"},
    {"mail.reader.replyAll", "Reply all"},
    {"mail.reader.retryLoading", "Retry loading"},
    {"mail.reader.savedAt", "Saved on this device · {{date}}"},
    {"mail.reader.selectMessage", "Select a message"},
    {"mail.reader.selectMessageHint", "Your email will appear here."},
    {"mail.reader.star", "Star"},
    {"mail.reader.unavailable", "Message content is unavailable."},
    {"mail.reader.unstar", "Unstar"},
    {"mail.removeAttachment", "Remove attachment"},
    {"mail.removeSavedMail", "Remove saved mail from this device"},
    {"mail.reschedule", "Reschedule"},
    {"mail.restoreComposer", "Restore composer"},
    {"mail.savedDraft", "Saved draft"},
    {"mail.search", "Search mail"},
    {"mail.searchIncomplete", "The server search is incomplete. Some folders could not be searched."},
    {"mail.searchPartial", "Search covers synced mail. Some messages may not be included."},
    {"mail.searchRange.mailbox", "All folders in this mailbox"},
    {"mail.searchRange.server", "Search on mail server"},
    {"mail.searchRange.view", "This folder"},
    {"mail.select", "Select"},
    {"mail.sendNow", "Send now"},
    {"mail.sendNowBody", "The scheduled email will be released for sending now."},
    {"mail.sendNowTitle", "Send this email now?"},
    {"mail.sendUnknown", "Send result unknown. Check server Outbox and Sent before retrying."},
    {"mail.sendingToast", "Sending your email…"},
    {"mail.snooze.action", "Snooze"},
    {"mail.snooze.backAt", "Back {{time}}"},
    {"mail.snooze.empty", "Nothing snoozed"},
    {"mail.snooze.laterToday", "Later today"},
    {"mail.snooze.nextWeek", "Next week"},
    {"mail.snooze.pick", "Pick a date and time…"},
    {"mail.snooze.tomorrow", "Tomorrow"},
    {"mail.snooze.wake", "Unsnooze"},
    {"mail.snooze.weekend", "This weekend"},
    {"mail.snooze.woke", "Snoozed"},
    {"mail.starMessage", "Star message"},
    {"mail.sync", "Sync mail"},
    {"mail.thread.collapse", "Collapse conversation"},
    {"mail.thread.expand", "Expand conversation"},
    {"mail.toast.dismiss", "Dismiss"},
    {"mail.toast.failed", "Could not send"},
    {"mail.toast.queued", "Queued"},
    {"mail.toast.scheduled", "Scheduled"},
    {"mail.toast.sending", "Sending"},
    {"mail.toast.sent", "Sent"},
    {"mail.toast.slow", "Still sending"},
    {"mail.toggleFolders", "Toggle folders"},
    {"mail.trashMessage", "Trash message"},
    {"mail.unstarMessage", "Unstar message"},
    {"media.copyConsequence", "Take a private copy into your own Documents and edit that."},
    {"media.editCopy", "Edit a copy in Documents"},
    {"social.pastedImage", "Pasted image"},
    {"system.request.failed", "The request could not be completed."},
    {"system.session.ended", "This session has ended."},
    {"uploads.status.processing", "Processing file…"},
};

TEST(MailTextsTest, EveryMailKeyResolvesToItsEnglishText) {
  const Translations& en = Translations::english();
  int count = 0;
  for (const EnglishText& entry : kMailTexts) {
    SCOPED_TRACE(entry.key);
    const QString key = QString::fromUtf8(entry.key);
    EXPECT_TRUE(en.has(key));
    EXPECT_EQ(en(key), QString::fromUtf8(entry.text));
    ++count;
  }
  EXPECT_EQ(count, 207);
  // Keys the mail core shows beyond that table: the view titles and the
  // offline store's refusal.
  for (const char* key : {"mail.drafts", "mail.snooze.title", "mail.title", "mail.tooLargeOffline"}) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(en.has(QString::fromUtf8(key)));
  }
}

TEST(MailTextsTest, PlaceholdersFillFromTheirArguments) {
  const Translations& en = Translations::english();
  EXPECT_EQ(en(QStringLiteral("mail.headerLine"),
               {{QStringLiteral("field"), en(QStringLiteral("mail.field.to"))},
                {QStringLiteral("addresses"), QStringLiteral("ana@x.test, bo@y.test")}}),
            QStringLiteral("To: ana@x.test, bo@y.test"));
  EXPECT_EQ(en(QStringLiteral("mail.draftBy"), {{QStringLiteral("name"), QStringLiteral("Dana")}}),
            QStringLiteral("Draft by Dana"));
  EXPECT_EQ(en(QStringLiteral("mail.compose.fileSize"), {{QStringLiteral("name"), QStringLiteral("a.pdf")}}),
            QStringLiteral("a.pdf must be non-empty and no larger than 25 MB."));
}

TEST(MailTextsTest, ALanguageWithoutAMailKeyShowsTheEnglishText) {
  const QLocale saved;
  auto store = std::make_shared<MemoryStore>();
  test::await(store->write(QStringLiteral("mailtexts.i18n.de"),
                           QStringLiteral(R"({"mail.outbox": "Postausgang"})")));
  Translations t(store, QStringLiteral("mailtexts"));
  test::await(t.load(QStringLiteral("de")));
  EXPECT_EQ(t(QStringLiteral("mail.outbox")), QStringLiteral("Postausgang"));
  EXPECT_EQ(t(QStringLiteral("mail.connectToUpdate")), QStringLiteral("Connect to update mail."));
  EXPECT_EQ(t(QStringLiteral("mail.noSubject")), QStringLiteral("(No subject)"));
  QLocale::setDefault(saved);
}

}  // namespace kivo::mail_texts_test
