#include "core/library/media_sources.h"

#include "core/api/abort_signal.h"
#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/api_transfers.h"
#include "core/api/json_values.h"
#include "core/api/reply_stage.h"
#include "core/api/transport_error.h"
#include "core/i18n/translations.h"
#include "core/mail/offline_mail_store.h"
#include "core/session/session.h"
#include "core/transfers/download.h"
#include "core/transfers/downloads_controller.h"

#include <QCborValue>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace kivo::media_viewer {

namespace media_sources_detail {

using namespace std::chrono_literals;
using detail_api_client::ReplyStage;
using detail_api_client::Stage;

constexpr std::chrono::milliseconds kDirectTimeout = 30s;

QString key(const char* text) { return QString::fromLatin1(text); }

QString text(const QCborMap& file, const char* name, const QString& fallback = QString()) {
  return JsonValues::text(file, key(name), fallback);
}
qint64 number(const QCborMap& file, const char* name) { return JsonValues::number(file, key(name)); }
bool flag(const QCborMap& file, const char* name) { return JsonValues::flag(file, key(name)); }

bool present(const QCborMap& file, const char* name) {
  const QCborValue value = file.value(key(name));
  return !value.isUndefined() && !value.isNull();
}

const QSet<QString>& honouredKinds() {
  static const QSet<QString> kinds{QStringLiteral("image"), QStringLiteral("video"), QStringLiteral("audio"),
                                   QStringLiteral("pdf"),   QStringLiteral("office"), QStringLiteral("code")};
  return kinds;
}

const QSet<QString>& officeExtensions() {
  static const QSet<QString> extensions{
      QStringLiteral("doc"),  QStringLiteral("docx"), QStringLiteral("docm"), QStringLiteral("dot"),
      QStringLiteral("dotx"), QStringLiteral("odt"),  QStringLiteral("ott"),  QStringLiteral("rtf"),
      QStringLiteral("xls"),  QStringLiteral("xlsx"), QStringLiteral("xlsm"), QStringLiteral("xlsb"),
      QStringLiteral("ods"),  QStringLiteral("ots"),  QStringLiteral("csv"),  QStringLiteral("ppt"),
      QStringLiteral("pptx"), QStringLiteral("pptm"), QStringLiteral("pps"),  QStringLiteral("ppsx"),
      QStringLiteral("odp"),  QStringLiteral("otp"),  QStringLiteral("odg"),  QStringLiteral("vsd"),
      QStringLiteral("vsdx")};
  return extensions;
}

const QSet<QString>& codeExtensions() {
  static const QSet<QString> extensions{QStringLiteral("json"), QStringLiteral("xml"), QStringLiteral("yaml"),
                                        QStringLiteral("yml"),  QStringLiteral("sql"), QStringLiteral("md"),
                                        QStringLiteral("log"),  QStringLiteral("js"),  QStringLiteral("ts"),
                                        QStringLiteral("py"),   QStringLiteral("dart"), QStringLiteral("sh")};
  return extensions;
}

// The media type the standard table gives a name's extension (the text
// after the last "."); empty without one or when the table does not know it.
// Only the extension counts: whole-name patterns ("Makefile") do not.
QString guessedMime(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0 || dot + 1 >= name.size()) return {};
  static const QMimeDatabase database;
  const QMimeType type =
      database.mimeTypeForFile(QStringLiteral("file.") + name.mid(dot + 1).toLower(), QMimeDatabase::MatchExtension);
  if (!type.isValid() || type.isDefault()) return {};
  return type.name().toLower();
}

// The "url" text as an address, when it parses and has a path.
std::optional<QUrl> urlOf(const QCborMap& file) {
  const QString raw = text(file, "url");
  if (raw.trimmed().isEmpty()) return std::nullopt;
  const QUrl url(raw);
  if (!url.isValid()) return std::nullopt;
  return url;
}

QString lastSegmentExtension(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return (dot < 0 ? name : name.mid(dot + 1)).toLower();
}

bool isMailPart(const QCborMap& file) { return number(file, "mail_message_id") > 0; }

std::optional<QString> partIdOf(const QCborMap& file) {
  const QString part = text(file, "part_id");
  if (part.isEmpty()) return std::nullopt;
  return part;
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
  const QString scheme = a.scheme().toLower();
  if (scheme != b.scheme().toLower()) return false;
  if (a.host().compare(b.host(), Qt::CaseInsensitive) != 0) return false;
  const int fallbackPort = scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
  return a.port(fallbackPort) == b.port(fallbackPort);
}

bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

void prepare(QNetworkRequest& request, const MediaHeaders& headers) {
  // Redirects are followed by hand so that each hop gets its own headers.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  for (const auto& [name, value] : headers) request.setRawHeader(name, value);
}

// One hop of a hand-followed GET: the status, the redirect target when the
// status is a redirect, and the body when `readBody` asks for it.
struct Hop {
  int status = 0;
  std::optional<QUrl> location;
  QByteArray body;
};

void dropReply(QPointer<QNetworkReply>& reply) {
  if (!reply) return;
  reply->abort();
  reply->deleteLater();
}

QCoro::Task<Hop> fetchHop(QNetworkAccessManager* network, Clock* clock, QUrl address, MediaHeaders headers,
                          bool readBody) {
  if (!network) throw TransportError(TransportError::Kind::Connection, QStringLiteral("The client is closed."));
  QNetworkRequest request(address);
  prepare(request, headers);
  QPointer<QNetworkReply> reply = network->get(request);
  const bool gotHeaders = co_await ReplyStage(reply, Stage::Headers, clock, kDirectTimeout);
  if (!reply) throw TransportError(TransportError::Kind::Connection, QStringLiteral("The connection was lost."));
  if (!gotHeaders) {
    dropReply(reply);
    throw TransportError(TransportError::Kind::Timeout, QStringLiteral("The reply timed out."));
  }
  const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!statusAttribute.isValid()) {
    const QString error = reply->errorString();
    dropReply(reply);
    throw TransportError(TransportError::Kind::Connection, error);
  }
  Hop hop;
  hop.status = statusAttribute.toInt();
  if (isRedirect(hop.status)) {
    const QByteArray location = reply->rawHeader("Location");
    if (!location.isEmpty()) hop.location = address.resolved(QUrl::fromEncoded(location));
    dropReply(reply);
    co_return hop;
  }
  if (!readBody) {
    dropReply(reply);
    co_return hop;
  }
  const bool finished = co_await ReplyStage(reply, Stage::Finished, clock, kDirectTimeout);
  if (!reply) throw TransportError(TransportError::Kind::Connection, QStringLiteral("The connection was lost."));
  if (!finished) {
    dropReply(reply);
    throw TransportError(TransportError::Kind::Timeout, QStringLiteral("The reply timed out."));
  }
  if (reply->error() != QNetworkReply::NoError && hop.status == 200) {
    const QString error = reply->errorString();
    dropReply(reply);
    throw TransportError(TransportError::Kind::Connection, error);
  }
  hop.body = reply->readAll();
  reply->deleteLater();
  co_return hop;
}

// A GET that follows at most kMaxMediaRedirects redirects by hand, each hop
// with mediaHeaders of its own address, never from https down to http.
// `final` receives the address that answered.
QCoro::Task<Hop> followRedirects(Session* session, QUrl address, bool readBody, QUrl* final) {
  ApiClient* client = session->client();
  QNetworkAccessManager* network = client->network();
  Clock* clock = client->clock();
  for (int hops = 0;; ++hops) {
    const MediaHeaders headers = mediaHeaders(session, address);
    Hop hop = co_await fetchHop(network, clock, address, headers, readBody);
    if (!isRedirect(hop.status) || !hop.location) {
      if (final) *final = address;
      co_return hop;
    }
    const QUrl next = *hop.location;
    const QString scheme = next.scheme().toLower();
    if (hops >= kMaxMediaRedirects || !next.isValid() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        (address.scheme().toLower() == QLatin1String("https") && scheme == QLatin1String("http")))
      throw FormatError(QStringLiteral("media.loadFailed"));
    address = next;
  }
}

// The whole raw message of a mail part without a part id: the same request
// as an attachment's bytes.
QCoro::Task<QByteArray> rawMailBytes(ApiClient* client, qint64 messageId) {
  auto abort = std::make_shared<AbortSignal>();
  const ApiClient::RawReply reply =
      co_await client->abortableGet(QStringLiteral("/api/v1/mail/messages/%1/raw").arg(messageId), abort);
  if (reply.status != 200)
    throw ApiException(reply.status, QStringLiteral("attachment"), QStringLiteral("system.attachment.openFailed"));
  co_return reply.body;
}

// A failure that means the network, not the server, failed: the mail
// routines then fall back on the offline copy.
bool networkFailure(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const ApiException& e) {
    return e.status() == 0;
  } catch (const TransportError&) {
    return true;
  } catch (...) {
  }
  return false;
}

QCoro::Task<> storeOffline(Session* session, qint64 messageId, qint64 mailboxId, std::optional<QString> partId,
                           QByteArray bytes) {
  if (!session || session->isClosed()) co_return;
  try {
    OfflineMailStore* store = session->offlineMail();
    if (store) co_await store->saveAttachment(messageId, mailboxId, std::move(partId), std::move(bytes));
  } catch (...) {
    // The offline copy is a convenience: the bytes were fetched anyway.
  }
}

QCoro::Task<std::optional<QByteArray>> readOffline(Session* session, qint64 messageId,
                                                   std::optional<QString> partId) {
  try {
    OfflineMailStore* store = session ? session->offlineMail() : nullptr;
    if (!store) co_return std::nullopt;
    std::optional<QByteArray> copy = co_await store->attachment(messageId, std::move(partId));
    co_return copy;
  } catch (...) {
    co_return std::nullopt;
  }
}

download::DownloadHeaders toDownloadHeaders(const MediaHeaders& headers) {
  download::DownloadHeaders out;
  for (const auto& [name, value] : headers) out.append(std::pair<QByteArray, QByteArray>(name, value));
  return out;
}

download::DownloadHeaders bearer(ApiClient* client) {
  download::DownloadHeaders out;
  if (!client->token().isEmpty())
    out.append(std::pair<QByteArray, QByteArray>("Authorization", "Bearer " + client->token().toUtf8()));
  return out;
}

std::optional<DownloadFailure> downloadFailureOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const DownloadFailure& e) {
    return e;
  } catch (...) {
  }
  return std::nullopt;
}

QCoro::Task<> runSave(QPointer<Session> session, QCborMap file, std::shared_ptr<DownloadTarget> target,
                      DownloadCancellation cancellation, std::function<void(DownloadProgress)> onProgress) {
  if (!session) throw DownloadCancelled();
  co_await downloadMedia(session.data(), std::move(file), std::move(target), std::move(cancellation),
                         std::move(onProgress));
}

}  // namespace media_sources_detail

// ---- Names and kinds ---------------------------------------------------------

QString fileName(const QCborMap& file) {
  using namespace media_sources_detail;
  for (const char* name : {"original_name", "filename", "name"})
    if (present(file, name)) return text(file, name);
  return Translations::current().call(QStringLiteral("social.attachment"));
}

bool hasOwnName(const QCborMap& file) {
  using namespace media_sources_detail;
  for (const char* name : {"original_name", "filename", "name"})
    if (!text(file, name).isEmpty()) return true;
  return false;
}

QString fileKind(const QCborMap& file) {
  using namespace media_sources_detail;
  const QString chosen = text(file, "viewer_kind");
  if (honouredKinds().contains(chosen)) return chosen;
  if (flag(file, "is_voice") || flag(file, "is_audio")) return QStringLiteral("audio");
  if (flag(file, "is_image")) return QStringLiteral("image");
  if (flag(file, "is_video")) return QStringLiteral("video");

  const std::optional<QUrl> url = urlOf(file);
  const QString name = fileName(file);
  QString mime = (present(file, "mime") ? text(file, "mime") : text(file, "mime_type")).toLower();
  if (mime.isEmpty() || mime == QLatin1String("application/octet-stream")) {
    mime = guessedMime(name);
    if (mime.isEmpty() && url) mime = guessedMime(url->path());
  }
  if (mime.startsWith(QLatin1String("image/"))) return QStringLiteral("image");
  if (mime.startsWith(QLatin1String("video/"))) return QStringLiteral("video");
  if (mime.startsWith(QLatin1String("audio/"))) return QStringLiteral("audio");
  if (mime == QLatin1String("application/pdf")) return QStringLiteral("pdf");

  const QString source = !hasOwnName(file) && url ? url->path() : name;
  const QString extension = lastSegmentExtension(source);
  if (officeExtensions().contains(extension)) return QStringLiteral("office");
  if (mime.startsWith(QLatin1String("text/")) || codeExtensions().contains(extension)) return QStringLiteral("code");
  return QStringLiteral("file");
}

// ---- Addresses ---------------------------------------------------------------

std::optional<QString> attachmentEndpoint(const QCborMap& file) {
  using namespace media_sources_detail;
  if (flag(file, "direct")) return std::nullopt;
  const qint64 message = number(file, "mail_message_id");
  if (message > 0) {
    const QString part = text(file, "part_id");
    const QString base = QStringLiteral("/api/v1/mail/messages/%1").arg(message);
    if (part.isEmpty()) return base + QStringLiteral("/raw");
    return base + QStringLiteral("/attachments/") + QString::fromLatin1(QUrl::toPercentEncoding(part));
  }
  const qint64 id = number(file, "id");
  if (id <= 0) return std::nullopt;
  if (flag(file, "library_document")) return QStringLiteral("/api/v1/files/%1").arg(id);
  return QStringLiteral("/api/v1/chat/attachments/%1").arg(id);
}

std::optional<QUrl> mediaUri(const Session* session, const QCborMap& file) {
  using namespace media_sources_detail;
  if (!session || !session->client()) return std::nullopt;
  const QString workspace = session->client()->workspace();
  if (std::optional<QUrl> url = api::attachmentUri(text(file, "url"), workspace)) return url;
  const std::optional<QString> endpoint = attachmentEndpoint(file);
  if (!endpoint) return std::nullopt;
  return api::attachmentUri(*endpoint, workspace);
}

MediaHeaders mediaHeaders(const Session* session, const QUrl& address) {
  using namespace media_sources_detail;
  if (!session || !session->client()) return {};
  const ApiClient* client = session->client();
  if (client->token().isEmpty()) return {};
  if (!address.isValid() || !sameOrigin(address, QUrl(client->workspace()))) return {};
  // The path is compared in its decoded form, so "/api/v1/../x" cannot pass
  // for an API path.
  const QString path = QUrl(address).adjusted(QUrl::NormalizePathSegments).path();
  if (!path.startsWith(QLatin1String("/api/v1/"))) return {};
  return {{QByteArrayLiteral("Authorization"), "Bearer " + client->token().toUtf8()}};
}

double mediaAspectRatio(const QCborMap& file, double fallback) {
  using namespace media_sources_detail;
  const qint64 width = number(file, "width");
  const qint64 height = number(file, "height");
  if (width < 1 || height < 1) return fallback;
  return std::clamp(double(width) / double(height), 0.5, 2.4);
}

// ---- Bytes ---------------------------------------------------------------------

QCoro::Task<QByteArray> mediaBytes(Session* session, QCborMap file) {
  using namespace media_sources_detail;
  const QCborValue inlineBytes = file.value(key("inline_bytes"));
  if (inlineBytes.isByteArray()) co_return inlineBytes.toByteArray();
  const QString local = text(file, "local_bytes");
  if (!local.isEmpty()) co_return QByteArray::fromBase64(local.toLatin1());

  if (!session || !session->client()) throw ApiException::closedClient();
  ApiClient* client = session->client();
  const QPointer<Session> guard(session);
  const qint64 id = number(file, "id");

  if (isMailPart(file)) {
    const qint64 message = number(file, "mail_message_id");
    const std::optional<QString> part = partIdOf(file);
    std::exception_ptr failure;
    QByteArray bytes;
    try {
      if (part) {
        bytes = co_await client->mailBytes(message, *part);
      } else {
        bytes = co_await rawMailBytes(client, message);
      }
    } catch (...) {
      failure = std::current_exception();
    }
    if (!failure) {
      co_await storeOffline(guard.data(), message, number(file, "mailbox_id"), part, bytes);
      co_return bytes;
    }
    if (!networkFailure(failure)) std::rethrow_exception(failure);
    std::optional<QByteArray> copy = co_await readOffline(guard.data(), message, part);
    if (!copy) throw FormatError(QStringLiteral("media.offlineAttachment"));
    co_return *copy;
  }

  if (flag(file, "library_document")) co_return co_await client->documentBytes(id);
  if (id > 0 && !flag(file, "direct")) co_return co_await client->attachmentBytes(id);

  const std::optional<QUrl> address = api::attachmentUri(text(file, "url"), client->workspace());
  if (!address) throw FormatError(QStringLiteral("media.invalidAddress"));
  const Hop hop = co_await followRedirects(session, *address, true, nullptr);
  if (hop.status == 200) co_return hop.body;
  const QJsonDocument document = QJsonDocument::fromJson(hop.body);
  if (document.isObject()) {
    const QJsonObject object = document.object();
    const QString message = object.value(QStringLiteral("message")).toString();
    if (!message.isEmpty()) {
      const QString code = object.value(QStringLiteral("code")).toString();
      throw ApiException(hop.status, code.isEmpty() ? QStringLiteral("request_failed") : code, message);
    }
  }
  throw FormatError(QStringLiteral("media.loadFailed"));
}

QCoro::Task<ResolvedMedia> resolveMediaAddress(Session* session, QUrl address) {
  using namespace media_sources_detail;
  if (!session || !session->client()) throw ApiException::closedClient();
  QUrl final = address;
  std::exception_ptr failure;
  try {
    co_await followRedirects(session, address, false, &final);
  } catch (const FormatError&) {
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) throw FormatError(QStringLiteral("media.loadFailed"));
  ResolvedMedia resolved;
  resolved.headers = mediaHeaders(session, final);
  resolved.url = final;
  co_return resolved;
}

// ---- Streamed downloads --------------------------------------------------------

QCoro::Task<> downloadMedia(Session* session, QCborMap file, std::shared_ptr<DownloadTarget> target,
                            DownloadCancellation cancellation, std::function<void(DownloadProgress)> onProgress) {
  using namespace media_sources_detail;
  if (!session || session->isClosed() || !session->client()) throw DownloadCancelled();
  const QPointer<Session> guard(session);
  const auto report = [onProgress](qint64 length) {
    if (onProgress) onProgress(DownloadProgress(length, length));
  };

  if (file.value(key("inline_bytes")).isByteArray() || present(file, "local_bytes")) {
    const QByteArray bytes = co_await mediaBytes(session, file);
    cancellation.check();
    co_await target->write(bytes);
    report(bytes.size());
    co_return;
  }

  ApiClient* client = session->client();
  const QString workspace = client->workspace();
  const bool mail = number(file, "mail_message_id") >= 1;
  const bool library = flag(file, "library_document");
  const std::optional<QString> endpoint = attachmentEndpoint(file);
  const std::optional<QUrl> apiAddress =
      endpoint ? api::attachmentUri(*endpoint, workspace) : std::optional<QUrl>();

  std::optional<QUrl> address;
  download::DownloadHeaders headers;
  bool choseUrl = false;
  if (library) {
    const QCborMap description =
        co_await client->request(QStringLiteral("/api/v1/files/%1/download").arg(number(file, "id")));
    address = api::attachmentUri(JsonValues::text(description, QStringLiteral("url")), workspace);
  } else if (std::optional<QUrl> url = mail ? std::nullopt : api::attachmentUri(text(file, "url"), workspace)) {
    address = url;
    choseUrl = true;
    if (flag(file, "direct")) headers = toDownloadHeaders(mediaHeaders(session, *url));
  } else if (apiAddress) {
    address = apiAddress;
    headers = bearer(client);
  }
  cancellation.check();
  if (!address) throw DownloadFailure(QStringLiteral("media.invalidDownload"));
  if (choseUrl && !headers.isEmpty()) {
    // The stream does not follow redirects while it carries the token: a
    // direct workspace address that redirects (to a storage host) is
    // resolved first, the headers computed again for the final address.
    std::optional<ResolvedMedia> resolved;
    try {
      resolved = co_await resolveMediaAddress(session, *address);
    } catch (const FormatError&) {
    }
    if (!resolved) throw DownloadFailure(QStringLiteral("media.loadFailed"));
    if (!guard || guard->isClosed()) throw DownloadCancelled();
    cancellation.check();
    address = resolved->url;
    headers = toDownloadHeaders(resolved->headers);
  }

  std::shared_ptr<MailDownloadCapture> capture;
  std::shared_ptr<DownloadTarget> sink = target;
  if (mail) {
    capture = std::make_shared<MailDownloadCapture>(target);
    sink = capture;
  }

  const download::DownloadHttp http(client->network(), client->clock());
  std::exception_ptr failure;
  try {
    co_await download::downloadTo(http, *address, sink, cancellation, onProgress, headers);
  } catch (const DownloadFailure&) {
    failure = std::current_exception();
  }

  if (!failure) {
    if (capture && !capture->overflowed() && guard && !guard->isClosed())
      co_await storeOffline(guard.data(), number(file, "mail_message_id"), number(file, "mailbox_id"),
                            partIdOf(file), capture->takeCaptured());
    co_return;
  }

  const DownloadFailure error = *downloadFailureOf(failure);
  if (mail && (error.message() == QLatin1String("download.interrupted") ||
               error.message() == QLatin1String("download.stalled"))) {
    std::optional<QByteArray> copy = co_await readOffline(guard.data(), number(file, "mail_message_id"),
                                                          partIdOf(file));
    cancellation.check();
    if (!copy) throw DownloadFailure(QStringLiteral("mail.reader.attachmentOffline"));
    co_await target->reset();
    co_await target->write(*copy);
    report(copy->size());
    co_return;
  }
  const std::optional<int> status = error.status();
  if (choseUrl && apiAddress && status && (*status == 401 || *status == 403)) {
    cancellation.check();
    if (!guard || guard->isClosed() || !guard->client()) throw DownloadCancelled();
    ApiClient* retryClient = guard->client();
    co_await target->reset();
    co_await download::downloadTo(download::DownloadHttp(retryClient->network(), retryClient->clock()),
                                  *apiAddress, target, cancellation, onProgress, bearer(retryClient));
    co_return;
  }
  std::rethrow_exception(failure);
}

ManagedDownload* saveMedia(Session* session, const QCborMap& file, std::optional<DownloadCancellation> cancellation,
                           std::function<void(ManagedDownload*)> onChanged) {
  using namespace media_sources_detail;
  const QPointer<Session> guard(session);
  const QString userName = JsonValues::text(JsonValues::obj(session->me(), QStringLiteral("user")),
                                            QStringLiteral("name"));
  const QString host = session->client() ? QUrl(session->client()->workspace()).host() : QString();
  const QString label = userName + QStringLiteral(" · ") + host;
  const QString mime = present(file, "mime")        ? text(file, "mime")
                       : present(file, "mime_type") ? text(file, "mime_type")
                                                    : QStringLiteral("application/octet-stream");
  DownloadStartOptions options;
  options.cancellation = std::move(cancellation);
  options.onChanged = std::move(onChanged);
  const QCborMap copy = file;
  DownloadRun run = [guard, copy](std::shared_ptr<DownloadTarget> target, DownloadCancellation runCancellation,
                                  std::function<void(DownloadProgress)> onProgress) {
    return runSave(guard, copy, std::move(target), std::move(runCancellation), std::move(onProgress));
  };
  return DownloadsController::shared().start(
      session->scope(), label, [guard] { return guard && !guard->isClosed(); }, mime, fileName(file),
      std::move(run), std::move(options));
}

// ---- Progress text -------------------------------------------------------------

QString progressSizeText(qint64 bytes) {
  constexpr qint64 kGiB = 1'073'741'824;
  constexpr qint64 kMiB = 1'048'576;
  if (bytes >= kGiB) return QString::number(double(bytes) / double(kGiB), 'f', 2) + QStringLiteral(" GB");
  if (bytes >= kMiB) return QString::number(double(bytes) / double(kMiB), 'f', 1) + QStringLiteral(" MB");
  return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

QString downloadProgressLabel(const Translations& translations, const std::optional<DownloadProgress>& progress) {
  if (!progress || progress->received <= 0) return translations.call(QStringLiteral("media.preparing"));
  if (!progress->total || *progress->total <= 0) {
    QCborMap arguments;
    arguments.insert(QStringLiteral("received"), progressSizeText(progress->received));
    return translations.call(QStringLiteral("media.downloaded"), arguments);
  }
  const double fraction = std::clamp(double(progress->received) / double(*progress->total), 0.0, 1.0);
  QCborMap arguments;
  arguments.insert(QStringLiteral("percent"), qint64(std::floor(fraction * 100.0)));
  arguments.insert(QStringLiteral("received"), progressSizeText(progress->received));
  arguments.insert(QStringLiteral("total"), progressSizeText(*progress->total));
  return translations.call(QStringLiteral("media.progress"), arguments);
}

// ---- Builders and comparisons --------------------------------------------------

QCborMap inlineTextFile(const QString& text, const QString& name, const QString& language) {
  QCborMap file;
  file.insert(QStringLiteral("direct"), true);
  file.insert(QStringLiteral("url"), QString());
  file.insert(QStringLiteral("original_name"), name);
  file.insert(QStringLiteral("viewer_kind"), QStringLiteral("code"));
  file.insert(QStringLiteral("code_text"), text);
  file.insert(QStringLiteral("code_language"), language);
  return file;
}

QCborMap inlineBytesFile(const QByteArray& bytes, const QString& name) {
  QCborMap file;
  file.insert(QStringLiteral("direct"), true);
  file.insert(QStringLiteral("url"), QString());
  file.insert(QStringLiteral("original_name"), name);
  file.insert(QStringLiteral("size"), qint64(bytes.size()));
  file.insert(QStringLiteral("inline_bytes"), bytes);
  return file;
}

QCborMap directMediaFile(const QString& url, const QString& name, bool isImage, const QString& mime,
                         std::optional<qint64> size) {
  QCborMap file;
  file.insert(QStringLiteral("direct"), true);
  file.insert(QStringLiteral("url"), url);
  file.insert(QStringLiteral("original_name"), name);
  if (!mime.isEmpty()) file.insert(QStringLiteral("mime"), mime);
  if (isImage) file.insert(QStringLiteral("is_image"), true);
  if (size) file.insert(QStringLiteral("size"), *size);
  return file;
}

bool sameMedia(const QCborMap& a, const QCborMap& b) {
  using namespace media_sources_detail;
  if (!flag(a, "direct") && !flag(b, "direct")) return number(a, "id") == number(b, "id");
  return text(a, "url") == text(b, "url");
}

bool isChatOfficeAttachment(const QCborMap& file) {
  using namespace media_sources_detail;
  return !flag(file, "direct") && !flag(file, "library_document") && number(file, "mail_message_id") == 0 &&
         number(file, "id") > 0 && fileKind(file) == QLatin1String("office");
}

bool canEditAttachmentCopy(const QCborMap& file, const QCborMap& editor) {
  return isChatOfficeAttachment(file) &&
         JsonValues::text(editor, QStringLiteral("mode")) == QLatin1String("view");
}

QCborMap copiedDocument(const QCborMap& reply) {
  using namespace media_sources_detail;
  QCborMap file;
  file.insert(QStringLiteral("id"), number(reply, "document_id"));
  file.insert(QStringLiteral("name"), text(reply, "name"));
  file.insert(QStringLiteral("mime"), text(reply, "mime"));
  file.insert(QStringLiteral("extension"), text(reply, "extension"));
  file.insert(QStringLiteral("size"), number(reply, "size"));
  file.insert(QStringLiteral("library_document"), true);
  file.insert(QStringLiteral("viewer_kind"), QStringLiteral("office"));
  return file;
}

QString copyNotice(const Translations& translations, const QCborMap& reply) {
  using namespace media_sources_detail;
  QCborMap arguments;
  arguments.insert(QStringLiteral("folder"), text(reply, "folder_name"));
  return translations.call(flag(reply, "created") ? QStringLiteral("media.copyCreated")
                                                  : QStringLiteral("media.copyExisting"),
                           arguments);
}

// ---- Offline capture -----------------------------------------------------------

MailDownloadCapture::MailDownloadCapture(std::shared_ptr<DownloadTarget> inner, qsizetype limit)
    : inner_(std::move(inner)), limit_(limit) {}

QCoro::Task<> MailDownloadCapture::write(QByteArray bytes) {
  co_await inner_->write(bytes);
  if (overflow_) co_return;
  if (length_ + bytes.size() <= limit_) {
    length_ += bytes.size();
    chunks_.append(std::move(bytes));
    co_return;
  }
  // Past the limit the copy is dropped for good: large files stream to disk
  // without being held in memory.
  overflow_ = true;
  chunks_.clear();
  length_ = 0;
}

QCoro::Task<> MailDownloadCapture::reset() {
  chunks_.clear();
  length_ = 0;
  overflow_ = false;
  co_await inner_->reset();
}

QCoro::Task<std::optional<DownloadSave>> MailDownloadCapture::save(QString name, DownloadCancellation cancellation) {
  std::optional<DownloadSave> saved = co_await inner_->save(std::move(name), std::move(cancellation));
  co_return saved;
}

QCoro::Task<> MailDownloadCapture::dispose() { co_await inner_->dispose(); }

QByteArray MailDownloadCapture::takeCaptured() {
  QByteArray joined;
  joined.reserve(length_);
  for (const QByteArray& chunk : std::as_const(chunks_)) joined += chunk;
  chunks_.clear();
  length_ = 0;
  return joined;
}

}  // namespace kivo::media_viewer
