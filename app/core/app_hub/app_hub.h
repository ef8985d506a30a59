#pragma once
// The model behind the app hub: the apps the user pinned (per account, on
// this device only, under the session scope + "app-hub"), the capability
// record (enabled modules and granted gates) that decides which apps the hub
// offers, and which apps it lists in the compact and desktop layouts.
//
// A SessionModel: the restore of the pins starts in the constructor and is
// kept as `ready()`, which every pin operation awaits. One flag per kind of
// work (`saving`, `refreshing`) makes a second call while one runs do
// nothing.
#include "app_export.h"
#include "core/app_hub/workspace_app.h"
#include "core/session/session_model.h"

#include <QCborMap>
#include <QList>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <optional>

namespace kivo {

class Session;

class KIVO_APP_EXPORT AppHub : public SessionModel {
  Q_OBJECT
 public:
  // `session` is borrowed, never closed here.
  explicit AppHub(Session* session, QObject* parent = nullptr);
  ~AppHub() override;

  static QStringList defaultPins();
  // "activity" or an id of the app list (allowed or not).
  static bool validPin(const QString& id);
  // The session scope + "app-hub".
  QString storageKey() const;

  // The record with "modules" and "gates": the session's me record until a
  // refresh replaces it.
  QCborMap capabilities() const;
  const QStringList& pins() const { return m_pins; }
  bool saving() const { return m_saving; }
  bool refreshing() const { return m_refreshing; }
  // A translation key or error text of the last failure; empty when none.
  const QString& error() const { return m_error; }

  // The compact layout's apps: the list in order, without the apps the
  // sidebar and tabs hold, that the capability record admits.
  QList<WorkspaceApp> available() const;
  // `available()` plus the allowed apps (the activity page included) the
  // user hid from the sidebar.
  QList<WorkspaceApp> desktopAvailable() const;
  // The texts of "preferences" → "desktop" → "nav_hidden" of the session's
  // me record.
  QStringList hiddenSidebar() const;

  // Replaces the pins (valid ids, unique, in the given order), shown at
  // once; a failed store write puts the previous pins back and sets
  // "apps.error.saveFailed".
  QCoro::Task<> setPins(QStringList ids);
  // Pins or unpins an app of the layout's list; any other id does nothing.
  QCoro::Task<> toggle(QString id, bool desktop);
  // Re-reads the capability record with GET "/api/v1/me".
  QCoro::Task<> refresh();

 private:
  QCoro::Task<> restore();

  std::optional<QCborMap> m_capabilities;
  QStringList m_pins;
  bool m_saving = false;
  bool m_refreshing = false;
  QString m_error;
};

}  // namespace kivo
