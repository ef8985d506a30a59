// The offline mail store at its bounds, on the store a session really uses:
// its keys contain ":offline-mail:", so the cache store keeps them in its
// SQLite database on the worker thread.
//
// The store is filled with 500 entries of about 8 MiB in all: the rail, list
// pages of 40 rows and message details with their bodies, the details
// repeating rows of the pages. Then:
//  - Fill: the 500 saves into an empty store (each rewrites the index).
//  - Save: one more changed reply into the full store, evicting the oldest
//    entry (read index, write entry, write index, remove the evicted entry).
//  - SaveUnchanged: the same reply again, which writes nothing.
//  - Messages: `messages()` over the full store (every entry read and
//    decoded, rows merged with full messages, newest first).
// The database goes to a temporary folder under $KIVO_BENCH_TMP (default:
// the system temporary folder).
//
// Release build, 8 shared cores under load, 500 entries / 8.26 MB: a changed
// save 2.4-4.2 ms wall (0.9 ms on the UI thread, the rest the database's
// commits on its worker); an unchanged save 0.8-1.4 ms (0.7 ms on the UI
// thread); `messages()` merging 10,000 rows 257-280 ms (172-180 ms on the UI
// thread, in slices of one entry between the database's replies); the fill
// of 500 saves 1.2 s.
#include "core/mail/offline_mail_store.h"

#include <QCborArray>
#include <QCborMap>
#include <QDateTime>
#include <QDir>
#include <QPair>
#include <QTemporaryDir>
#include <QCoro/QCoroTask>
#include <benchmark/benchmark.h>
#include <memory>

#include "core/api/json.h"
#include "core/session/session.h"
#include "core/storage/cache_store.h"
#include "core/storage/preferences_store.h"

namespace kivo::offline_mail_bench {

constexpr int kPages = 250;
constexpr int kRowsPerPage = 40;
constexpr int kDetails = OfflineMailStore::kMaxEntries - 1 - kPages;

QString scope() { return Session::accountScope(QStringLiteral("https://bench.example"), 1); }

QCborMap mailRow(qint64 id) {
  QCborMap from;
  from.insert(QStringLiteral("name"), QStringLiteral("Sender %1").arg(id % 97));
  from.insert(QStringLiteral("address"), QStringLiteral("sender%1@example.com").arg(id % 97));
  QCborMap row;
  row.insert(QStringLiteral("id"), id);
  row.insert(QStringLiteral("mailbox_id"), 1 + id % 3);
  row.insert(QStringLiteral("folder_id"), 10 + id % 3);
  row.insert(QStringLiteral("thread_id"), QStringLiteral("t-%1").arg(id / 3));
  row.insert(QStringLiteral("subject"), QStringLiteral("Quarterly figures, draft %1 for review").arg(id));
  row.insert(QStringLiteral("from"), from);
  row.insert(QStringLiteral("date"),
             QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(id * 97).toString(Qt::ISODateWithMs));
  row.insert(QStringLiteral("snippet"), QStringLiteral("Please find the figures attached; the totals changed since "
                                                       "the last version because the returns were booked late."));
  row.insert(QStringLiteral("seen"), id % 4 != 0);
  row.insert(QStringLiteral("flagged"), id % 11 == 0);
  row.insert(QStringLiteral("has_attachments"), id % 5 == 0);
  return row;
}

QCborMap listPage(int page) {
  QCborArray rows;
  for (int i = 0; i < kRowsPerPage; ++i) rows.append(mailRow(qint64(page) * kRowsPerPage + i + 1));
  QCborMap data;
  data.insert(QStringLiteral("messages"), rows);
  data.insert(QStringLiteral("page"), page);
  data.insert(QStringLiteral("has_more"), true);
  data.insert(QStringLiteral("total"), kPages * kRowsPerPage);
  return data;
}

QCborMap messageDetail(qint64 id, int bodyChars) {
  QCborMap message = mailRow(id);
  message.insert(QStringLiteral("html"), QStringLiteral("<p>") + QString(bodyChars, QLatin1Char('w')) +
                                             QStringLiteral("</p>"));
  message.insert(QStringLiteral("body_url"), QStringLiteral("https://bench.example/body/%1").arg(id));
  QCborMap data;
  data.insert(QStringLiteral("message"), message);
  return data;
}

QCborMap rail() {
  QCborArray mailboxes;
  for (int i = 1; i <= 3; ++i) {
    QCborMap box;
    box.insert(QStringLiteral("id"), i);
    box.insert(QStringLiteral("address"), QStringLiteral("box%1@example.com").arg(i));
    box.insert(QStringLiteral("can_send"), true);
    mailboxes.append(box);
  }
  QCborMap data;
  data.insert(QStringLiteral("mailboxes"), mailboxes);
  return data;
}

// Each list page takes about 15 KB; the details share out the rest of the
// byte bound so the store ends close below 8 MiB.
constexpr int kBodyChars = 17000;

QCoro::Task<> fill(OfflineMailStore* mail) {
  co_await mail->save(QStringLiteral("/api/v1/mail/rail"), rail());
  for (int page = 0; page < kPages; ++page) {
    const QString path = QStringLiteral("/api/v1/mail/unified/inbox?page=%1").arg(page + 1);
    co_await mail->save(path, listPage(page));
  }
  for (int i = 0; i < kDetails; ++i) {
    const qint64 id = qint64(i) * 7 + 1;
    const QString path = QStringLiteral("/api/v1/mail/messages/%1").arg(id);
    co_await mail->save(path, messageDetail(id, kBodyChars));
  }
}

struct Fixture {
  Fixture()
      : dir(QDir(qEnvironmentVariable("KIVO_BENCH_TMP", QDir::tempPath())).filePath(QStringLiteral("kivo-bench-XXXXXX"))) {
    auto preferences = std::make_shared<PreferencesStore>(dir.filePath(QStringLiteral("preferences.json")));
    store = QCoro::waitFor(CacheStore::open(dir.filePath(QStringLiteral("kivo-cache/cache.sqlite3")), preferences));
    mail = std::make_unique<OfflineMailStore>(store, scope());
  }
  ~Fixture() { QCoro::waitFor(mail->close()); }
  QTemporaryDir dir;
  std::shared_ptr<CacheStore> store;
  std::unique_ptr<OfflineMailStore> mail;
};

QCoro::Task<qint64> indexBytes(Fixture* fixture) {
  const QString key = fixture->mail->indexKey();
  const std::optional<QString> index = co_await fixture->store->read(key);
  co_return index ? index->toUtf8().size() : 0;
}

// The entries and their bytes the index lists.
QCoro::Task<QPair<qint64, qint64>> stored(Fixture* fixture) {
  const QString key = fixture->mail->indexKey();
  const std::optional<QString> text = co_await fixture->store->read(key);
  const QCborMap index = text ? json::decode(text->toUtf8()).value_or(QCborValue()).toMap() : QCborMap();
  qint64 bytes = 0;
  for (auto it = index.cbegin(); it != index.cend(); ++it) bytes += it.value().toInteger();
  co_return qMakePair(qint64(index.size()), bytes);
}

void BM_OfflineMailFill(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto fixture = std::make_unique<Fixture>();
    state.ResumeTiming();
    QCoro::waitFor(fill(fixture->mail.get()));
    state.PauseTiming();
    fixture.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * OfflineMailStore::kMaxEntries);
}
BENCHMARK(BM_OfflineMailFill)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_OfflineMailSave(benchmark::State& state) {
  const bool changed = state.range(0) != 0;
  Fixture fixture;
  QCoro::waitFor(fill(fixture.mail.get()));
  const QString path = QStringLiteral("/api/v1/mail/unified/inbox?page=1&q=figures");
  QCoro::waitFor(fixture.mail->save(path, listPage(0)));
  int round = 0;
  for (auto _ : state) {
    // A changed reply lands on a new path each time, so every save evicts.
    const QString target = changed ? QStringLiteral("/api/v1/mail/messages/new/%1").arg(++round) : path;
    QCborMap data = changed ? messageDetail(1000000 + round, kBodyChars) : listPage(0);
    QCoro::waitFor(fixture.mail->save(target, std::move(data)));
  }
  state.SetLabel(changed ? "changed, evicting" : "unchanged");
  state.counters["index_bytes"] = double(QCoro::waitFor(indexBytes(&fixture)));
}
BENCHMARK(BM_OfflineMailSave)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->Iterations(200)->UseRealTime();

void BM_OfflineMailMessages(benchmark::State& state) {
  Fixture fixture;
  QCoro::waitFor(fill(fixture.mail.get()));
  qsizetype count = 0;
  for (auto _ : state) count = QCoro::waitFor(fixture.mail->messages()).size();
  const QPair<qint64, qint64> full = QCoro::waitFor(stored(&fixture));
  state.counters["messages"] = double(count);
  state.counters["entries"] = double(full.first);
  state.counters["entry_bytes"] = double(full.second);
}
BENCHMARK(BM_OfflineMailMessages)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace kivo::offline_mail_bench
