#include "core/chat/stickers.h"

#include <QCborValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <cmath>
#include <exception>
#include <memory>

#include "core/api/json.h"
#include "core/async/detached_task.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"
#include "core/storage/store.h"

namespace kivo {

namespace chat::stickers {

QString allCategory() { return QStringLiteral(":all"); }
QString recentCategory() { return QStringLiteral(":recent"); }
QString listPath() { return QStringLiteral("/api/v1/chat/stickers"); }

QString recentsKey(const QString& scope) { return scope + QStringLiteral("sticker-recents"); }

QList<qint64> decodeRecents(const QString& stored) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !document.isArray()) return {};
  QList<qint64> recents;
  for (const QJsonValue& value : document.array()) {
    if (!value.isDouble()) continue;
    const double number = value.toDouble();
    // Ids are whole numbers within the 53 bits a JSON number holds exactly.
    if (std::trunc(number) != number || std::fabs(number) > 9007199254740992.0) continue;
    recents.append(qint64(number));
  }
  return recents;
}

QString encodeRecents(const QList<qint64>& recents) {
  QCborArray array;
  for (qint64 id : recents) array.append(id);
  return QString::fromUtf8(json::encode(array));
}

QList<qint64> withRecent(const QList<qint64>& recents, qint64 id) {
  QList<qint64> out{id};
  for (qint64 recent : recents) {
    if (out.size() >= kMaxRecents) break;
    if (recent != id) out.append(recent);
  }
  return out;
}

QList<QCborMap> stickerList(const QCborMap& reply) {
  QList<QCborMap> out;
  const QCborArray list = reply.value(QStringLiteral("stickers")).toArray();
  out.reserve(list.size());
  for (const QCborValue& entry : list) {
    if (entry.isMap()) out.append(entry.toMap());
  }
  return out;
}

namespace {

QString stickerCategory(const QCborMap& sticker) {
  const QCborValue value = sticker.value(QStringLiteral("category"));
  return value.isString() ? value.toString() : QString();
}

qint64 stickerId(const QCborMap& sticker) {
  const QCborValue value = sticker.value(QStringLiteral("id"));
  if (value.isInteger()) return value.toInteger();
  if (value.isDouble()) return qint64(value.toDouble());
  return 0;
}

}  // namespace

QStringList categories(const QList<QCborMap>& stickers) {
  QStringList out;
  for (const QCborMap& sticker : stickers) {
    const QString category = stickerCategory(sticker);
    if (!category.isEmpty() && !out.contains(category)) out.append(category);
  }
  return out;
}

QList<QCborMap> filtered(const QList<QCborMap>& stickers, const QString& query, const QString& category,
                         const QList<qint64>& recents) {
  QList<QCborMap> out;
  for (const QCborMap& sticker : stickers) {
    const QCborValue name = sticker.value(QStringLiteral("name"));
    const QString text = name.isString() ? name.toString() : QString();
    if (!query.isEmpty() && !text.contains(query, Qt::CaseInsensitive)) continue;
    if (category == recentCategory()) {
      if (!recents.contains(stickerId(sticker))) continue;
    } else if (category != allCategory() && stickerCategory(sticker) != category) {
      continue;
    }
    out.append(sticker);
  }
  return out;
}

}  // namespace chat::stickers

StickerPickerState::StickerPickerState(Session* session, QObject* parent)
    : QObject(parent), session_(session), category_(chat::stickers::allCategory()) {
  if (session) {
    ResourceOptions options;
    options.cache = true;
    resource_ = new Resource(session, chat::stickers::listPath(), options, this);
    connect(resource_, &Resource::changed, this, &StickerPickerState::takeList);
    connect(resource_, &Resource::refreshes, this, &StickerPickerState::takeList);
    takeList();
  }
}

StickerPickerState::~StickerPickerState() { dispose(); }

void StickerPickerState::takeList() {
  // An answered failure clears the resource's data; the stickers loaded
  // before stay usable in the picker (with the failure in its notice).
  if (!disposed_ && resource_ && resource_->data()) stickers_ = chat::stickers::stickerList(*resource_->data());
  Q_EMIT changed();
}

QList<QCborMap> StickerPickerState::stickers() const { return stickers_; }

QStringList StickerPickerState::chips() const {
  return QStringList{chat::stickers::allCategory(), chat::stickers::recentCategory()} +
         chat::stickers::categories(stickers());
}

QList<QCborMap> StickerPickerState::shown() const {
  return chat::stickers::filtered(stickers(), query_, category_, recents_);
}

bool StickerPickerState::firstLoad() const {
  if (!resource_) return false;
  return resource_->loading() && !resource_->settled() && stickers().isEmpty();
}

QString StickerPickerState::error() const { return resource_ ? resource_->error() : QString(); }

void StickerPickerState::setQuery(const QString& query) {
  if (disposed_ || query_ == query) return;
  query_ = query;
  Q_EMIT changed();
}

void StickerPickerState::setCategory(const QString& category) {
  if (disposed_ || category_ == category) return;
  category_ = category;
  Q_EMIT changed();
}

QCoro::Task<> StickerPickerState::loadRecents() {
  Session* session = session_;
  if (disposed_ || !session) co_return;
  const QPointer<StickerPickerState> self(this);
  std::optional<QString> stored;
  try {
    const std::shared_ptr<Store> store = session->store();
    auto reading = store->read(chat::stickers::recentsKey(session->scope()));
    stored = co_await std::move(reading);
  } catch (...) {
    // Recents that cannot be read are no recents.
  }
  if (!self || self->disposed_ || !stored) co_return;
  self->recents_ = chat::stickers::decodeRecents(*stored);
  Q_EMIT self->changed();
}

std::optional<QCborMap> StickerPickerState::choose(qint64 id) {
  if (disposed_) return std::nullopt;
  std::optional<QCborMap> chosen;
  for (const QCborMap& sticker : stickers()) {
    if (chat::stickers::stickerId(sticker) == id) {
      chosen = sticker;
      break;
    }
  }
  if (!chosen) return std::nullopt;
  recents_ = chat::stickers::withRecent(recents_, id);
  if (Session* session = session_) {
    try {
      auto write = session->store()->write(chat::stickers::recentsKey(session->scope()),
                                           chat::stickers::encodeRecents(recents_));
      async::runDetached(session->trackLocalWrite(std::move(write)));
    } catch (...) {
      // The choice counts even when it cannot be remembered.
    }
  }
  Q_EMIT changed();
  return chosen;
}

void StickerPickerState::dispose() {
  if (disposed_) return;
  disposed_ = true;
  if (resource_) resource_->dispose();
}

}  // namespace kivo
