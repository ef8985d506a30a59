#include "core/business/office_writes.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/api_helpers.h"
#include "core/api/error_text.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/session/session.h"

namespace kivo {

OfficeWrites::OfficeWrites(Session* session, QObject* screen, OfficeWritesHooks hooks)
    : QObject(screen), session_(session), hooks_(std::move(hooks)) {}

OfficeWrites::~OfficeWrites() = default;

Session* OfficeWrites::session() const {
  return session_.data();
}

Translations& OfficeWrites::t() const {
  return TranslationsScope::of(this);
}

QString OfficeWrites::error() const {
  return error_.isEmpty() ? QString() : t().orRaw(error_);
}

void OfficeWrites::setError(const QString& keyOrText) {
  if (error_ == keyOrText) return;
  error_ = keyOrText;
  emit changed();
}

QList<OfficeFeedbackRow> OfficeWrites::feedback() const {
  QList<OfficeFeedbackRow> rows;
  if (busy_) rows.append(OfficeFeedbackRow::busy);
  if (!error_.isEmpty()) rows.append(OfficeFeedbackRow::error);
  if (write_.uncertain()) rows.append(OfficeFeedbackRow::uncertain);
  return rows;
}

QCoro::Task<std::optional<QCborMap>> OfficeWrites::send(QString path, OfficeSendOptions options) {
  // Checked and set before the first suspension, so two taps in one frame
  // cannot both send.
  if (busy_) co_return std::nullopt;
  busy_ = true;
  error_.clear();
  emit changed();

  // Only `self` may be read after the wait: the screen, and this object
  // with it, may be gone by then.
  QPointer<OfficeWrites> self(this);
  const QString fullPath = QStringLiteral("/api/v1/") + path;
  std::exception_ptr failure;
  QCborMap reply;
  ApiClient* client = session_ ? session_->client() : nullptr;
  if (!client) {
    failure = std::make_exception_ptr(ApiException::closedClient());
  } else if (!api::isWorkspaceApiPath(fullPath)) {
    // The client would refuse it without sending anything, but as a failure
    // that is not the server's, which the write would keep as uncertain:
    // the screen could then never write again. Refused here instead, with
    // the write left as it was.
    failure = std::make_exception_ptr(FormatError(QStringLiteral("office.write.invalidPath")));
  } else {
    try {
      reply = co_await write_.run(*client, fullPath, {options.method, options.body});
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (!self) {
    if (failure) co_return std::nullopt;
    co_return reply;
  }
  // Busy is cleared before anyone hears of the change, so a receiver that
  // fails cannot leave the screen busy.
  busy_ = false;
  if (failure) error_ = api::errorText(failure);
  emit changed();
  if (failure) co_return std::nullopt;
  co_return reply;
}

QCoro::Task<bool> OfficeWrites::confirm(QString message, OfficeConfirmOptions options) {
  // A copy: the screen may be rebuilt, or go, while the question is open.
  auto ask = hooks_.confirm;
  if (!ask) co_return false;
  const bool confirmed = co_await ask(std::move(message), std::move(options.confirmLabel));
  co_return confirmed;
}

void OfficeWrites::flash(const QString& text) {
  if (auto show = hooks_.flash) show(text);
}

}  // namespace kivo
