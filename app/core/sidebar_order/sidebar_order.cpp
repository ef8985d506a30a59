#include "core/sidebar_order/sidebar_order.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/app_hub/workspace_app.h"
#include "core/i18n/translations.h"
#include "core/session/session.h"
#include "core/storage/store.h"

#include <QCborArray>

namespace kivo {

namespace sidebar_order_detail {

QCborMap desktopPreferences(const QCborMap& me) {
  return JsonValues::obj(JsonValues::obj(me, QStringLiteral("preferences")), QStringLiteral("desktop"));
}

std::optional<QString> startPageOf(const QCborValue& value) {
  if (value.isString()) return value.toString();
  return std::nullopt;
}

}  // namespace sidebar_order_detail

using namespace sidebar_order_detail;

SidebarOrder::SidebarOrder(Session* session, QObject* parent) : SessionModel(session, parent) {
  startRestore(restore());
}

SidebarOrder::~SidebarOrder() = default;

// ---- Rules -------------------------------------------------------------------

bool SidebarOrder::validId(const QString& id) {
  if (id.isEmpty() || id.size() > 40) return false;
  const auto lower = [](QChar c) { return c >= u'a' && c <= u'z'; };
  if (!lower(id.front())) return false;
  for (const QChar c : id)
    if (!lower(c) && !(c >= u'0' && c <= u'9') && c != u'-') return false;
  return true;
}

QStringList SidebarOrder::ids(const QCborValue& value) {
  QStringList out;
  if (!value.isArray()) return out;
  for (const QCborValue& item : value.toArray()) {
    if (out.size() >= kMaxIds) break;
    if (!item.isString()) continue;
    const QString id = item.toString();
    if (validId(id) && !out.contains(id)) out.append(id);
  }
  return out;
}

QStringList SidebarOrder::defaults(const QCborMap& me) {
  QStringList out;
  for (const QString& id : workspace_apps::sidebarDefaults()) {
    if (id == QLatin1String("my-work")) {
      out.append(id);
    } else if (const WorkspaceApp* app = workspace_apps::find(id); app && app->allowed(me)) {
      out.append(id);
    }
  }
  return out;
}

const QStringList& SidebarOrder::known() {
  static const QStringList ids = [] {
    QStringList out{QStringLiteral("activity"), QStringLiteral("chat")};
    for (const QString& id : workspace_apps::sidebarDefaults())
      if (!out.contains(id)) out.append(id);
    return out;
  }();
  return ids;
}

QStringList SidebarOrder::resolve(const QStringList& order, const QCborMap& me) {
  const QStringList entries = defaults(me);
  QStringList out;
  for (const QString& id : order)
    if (entries.contains(id) && !out.contains(id)) out.append(id);
  for (const QString& id : entries)
    if (!out.contains(id)) out.append(id);
  return out;
}

QStringList SidebarOrder::merge(const QStringList& saved, const QStringList& newOrder, const QStringList& scope) {
  QStringList rest = newOrder;
  QStringList out;
  for (const QString& id : saved) {
    if (!scope.contains(id)) {
      out.append(id);
    } else if (!rest.isEmpty()) {
      out.append(rest.takeFirst());
    }
  }
  out.append(rest);
  return out;
}

// ---- State -------------------------------------------------------------------

QString SidebarOrder::storageKey() const {
  return (m_session ? m_session->scope() : QString()) + QStringLiteral("sidebar-order");
}

QCborMap SidebarOrder::me() const { return m_session ? m_session->me() : QCborMap(); }

QStringList SidebarOrder::resolved(bool includeHidden) const {
  QStringList out = resolve(m_order, me());
  if (!includeHidden) out.removeIf([this](const QString& id) { return m_hidden.contains(id); });
  return out;
}

std::optional<QString> SidebarOrder::availableStart() const {
  if (m_startPage && resolved().contains(*m_startPage)) return m_startPage;
  return std::nullopt;
}

void SidebarOrder::readServer() {
  if (!m_session) return;
  const QCborMap desktop = desktopPreferences(m_session->me());
  m_order = ids(desktop.value(QLatin1String("nav_order")));
  m_hidden = ids(desktop.value(QLatin1String("nav_hidden")));
  m_startPage = startPageOf(desktop.value(QLatin1String("start_page")));
}

// ---- Operations --------------------------------------------------------------

void SidebarOrder::refresh() {
  // A refreshed me record must not overwrite a save that is running or may
  // still land on the server.
  if (m_saving || m_write.uncertain()) return;
  readServer();
  notify();
}

QCoro::Task<> SidebarOrder::arrange(QStringList order) {
  QPointer<SidebarOrder> self(this);
  co_await ready();
  if (!self) co_return;
  // Arguments are made before the call: GCC 12 destroys temporaries of a
  // co_await expression twice.
  QCoro::Task<bool> saving = save(merge(m_order, order, resolved()), m_hidden, m_startPage);
  co_await std::move(saving);
}

QCoro::Task<> SidebarOrder::configure(QStringList order, QStringList hidden, std::optional<QString> startPage,
                                      bool reset) {
  QPointer<SidebarOrder> self(this);
  co_await ready();
  if (!self) co_return;
  QCoro::Task<bool> saving = save(reset ? QStringList() : merge(m_order, order, resolved(true)), hidden, startPage);
  co_await std::move(saving);
}

QCoro::Task<> SidebarOrder::retry() {
  QPointer<SidebarOrder> self(this);
  co_await ready();
  if (!self || !m_pending) co_return;
  const QCborMap body = *m_pending;
  QCoro::Task<bool> saving = save(ids(body.value(QLatin1String("nav_order"))),
                                  ids(body.value(QLatin1String("nav_hidden"))),
                                  startPageOf(body.value(QLatin1String("start_page"))));
  const bool saved = co_await std::move(saving);
  if (!self || !saved || !live()) co_return;
  // A legacy order whose move was left pending has now reached the server.
  try {
    QCoro::Task<> removal = m_session->trackLocalWrite(m_session->store()->remove(storageKey()));
    co_await std::move(removal);
  } catch (...) {
    // The key is removed again by the next restore.
  }
}

QCoro::Task<bool> SidebarOrder::save(QStringList order, QStringList hidden, std::optional<QString> startPage) {
  if (!live() || m_saving) co_return false;
  const QCborMap body{{QStringLiteral("nav_order"), QCborArray::fromStringList(order)},
                      {QStringLiteral("nav_hidden"), QCborArray::fromStringList(hidden)},
                      {QStringLiteral("start_page"), startPage ? QCborValue(*startPage) : QCborValue(nullptr)}};
  // While a save is uncertain only the same body may go out again.
  if (m_write.uncertain() && (!m_pending || json::encode(body) != json::encode(*m_pending))) co_return false;

  QPointer<SidebarOrder> self(this);
  const QPointer<Session> session = m_session;
  m_pending = body;
  m_saving = true;
  m_error.clear();
  notify();

  std::exception_ptr failure;
  QCborMap reply;
  try {
    BusinessWriteOptions options;
    options.method = QStringLiteral("PUT");
    options.body = body;
    QCoro::Task<QCborMap> write = m_write.run(*session->client(), kPath, std::move(options));
    reply = co_await std::move(write);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return !failure;
  if (failure) {
    m_error = QStringLiteral("apps.error.saveFailed");
  } else if (live()) {
    // The reply is the arrangement now: a reply without one leaves an empty
    // desktop object, and the defaults apply.
    QCborMap me = session->me();
    QCborMap preferences = JsonValues::obj(me, QStringLiteral("preferences"));
    preferences.insert(QStringLiteral("desktop"), desktopPreferences(reply));
    me.insert(QStringLiteral("preferences"), preferences);
    session->updateMe(me);
    readServer();
    m_pending.reset();
  }
  m_saving = false;
  notify();
  co_return !failure;
}

QCoro::Task<> SidebarOrder::restore() {
  QPointer<SidebarOrder> self(this);
  if (!m_session) co_return;
  readServer();
  const QPointer<Session> session = m_session;
  const std::shared_ptr<Store> store = m_session->store();
  const QString key = storageKey();
  try {
    if (m_order.isEmpty() && m_hidden.isEmpty() && !m_startPage) {
      const std::optional<QString> text = co_await store->read(key);
      if (!self || !live() || !text) co_return;
      const std::optional<QCborValue> value = json::decode(text->toUtf8());
      if (!value) throw FormatError(QStringLiteral("apps.error.loadFailed"));
      QStringList legacy;
      if (value->isArray()) {
        for (const QCborValue& item : value->toArray()) {
          if (!item.isString()) continue;
          const QString id = item.toString();
          if (known().contains(id) && !legacy.contains(id)) legacy.append(id);
        }
      }
      // A failed move keeps the key for the next start or a retry.
      if (!legacy.isEmpty()) {
        QCoro::Task<bool> moving = save(legacy, QStringList(), std::nullopt);
        const bool moved = co_await std::move(moving);
        if (!self || !moved) co_return;
      }
    }
    if (live()) {
      QCoro::Task<> removal = session->trackLocalWrite(store->remove(key));
      co_await std::move(removal);
    }
  } catch (...) {
    if (!self) co_return;
    m_error = QStringLiteral("apps.error.loadFailed");
  }
  if (!self) co_return;
  notify();
}

namespace sidebar_order {

QString sidebarTitle(const QString& id, const Translations& translations) {
  return translations(app_hub::workspaceAppTitleKey(id));
}

}  // namespace sidebar_order

}  // namespace kivo
