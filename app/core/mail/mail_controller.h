#pragma once
// The state behind the mail screen of one signed-in session: the mail rail
// (mailboxes, folders, unified roles), the current view and its loaded
// page, the search and filter settings, the multiple selection and the
// message open in the reader. It runs the reads that fill them (through the
// session's offline mail store, so the last known mail stays readable while
// the server cannot be reached) and the writes on messages, and emits
// `changed()` whenever anything a listener shows has changed.
//
// Views: "" (nothing chosen yet), "role:" + role (the unified folder of that
// role across all mailboxes), "folder:" + folder id, "snoozed", "drafts"
// (server drafts with the local ones) and "outbox" (the server outbox with
// the locally queued sends). The role, folder and snoozed views are the
// message views: only they allow selection, flags, moves and snoozing.
//
// Every operation runs on the UI thread. Three generation counters let the
// latest list load, reader change and rail refresh win; a reply arriving
// after a newer one started, or after `dispose`, is dropped.
#include "app_export.h"

#include <QCborMap>
#include <QCborValue>
#include <QDateTime>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <optional>

#include "core/api/error_text.h"

namespace kivo {

class Session;

class KIVO_APP_EXPORT MailController : public QObject {
  Q_OBJECT
 public:
  static inline const QString kBase = QStringLiteral("/api/v1/mail");
  static inline const QString kRailPath = QStringLiteral("/api/v1/mail/rail");
  // Ids per request of a batch write.
  static constexpr int kBatchSize = 200;
  // Limit of one read of the mail API.
  static constexpr std::chrono::seconds kReadTimeout{30};
  // A housekeeping pass refreshes only when more than 29 whole seconds have
  // passed since the latest refresh began.
  static constexpr qint64 kRefreshSpacingSeconds = 30;

  // Starts the warm start from the offline copies (not awaited) and follows
  // the session's housekeeping passes (`Session::updates`). `visible` tells
  // whether the mail screen is shown.
  MailController(Session* session, std::function<bool()> visible, QObject* parent = nullptr);
  ~MailController() override;

  MailController(const MailController&) = delete;
  MailController& operator=(const MailController&) = delete;

  // ---- State ---------------------------------------------------------------
  Session* session() const { return m_session; }
  QDateTime lastRefresh() const { return m_lastRefresh; }
  // The last reply of the rail, possibly an offline copy ("_offline").
  const QCborMap& rail() const { return m_rail; }
  // The current view's list reply (or merged pages), possibly offline.
  const QCborMap& page() const { return m_page; }
  // The message shown in the reader.
  const std::optional<QCborMap>& reader() const { return m_reader; }
  // The session's local drafts, loaded for the drafts and outbox views.
  const QList<QCborMap>& localDrafts() const { return m_localDrafts; }
  const QString& view() const { return m_view; }
  const QString& query() const { return m_query; }
  const QString& bucket() const { return m_bucket; }
  const QString& range() const { return m_range; }
  const QString& quickFilter() const { return m_quickFilter; }
  // Failure or refusal texts of the list and of actions (keys or raw texts),
  // one per line; show them with `mail::mailMessage`.
  const QString& error() const { return m_error; }
  const QString& readerError() const { return m_readerError; }
  // "mail.cacheFailed" after a reply could not be saved offline, else empty.
  const QString& cacheNotice() const { return m_cacheNotice; }
  int accessGeneration() const { return m_accessGeneration; }
  bool loading() const { return m_loading; }
  bool readerLoading() const { return m_readerLoading; }
  bool busy() const { return m_busy; }
  bool disposed() const { return m_disposed; }
  quint64 listGeneration() const { return m_listGeneration; }
  quint64 readerGeneration() const { return m_readerGeneration; }
  quint64 refreshGeneration() const { return m_refreshGeneration; }
  const std::optional<qint64>& openId() const { return m_openId; }
  // Selected message ids in the order they were added.
  const QList<qint64>& selected() const { return m_selected; }
  bool selectionMode() const { return m_selectionMode; }

  // ---- Derived values (computed on each call) --------------------------------
  QList<QCborMap> mailboxes() const;
  // Every folder of every mailbox in rail order, each with "mailbox_id" set
  // to its mailbox's id.
  QList<QCborMap> folders() const;
  // The folder of a "folder:" view; an empty object otherwise.
  QCborMap folder() const;
  std::optional<qint64> mailboxId() const;
  bool isInbox() const;
  bool isMessages() const;
  bool isSnoozed() const;
  // The rows of the loaded page: its "drafts", "outbox" or "messages".
  QList<QCborMap> entries() const;
  bool readerOffline() const;
  // The rail or the page is an offline copy: writes are refused.
  bool offline() const;
  // The rail's mailbox with that id, or an empty object.
  QCborMap mailbox(qint64 id) const;
  // The title of the current view (`t` defaults to i18n::text).
  QString title(api::TextLookup t = nullptr) const;
  // The API path of the current view's list for page `page`.
  QString listPath(int page) const;

  // ---- Operations ----------------------------------------------------------
  // Emits `changed()` unless disposed or the session is closed; for other
  // owners that changed a message shown here.
  void notify();
  // Closes the reader (without notifying).
  void clearReader();
  QCoro::Task<> open(QCborMap message);
  // Marks the message seen on the server, then in the reader and the page.
  // Fails with the request's failure. Does not notify.
  QCoro::Task<> markOpened(QCborMap message);
  // A read of a mail API path through the offline store: the reply (saved
  // offline), or on a connection failure the saved copy ("_offline").
  QCoro::Task<QCborMap> cachedGet(QString path);
  QCoro::Task<> navigate(QString view);
  QCoro::Task<> load(bool more = false);
  // The saved messages of the offline store that belong to the current view.
  QCoro::Task<QCborMap> savedMessages();
  QCoro::Task<> search(QString text, std::optional<QString> range = std::nullopt);
  void setSelectionMode(bool on);
  void selectLoaded(bool all);
  // One write to kBase + "/" + path, then a refresh.
  QCoro::Task<> mutate(QString path, QCborValue body = QCborValue(), QString method = QStringLiteral("POST"));
  // A write for many ids in requests of kBatchSize ids, then a refresh; true
  // when everything was accepted.
  QCoro::Task<bool> batch(QString path, QList<qint64> ids, QCborMap body);
  QCoro::Task<> flags(QList<qint64> ids, std::optional<bool> flagged, std::optional<bool> seen);
  QCoro::Task<> warm();
  QCoro::Task<> refresh();
  QCoro::Task<> sync();
  void dispose();

  // List actions.
  void toggleSelection(qint64 id);
  QCoro::Task<> setQuickFilter(QString value);
  QCoro::Task<> filter(QString bucket);
  QCoro::Task<> moveRole(QList<qint64> ids, QString role);
  // None wakes the messages.
  QCoro::Task<> snooze(QList<qint64> ids, std::optional<QDateTime> until);

 Q_SIGNALS:
  void changed();

 private:
  bool live() const;
  void onHousekeeping();
  QString entriesKey() const;
  void pruneSelection();
  QCoro::Task<QList<QCborMap>> readLocalDrafts();
  QCoro::Task<QCborMap> cachedGetRun(QString path);

  QPointer<Session> m_session;
  std::function<bool()> m_visible;
  QMetaObject::Connection m_updates;
  QDateTime m_lastRefresh;
  QCborMap m_rail;
  QCborMap m_page;
  std::optional<QCborMap> m_reader;
  QList<QCborMap> m_localDrafts;
  QString m_view;
  QString m_query;
  QString m_bucket = QStringLiteral("focused");
  QString m_range = QStringLiteral("view");
  QString m_quickFilter;
  QString m_error;
  QString m_readerError;
  QString m_cacheNotice;
  int m_accessGeneration = 0;
  bool m_loading = false;
  bool m_readerLoading = false;
  bool m_busy = false;
  bool m_disposed = false;
  quint64 m_listGeneration = 0;
  quint64 m_readerGeneration = 0;
  quint64 m_refreshGeneration = 0;
  std::optional<qint64> m_openId;
  QList<qint64> m_selected;
  bool m_selectionMode = false;
};

namespace mail {

// The label of a unified role: the text of "mail.role." + role when the
// translations have it, else the built-in English name, else the role.
KIVO_APP_EXPORT QString mailRoleLabel(const QString& role, api::TextLookup t = nullptr);
// Recipients as one line: a text, a {name, email} object, or a list of
// either; "Name <email>" or the address, empty ones dropped, joined by ", ".
KIVO_APP_EXPORT QString mailAddresses(const QCborValue& value);
// Each line of a multi-line message translated when it is a key.
KIVO_APP_EXPORT QString mailMessage(const QString& text, api::TextLookup t = nullptr);

}  // namespace mail

}  // namespace kivo
