#include "core/chat/message_translation.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"

#include <QCborMap>
#include <QPointer>
#include <exception>
#include <utility>

namespace kivo {

namespace message_translation_detail {
const QString kEmptyKey = QStringLiteral("chat.translation.empty");
}  // namespace message_translation_detail

MessageTranslation::MessageTranslation(ApiClient* client, qint64 messageId, QString sourceText,
                                       QObject* parent)
    : QObject(parent), client_(client), messageId_(messageId), sourceText_(std::move(sourceText)) {}

QCoro::Task<> MessageTranslation::show() {
  if (disposed_) co_return;
  visible_ = true;
  if (loading_ || !text_.isEmpty()) {
    Q_EMIT changed();
    co_return;
  }
  loading_ = true;
  error_.clear();
  Q_EMIT changed();

  // The holder may drop and delete the translation while the request runs.
  QPointer<MessageTranslation> self(this);
  QString failure;
  QString translated;
  try {
    if (!client_) throw ApiException::closedClient();
    const QString path = QStringLiteral("/api/v1/chat/messages/") + QString::number(messageId_) +
                         QStringLiteral("/translation");
    const QCborMap reply = co_await client_->request(path);
    translated = JsonValues::text(reply, QStringLiteral("text"));
    if (translated.trimmed().isEmpty()) failure = message_translation_detail::kEmptyKey;
  } catch (const std::exception& error) {
    failure = api::errorText(error);
    // A failure without any words still needs something to show.
    if (failure.isEmpty()) failure = QStringLiteral("system.request.failed");
  }
  if (!self || disposed_) co_return;
  if (failure.isEmpty())
    text_ = translated;
  else
    error_ = failure;
  loading_ = false;
  Q_EMIT changed();
}

void MessageTranslation::hide() {
  if (disposed_) return;
  visible_ = false;
  Q_EMIT changed();
}

void MessageTranslation::dispose() {
  if (disposed_) return;
  disposed_ = true;
  disconnect(this, &MessageTranslation::changed, nullptr, nullptr);
}

}  // namespace kivo
