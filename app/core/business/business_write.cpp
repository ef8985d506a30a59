#include "core/business/business_write.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/json.h"

#include <QCborArray>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

namespace kivo {

struct BusinessWrite::State {
  std::optional<QString> requestId;
  std::optional<QString> fingerprint;
  bool running = false;
  bool uncertain = false;
};

BusinessWrite::BusinessWrite() : d(std::make_shared<State>()) {}
BusinessWrite::~BusinessWrite() = default;

bool BusinessWrite::running() const { return d->running; }
bool BusinessWrite::uncertain() const { return d->uncertain; }
std::optional<QString> BusinessWrite::requestId() const { return d->requestId; }

QCoro::Task<QCborMap> BusinessWrite::run(ApiClient& client, QString path, BusinessWriteOptions options) {
  // Shared with the owner, so the outcome is recorded even when the owner
  // went away while the request ran.
  std::shared_ptr<State> state = d;
  if (state->running) throw FormatError(QStringLiteral("business.validate.inProgress"));
  const QString fingerprint = business::writeFingerprint(options.method, path, options.body, options.sensitive);
  if (state->uncertain && fingerprint != state->fingerprint) {
    throw FormatError(QStringLiteral("business.validate.retryFirst"));
  }
  if (fingerprint != state->fingerprint) {
    state->fingerprint = fingerprint;
    state->requestId = business::secureUuidV4();
  }
  state->running = true;
  const QString id = options.requestId.value_or(*state->requestId);
  std::exception_ptr failure;
  QCborMap reply;
  try {
    if (options.send) {
      reply = co_await options.send(id);
    } else {
      reply = co_await client.request(path, options.method, options.body, id);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  state->running = false;
  if (!failure) {
    state->uncertain = false;
    state->fingerprint.reset();
    state->requestId.reset();
    co_return reply;
  }
  state->uncertain = business::isUncertainBusinessWrite(failure);
  if (!state->uncertain) {
    state->fingerprint.reset();
    state->requestId.reset();
  }
  std::rethrow_exception(failure);
}

namespace business {

QString writeFingerprint(const QString& method, const QString& path, const QCborMap& body, bool sensitive) {
  QCborArray write;
  write.append(method);
  write.append(path);
  write.append(body);
  const QByteArray text = json::encode(write);
  if (!sensitive) return QString::fromUtf8(text);
  static const QUuid urlNamespace(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8"));
  return QUuid::createUuidV5(urlNamespace, text).toString(QUuid::WithoutBraces);
}

bool isUncertainBusinessWrite(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const ApiException& e) {
    const int status = e.status();
    if (status == 0 || status >= 500) return true;
    return status >= 200 && status <= 299 && e.code() == QLatin1String("invalid_response");
  } catch (...) {
  }
  return true;
}

bool validBusinessDate(const QString& text) {
  // Anchored at both ends of the text ("$" would also match before a final
  // line feed).
  static const QRegularExpression shape(
      QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}")));
  if (!shape.match(text).hasMatch()) return false;
  // By hand rather than with QDate, which has no year 0.
  const int year = text.left(4).toInt();
  const int month = text.mid(5, 2).toInt();
  const int day = text.mid(8, 2).toInt();
  if (month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

QString secureUuidV4() {
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  QByteArray bytes(reinterpret_cast<const char*>(words), sizeof words);
  bytes[6] = char((quint8(bytes[6]) & 0x0F) | 0x40);  // version 4
  bytes[8] = char((quint8(bytes[8]) & 0x3F) | 0x80);  // RFC 4122 variant
  return QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces);
}

}  // namespace business

}  // namespace kivo
