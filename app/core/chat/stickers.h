#pragma once
// The sticker picker without widgets: the workspace's sticker list (a
// cached resource of "/api/v1/chat/stickers"), the search text, the chosen
// chip and the account's recently sent stickers, stored under the session
// scope + "sticker-recents" as a JSON array of ids, newest first. The
// dialog (features/chat/sticker_picker.h) draws it and closes with the
// record `choose` hands back.
#include "app_export.h"

#include <QCborArray>
#include <QCborMap>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <optional>

namespace kivo {

class Resource;
class Session;

namespace chat::stickers {

inline constexpr int kMaxRecents = 24;
// The chips that are no sticker category.
KIVO_APP_EXPORT QString allCategory();     // ":all"
KIVO_APP_EXPORT QString recentCategory();  // ":recent"
KIVO_APP_EXPORT QString listPath();        // "/api/v1/chat/stickers"

// The store key of an account's recent stickers.
KIVO_APP_EXPORT QString recentsKey(const QString& scope);
// The stored recents: the whole-number entries of a JSON array, in order;
// anything else (no array, unreadable text) gives none.
KIVO_APP_EXPORT QList<qint64> decodeRecents(const QString& stored);
KIVO_APP_EXPORT QString encodeRecents(const QList<qint64>& recents);
// `id` first, then `recents` without it, at most kMaxRecents.
KIVO_APP_EXPORT QList<qint64> withRecent(const QList<qint64>& recents, qint64 id);

// The sticker records of a list reply's "stickers" (entries that are no
// object are left out).
KIVO_APP_EXPORT QList<QCborMap> stickerList(const QCborMap& reply);
// Every distinct non-empty "category", in the order each first occurs.
KIVO_APP_EXPORT QStringList categories(const QList<QCborMap>& stickers);
// The stickers a chip and a search show, in the server's order: the name
// holds `query` (any case; an empty query matches all), and the sticker
// belongs to `category` (":all": every one; ":recent": its id is among
// `recents`; else its "category" equals it).
KIVO_APP_EXPORT QList<QCborMap> filtered(const QList<QCborMap>& stickers, const QString& query,
                                         const QString& category, const QList<qint64>& recents);

}  // namespace chat::stickers

// Lives as long as its dialog; `dispose` (or its end) disposes the resource,
// and late reads of the recents change nothing afterwards.
class KIVO_APP_EXPORT StickerPickerState : public QObject {
  Q_OBJECT
 public:
  explicit StickerPickerState(Session* session, QObject* parent = nullptr);
  ~StickerPickerState() override;

  Resource* resource() const { return resource_; }
  const QString& query() const { return query_; }
  const QString& category() const { return category_; }
  const QList<qint64>& recents() const { return recents_; }

  // The stickers loaded (or cached) last; none before the first answer. A
  // later failure keeps them.
  QList<QCborMap> stickers() const;
  // ":all", ":recent", then the loaded categories.
  QStringList chips() const;
  QList<QCborMap> shown() const;
  // The first load runs and no sticker is there yet.
  bool firstLoad() const;
  // The resource's error text (message key or message); empty when none.
  QString error() const;

  void setQuery(const QString& query);
  void setCategory(const QString& category);
  // Reads the stored recents (see chat::stickers::decodeRecents); a failed
  // read leaves them empty. Never fails.
  QCoro::Task<> loadRecents();
  // Puts the sticker first in the recents and writes them (not awaited; a
  // failed write is ignored); the sticker's record, or none for an id that
  // is not loaded.
  std::optional<QCborMap> choose(qint64 id);
  void dispose();
  bool disposed() const { return disposed_; }

 Q_SIGNALS:
  void changed();

 private:
  void takeList();
  QPointer<Session> session_;
  Resource* resource_ = nullptr;
  QList<QCborMap> stickers_;
  QString query_;
  QString category_;
  QList<qint64> recents_;
  bool disposed_ = false;
};

}  // namespace kivo
