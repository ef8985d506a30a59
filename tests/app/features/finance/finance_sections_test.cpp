// The finance pieces other areas reuse: the message of a document (a key
// with keyed arguments, or a server's text) and the notice that shows one.
#include "features/finance/finance_documents.h"
#include "features/finance/finance_sections.h"

#include <QLabel>
#include <gtest/gtest.h>

#include "core/i18n/translations.h"
#include "ui/kit/label.h"

namespace kivo::finance {
namespace {

TEST(FinanceMessageTest, KeysAreTranslatedWithTheirKeyedArgumentsAndOtherTextStays) {
  const Translations& en = Translations::english();
  struct Case {
    QString message;
    QCborMap arguments;
    QString shown;
  };
  const QList<Case> cases{
      {QStringLiteral("finance.doc.payments.title"), {}, QStringLiteral("Payments")},
      {QStringLiteral("shell_nav.palette.message"),
       {{QStringLiteral("name"), QStringLiteral("finance.doc.receipts.title")}},
       QStringLiteral("Message Receipts")},
      {QStringLiteral("shell_nav.palette.message"), {{QStringLiteral("name"), QStringLiteral("Dana")}},
       QStringLiteral("Message Dana")},
      {QStringLiteral("The amount exceeds the balance."), {}, QStringLiteral("The amount exceeds the balance.")},
  };
  for (const Case& c : cases) EXPECT_EQ(finance_documents::financeMessage(c.message, en, c.arguments), c.shown);
}

TEST(FinanceNoticeTest, ShowsAKeyOrTheServersText) {
  FinanceNotice notice(QStringLiteral("finance.doc.transfers.title"), true);
  EXPECT_EQ(notice.shownText(), QStringLiteral("Inter-bank transfers"));
  EXPECT_TRUE(notice.error());
  notice.setMessage(QStringLiteral("Posting period is closed."), false);
  EXPECT_EQ(notice.shownText(), QStringLiteral("Posting period is closed."));

  auto* child = new QLabel(QStringLiteral("rows"));
  FinanceSection section({QStringLiteral("Balances"), QStringLiteral("As of today"), child, nullptr});
  EXPECT_EQ(child->parentWidget(), &section);
  EXPECT_EQ(section.subtitleLabel()->fullText(), QStringLiteral("As of today"));
}

}  // namespace
}  // namespace kivo::finance
