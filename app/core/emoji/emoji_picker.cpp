#include "core/emoji/emoji_picker.h"

#include <QCborArray>
#include <QCborValue>
#include <exception>
#include <optional>

#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/api/json.h"
#include "core/session/session.h"
#include "core/storage/store.h"

namespace kivo {

namespace emoji {

QString recentSlug() { return QStringLiteral("recent"); }

QString recentsKey(const QString& scope) { return scope + QStringLiteral("emoji-recents"); }

QList<EmojiCell> shownEntries(const EmojiPickerState& state) {
  QList<EmojiCell> cells;
  const QString query = state.search.trimmed().toLower();
  if (!query.isEmpty()) {
    if (!state.catalogue) return cells;
    for (const EmojiCategory& category : *state.catalogue) {
      for (const EmojiEntry& entry : category.entries) {
        if (!entry.searchText.contains(query)) continue;
        cells.append(EmojiCell{entry.emoji(), entry.tooltip()});
        if (cells.size() == kMaxResults) return cells;
      }
    }
    return cells;
  }
  if (state.category == recentSlug()) {
    cells.reserve(state.recents.size());
    for (const QString& recent : state.recents) cells.append(EmojiCell{recent, recent});
    return cells;
  }
  if (!state.catalogue) return cells;
  for (const EmojiCategory& category : *state.catalogue) {
    if (category.slug != state.category) continue;
    for (const EmojiEntry& entry : category.entries) cells.append(EmojiCell{entry.emoji(), entry.tooltip()});
  }
  return cells;
}

QStringList withRecent(const QStringList& recents, const QString& emoji) {
  QStringList out{emoji};
  for (const QString& recent : recents) {
    if (out.size() == kMaxRecents) break;
    if (recent != emoji) out.append(recent);
  }
  return out;
}

QStringList decodeRecents(const QString& stored) {
  const std::optional<QCborValue> decoded = json::decode(stored.toUtf8());
  if (!decoded || !decoded->isArray()) throw FormatError(QStringLiteral("emoji.recentsUnreadable"));
  QStringList recents;
  for (const QCborValue& value : decoded->toArray()) {
    if (!value.isString()) throw FormatError(QStringLiteral("emoji.recentsUnreadable"));
    recents.append(value.toString());
  }
  return recents;
}

QString encodeRecents(const QStringList& recents) {
  return QString::fromUtf8(json::encode(QCborArray::fromStringList(recents)));
}

}  // namespace emoji

EmojiPicker::EmojiPicker(Session* session, EmojiCatalogueSource* source, QObject* parent)
    : QObject(parent), session_(session), source_(source ? source : EmojiCatalogueSource::shared()) {}

bool EmojiPicker::searching() const { return !state_.search.trimmed().isEmpty(); }

QStringList EmojiPicker::categorySlugs() const {
  QStringList slugs{emoji::recentSlug()};
  if (state_.catalogue) {
    for (const EmojiCategory& category : *state_.catalogue) slugs.append(category.slug);
  }
  return slugs;
}

void EmojiPicker::setSearch(const QString& text) {
  if (disposed_ || state_.search == text) return;
  state_.search = text;
  Q_EMIT changed();
}

void EmojiPicker::selectCategory(const QString& slug) {
  if (disposed_ || state_.category == slug) return;
  state_.category = slug;
  Q_EMIT changed();
}

QCoro::Task<> EmojiPicker::load() {
  if (disposed_) co_return;
  const quint64 generation = ++generation_;
  const QPointer<EmojiPicker> self(this);
  EmojiCatalogueSource* source = source_;
  std::shared_ptr<const EmojiCatalogue> catalogue;
  QStringList recents;
  std::exception_ptr failure;
  try {
    auto reading = source->load();
    catalogue = co_await std::move(reading);
    if (!self || self->disposed_) co_return;
    Session* session = self->session_;
    if (!session) throw KeyedStateError(QStringLiteral("system.session.ended"));
    const std::shared_ptr<Store> store = session->store();
    auto stored = store->read(emoji::recentsKey(session->scope()));
    const std::optional<QString> text = co_await std::move(stored);
    if (text) recents = emoji::decodeRecents(*text);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || self->disposed_ || generation != self->generation_) co_return;
  if (failure) {
    self->state_.error = api::errorText(failure);
  } else {
    self->state_.catalogue = std::move(catalogue);
    self->state_.recents = recents;
    self->state_.category = !recents.isEmpty() || self->state_.catalogue->isEmpty()
                                ? emoji::recentSlug()
                                : self->state_.catalogue->constFirst().slug;
    self->state_.error.clear();
  }
  Q_EMIT self->changed();
}

QCoro::Task<> EmojiPicker::choose(QString emoji) {
  if (disposed_ || choosing_ || emoji.isEmpty()) co_return;
  choosing_ = true;
  const QPointer<EmojiPicker> self(this);
  const QStringList recents = emoji::withRecent(state_.recents, emoji);
  if (Session* session = session_) {
    try {
      auto write = session->store()->write(emoji::recentsKey(session->scope()), emoji::encodeRecents(recents));
      auto tracked = session->trackLocalWrite(std::move(write));
      co_await std::move(tracked);
    } catch (...) {
      // The choice counts even when it cannot be remembered.
    }
  }
  if (!self || self->disposed_) co_return;
  self->state_.recents = recents;
  self->choosing_ = false;
  Q_EMIT self->chosen(emoji);
}

void EmojiPicker::dispose() { disposed_ = true; }

}  // namespace kivo
