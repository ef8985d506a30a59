#pragma once
// Test doubles of the session's ports that come from other areas: a REST
// client that talks to the test workspace server over loopback, an in-memory
// store with failure switches, and account services that record their calls.
#include <QCborMap>
#include <QHash>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QCoro/QCoroNetworkReply>
#include <memory>
#include <stdexcept>

#include "core/refresh/refresh.h"
#include "core/session/session_ports.h"
#include "support/test_support.h"
#include "workspace/workspace_server.h"

namespace kivo::test {

struct LoopbackFailure : std::runtime_error {
  LoopbackFailure(int s, QString c, QString m) : std::runtime_error("request failed"), status(s), code(c), message(m) {}
  int status;
  QString code;
  QString message;
};

class LoopbackClient final : public SessionClient {
 public:
  LoopbackClient(QUrl base, QString token) : m_base(std::move(base)), m_token(std::move(token)) {}
  QString workspaceAddress() const override { return m_base.toString(); }
  QCoro::Task<QCborMap> get(QString path) override {
    if (m_closed) throw LoopbackFailure(0, QStringLiteral("client_closed"), QStringLiteral("api.clientClosed"));
    ++requests;
    QNetworkRequest request(QUrl(m_base.toString() + path));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Authorization", "Bearer " + m_token.toUtf8());
    QNetworkReply* reply = m_nam.get(request);
    co_await reply;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    const auto decoded = refresh::parseJson(body);
    if (status == 0) throw LoopbackFailure(0, {}, QStringLiteral("api.unreachable"));
    if (status >= 400 || !decoded || !decoded->isMap()) {
      const QCborMap m = decoded ? decoded->toMap() : QCborMap();
      throw LoopbackFailure(status, m.value(QLatin1String("code")).toString(), m.value(QLatin1String("message")).toString());
    }
    co_return decoded->toMap();
  }
  void close() override { m_closed = true; }
  Failure describe(std::exception_ptr failure) const override {
    try {
      std::rethrow_exception(failure);
    } catch (const LoopbackFailure& f) {
      return {true, f.status, f.code, f.message};
    } catch (const std::exception& e) {
      return {false, 0, {}, QString::fromUtf8(e.what())};
    }
  }
  bool closed() const { return m_closed; }
  int requests = 0;

 private:
  QUrl m_base;
  QString m_token;
  QNetworkAccessManager m_nam;
  bool m_closed = false;
};

class TestStore final : public SessionStore {
 public:
  QCoro::Task<std::optional<QString>> read(QString key) override {
    if (failReads) throw std::runtime_error("read failed");
    if (!values.contains(key)) co_return std::nullopt;
    co_return values.value(key);
  }
  QCoro::Task<> write(QString key, QString value) override {
    ++writes;
    if (failWrites) throw std::runtime_error("write failed");
    values.insert(key, value);
    co_return;
  }
  QCoro::Task<> remove(QString key) override {
    values.remove(key);
    co_return;
  }
  QCoro::Task<QStringList> keys(QString prefix) override {
    QStringList out;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
      if (it.key().startsWith(prefix)) out.append(it.key());
    out.sort();
    co_return out;
  }
  QHash<QString, QString> values;
  int writes = 0;
  bool failWrites = false;
  bool failReads = false;
};

class FakeRealtime final : public SessionRealtime {
 public:
  explicit FakeRealtime(QStringList* log) : m_log(log) {}
  void connect() override { m_log->append(QStringLiteral("realtime.connect")); }
  bool healthy() const override { return isHealthy; }
  void resume() override { m_log->append(QStringLiteral("realtime.resume")); }
  void close() override { m_log->append(QStringLiteral("realtime")); }
  bool isHealthy = false;

 private:
  QStringList* m_log;
};

// A service that logs its close (by name) and may fail it.
class RecordingService final : public AccountService {
 public:
  RecordingService(AccountServiceKind kind, QStringList* log, bool failClose)
      : AccountService(kind), m_log(log), m_failClose(failClose) {}
  QCoro::Task<> close() override {
    m_log->append(accountServiceName(kind()));
    if (m_failClose) throw std::runtime_error("close failed");
    co_return;
  }

 private:
  QStringList* m_log;
  bool m_failClose;
};

// Runs a task to its end and hands back its failure (null on success);
// the plain waitFor of QCoro does not come back from a failing task.
inline std::exception_ptr awaitFailure(QCoro::Task<> task) {
  std::exception_ptr failure;
  kivo::test::await([](QCoro::Task<> t, std::exception_ptr* out) -> QCoro::Task<> {
    try {
      co_await std::move(t);
    } catch (...) {
      *out = std::current_exception();
    }
  }(std::move(task), &failure));
  return failure;
}

template <typename T>
std::exception_ptr awaitFailure(QCoro::Task<T> task, T* result = nullptr) {
  return awaitFailure([](QCoro::Task<T> t, T* out) -> QCoro::Task<> {
    T value = co_await std::move(t);
    if (out) *out = value;
  }(std::move(task), result));
}

template <typename E>
bool failsWith(std::exception_ptr failure, E* caught = nullptr) {
  if (!failure) return false;
  try {
    std::rethrow_exception(failure);
  } catch (const E& e) {
    if (caught) *caught = e;
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace kivo::test
