#include "core/app_hub/app_hub.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/session/session.h"
#include "core/storage/store.h"

#include <QCborArray>

#include <algorithm>

namespace kivo {

namespace app_hub_detail {

bool hasApp(const QList<WorkspaceApp>& apps, const QString& id) {
  return std::any_of(apps.cbegin(), apps.cend(), [&](const WorkspaceApp& a) { return a.id == id; });
}

}  // namespace app_hub_detail

using namespace app_hub_detail;

AppHub::AppHub(Session* session, QObject* parent) : SessionModel(session, parent), m_pins(defaultPins()) {
  startRestore(restore());
}

AppHub::~AppHub() = default;

QStringList AppHub::defaultPins() { return workspace_apps::defaultPins(); }

bool AppHub::validPin(const QString& id) {
  return id == QLatin1String("activity") || workspace_apps::find(id) != nullptr;
}

QString AppHub::storageKey() const { return (m_session ? m_session->scope() : QString()) + QStringLiteral("app-hub"); }

QCborMap AppHub::capabilities() const {
  if (m_capabilities) return *m_capabilities;
  return m_session ? m_session->me() : QCborMap();
}

QList<WorkspaceApp> AppHub::available() const {
  const QCborMap record = capabilities();
  QList<WorkspaceApp> out;
  for (const WorkspaceApp& app : workspace_apps::all())
    if (!workspace_apps::hubExcluded().contains(app.id) && app.allowed(record)) out.append(app);
  return out;
}

QList<WorkspaceApp> AppHub::desktopAvailable() const {
  QList<WorkspaceApp> out = available();
  const QStringList hidden = hiddenSidebar();
  if (hidden.isEmpty()) return out;
  const QCborMap record = capabilities();
  QList<WorkspaceApp> candidates = workspace_apps::all();
  candidates.append(workspace_apps::activity());
  for (const WorkspaceApp& app : candidates)
    if (hidden.contains(app.id) && app.allowed(record) && !hasApp(out, app.id)) out.append(app);
  return out;
}

QStringList AppHub::hiddenSidebar() const {
  if (!m_session) return {};
  const QCborMap desktop =
      JsonValues::obj(JsonValues::obj(m_session->me(), QStringLiteral("preferences")), QStringLiteral("desktop"));
  return JsonValues::texts(desktop, QStringLiteral("nav_hidden"));
}

QCoro::Task<> AppHub::restore() {
  QPointer<AppHub> self(this);
  if (!m_session) co_return;
  const std::shared_ptr<Store> store = m_session->store();
  const QString key = storageKey();
  try {
    const std::optional<QString> text = co_await store->read(key);
    if (!self || disposed() || !text) co_return;
    const std::optional<QCborValue> value = json::decode(text->toUtf8());
    if (!value) throw FormatError(QStringLiteral("apps.error.loadFailed"));
    if (value->isArray()) {
      QStringList pins;
      for (const QCborValue& item : value->toArray()) {
        if (!item.isString()) continue;
        const QString id = item.toString();
        if (validPin(id) && !pins.contains(id)) pins.append(id);
      }
      m_pins = pins;
    }
  } catch (...) {
    if (!self) co_return;
    m_error = QStringLiteral("apps.error.loadFailed");
  }
  notify();
}

QCoro::Task<> AppHub::setPins(QStringList ids) {
  QPointer<AppHub> self(this);
  co_await ready();
  if (!self || !live() || m_saving) co_return;
  const QStringList previous = m_pins;
  QStringList next;
  for (const QString& id : ids)
    if (validPin(id) && !next.contains(id)) next.append(id);
  m_pins = next;
  m_saving = true;
  m_error.clear();
  notify();

  bool failed = false;
  try {
    const QString text = QString::fromUtf8(json::encode(QCborArray::fromStringList(next)));
    QCoro::Task<> write = m_session->trackLocalWrite(m_session->store()->write(storageKey(), text));
    co_await std::move(write);
  } catch (...) {
    failed = true;
  }
  if (!self) co_return;
  if (failed) {
    m_pins = previous;
    m_error = QStringLiteral("apps.error.saveFailed");
  }
  m_saving = false;
  notify();
}

QCoro::Task<> AppHub::toggle(QString id, bool desktop) {
  QPointer<AppHub> self(this);
  co_await ready();
  if (!self || m_saving) co_return;
  if (!hasApp(desktop ? desktopAvailable() : available(), id)) co_return;
  QStringList next = m_pins;
  if (next.contains(id)) {
    next.removeAll(id);
  } else {
    next.append(id);
  }
  QCoro::Task<> pinning = setPins(next);
  co_await std::move(pinning);
}

QCoro::Task<> AppHub::refresh() {
  if (m_refreshing || !live()) co_return;
  QPointer<AppHub> self(this);
  m_refreshing = true;
  m_error.clear();
  notify();

  std::exception_ptr failure;
  QCborMap reply;
  try {
    QCoro::Task<QCborMap> request = m_session->client()->request(QStringLiteral("/api/v1/me"));
    reply = co_await std::move(request);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (live()) {
    if (!failure) {
      if (reply.value(QLatin1String("modules")).isArray() && reply.value(QLatin1String("gates")).isArray()) {
        m_capabilities = reply;
      } else {
        failure = std::make_exception_ptr(FormatError(QStringLiteral("apps.error.refreshFailed")));
      }
    }
    if (failure) {
      try {
        std::rethrow_exception(failure);
      } catch (const ApiException& e) {
        // The server no longer vouches for the user: only apps that need
        // neither module nor gate stay.
        if (e.status() == 401 || e.status() == 403) {
          m_capabilities = QCborMap{{QStringLiteral("modules"), QCborArray()}, {QStringLiteral("gates"), QCborArray()}};
        }
      } catch (...) {
      }
      m_error = api::errorText(failure);
    }
  }
  m_refreshing = false;
  notify();
}

}  // namespace kivo
