#include "core/hr/hr_state.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/api_helpers.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/session/session.h"

#include <QCborArray>

namespace kivo {

namespace hr_state {

std::optional<QString> fieldError(const QCborMap& errors, const QString& id) {
  const auto textOf = [](const QCborValue& value) -> QString {
    if (value.isArray()) {
      QStringList lines;
      for (const QCborValue& item : value.toArray())
        if (!item.isNull() && !item.isUndefined()) lines.append(JsonValues::textOf(item));
      return lines.join(QLatin1Char('\n'));
    }
    return JsonValues::textOf(value);
  };
  const QCborValue own = errors.value(id);
  if (!own.isUndefined() && !own.isNull()) return textOf(own);
  // A nested member ("lines.0.amount") speaks for its field when the field
  // has no error of its own.
  const QString prefix = id + QLatin1Char('.');
  for (auto it = errors.constBegin(); it != errors.constEnd(); ++it) {
    if (!it.key().isString() || !it.key().toString().startsWith(prefix)) continue;
    if (it.value().isUndefined() || it.value().isNull()) continue;
    return textOf(it.value());
  }
  return std::nullopt;
}

}  // namespace hr_state

HrState::HrState(Session* session, QObject* screen) : QObject(screen), session_(session) {}

HrState::~HrState() = default;

Session* HrState::session() const {
  return session_.data();
}

QCoro::Task<> HrState::load() {
  co_return;
}

QCoro::Task<> HrState::written(QCborMap) {
  co_await load();
}

void HrState::setError(const QString& keyOrText) {
  if (error_ == keyOrText) return;
  error_ = keyOrText;
  emit changed();
}

std::optional<QString> HrState::fieldError(const QString& id) const {
  return hr_state::fieldError(fieldErrors_, id);
}

QList<HrFeedbackRow> HrState::feedback() const {
  QList<HrFeedbackRow> rows;
  if (loading_ || saving_) rows.append(HrFeedbackRow::busy);
  if (!error_.isEmpty()) rows.append(HrFeedbackRow::error);
  if (failed_) rows.append(HrFeedbackRow::loadRetry);
  if (uncertain()) rows.append(HrFeedbackRow::uncertain);
  return rows;
}

void HrState::retryLoad() {
  if (loading_) return;
  load();
}

void HrState::retryWrite() {
  if (saving_ || !retry_) return;
  // A copy: the retry sends again, which replaces the kept one.
  const std::function<void()> retry = retry_;
  retry();
}

QCoro::Task<> HrState::read(std::function<QCoro::Task<>()> loader) {
  QPointer<HrState> self(this);
  loading_ = true;
  failed_ = false;
  error_.clear();
  emit changed();
  std::exception_ptr failure;
  try {
    auto run = loader();
    co_await std::move(run);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    error_ = api::errorText(failure);
    failed_ = true;
  }
  loading_ = false;
  emit changed();
}

QCoro::Task<> HrState::send(QString path, QString method, QCborMap body, Transport transport) {
  // Checked and set before the first suspension, so two presses in one
  // frame cannot both send.
  if (saving_) co_return;
  QPointer<HrState> self(this);
  retry_ = [self, path, method, body, transport] {
    if (self) self->send(path, method, body, transport);
  };
  saving_ = true;
  error_.clear();
  fieldErrors_ = {};
  emit changed();

  std::exception_ptr failure;
  QCborMap reply;
  ApiClient* client = session_ ? session_->client() : nullptr;
  if (!client) {
    failure = std::make_exception_ptr(ApiException::closedClient());
  } else if (!api::isWorkspaceApiPath(path)) {
    // The client would refuse it locally, which the write would keep as
    // uncertain forever; refused here with the write left as it was.
    failure = std::make_exception_ptr(FormatError(QStringLiteral("office.write.invalidPath")));
  } else {
    BusinessWriteOptions options(method, body);
    options.sensitive = true;
    options.send = transport;
    try {
      auto run = write_.run(*client, path, std::move(options));
      reply = co_await std::move(run);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (!self) co_return;
  if (failure) {
    error_ = api::errorText(failure);
    try {
      std::rethrow_exception(failure);
    } catch (const ApiException& e) {
      fieldErrors_ = e.fields();
    } catch (...) {
    }
  } else {
    retry_ = nullptr;
    // Saving stays on while the screen reacts to the reply.
    try {
      auto react = written(reply);
      co_await std::move(react);
    } catch (...) {
      // The hook's own failures are its to show; the write did succeed.
    }
    if (!self) co_return;
  }
  saving_ = false;
  emit changed();
}

}  // namespace kivo
