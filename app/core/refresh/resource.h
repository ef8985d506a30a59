#pragma once
// One REST path of a session kept fresh on screen: it loads the path, keeps
// the decoded object, polls at an interval chosen by the path, reloads when a
// change notice touches it and tells listeners (`changed`) only when what
// they can see has changed. The chat inbox is polled as a delta against the
// server's cursor; a conversation's message window is kept from its changes
// feed and widened page by page when a gap opens.
#include "app_export.h"

#include <QCborMap>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <kivo/clock.h>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <optional>

#include "core/refresh/resource_update.h"
#include "core/session/session.h"

namespace kivo {

class Session;

struct KIVO_APP_EXPORT ResourceOptions {
  using Interval = std::optional<std::chrono::milliseconds>;
  // Poll and follow notices even when hidden or in the background.
  bool background = false;
  // Warm start from the local cache; load through Session::cached.
  bool cache = false;
  // The chat inbox: after a first full load, read only the changes since the
  // server's cursor.
  bool inboxDelta = false;
  // A conversation's message window ("/messages"), read incrementally.
  bool messageStream = false;
  // Keep at most this many (the newest) entries of "messages".
  std::optional<int> maxMessages;
  std::function<Interval()> pollEvery;  // none: the table of intervals
  std::function<Interval()> throttle;   // spacing of notice-caused reloads
  std::function<std::optional<bool>()> visibleWhen;
};

class KIVO_APP_EXPORT Resource : public QObject {
  Q_OBJECT
 public:
  static constexpr std::chrono::seconds kChangesWindow{300};
  static constexpr std::chrono::seconds kInboxCacheDelay{20};
  static constexpr int kGapPage = 100;

  // Subscribes to the session's notices and ticks, warms from the cache when
  // asked, and starts the first load.
  Resource(Session* session, QString path, ResourceOptions options = {}, QObject* parent = nullptr);
  ~Resource() override;

  const QString& path() const { return m_path; }
  Session* session() const { return m_session; }

  // Completes when the load it started completed; at once when a load is in
  // flight, the resource is disposed or the session is closed.
  QCoro::Task<> reload();
  bool autoRefresh() const;
  bool visible() const { return m_visible; }
  void setVisible(bool visible);
  bool offline() const;
  bool stale() const;
  // A local change shown before the server confirms it.
  void optimistic(const std::function<QCborMap(const QCborMap&)>& transform);
  void dispose();

  const std::optional<QCborMap>& data() const { return m_data; }
  const QString& error() const { return m_error; }
  const QString& errorCode() const { return m_errorCode; }
  bool loading() const { return m_loading; }
  bool alive() const { return m_alive; }
  bool busy() const { return m_busy; }
  bool unreachable() const { return m_unreachable; }
  bool settled() const { return m_settled; }
  std::optional<QString> touchedAt() const { return m_touchedAt; }

  // Merges a message window with a fresh full page (ids ascending, the
  // fresh copy of a message winning) and the gap pages read in between.
  static QCborMap mergeWindow(const QCborMap& old, const QList<QCborArray>& gapPages, const QCborMap& fresh);

 Q_SIGNALS:
  // Listeners: something they can see changed.
  void changed();
  // After every completed load, success or failure.
  void refreshes();

 private:
  void onPoll();
  void onNotice(const ResourceUpdate& update);
  QCoro::Task<> warm();
  QCoro::Task<> load();
  bool canReadChanges() const;
  QCoro::Task<std::optional<QCborMap>> messageChanges(QCborMap data);
  QCoro::Task<QCborMap> inboxChanges(QCborMap data);
  QCoro::Task<QCborMap> fillGapAndMerge(QCborMap old, QCborMap fresh);
  void setData(std::optional<QCborMap> data);
  qint64 sinceLastPollMs() const;
  bool sessionClosed() const;

  QPointer<Session> m_session;
  QString m_path;
  ResourceOptions m_options;
  Clock* m_clock;
  QPointer<Timer> m_cacheTimer;
  std::optional<QCborMap> m_cacheWriteFallback;
  QPointer<Timer> m_throttleTimer;
  bool m_visible = true;
  std::optional<QCborMap> m_data;
  quint64 m_dataVersion = 0;  // bumped whenever `m_data` is replaced
  QString m_error;
  QString m_errorCode;
  bool m_loading = true;
  bool m_alive = true;
  bool m_busy = false;
  bool m_reloadPending = false;
  bool m_unreachable = false;
  bool m_settled = false;
  std::optional<qint64> m_lastPollMs;
  QMetaObject::Connection m_noticeListener;
  QMetaObject::Connection m_pollListener;
  std::optional<QDateTime> m_fullLoadAt;
  std::optional<qint64> m_fullLoadMs;
  std::optional<QString> m_touchedAt;
};

}  // namespace kivo
