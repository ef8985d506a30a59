// Opening who reacted to a message with 50 different emoji (3 people each,
// 60 people in all, most under several emoji): the panel built from a
// loaded detail, measured, laid out and painted once, as the card and the
// dialog show it. Target: one frame; the counter "us_per_open" (a frame is
// 16,000 us).
#include "features/chat/reactions_view.h"

#include <QApplication>
#include <QCborArray>
#include <QElapsedTimer>
#include <QPixmap>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using kivo::ReactionDetailLoad;
using kivo::features::ReactionPanel;

constexpr int kReactionEmojis = 50;
constexpr int kReactionPeople = 60;

QCborMap reactionBenchDetail() {
  QCborArray reactions;
  for (int e = 0; e < kReactionEmojis; ++e) {
    QCborArray users;
    for (int k = 0; k < 3; ++k) {
      const int id = (e * 7 + k * 13) % kReactionPeople + 1;
      users.append(QCborMap{{QStringLiteral("id"), id},
                            {QStringLiteral("name"), QStringLiteral("Person number %1").arg(id)},
                            {QStringLiteral("avatar_url"), QCborValue(QCborValue::Null)}});
    }
    reactions.append(QCborMap{{QStringLiteral("emoji"), QString::fromUcs4(std::u32string(1, char32_t(0x1F600 + e)).c_str(), 1)},
                              {QStringLiteral("count"), 3},
                              {QStringLiteral("users"), users}});
  }
  return QCborMap{{QStringLiteral("reactions"), reactions}};
}

void BM_ReactionPanelOpensWith50Emoji(benchmark::State& state) {
  const QCborMap detail = reactionBenchDetail();
  QWidget parent;
  parent.setAttribute(Qt::WA_DontShowOnScreen);
  parent.resize(360, 480);
  parent.show();
  QPixmap canvas(360, 480);
  qint64 nanoseconds = 0;
  qint64 slowest = 0;
  int opens = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    ReactionPanel::Params params;
    params.load = [detail] { return ReactionDetailLoad::finished(detail); };
    auto panel = std::make_unique<ReactionPanel>(params, &parent);
    const int height = std::min(panel->heightForWidth(360), 450);
    panel->setGeometry(0, 0, 360, height);
    panel->show();
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    panel->render(&canvas);
    const qint64 spent = timer.nsecsElapsed();
    nanoseconds += spent;
    slowest = std::max(slowest, spent);
    ++opens;
    panel.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  state.counters["us_per_open"] = double(nanoseconds) / 1000.0 / std::max(1, opens);
  state.counters["us_slowest"] = double(slowest) / 1000.0;
}

BENCHMARK(BM_ReactionPanelOpensWith50Emoji)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
