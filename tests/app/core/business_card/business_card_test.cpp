#include "core/business_card/business_card.h"

#include <gtest/gtest.h>

namespace kivo::business_card {
namespace {

QCborMap profileOf(const QString& name, const QString& position = {}, const QString& unit = {},
                   const QString& phone = {}, const QString& email = {}) {
  QCborMap org;
  if (!position.isEmpty()) org.insert(QStringLiteral("position"), position);
  if (!unit.isEmpty()) org.insert(QStringLiteral("business_unit"), unit);
  QCborMap profile{{QStringLiteral("name"), name}, {QStringLiteral("org"), org}};
  if (!phone.isEmpty()) profile.insert(QStringLiteral("phone"), phone);
  if (!email.isEmpty()) profile.insert(QStringLiteral("email"), email);
  return profile;
}

TEST(BusinessCardTest, TheVcardHoldsTheLinesOfTheValuesThereAre) {
  struct Case {
    QCborMap profile;
    QString vcard;
  };
  const QList<Case> cases{
      {profileOf(QStringLiteral("  Ana Ruiz "), QStringLiteral("Engineer"), {}, QStringLiteral("+1 555 0100")),
       QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:;Ana Ruiz;;;\r\nFN:Ana Ruiz\r\nTITLE:Engineer\r\n"
                      "TEL;TYPE=WORK,VOICE:+1 555 0100\r\nEND:VCARD\r\n")},
      {profileOf(QStringLiteral("Ana"), {}, QStringLiteral("Sales, EMEA"), {}, QStringLiteral("ana@acme.test")),
       QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:;Ana;;;\r\nFN:Ana\r\nORG:Sales\\, EMEA\r\n"
                      "EMAIL;TYPE=WORK,INTERNET:ana@acme.test\r\nEND:VCARD\r\n")},
      // Nothing but the name: exactly five lines; no name leaves the values empty.
      {profileOf(QString()), QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:;;;;\r\nFN:\r\nEND:VCARD\r\n")},
      {QCborMap{}, QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:;;;;\r\nFN:\r\nEND:VCARD\r\n")},
      {profileOf(QStringLiteral(";,\\")),
       QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:;\\;\\,\\\\;;;\r\nFN:\\;\\,\\\\\r\nEND:VCARD\r\n")},
  };
  for (const Case& c : cases) EXPECT_EQ(businessVcard(c.profile), c.vcard);
}

TEST(BusinessCardTest, EscapingRunsInItsOrder) {
  const QList<std::pair<QString, QString>> cases{
      {QStringLiteral("a\\b"), QStringLiteral("a\\\\b")},
      {QStringLiteral("one\r\ntwo"), QStringLiteral("one\\ntwo")},
      {QStringLiteral("one\rtwo\nthree"), QStringLiteral("one\\ntwo\\nthree")},
      {QStringLiteral("a;b,c:d"), QStringLiteral("a\\;b\\,c:d")},
      {QStringLiteral("\\n"), QStringLiteral("\\\\n")},
  };
  for (const auto& [value, escaped] : cases) EXPECT_EQ(vcardEscape(value), escaped);
}

TEST(BusinessCardTest, FoldingKeepsLinesWithin75OctetsAndCharactersWhole) {
  const QString ascii(100, QLatin1Char('a'));
  EXPECT_EQ(vcardFold(ascii), QString(75, QLatin1Char('a')) + QStringLiteral("\r\n ") + QString(25, QLatin1Char('a')));
  // A two-octet character that would end at octet 76 moves whole.
  const QString two = QString(74, QLatin1Char('a')) + QChar(0x00E9) + QStringLiteral("b");
  EXPECT_EQ(vcardFold(two), QString(74, QLatin1Char('a')) + QStringLiteral("\r\n ") + QChar(0x00E9) + QStringLiteral("b"));
  // A surrogate pair (four octets) is never split, a continuation counts its space.
  const QString emoji = QStringLiteral("\U0001F600");
  QString line;
  for (int i = 0; i < 40; ++i) line += emoji;
  const QStringList physical = vcardFold(line).split(QStringLiteral("\r\n"));
  ASSERT_EQ(physical.size(), 3);
  EXPECT_EQ(physical[0].toUtf8().size(), 72);  // 18 of them
  EXPECT_EQ(physical[1].toUtf8().size(), 73);  // a space and 18 more
  for (const QString& part : physical) EXPECT_FALSE(part.back().isHighSurrogate());
  EXPECT_EQ(vcardFold(QStringLiteral("short")), QStringLiteral("short"));
}

TEST(BusinessCardTest, TheFileNameIsTheNameInLowerCaseLettersAndDigits) {
  const QList<std::pair<QString, QString>> cases{
      {QStringLiteral("Ana Ruiz-Pérez"), QStringLiteral("ana-ruiz-p-rez.vcf")},
      {QString(), QStringLiteral("contact.vcf")},
      {QStringLiteral(" ;;, "), QStringLiteral("contact.vcf")},
      {QStringLiteral("--Bo  99--"), QStringLiteral("bo-99.vcf")},
      {QString(200, QLatin1Char('x')), QString(120, QLatin1Char('x')) + QStringLiteral(".vcf")},
  };
  for (const auto& [name, file] : cases) EXPECT_EQ(businessCardFilename(name), file);
}

}  // namespace
}  // namespace kivo::business_card
