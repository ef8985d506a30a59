// The mail controller against the test workspace's own mail: the shapes the
// server answers are the ones the controller reads.
#include <QCborMap>
#include <gtest/gtest.h>
#include <memory>

#include "app/core/session/session_test_support.h"
#include "core/api/json_values.h"
#include "core/mail/mail_controller.h"
#include "core/mail/offline_mail_store.h"
#include "core/session/session.h"
#include "support/test_support.h"
#include "workspace/demo_mail.h"

namespace kivo::test::mailctl_demo {
namespace {

class MailControllerDemoTest : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    session = makeSession();
    controller = std::make_unique<MailController>(session.get(), [] { return true; });
    mail = workspace::DemoMail::of(server);
    ASSERT_NE(mail, nullptr);
  }
  void TearDown() override {
    controller->dispose();
    controller.reset();
    await(session->close());
  }
  bool listed(qint64 id) const {
    for (const QCborMap& row : controller->entries())
      if (JsonValues::number(row, QStringLiteral("id")) == id) return true;
    return false;
  }

  std::unique_ptr<Session> session;
  std::unique_ptr<MailController> controller;
  workspace::DemoMail* mail = nullptr;
};

TEST_F(MailControllerDemoTest, ReadsOpensMovesAndPrunes) {
  MailController* c = controller.get();
  await(c->refresh());
  const QStringList roles = JsonValues::texts(JsonValues::obj(c->rail(), "unified"), "roles");
  ASSERT_FALSE(roles.isEmpty());
  EXPECT_EQ(c->view(), "role:" + roles.first());
  EXPECT_EQ(c->folders().size(), 13);

  await(c->navigate("role:inbox"));
  ASSERT_EQ(c->error(), "");
  ASSERT_TRUE(listed(9));
  EXPECT_EQ(c->title(), "Inbox");

  // Opening the unseen message marks it on the server and in the list.
  await(c->open(QCborMap{{QStringLiteral("id"), 9}}));
  ASSERT_TRUE(c->reader().has_value());
  EXPECT_EQ(c->readerError(), "");
  EXPECT_TRUE(JsonValues::flag(*c->reader(), "is_seen"));
  EXPECT_TRUE(mail->message(9).value("is_seen").toBool());

  // Refused rows of the server come back as lines.
  mail->setRefusedAddress("dana@kivo.test");
  EXPECT_FALSE(await(c->batch("messages/batch/flags", {9}, QCborMap{{QStringLiteral("flagged"), true}})));
  EXPECT_TRUE(c->error().startsWith("dana@kivo.test: ")) << qPrintable(c->error());
  mail->setRefusedAddress({});

  // Moving the open message to the trash closes the reader.
  await(c->moveRole({9}, "trash"));
  EXPECT_EQ(c->error(), "");
  EXPECT_FALSE(c->reader().has_value());
  EXPECT_EQ(mail->message(9).value("folder_id").toInteger(), mail->folderOf(1, "trash"));
  EXPECT_FALSE(listed(9));

  // A mailbox that goes away takes its saved messages with it.
  const qint64 teamMessage = mail->addMessage(mail->folderOf(2, "inbox"));
  await(c->open(QCborMap{{QStringLiteral("id"), teamMessage}}));
  const QString detail = "/api/v1/mail/messages/" + QString::number(teamMessage);
  ASSERT_TRUE(await(session->offlineMail()->read(detail)).has_value());
  ASSERT_TRUE(mail->removeMailbox(2));
  await(c->refresh());
  EXPECT_EQ(c->mailboxes().size(), 1);
  EXPECT_FALSE(await(session->offlineMail()->read(detail)).has_value());
}

}  // namespace
}  // namespace kivo::test::mailctl_demo
