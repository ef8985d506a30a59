#include "core/business_card/business_card.h"

#include <QRegularExpression>
#include <QStringList>

#include "core/api/json_values.h"

namespace kivo::business_card {

namespace business_card_detail {
int utf8Octets(char32_t codePoint) {
  if (codePoint < 0x80) return 1;
  if (codePoint < 0x800) return 2;
  if (codePoint < 0x10000) return 3;
  return 4;
}
}  // namespace business_card_detail

QString vcardEscape(const QString& value) {
  QString out = value;
  out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  out.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  out.replace(QLatin1Char(';'), QStringLiteral("\\;"));
  out.replace(QLatin1Char(','), QStringLiteral("\\,"));
  return out;
}

QString vcardFold(const QString& line) {
  QString out;
  out.reserve(line.size() + line.size() / 70 * 3);
  int octets = 0;
  for (qsizetype i = 0; i < line.size();) {
    // A surrogate pair is one code point; a lone surrogate counts by itself
    // (three octets, as its replacement would take).
    qsizetype width = 1;
    char32_t codePoint = line.at(i).unicode();
    if (line.at(i).isHighSurrogate() && i + 1 < line.size() && line.at(i + 1).isLowSurrogate()) {
      codePoint = QChar::surrogateToUcs4(line.at(i), line.at(i + 1));
      width = 2;
    }
    const int size = business_card_detail::utf8Octets(codePoint);
    if (octets + size > 75) {
      out += QStringLiteral("\r\n ");
      octets = 1;
    }
    out += line.mid(i, width);
    octets += size;
    i += width;
  }
  return out;
}

QString businessVcard(const QCborMap& profile) {
  const QString name = JsonValues::text(profile, QStringLiteral("name")).trimmed();
  const QCborMap org = profile.value(QStringLiteral("org")).toMap();
  const QString position = JsonValues::text(org, QStringLiteral("position"));
  const QString unit = JsonValues::text(org, QStringLiteral("business_unit"));
  const QString phone = JsonValues::text(profile, QStringLiteral("phone"));
  const QString email = JsonValues::text(profile, QStringLiteral("email"));
  QStringList lines{QStringLiteral("BEGIN:VCARD"), QStringLiteral("VERSION:3.0"),
                    QStringLiteral("N:;") + vcardEscape(name) + QStringLiteral(";;;"),
                    QStringLiteral("FN:") + vcardEscape(name)};
  if (!position.isEmpty()) lines << QStringLiteral("TITLE:") + vcardEscape(position);
  if (!unit.isEmpty()) lines << QStringLiteral("ORG:") + vcardEscape(unit);
  if (!phone.isEmpty()) lines << QStringLiteral("TEL;TYPE=WORK,VOICE:") + vcardEscape(phone);
  if (!email.isEmpty()) lines << QStringLiteral("EMAIL;TYPE=WORK,INTERNET:") + vcardEscape(email);
  lines << QStringLiteral("END:VCARD");
  QString out;
  for (const QString& line : lines) out += vcardFold(line) + QStringLiteral("\r\n");
  return out;
}

QString businessCardFilename(const QString& name) {
  static const QRegularExpression outside(QStringLiteral("[^a-z0-9]+"));
  static const QRegularExpression ends(QStringLiteral("^-+|-+$"));
  QString base = name.trimmed().toLower();
  base.replace(outside, QStringLiteral("-"));
  base.replace(ends, QString());
  base = base.isEmpty() ? QStringLiteral("contact") : base.left(120);
  return base + QStringLiteral(".vcf");
}

}  // namespace kivo::business_card
