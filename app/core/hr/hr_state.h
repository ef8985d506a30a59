#pragma once
// The base state of HR and employee-relations screens: a loading flag (on
// from creation until the first `read` ends), a saving flag, a failed flag
// with its error text, the server's per-field errors of the last write, and
// the screen's own BusinessWrite with the retry of its last write.
//
// A screen makes its state as a child of itself, so "the screen is still
// shown" is "the state object is alive": nothing of a read or write that
// ends after the screen went is applied. The screen lists `feedback` rows at
// the top of its page and rebuilds on `changed()`.
//
// Writes are marked sensitive (HR bodies hold personal data): only a digest
// of each write is kept to tell its retries apart.
#include "app_export.h"
#include "core/business/business_write.h"

#include <QCborMap>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

namespace kivo {

class Session;

// The rows a screen shows at the top of its page, in this order.
enum class HrFeedbackRow {
  busy,       // a busy bar while loading or saving
  error,      // the error text (key "hr-error")
  loadRetry,  // after a failed load: "common.retry", runs the load again
  uncertain,  // "businessWidgets.uncertain" and "common.retry" (key "hr-retry")
};

class KIVO_APP_EXPORT HrState : public QObject {
  Q_OBJECT
 public:
  // Performs a write with its request id instead of the JSON request (an
  // upload handing the id to its multipart form).
  using Transport = std::function<QCoro::Task<QCborMap>(QString requestId)>;

  // A child of `screen`, reading and writing through `session`'s client.
  HrState(Session* session, QObject* screen);
  ~HrState() override;

  // The screen's read; the default does nothing. Run it through `read`.
  virtual QCoro::Task<> load();
  // After a successful write, while the screen is shown; the write counts
  // as saving until this ends. The default runs `load` again.
  virtual QCoro::Task<> written(QCborMap reply);

  // Runs one read of the screen: loading on (failed off, error emptied),
  // then `loader`; a failure becomes the error text (`api::errorText`, a
  // key or the server's message) and the failed flag. Loading goes off at
  // the end. Never fails.
  QCoro::Task<> read(std::function<QCoro::Task<>()> loader);
  // One write of the screen to `path` ("/api/v1/...") with `method` and
  // `body`. Ignored while saving. Keeps a retry of this same call, clears
  // the error text and the field errors, and writes through the screen's
  // BusinessWrite; on success drops the retry and awaits `written`; on
  // failure the error text and, for an ApiException, its field errors are
  // kept. Never fails.
  QCoro::Task<> send(QString path, QString method = QStringLiteral("POST"), QCborMap body = {},
                     Transport transport = {});

  bool loading() const { return loading_; }
  bool saving() const { return saving_; }
  bool failed() const { return failed_; }
  // A key, keyed text or server message (show it with Translations::orRaw);
  // empty when there is none.
  QString error() const { return error_; }
  // Sets the error text of the screen's own work (a search); empty clears it.
  void setError(const QString& keyOrText);
  const QCborMap& fieldErrors() const { return fieldErrors_; }
  // The last write may or may not have reached the server: only that write
  // may be sent again (`retryWrite`).
  bool uncertain() const { return write_.uncertain(); }
  // Loading, saving, an uncertain write, or a failed load.
  bool blocked() const { return loading_ || saving_ || uncertain() || failed_; }
  // Whether a retry of the last write is kept.
  bool hasRetry() const { return static_cast<bool>(retry_); }

  // The server's error for field `id`: the entry for `id`, else the first
  // entry whose key begins with `id` + "."; a list of messages is joined
  // with line breaks. None when there is no entry.
  std::optional<QString> fieldError(const QString& id) const;

  // The rows to show now.
  QList<HrFeedbackRow> feedback() const;
  // What the feedback rows' buttons do: the load again (nothing while
  // loading), and the kept retry of the last write (nothing while saving).
  void retryLoad();
  void retryWrite();

  Session* session() const;
  const BusinessWrite& write() const { return write_; }

 Q_SIGNALS:
  // Any of the flags, texts or errors changed: rebuild.
  void changed();

 private:
  QPointer<Session> session_;
  BusinessWrite write_;
  bool loading_ = true;
  bool saving_ = false;
  bool failed_ = false;
  QString error_;
  QCborMap fieldErrors_;
  std::function<void()> retry_;
};

namespace hr_state {
// `fieldError`'s rule over a map of field errors.
KIVO_APP_EXPORT std::optional<QString> fieldError(const QCborMap& errors, const QString& id);
}  // namespace hr_state

}  // namespace kivo
