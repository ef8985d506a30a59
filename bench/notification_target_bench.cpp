// Notification targets over 100,000 mixed alert payloads, as the hub meets
// them: chat messages and calls (numbers as JSON numbers or texts), back-office
// notifications whose url path decides (approvals, projects, requester
// views, unknown pages), activity items, mail and calendar reminders. Each
// payload is parsed, keyed and turned into its notification payload.
#include <QCborMap>
#include <benchmark/benchmark.h>
#include <vector>

#include "core/notification_target/notification_target.h"

namespace {

constexpr int kPayloads = 100000;

QCborMap alertPayload(int i) {
  QCborMap p;
  p.insert(QStringLiteral("workspace_id"), QStringLiteral("ws-demo"));
  p.insert(QStringLiteral("to_user_id"), i % 3 ? QCborValue(qint64(1 + i % 7)) : QCborValue(QString::number(1 + i % 7)));
  switch (i % 8) {
    case 0:
    case 1:
      p.insert(QStringLiteral("conversation_id"), 10 + i % 50);
      p.insert(QStringLiteral("message_id"), QString::number(i));
      if (i % 16 == 1) p.insert(QStringLiteral("parent_message_id"), i - 1);
      break;
    case 2:
      p.insert(QStringLiteral("conversation_id"), 10 + i % 50);
      p.insert(QStringLiteral("call_id"), i);
      break;
    case 3: {
      static const char* const urls[] = {"/approvals", "/me/expense-claims/requests/31", "/hr/leave/5",
                                         "/projects/4?task=17", "/me/increment-requests/12", "/policies/travel",
                                         "/calendar/events/77", "/me/warnings"};
      p.insert(QStringLiteral("type"), QStringLiteral("erp_notification"));
      p.insert(QStringLiteral("id"), i);
      p.insert(QStringLiteral("url"), QString::fromLatin1(urls[(i / 8) % 8]));
      break;
    }
    case 4:
      p.insert(QStringLiteral("type"), QStringLiteral("activity"));
      p.insert(QStringLiteral("app"), (i / 8) % 2 ? QStringLiteral("discussions") : QStringLiteral("games"));
      p.insert(QStringLiteral("board"), QStringLiteral("ops_1"));
      p.insert(QStringLiteral("record_id"), i);
      break;
    case 5:
      p.insert(QStringLiteral("type"), QStringLiteral("mail"));
      p.insert(QStringLiteral("message_id"), i);
      break;
    case 6:
      p.insert(QStringLiteral("type"), QStringLiteral("calendar.reminder"));
      p.insert(QStringLiteral("event_id"), i);
      p.insert(QStringLiteral("occurrence_start"), QStringLiteral("2026-01-05T09:00:00Z"));
      break;
    default:
      p.insert(QStringLiteral("type"), QStringLiteral("approval"));
      p.insert(QStringLiteral("approval_type"), QStringLiteral("expense_claim"));
      p.insert(QStringLiteral("id"), i);
      break;
  }
  return p;
}

void BM_NotificationTargets(benchmark::State& state) {
  std::vector<QCborMap> payloads;
  payloads.reserve(kPayloads);
  for (int i = 0; i < kPayloads; ++i) payloads.push_back(alertPayload(i));
  for (auto _ : state) {
    for (const QCborMap& payload : payloads) {
      const std::optional<kivo::NotificationTarget> target = kivo::NotificationTarget::parse(payload);
      if (!target) continue;
      benchmark::DoNotOptimize(target->key());
      benchmark::DoNotOptimize(target->data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kPayloads);
}
BENCHMARK(BM_NotificationTargets)->Unit(benchmark::kMillisecond);

}  // namespace
