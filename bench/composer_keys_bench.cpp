// A keystroke in a conversation's composer while the "@" suggestions of a
// 500-member conversation are open: the key goes through the composer's and
// the field's key handling, the draft, the suggestion matches and the list's
// rows, then the list is painted. Typing one letter of the query and taking
// it back again, alternately. Target: one frame (16 ms).
#include "core/api/api_client.h"
#include "core/chat/composer_state.h"
#include "core/session/session.h"
#include "core/storage/memory_store.h"
#include "features/chat/composer_view.h"
#include "ui/chat/mention_field.h"
#include "ui/kit/popover_list.h"
#include "ui/kit/text_field.h"
#include "workspace/workspace_server.h"

#include <QApplication>
#include <QCborMap>
#include <QImage>
#include <QJsonDocument>
#include <QKeyEvent>
#include <benchmark/benchmark.h>

namespace {

struct ComposerKeysBench {
  kivo::workspace::WorkspaceServer server;
  std::unique_ptr<kivo::Session> session;
  std::unique_ptr<kivo::ComposerState> composer;
  QWidget window;
  kivo::features::ComposerView* view = nullptr;

  ComposerKeysBench() : server(kivo::workspace::WorkspaceServer::Seed::Demo) {
    server.demo().advertiseRealtime = false;
    server.listen();
    const QString token = server.issueToken(1);
    const QCborMap me = QCborValue::fromJsonValue(QJsonDocument(server.meRecord(1)).object()).toMap();
    session = std::make_unique<kivo::Session>(std::make_unique<kivo::ApiClient>(server.baseUrl().toString(), token),
                                              me, std::make_shared<kivo::MemoryStore>());
    kivo::ComposerInputs inputs;
    inputs.conversationId = 12;
    inputs.isGroup = true;
    inputs.title = QStringLiteral("All hands");
    for (int i = 0; i < 500; ++i)
      inputs.members.append(QCborMap{{QStringLiteral("user_id"), 100 + i},
                                     {QStringLiteral("name"), QStringLiteral("Member %1 Anders").arg(i)},
                                     {QStringLiteral("avatar_url"), QCborValue(QCborValue::Null)}});
    composer = std::make_unique<kivo::ComposerState>(session.get(), inputs);
    window.resize(720, 520);
    view = new kivo::features::ComposerView(composer.get(), &window);
    view->setGeometry(16, 280, 680, 220);
    window.show();
    QApplication::setActiveWindow(&window);
    view->editor()->setFocus();
    key(Qt::Key_At, QStringLiteral("@"));
    key(Qt::Key_M, QStringLiteral("m"));
    settle();
  }
  void key(int k, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(view->editor(), &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(view->editor(), &release);
  }
  static void settle() {
    QApplication::sendPostedEvents();
    QApplication::processEvents();
  }
};

ComposerKeysBench& composerKeysBench() {
  static ComposerKeysBench* instance = new ComposerKeysBench();  // kept: its session outlives the runs
  return *instance;
}

void BM_ComposerKeystrokeWithSuggestions(benchmark::State& state) {
  ComposerKeysBench& b = composerKeysBench();
  QImage frame(680, 240, QImage::Format_ARGB32_Premultiplied);
  qint64 rows = 0;
  for (auto _ : state) {
    // "@m" and "@me" in turn (the field keeps its text between runs).
    const bool typed = b.view->editor()->toPlainText().endsWith(QLatin1Char('e'));
    if (typed) b.key(Qt::Key_Backspace, {});
    else b.key(Qt::Key_E, QStringLiteral("e"));
    ComposerKeysBench::settle();
    if (kivo::ui::KivoPopoverList* list = b.view->field()->suggestions()) {
      frame.fill(Qt::white);
      list->render(&frame);
      rows += list->params().items.size();
    }
  }
  state.counters["rows_per_key"] = benchmark::Counter(double(rows) / double(state.iterations()));
}
BENCHMARK(BM_ComposerKeystrokeWithSuggestions)->Unit(benchmark::kMicrosecond);

}  // namespace
