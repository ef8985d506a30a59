#pragma once
// The spans of one view's code, computed once per code, language and
// brightness and kept. Highlighting untrusted code can take long, so only
// small code is highlighted on the calling (UI) thread, under a short time
// limit; larger code, and small code that ran out of that limit, goes to a
// worker thread. Until a worker's result arrives the view shows the code
// plain. A newer request wins: the older work is cancelled and its result
// dropped; so is the result for a computer that no longer exists.
#include "app_export.h"
#include "ui/text/syntax_text.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

class QThreadPool;

namespace kivo::syntax_text {

class KIVO_APP_EXPORT CodeSpansComputer : public QObject {
  Q_OBJECT
 public:
  // Code up to this many code units is highlighted at once.
  static constexpr qsizetype kSyncLimit = 4096;
  // Time limit of that synchronous attempt.
  static constexpr qint64 kSyncTimeLimitMs = 50;

  // `pool` runs the workers (the global pool when null).
  explicit CodeSpansComputer(QObject* parent = nullptr, QThreadPool* pool = nullptr);
  ~CodeSpansComputer() override;

  // Computes the spans of this code unless they are the ones last asked for.
  void request(const QString& code, const QString& language, Brightness brightness);

  // The spans of the last request (plain while its worker runs).
  const CodeSpans& spans() const { return spans_; }
  // A worker is computing the spans of the last request.
  bool isPending() const { return pending_; }

 Q_SIGNALS:
  // spans() changed.
  void spansChanged();

 private:
  void startWorker();
  void setSpans(CodeSpans spans);

  QThreadPool* pool_;
  bool hasRequest_ = false;
  QString code_;
  QString language_;
  Brightness brightness_ = Brightness::Light;
  CodeSpans spans_;
  bool pending_ = false;
  quint64 generation_ = 0;
  std::shared_ptr<std::atomic_bool> cancel_;
};

}  // namespace kivo::syntax_text
