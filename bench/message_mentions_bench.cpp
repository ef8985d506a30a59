// Rendering the mentions of a 64 KB message body with 200 mentioned people
// (400 names with the first-name aliases), mentions, code, links and web
// addresses mixed through it: once per message shown, so it must stay well
// under a frame.
#include <benchmark/benchmark.h>

#include <QCborMap>
#include <QList>

#include "core/message_mentions/message_mentions.h"

namespace {

QList<QCborMap> messageMentionsBenchPeople() {
  QList<QCborMap> people;
  for (int i = 0; i < 200; ++i)
    people.append(QCborMap{{QStringLiteral("id"), i + 1},
                           {QStringLiteral("name"), QStringLiteral("Person%1 Family%2").arg(i).arg(i * 7 % 31)}});
  return people;
}

QString messageMentionsBenchBody() {
  const QStringList pieces{
      QStringLiteral("Thanks @Person%1 Family%2 for the review of the quarterly plan. "),
      QStringLiteral("cc @person%1 and `code @Person%1` "),
      QStringLiteral("see [the notes @Person%1](https://example.test/notes) "),
      QStringLiteral("at https://example.test/@Person%1/page and mail@Person%1 "),
      QStringLiteral("```\nlet x = \"@Person%1\";\n```\n"),
      QStringLiteral("no one is named @Nobody%1 here, nor @Person%1x. "),
  };
  QString body;
  for (int i = 0; body.size() < 64 * 1024; ++i) {
    const int person = i * 13 % 200;
    body += pieces[i % pieces.size()].arg(person).arg(person * 7 % 31);
  }
  body.truncate(64 * 1024);
  return body;
}

void BM_MessageWithMentions64KB(benchmark::State& state) {
  const QList<QCborMap> people = messageMentionsBenchPeople();
  const QString body = messageMentionsBenchBody();
  for (auto _ : state) {
    QString markdown = kivo::messageWithMentions(body, people);
    benchmark::DoNotOptimize(markdown);
  }
  state.SetBytesProcessed(state.iterations() * body.size() * qint64(sizeof(QChar)));
}
BENCHMARK(BM_MessageWithMentions64KB)->Unit(benchmark::kMillisecond);

}  // namespace
