#pragma once
// Sessions of user 1 on the test workspace server with its demo mail
// (mailbox 1 may send, mailbox 2 may not), and direct access to the local
// draft records the mail client keeps in the session's store.
#include <QCborArray>
#include <QCborMap>
#include <QList>
#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

#include "app/core/session/session_test_support.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/mail/mail_draft_store.h"
#include "core/mail/mail_outbox.h"
#include "core/session/session.h"
#include "workspace/demo_mail.h"
#include "workspace/workspace_server.h"

namespace kivo::test {

class MailSendFixture : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    session = makeSession();
    // The start-up flush of the mail outbox has nothing to send yet.
    await(session->mailOutbox()->flush());
    server.clearJournal();
  }
  void TearDown() override {
    if (session) await(session->close());
  }

  workspace::DemoMail& mail() { return *workspace::DemoMail::of(server); }

  QString draftKey(const QString& localId) const {
    return session->scope() + MailDraftStore::kKeyPrefix + localId;
  }
  // The stored record, decoded; none when there is none.
  std::optional<QCborMap> stored(const QString& localId) {
    const std::optional<QString> text = store->text(draftKey(localId));
    if (!text) return std::nullopt;
    return json::decode(text->toUtf8()).value_or(QCborValue()).toMap();
  }
  void putRecord(const QString& localId, const QCborMap& record) {
    store->put(draftKey(localId), QString::fromUtf8(json::encode(record)));
  }

  QList<workspace::Request> sends() const { return server.journal("POST", QStringLiteral("/api/v1/mail/send")); }
  QList<workspace::Request> rails() const { return server.journal("GET", QStringLiteral("/api/v1/mail/rail")); }

  // A mail from mailbox 1 to one recipient.
  static QCborMap letter(const QString& subject = QStringLiteral("Figures")) {
    QCborMap record;
    record.insert(QStringLiteral("mailbox_id"), 1);
    record.insert(QStringLiteral("to"), QStringLiteral("ana@example.com"));
    record.insert(QStringLiteral("subject"), subject);
    record.insert(QStringLiteral("body"), QStringLiteral("See the attached figures."));
    return record;
  }

  std::unique_ptr<Session> session;
};

}  // namespace kivo::test
