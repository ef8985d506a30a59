#pragma once
// The state and rules of the emoji picker: the catalogue and the account's
// recent emoji are loaded when the picker opens (and again on retry), the
// search and the selected category decide which entries show, and choosing
// puts the emoji first in the recent list, stored under the session scope +
// "emoji-recents". The dialog (ui/chat/emoji_picker_view.h) draws it.
#include "app_export.h"
#include "core/emoji/emoji_catalogue.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <memory>

namespace kivo {

class Session;

struct KIVO_APP_EXPORT EmojiPickerState {
  QString search;
  std::shared_ptr<const EmojiCatalogue> catalogue;  // none until loaded
  QStringList recents;                              // newest first
  QString category = QStringLiteral("recent");
  QString error;  // a translation key or a message; empty when none
};

// One cell of the grid.
struct KIVO_APP_EXPORT EmojiCell {
  QString emoji;
  QString tooltip;
  friend bool operator==(const EmojiCell&, const EmojiCell&) = default;
};

namespace emoji {
inline constexpr int kMaxRecents = 32;
inline constexpr int kMaxResults = 300;
KIVO_APP_EXPORT QString recentSlug();
// The store key of an account's recent emoji.
KIVO_APP_EXPORT QString recentsKey(const QString& scope);

// What the grid shows: with a search (trimmed, lower-cased), every entry of
// every category whose search text contains it, in catalogue order, at most
// kMaxResults; else for "recent" the recent emoji (each its own tooltip);
// else the entries of the selected category.
KIVO_APP_EXPORT QList<EmojiCell> shownEntries(const EmojiPickerState& state);
// `emoji` first, then `recents` without it, at most kMaxRecents.
KIVO_APP_EXPORT QStringList withRecent(const QStringList& recents, const QString& emoji);
// The stored recent list: a JSON array of texts. Anything else fails with
// FormatError "emoji.recentsUnreadable".
KIVO_APP_EXPORT QStringList decodeRecents(const QString& stored);
KIVO_APP_EXPORT QString encodeRecents(const QStringList& recents);
}  // namespace emoji

// Lives as long as its dialog is shown (a child of the dialog's content);
// after `dispose` or its end, late loads and writes change nothing.
class KIVO_APP_EXPORT EmojiPicker : public QObject {
  Q_OBJECT
 public:
  // `source` defaults to the application's catalogue.
  explicit EmojiPicker(Session* session, EmojiCatalogueSource* source = nullptr, QObject* parent = nullptr);

  const EmojiPickerState& state() const { return state_; }
  QList<EmojiCell> entries() const { return emoji::shownEntries(state_); }
  bool searching() const;
  // "recent", then every category's slug in catalogue order.
  QStringList categorySlugs() const;

  void setSearch(const QString& text);
  void selectCategory(const QString& slug);

  // Reads the catalogue and the recent list; on success takes both and
  // selects "recent" when it has entries, else the first category, and
  // clears the error; on a failure keeps the lists and sets the error.
  // A newer load supersedes a running one. Never fails.
  QCoro::Task<> load();
  // Puts `emoji` first in the recent list and stores it (a failed write is
  // ignored), then emits `chosen` while still shown. A choice while one
  // is being stored is ignored. Never fails.
  QCoro::Task<> choose(QString emoji);
  void dispose();
  bool disposed() const { return disposed_; }

 Q_SIGNALS:
  void changed();
  void chosen(const QString& emoji);

 private:
  QPointer<Session> session_;
  EmojiCatalogueSource* source_;
  EmojiPickerState state_;
  quint64 generation_ = 0;
  bool choosing_ = false;
  bool disposed_ = false;
};

}  // namespace kivo
