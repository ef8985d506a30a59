#pragma once
// The state behind a documents-library screen: the scope and folder being
// browsed, the search and its place (this folder or everywhere), the sort,
// the pages of the current listing, the selection and the loading, busy and
// error state. It is the only reader of the library listings and the one
// road of the screen's writes: every write waits for no other (a second one
// is refused with "files.error.busy") and is followed by a fresh listing.
// A change notifier: the screen rebuilds on `changed()`.
//
// Full loads are superseded, never cancelled: each takes a new generation
// and only the current generation's reply is used, so the last reload,
// navigation or search wins. Nothing here is persisted.
#include "app_export.h"

#include <QCborMap>
#include <QCborValue>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <optional>

#include "core/library/library_item.h"

namespace kivo {

class Session;

class KIVO_APP_EXPORT FilesController : public QObject {
  Q_OBJECT
 public:
  static constexpr int kPageSize = 200;
  static constexpr int kFindPageSize = 50;
  static constexpr int kMaxReloadLimit = 500;
  static constexpr int kSelectAllCap = 5000;
  static constexpr int kBulkBatch = 100;

  static inline const QString kMine = QStringLiteral("mine");
  static inline const QString kShared = QStringLiteral("shared");
  static inline const QString kStarred = QStringLiteral("starred");
  static inline const QString kRecent = QStringLiteral("recent");
  static inline const QString kRecycle = QStringLiteral("recycle");
  static inline const QString kAll = QStringLiteral("all");
  // Every scope, in the order the screen lists them.
  static const QStringList& scopes();

  // Loads nothing by itself.
  explicit FilesController(Session* session, QObject* parent = nullptr);
  ~FilesController() override;

  // ---- State ----------------------------------------------------------------
  Session* session() const;
  const QString& scope() const { return scope_; }
  const QString& query() const { return query_; }
  // The error text of the last failed load: a translation key or a raw text.
  const QString& error() const { return error_; }
  const std::optional<qint64>& folder() const { return folder_; }
  bool everywhere() const { return everywhere_; }
  const std::optional<QString>& sort() const { return sort_; }
  bool ascending() const { return ascending_; }
  const std::optional<QString>& nextCursor() const { return nextCursor_; }
  // The listing: the first page's reply with the later pages' folders and
  // documents merged in.
  const QCborMap& data() const { return data_; }
  bool loading() const { return loading_; }
  bool loadingMore() const { return loadingMore_; }
  bool busy() const { return busy_; }
  bool disposed() const { return disposed_; }
  quint64 generation() const { return generation_; }
  const QSet<QString>& selection() const { return selection_; }
  bool isSelected(const QString& key) const { return selection_.contains(key); }
  // The remembered parent of a folder in a scope: none when unknown, a
  // contained none for the scope's root.
  std::optional<std::optional<qint64>> parentOf(const QString& scope, qint64 folder) const;

  // The folders of the listing in order, then its documents; built once per
  // change of the listing.
  const QList<LibraryItem>& items() const;
  // The item listed under `key`, or none.
  std::optional<LibraryItem> itemByKey(const QString& key) const;
  // The number of items of the whole listing.
  int total() const;
  bool searchingEverywhere() const { return everywhere_ && !query_.isEmpty(); }
  bool canSeeAll() const;
  bool canCreate() const;
  // The sort the listing is in: the chosen one; else none in "recent" and
  // "recycle", "name" elsewhere.
  std::optional<QString> effectiveSort() const;

  // The listing request (path and form-encoded query) for a page.
  QString url(std::optional<int> limit = std::nullopt, std::optional<QString> cursor = std::nullopt) const;
  // A search-everywhere reply as a listing: hits with their "_location".
  static QCborMap found(const QCborMap& reply);

  // ---- Loading ----------------------------------------------------------------
  QCoro::Task<> reload();
  QCoro::Task<> loadMore(std::optional<int> limit = std::nullopt);
  QCoro::Task<> navigate(QString scope, std::optional<qint64> folder = std::nullopt);
  QCoro::Task<> goUp();
  QCoro::Task<> search(QString text, std::optional<bool> everywhere = std::nullopt);
  QCoro::Task<> setSort(QString key);

  // ---- Selection ----------------------------------------------------------------
  void select(const LibraryItem& item, bool selected);
  void selectOnly(const QStringList& keys);
  // Empties the selection without notifying (the caller notifies).
  void clearSelection() { selection_.clear(); }
  // Loads the remaining pages (up to 5,000 listed items) and selects every
  // listed item.
  QCoro::Task<> selectAll();

  // ---- Writes ------------------------------------------------------------------
  // One write (JSON body when given), then a reload; the reply. Fails with
  // "files.error.busy" while another write runs.
  QCoro::Task<QCborMap> write(QString path, QString method = QStringLiteral("POST"), QCborValue body = {});
  // "star", "unstar", "delete", "move", "restore", "purge" in batches of 100;
  // `folder` is the target of "move" (none for the root).
  QCoro::Task<BulkOutcome> bulk(QString action, QList<LibraryItem> items, std::optional<qint64> folder = std::nullopt);
  QCoro::Task<> star(LibraryItem item);
  QCoro::Task<> trash(LibraryItem item);
  QCoro::Task<> rename(LibraryItem item, QString name);
  QCoro::Task<> restore(LibraryItem item, std::optional<QString> name = std::nullopt);

  // Emits `changed()` unless disposed or the session is closed.
  void notifyChanged();
  // Ends the controller: replies in flight are dropped, nothing notifies.
  void dispose();

 Q_SIGNALS:
  void changed();

 private:
  bool current(quint64 generation) const;
  bool sessionOpen() const;
  QCoro::Task<QCborMap> fetch(QString url);
  void setData(QCborMap data);
  void setStarred(const QString& key, bool starred);
  void dropUnlistedSelection();
  QString parentKey(const QString& scope, qint64 folder) const;

  QPointer<Session> session_;
  QString scope_ = kMine;
  QString query_;
  QString error_;
  std::optional<qint64> folder_;
  bool everywhere_ = false;
  std::optional<QString> sort_;
  bool ascending_ = true;
  std::optional<QString> nextCursor_;
  QHash<QString, std::optional<qint64>> parents_;
  QCborMap data_;
  bool loading_ = false;
  bool loadingMore_ = false;
  bool busy_ = false;
  bool disposed_ = false;
  quint64 generation_ = 0;
  QSet<QString> selection_;
  mutable std::optional<QList<LibraryItem>> items_;
};

}  // namespace kivo
