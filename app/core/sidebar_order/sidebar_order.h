#pragma once
// The user's arrangement of the desktop sidebar: the order of its entries,
// the entries hidden and the start page. It belongs to the account: it lives
// in the me record under "preferences" → "desktop" ("nav_order",
// "nav_hidden", "start_page") and every change goes to the server with one
// idempotent PUT "/api/v1/me/preferences/desktop" through the order's own
// BusinessWrite. Nothing is applied before the server answers; the reply is
// stored into the session's me record, so the rest of the client (the app
// hub included) sees it at once.
//
// A save that may or may not have reached the server leaves the write
// uncertain: until the same body is sent again (`retry`, or an identical
// arrangement) every other save is dropped and `refresh` stops reading the me
// record. There is no reset.
//
// An older version kept the order locally under the session scope +
// "sidebar-order"; when the server holds no arrangement yet, the restore
// moves it to the server once and deletes the local copy.
//
// A SessionModel: the restore (with any legacy move) starts in the
// constructor and is kept as `ready()`, which every public write awaits.
// `saving` admits one save at a time and silently drops any other.
#include "app_export.h"
#include "core/business/business_write.h"
#include "core/session/session_model.h"

#include <QCborMap>
#include <QCborValue>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <optional>

namespace kivo {

class Session;
class Translations;

class KIVO_APP_EXPORT SidebarOrder : public SessionModel {
  Q_OBJECT
 public:
  static inline const QString kPath = QStringLiteral("/api/v1/me/preferences/desktop");
  static constexpr int kMaxIds = 64;

  // `session` is borrowed.
  explicit SidebarOrder(Session* session, QObject* parent = nullptr);
  ~SidebarOrder() override;

  // ---- The rules (static) ----------------------------------------------
  // Whether `id` may stand in "nav_order" or "nav_hidden":
  // ^[a-z][a-z0-9-]{0,39}$.
  static bool validId(const QString& id);
  // A list read from the server: its texts that are valid ids, first
  // occurrence kept, at most the first 64; empty when not a list.
  static QStringList ids(const QCborValue& value);
  // The default order for a me record: "my-work" always, the other default
  // entries only when their app is allowed.
  static QStringList defaults(const QCborMap& me);
  // The ids the legacy move keeps: "activity", "chat" and the default ids.
  static const QStringList& known();
  // The effective order: the ids of `order` that are default entries (in
  // its sequence, unique), then the other default entries in default order.
  static QStringList resolve(const QStringList& order, const QCborMap& me);
  // `newOrder` (a rearrangement of the ids of `scope`) laid into `saved`:
  // ids outside the scope keep their places, the scope's slots take the new
  // order in sequence, and what is left of it goes at the end.
  static QStringList merge(const QStringList& saved, const QStringList& newOrder, const QStringList& scope);

  // ---- State -----------------------------------------------------------
  QString storageKey() const;

  // As last read from the server.
  QStringList saved() const { return m_order; }
  QStringList hidden() const { return m_hidden; }
  std::optional<QString> startPage() const { return m_startPage; }
  // The session's me record (empty once the session is gone).
  QCborMap me() const;
  // The resolved saved order against the session's me record, without the
  // hidden ids unless asked.
  QStringList resolved(bool includeHidden = false) const;
  // The start page when the visible resolved order holds it.
  std::optional<QString> availableStart() const;
  // The body of the save in flight or left uncertain.
  std::optional<QCborMap> pending() const { return m_pending; }
  bool saving() const { return m_saving; }
  bool uncertain() const { return m_write.uncertain(); }
  // The translation key of the last failure; empty when none.
  const QString& error() const { return m_error; }

  // ---- Operations ------------------------------------------------------
  // Reads the me record again, unless a save is in flight or uncertain.
  void refresh();
  // Saves a new order of the visible entries (the caller moved an entry in
  // `resolved()`); hidden entries keep their saved places.
  QCoro::Task<> arrange(QStringList order);
  // Saves the customise dialog's result: `order` merged over all entries
  // (hidden ones included), or the default order when `reset`.
  QCoro::Task<> configure(QStringList order, QStringList hidden, std::optional<QString> startPage, bool reset);
  // Sends the pending (uncertain or failed) save again, with the same
  // Idempotency-Key while it is uncertain.
  QCoro::Task<> retry();

 private:
  QCoro::Task<> restore();
  // True when the server confirmed it.
  QCoro::Task<bool> save(QStringList order, QStringList hidden, std::optional<QString> startPage);
  void readServer();

  QStringList m_order;
  QStringList m_hidden;
  std::optional<QString> m_startPage;
  BusinessWrite m_write;
  std::optional<QCborMap> m_pending;
  bool m_saving = false;
  QString m_error;
};

namespace sidebar_order {
// The translated title of a sidebar entry (its app title).
KIVO_APP_EXPORT QString sidebarTitle(const QString& id, const Translations& translations);
}  // namespace sidebar_order

}  // namespace kivo
