// The kit table: building and first paint with 100 and 100,000 rows, and the
// cost of scrolling one page of 100,000 rows.
#include "core/api/json_values.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/table.h"
#include "ui/kit/table_lazy.h"

#include <QApplication>
#include <QCborMap>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

namespace {

using namespace kivo::ui;
using kivo::JsonValues;

QList<QCborMap> benchRows(int n) {
  QList<QCborMap> rows;
  rows.reserve(n);
  for (int i = 0; i < n; ++i)
    rows.append(QCborMap{{"id", QString::number(i)}, {"number", QStringLiteral("INV-%1").arg(i)},
                            {"party", QStringLiteral("Customer number %1").arg(i)},
                            {"status", i % 3 ? QStringLiteral("paid") : QStringLiteral("overdue")},
                            {"amount", QString::number(i * 10.5, 'f', 2)}});
  return rows;
}

KivoTable::Params benchParams(const QList<QCborMap>& rows) {
  auto text = [](const char* id) {
    return KivoColumn{id, id, [id](const QCborMap& o) { return KivoCell{JsonValues::text(o, id)}; }, false, 160, 1,
                      Qt::AlignLeft | Qt::AlignVCenter};
  };
  KivoTable::Params p;
  p.columns = {text("number"), text("party"),
               KivoColumn{"status", "Status", [](const QCborMap& o) {
                            const QString s = JsonValues::text(o, "status");
                            return KivoCell{s, tag::kivoStatusTone(s)};
                          }, false, 120, 0, Qt::AlignLeft | Qt::AlignVCenter},
               text("amount")};
  p.rows = rows;
  p.rowKey = [](const QCborMap& o) { return JsonValues::text(o, "id"); };
  return p;
}

void renderTable(KivoTable& table, QImage& target) {
  QPainter painter(&target);
  table.render(&painter);
}

void BM_KitTableFirstPaint(benchmark::State& state) {
  const QList<QCborMap> rows = benchRows(int(state.range(0)));
  QImage target(1200, 800, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    KivoTable table(benchParams(rows));
    table.resize(1200, 800);
    table.show();
    QApplication::processEvents();
    renderTable(table, target);
  }
}
BENCHMARK(BM_KitTableFirstPaint)->Unit(benchmark::kMillisecond)->Arg(100)->Arg(100000)->Iterations(5);

// The model alone: taking 100,000 rows with their keys.
void BM_KitTableModel100kRows(benchmark::State& state) {
  const QList<QCborMap> rows = benchRows(100000);
  const KivoTable::Params p = benchParams(rows);
  for (auto _ : state) {
    KivoTableModel model;
    model.setColumns(p.columns);
    model.setRows(rows, p.rowKey);
    benchmark::DoNotOptimize(model.rowCount());
  }
}
BENCHMARK(BM_KitTableModel100kRows)->Unit(benchmark::kMillisecond);

// A reload of 100,000 rows with the same keys: the one path that reads a
// field (the row key) of every row.
void BM_KitTableModel100kReload(benchmark::State& state) {
  const QList<QCborMap> rows = benchRows(100000);
  QList<QCborMap> reloaded = rows;
  reloaded.detach();
  const KivoTable::Params p = benchParams(rows);
  KivoTableModel model;
  model.setColumns(p.columns);
  model.setRows(rows, p.rowKey);
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    benchmark::DoNotOptimize(model.setRows(flip ? reloaded : rows, p.rowKey));
  }
}
BENCHMARK(BM_KitTableModel100kReload)->Unit(benchmark::kMillisecond);

void BM_KitTable100kScrollPage(benchmark::State& state) {
  KivoTable table(benchParams(benchRows(100000)));
  table.resize(1200, 800);
  table.show();
  QApplication::processEvents();
  QImage target(1200, 800, QImage::Format_ARGB32_Premultiplied);
  QScrollBar* bar = table.tableView()->verticalScrollBar();
  int value = 0;
  for (auto _ : state) {
    value = (value + bar->pageStep()) % std::max(1, bar->maximum());
    bar->setValue(value);
    renderTable(table, target);
  }
}
BENCHMARK(BM_KitTable100kScrollPage)->Unit(benchmark::kMillisecond);

}  // namespace

// ---- Cards made by a builder and row details: widgets for rows in view only ----

namespace {

using namespace kivo::ui;
using kivo::JsonValues;

QWidget* benchCard(const QCborMap& o) {
  auto* card = new QWidget;
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new Label(JsonValues::text(o, "party")));
  column->addWidget(new KitButton({KitButton::Variant::Text, {}, QStringLiteral("Pay"), {}, false}));
  return card;
}

QWidget* benchDetails(const QCborMap& o) {
  if (JsonValues::text(o, "id").toInt() % 2) return nullptr;
  auto* w = new Label(QStringLiteral("Details of ") + JsonValues::text(o, "number"));
  w->setFixedHeight(40);
  return w;
}

KivoTable::Params cardParams(const QList<QCborMap>& rows) {
  KivoTable::Params p = benchParams(rows);
  p.view = KivoTableView::cards;
  p.cardBuilder = benchCard;
  return p;
}

KivoTable::Params detailParams(const QList<QCborMap>& rows) {
  KivoTable::Params p = benchParams(rows);
  p.rowDetails = benchDetails;
  return p;
}

// First paint of a table made from `params`, at the benchmark's row count.
void measureFirstPaint(benchmark::State& state, KivoTable::Params (*params)(const QList<QCborMap>&)) {
  const QList<QCborMap> rows = benchRows(int(state.range(0)));
  QImage target(1200, 800, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    KivoTable table(params(rows));
    table.resize(1200, 800);
    table.show();
    QApplication::processEvents();
    renderTable(table, target);
  }
}

// Scrolling a 100,000-row table page by page through the bar `barOf` gives.
void measureScrollPage(benchmark::State& state, KivoTable::Params (*params)(const QList<QCborMap>&),
                       QScrollBar* (*barOf)(KivoTable&)) {
  KivoTable table(params(benchRows(100000)));
  table.resize(1200, 800);
  table.show();
  QApplication::processEvents();
  QImage target(1200, 800, QImage::Format_ARGB32_Premultiplied);
  QScrollBar* bar = barOf(table);
  int value = 0;
  for (auto _ : state) {
    value = (value + bar->pageStep()) % std::max(1, bar->maximum());
    bar->setValue(value);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    renderTable(table, target);
  }
}

void BM_KitTableBuiltCardsFirstPaint(benchmark::State& state) { measureFirstPaint(state, cardParams); }
BENCHMARK(BM_KitTableBuiltCardsFirstPaint)->Unit(benchmark::kMillisecond)->Arg(100)->Arg(100000)->Iterations(5);

void BM_KitTableBuiltCards100kScrollPage(benchmark::State& state) {
  measureScrollPage(state, cardParams, [](KivoTable& t) { return t.lazyCardsView()->verticalScrollBar(); });
}
BENCHMARK(BM_KitTableBuiltCards100kScrollPage)->Unit(benchmark::kMillisecond);

void BM_KitTableRowDetailsFirstPaint(benchmark::State& state) { measureFirstPaint(state, detailParams); }
BENCHMARK(BM_KitTableRowDetailsFirstPaint)->Unit(benchmark::kMillisecond)->Arg(100)->Arg(100000)->Iterations(5);

void BM_KitTableRowDetails100kScrollPage(benchmark::State& state) {
  measureScrollPage(state, detailParams, [](KivoTable& t) { return t.tableView()->verticalScrollBar(); });
}
BENCHMARK(BM_KitTableRowDetails100kScrollPage)->Unit(benchmark::kMillisecond);

}  // namespace
