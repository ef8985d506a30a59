// Build-time generator of the emoji picker's catalogue ("assets/emoji.json").
//
//   kivo_emoji_catalogue <emoji-test.txt> <cldr annotations en.xml> <output.json>
//
// emoji-test.txt (Debian's unicode-data) gives the emoji, their order and
// their groups; only fully-qualified emoji are kept, the "Component" group
// (skin tones and hair styles on their own) is dropped, and so are the
// skin-tone variants, which the picker does not offer. Each group becomes a
// category whose slug is its name in lower case with "&" left out and spaces
// as "_" ("Smileys & Emotion" is "smileys_emotion").
//
// The CLDR annotations (unicode-cldr-core) give each emoji its keywords and
// its short name. An entry is the emoji, then its keywords, then its name,
// which is the last text and so its tooltip. An emoji the annotations do not
// know keeps the name emoji-test.txt gives it.
//
// The output is a JSON array of {"s": slug, "e": [[emoji, keyword..., name], ...]}.
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSaveFile>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <cstdio>
#include <cstdlib>

namespace {

struct Annotation {
  QStringList keywords;
  QString name;
};

struct Category {
  QString slug;
  QJsonArray entries;
};

[[noreturn]] void fail(const QString& message) {
  std::fprintf(stderr, "kivo_emoji_catalogue: %s\n", qPrintable(message));
  std::exit(1);
}

QString slugOf(const QString& group) {
  QString slug = group.toLower();
  slug.remove(QLatin1Char('&'));
  return slug.simplified().replace(QLatin1Char(' '), QLatin1Char('_'));
}

// The annotations are keyed by the emoji without variation selectors.
QString withoutVariationSelectors(QString emoji) {
  emoji.remove(QChar(0xFE0F));
  return emoji;
}

QHash<QString, Annotation> readAnnotations(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
  QHash<QString, Annotation> annotations;
  QXmlStreamReader xml(&file);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("annotation")) continue;
    const QString cp = xml.attributes().value(QLatin1String("cp")).toString();
    const bool tts = xml.attributes().value(QLatin1String("type")) == QLatin1String("tts");
    const QString text = xml.readElementText().trimmed();
    Annotation& a = annotations[withoutVariationSelectors(cp)];
    if (tts) {
      a.name = text;
    } else {
      for (const QString& keyword : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QString k = keyword.trimmed();
        if (!k.isEmpty()) a.keywords.append(k);
      }
    }
  }
  if (xml.hasError()) fail(QStringLiteral("%1 is not readable XML: %2").arg(path, xml.errorString()));
  return annotations;
}

bool hasSkinTone(const QList<uint>& codePoints) {
  for (uint cp : codePoints) {
    if (cp >= 0x1F3FB && cp <= 0x1F3FF) return true;
  }
  return false;
}

QList<Category> readEmoji(const QString& path, const QHash<QString, Annotation>& annotations) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
  }
  QList<Category> categories;
  bool dropped = true;
  int line = 0;
  while (!file.atEnd()) {
    ++line;
    const QString text = QString::fromUtf8(file.readLine()).trimmed();
    if (text.startsWith(QLatin1String("# group:"))) {
      const QString group = text.mid(8).trimmed();
      dropped = group == QLatin1String("Component");
      if (!dropped) categories.append(Category{slugOf(group), {}});
      continue;
    }
    if (text.isEmpty() || text.startsWith(QLatin1Char('#')) || dropped) continue;
    // "1F600 ; fully-qualified # 😀 E1.0 grinning face"
    const qsizetype semicolon = text.indexOf(QLatin1Char(';'));
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    if (semicolon < 0 || hash < semicolon) fail(QStringLiteral("%1:%2 is not an emoji line").arg(path).arg(line));
    if (text.mid(semicolon + 1, hash - semicolon - 1).trimmed() != QLatin1String("fully-qualified")) continue;
    QList<uint> codePoints;
    for (const QString& hex : text.left(semicolon).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      bool ok = false;
      codePoints.append(hex.toUInt(&ok, 16));
      if (!ok) fail(QStringLiteral("%1:%2 has a bad code point %3").arg(path).arg(line).arg(hex));
    }
    if (codePoints.isEmpty() || hasSkinTone(codePoints)) continue;
    const QString emoji = QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()), codePoints.size());
    // The comment holds the emoji, its version ("E1.0") and its name.
    QString testName;
    const QStringList comment = text.mid(hash + 1).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (comment.size() >= 3) testName = comment.mid(2).join(QLatin1Char(' '));
    const Annotation annotation = annotations.value(withoutVariationSelectors(emoji));
    const QString name = annotation.name.isEmpty() ? testName : annotation.name;
    QJsonArray entry{emoji};
    QSet<QString> seen{name.toLower()};
    auto add = [&](const QString& word) {
      if (word.isEmpty() || seen.contains(word.toLower())) return;
      seen.insert(word.toLower());
      entry.append(word);
    };
    for (const QString& keyword : annotation.keywords) add(keyword);
    add(testName);
    entry.append(name.isEmpty() ? emoji : name);
    if (categories.isEmpty()) fail(QStringLiteral("%1:%2 comes before the first group").arg(path).arg(line));
    categories.last().entries.append(entry);
  }
  return categories;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 4) fail(QStringLiteral("usage: kivo_emoji_catalogue <emoji-test.txt> <annotations en.xml> <output.json>"));
  const QList<Category> categories = readEmoji(args.at(1), readAnnotations(args.at(2)));
  QJsonArray out;
  int count = 0;
  for (const Category& c : categories) {
    if (c.entries.isEmpty()) continue;
    out.append(QJsonObject{{QStringLiteral("s"), c.slug}, {QStringLiteral("e"), c.entries}});
    count += int(c.entries.size());
  }
  if (count == 0) fail(QStringLiteral("%1 lists no emoji").arg(args.at(1)));
  QSaveFile file(args.at(3));
  if (!file.open(QIODevice::WriteOnly)) fail(QStringLiteral("cannot write %1: %2").arg(args.at(3), file.errorString()));
  file.write(QJsonDocument(out).toJson(QJsonDocument::Compact));
  if (!file.commit()) fail(QStringLiteral("cannot write %1: %2").arg(args.at(3), file.errorString()));
  return 0;
}
