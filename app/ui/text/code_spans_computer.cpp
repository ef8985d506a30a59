#include "ui/text/code_spans_computer.h"

#include "ui/text/syntax/highlighter.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <kivo/clock.h>

namespace kivo::syntax_text {

CodeSpansComputer::CodeSpansComputer(QObject* parent, QThreadPool* pool)
    : QObject(parent), pool_(pool ? pool : QThreadPool::globalInstance()) {}

CodeSpansComputer::~CodeSpansComputer() {
  // The worker stops at its next check; its result has nowhere to go.
  if (cancel_) cancel_->store(true);
}

void CodeSpansComputer::request(const QString& code, const QString& language, Brightness brightness) {
  if (hasRequest_ && code == code_ && language == language_ && brightness == brightness_) return;
  hasRequest_ = true;
  code_ = code;
  language_ = language;
  brightness_ = brightness;
  ++generation_;
  if (cancel_) {
    cancel_->store(true);
    cancel_.reset();
  }

  if (code.size() <= kSyncLimit) {
    syntax::HighlightOptions options;
    options.timeLimitMs = kSyncTimeLimitMs;
    bool timedOut = false;
    CodeSpans spans = codeSpans(code, language, brightness, options, &timedOut);
    if (!timedOut) {
      pending_ = false;
      setSpans(std::move(spans));
      return;
    }
  }
  startWorker();
}

void CodeSpansComputer::startWorker() {
  pending_ = true;
  setSpans(plainSpans(code_));

  auto cancel = std::make_shared<std::atomic_bool>(false);
  cancel_ = cancel;
  const quint64 generation = generation_;
  const Clock* clock = Clock::instance();
  QFuture<CodeSpans> future = QtConcurrent::run(
      pool_, [code = code_, language = language_, brightness = brightness_, cancel, clock] {
        syntax::HighlightOptions options;
        options.cancel = cancel.get();
        options.clock = clock;
        return codeSpans(code, language, brightness, options);
      });
  // The watcher is this object's child: once this object is gone, so is the
  // watcher, and the result goes nowhere.
  auto* watcher = new QFutureWatcher<CodeSpans>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
    watcher->deleteLater();
    if (generation != generation_) return;  // a newer request came
    pending_ = false;
    cancel_.reset();
    setSpans(watcher->result());
  });
  watcher->setFuture(future);
}

void CodeSpansComputer::setSpans(CodeSpans spans) {
  spans_ = std::move(spans);
  Q_EMIT spansChanged();
}

}  // namespace kivo::syntax_text
