// What a message row is drawn from: the message and what the conversation
// pane knows around it. Shared by the tile, the message body and the pane
// that builds the rows; the tile keeps no state of its own beyond these.
#pragma once

#include "core/chat/message_translation.h"

#include <QCborMap>
#include <QPointer>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace kivo {
class Session;
}

namespace kivo::features {

struct MessageTileInputs {
  using ActionCallback = std::function<QCoro::Task<>(QString action)>;

  QCborMap message;
  // The pane's translation of the message, when it holds one (for any
  // text: the body draws it only while it was made for the current body).
  QPointer<MessageTranslation> translation;
  qint64 conversationId = 0;
  // Every attachment of every displayed message, in list order.
  QList<QCborMap> gallery;
  Session* session = nullptr;
  bool mayManage = false;
  bool mayPost = false;
  bool member = false;
  bool highlighted = false;
  bool mainPane = true;
  bool compact = true;
  bool startsBlock = true;
  QString defaultReaction = QStringLiteral("\U0001F44D");
  QList<QCborMap> readStates;
  std::optional<qint64> threadParentId;
  bool showReceipt = false;
  ActionCallback onAction;
  std::function<void()> onQuote;
  std::function<void(qint64 optionId)> onVote;
};

}  // namespace kivo::features
