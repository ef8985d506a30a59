#pragma once
// Idempotent writes of one owner (a screen state, a service object): every
// write carries a request id as its Idempotency-Key; the id is kept while
// the same write is tried again after a failure that may or may not have
// reached the server, and dropped after a success or a failure that
// certainly changed nothing. A second write while one is in flight, and a
// different write while the last one is uncertain, are refused.
//
// Each owner makes its own BusinessWrite and keeps it for its whole life;
// writes of different owners never affect each other. Nothing retries by
// itself and there is no reset: an uncertain write keeps refusing others
// until the same write is sent again.
#include "app_export.h"

#include <QCborMap>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

namespace kivo {

class ApiClient;

// A constructor rather than a plain aggregate, so that callers may brace
// the options inside a co_await expression: GCC 12 destroys a braced
// aggregate with default member values made there twice.
struct BusinessWriteOptions {
  BusinessWriteOptions(QString method = QStringLiteral("POST"), QCborMap body = {})
      : method(std::move(method)), body(std::move(body)) {}
  QString method;
  // Always sent, also with DELETE: a write without one sends {}.
  QCborMap body;
  // An id the caller keeps itself (a write persisted across restarts): sent
  // instead of the kept one, which still follows the write's fingerprint.
  std::optional<QString> requestId;
  // Performs the write itself with the request id (uploads hand it to the
  // multipart upload as its idempotency key); instead of ApiClient::request.
  std::function<QCoro::Task<QCborMap>(QString requestId)> send;
  // The body holds secrets or personal data: only a one-way digest of the
  // write is kept to tell retries apart.
  bool sensitive = false;
};

class KIVO_APP_EXPORT BusinessWrite {
 public:
  BusinessWrite();
  ~BusinessWrite();
  BusinessWrite(const BusinessWrite&) = delete;
  BusinessWrite& operator=(const BusinessWrite&) = delete;

  // Sends one write to `path` ("/api/v1/...", with any query) on `client`
  // and gives the decoded reply. Fails with FormatError
  // "business.validate.inProgress" while a write is in flight, with
  // "business.validate.retryFirst" when another write is uncertain (nothing
  // changes, nothing is sent), else with the request's own failure,
  // unchanged. The owner may go away while it runs.
  QCoro::Task<QCborMap> run(ApiClient& client, QString path, BusinessWriteOptions options = {});

  bool running() const;
  // The last write failed in a way that may have reached the server; only
  // the same write may be sent now.
  bool uncertain() const;
  // The id kept for the current write (none when idle).
  std::optional<QString> requestId() const;

 private:
  struct State;
  std::shared_ptr<State> d;
};

namespace business {

// What identifies a write: the compact JSON text of [method, path, body]
// (the body's entries in insertion order), or for a sensitive write the
// version-5 UUID of that text in the URL namespace.
KIVO_APP_EXPORT QString writeFingerprint(const QString& method, const QString& path, const QCborMap& body,
                                         bool sensitive);
// Whether a failed write may or may not have reached the server: anything
// that is not an ApiException, status 0, 500 and above, or a 2xx whose reply
// was unreadable ("invalid_response").
KIVO_APP_EXPORT bool isUncertainBusinessWrite(const std::exception_ptr& error);
// A real calendar date written yyyy-MM-dd (ASCII digits, nothing around it);
// year 0000 counts (proleptic Gregorian).
KIVO_APP_EXPORT bool validBusinessDate(const QString& text);
// A version-4 UUID from the system's secure random source, lower-case with
// hyphens.
KIVO_APP_EXPORT QString secureUuidV4();

}  // namespace business

}  // namespace kivo
