#pragma once
// Internal to the REST client: the state a client shares with the requests
// it started (api_client.cpp, api_transfers.cpp).
#include "core/api/api_client.h"
#include "core/api/upload_transport.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <functional>
#include <memory>

namespace kivo {

struct ApiClient::Shared {
  QString workspace;
  QString token;
  std::function<void()> onUnauthorized;
  Clock* clock = nullptr;
  // Kept alive by the requests still running after the client is gone.
  std::unique_ptr<QNetworkAccessManager> network;
  // Sends the requests that report upload progress.
  std::unique_ptr<NativeUploadTransport> uploads;
  bool closed = false;
  bool unauthorizedReported = false;
  // Counts token replacements; a 401 counts only for the current token.
  quint64 tokenGeneration = 0;
  QList<QPointer<QNetworkReply>> inFlight;
};

}  // namespace kivo
