#pragma once
// The write behaviour every office screen owns: one BusinessWrite, a busy
// flag and a failure text, and four operations: `send` (one write under
// "/api/v1/"), `confirm` (a yes/no question before an action), `flash` (a
// short message after it) and `feedback` (which rows show the busy bar, the
// failure and the uncertain-write note).
//
// A screen makes one as a child of itself (ui::createOfficeWrites, which
// also attaches the confirm dialog and the message bar of the shell), lists
// `feedback` rows with ui::OfficeFeedback and rebuilds on `changed()`. The
// object lives and dies with the screen: that is what "the screen is still
// shown" means to a write that ends later.
//
// Nothing retries by itself and there is no reset: after a write whose
// outcome is unknown every other write of this screen is refused (with the
// text of "business.validate.retryFirst") until the user repeats that same
// write, which goes out under the same Idempotency-Key.
#include "app_export.h"
#include "core/business/business_write.h"

#include <QCborMap>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

namespace kivo {

class Session;
class Translations;

// The options have constructors (not plain aggregates) so that callers may
// brace them inside a co_await expression: GCC 12 destroys a braced
// aggregate with default member values made there twice.
struct OfficeSendOptions {
  OfficeSendOptions(QString method = QStringLiteral("POST"), QCborMap body = {})
      : method(std::move(method)), body(std::move(body)) {}
  QString method;  // "POST", "PUT", "PATCH" or "DELETE"
  // Always sent, "{}" when empty, DELETE included.
  QCborMap body;
};

struct OfficeConfirmOptions {
  OfficeConfirmOptions(QString confirmLabel = {}) : confirmLabel(std::move(confirmLabel)) {}
  // The text of the confirming button as shown (already translated); empty
  // for the text of "common.confirm".
  QString confirmLabel;
};

// How confirm and flash reach the screen's widgets; the shell supplies them
// (ui::createOfficeWrites). Either may be left empty: confirm then answers
// false and flash shows nothing.
struct OfficeWritesHooks {
  // Asks `message` with a cancel and a confirming button (`confirmLabel`,
  // or the text of "common.confirm" when empty); true only when confirmed.
  std::function<QCoro::Task<bool>(QString message, QString confirmLabel)> confirm;
  // Shows `text` in a short-lived message, replacing the one shown.
  std::function<void(QString text)> flash;
};

// The feedback rows, in the order they are shown.
enum class OfficeFeedbackRow { busy, error, uncertain };

class KIVO_APP_EXPORT OfficeWrites : public QObject {
  Q_OBJECT
 public:
  // A child of `screen`, writing through `session`'s client. `session` may
  // go first: writes then fail with "system.session.ended".
  OfficeWrites(Session* session, QObject* screen, OfficeWritesHooks hooks = {});
  ~OfficeWrites() override;

  // Sends one write to "/api/v1/" + `path` (relative, with any query) and
  // gives the reply (an empty map for an empty reply), or none when the
  // write failed or another send of this screen is running (then nothing
  // happens at all). A failure never escapes: its text goes to `error`. The
  // reply is given even when the screen went away meanwhile; then nothing
  // else changes.
  QCoro::Task<std::optional<QCborMap>> send(QString path, OfficeSendOptions options = {});
  // Asks `message` (already translated); true only when the user confirmed.
  QCoro::Task<bool> confirm(QString message, OfficeConfirmOptions options = {});
  // Shows `text` (already translated) for a few seconds.
  void flash(const QString& text);

  // The rows to show now: busy while a send runs, error while there is a
  // failure text, uncertain while the last write's outcome is unknown.
  QList<OfficeFeedbackRow> feedback() const;
  // The translations of the screen (TranslationsScope::of).
  Translations& t() const;

  const BusinessWrite& write() const { return write_; }
  bool busy() const { return busy_; }
  // The failure as shown (translated); empty when there is none.
  QString error() const;
  // Shows a failure of the screen's own (opening a record, a download):
  // a translation key, a keyed text or a server message; empty clears it.
  void setError(const QString& keyOrText);
  // The last write may or may not have reached the server; only the same
  // write may be sent now.
  bool uncertain() const { return write_.uncertain(); }
  Session* session() const;

 Q_SIGNALS:
  // Any of busy, error or uncertain changed: rebuild.
  void changed();

 private:
  QPointer<Session> session_;
  OfficeWritesHooks hooks_;
  BusinessWrite write_;
  bool busy_ = false;
  // A key, keyed text or server message, translated when read.
  QString error_;
};

}  // namespace kivo
