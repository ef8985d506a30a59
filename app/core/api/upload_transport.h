#pragma once
// The HTTP sender of uploads that report progress: it writes a request body
// in slices of 65,536 bytes, reports the bytes written after each slice and
// can abort every open upload at once. Each REST client owns one.
#include "app_export.h"
#include "core/api/transport_error.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QNetworkRequest>
#include <chrono>
#include <functional>
#include <memory>

class QNetworkReply;

namespace kivo {

class Clock;

class KIVO_APP_EXPORT NativeUploadTransport {
 public:
  // Bytes of body written so far and the body length.
  using Progress = std::function<void(qint64 written, qint64 total)>;

  static constexpr qint64 kSliceBytes = 65'536;
  // Opening the connection and writing the request head.
  static constexpr std::chrono::milliseconds kOpenTimeout{30'000};
  // Each slice, from the end of the one before.
  static constexpr std::chrono::milliseconds kSliceTimeout{30'000};
  // The status and headers, once the whole body is written. For an empty
  // body, whose opening the network layer does not signal, the opening and
  // the response share one wait of kOpenTimeout + kResponseTimeout.
  static constexpr std::chrono::milliseconds kResponseTimeout{60'000};

  // An open transport with its own network manager (no redirects followed,
  // no cookies); its time limits run on `clock` (the process clock when null).
  explicit NativeUploadTransport(Clock* clock = nullptr);
  // Closes the transport.
  ~NativeUploadTransport();
  NativeUploadTransport(const NativeUploadTransport&) = delete;
  NativeUploadTransport& operator=(const NativeUploadTransport&) = delete;

  // Sends `method` with `body` to the request's URL, with the request's
  // headers and a Content-Length. `progress`, when set, is called on the
  // event loop after each slice is written: (65,536, n), (131,072, n) ...
  // (n, n); never for an empty body, never twice for the same count (also
  // when the network layer starts the body again on a new connection).
  //
  // Gives the reply once its status and headers are in; its body is still
  // streaming. The caller owns it (deleteLater); it lives no longer than the
  // transport's network manager, that is than the transport.
  //
  // Throws TransportError: Cancelled ("Upload cancelled.") when the
  // transport is or becomes closed, Timeout when a wait runs out
  // (kOpenTimeout, kSliceTimeout, kResponseTimeout), Connection for a
  // failure of the exchange. The request is aborted in each case.
  QCoro::Task<QNetworkReply*> send(QNetworkRequest request, QByteArray method, QByteArray body,
                                   Progress progress = {});

  // Marks the transport closed and aborts every open request; later sends
  // fail at once without opening a connection. Idempotent.
  void close();
  bool isClosed() const;
  // Requests sent and not yet answered or failed.
  int openRequests() const;

 private:
  struct State;
  std::shared_ptr<State> d_;
};

namespace upload_transport_io {

// A new open transport with no requests.
KIVO_APP_EXPORT std::unique_ptr<NativeUploadTransport> createUploadTransport(Clock* clock = nullptr);

}  // namespace upload_transport_io

}  // namespace kivo
