#include "core/mail/mail_controller.h"

#include <QCborArray>
#include <QHash>
#include <QLoggingCategory>
#include <QStringList>
#include <QUrl>
#include <exception>
#include <kivo/clock.h>
#include <utility>

#include "core/api/api_client.h"
#include "core/async/detached_task.h"
#include "core/api/api_exception.h"
#include "core/api/json_values.h"
#include "core/i18n/text.h"
#include "core/mail/mail_draft_store.h"
#include "core/mail/mail_errors.h"
#include "core/mail/mail_outbox.h"
#include "core/mail/offline_mail_store.h"
#include "core/session/session.h"

Q_LOGGING_CATEGORY(lcMailController, "kivo.mail.controller")

namespace kivo {

namespace mail_controller_detail {

const QString kOffline = QStringLiteral("_offline");
const QString kSavedAt = QStringLiteral("_saved_at");
const QString kMessages = QStringLiteral("messages");
const QString kId = QStringLiteral("id");
const QString kRolePrefix = QStringLiteral("role:");
const QString kFolderPrefix = QStringLiteral("folder:");
const QString kSnoozed = QStringLiteral("snoozed");
const QString kDrafts = QStringLiteral("drafts");
const QString kOutbox = QStringLiteral("outbox");
const QString kConnectToUpdate = QStringLiteral("mail.connectToUpdate");

QString lookupText(api::TextLookup t, const QString& key) { return t ? t(key) : i18n::text(key); }

// One query component: letters, digits and "-._~" as they are, a space as
// "+", everything else as UTF-8 percent escapes.
QString formComponent(const QString& text) {
  QByteArray encoded = QUrl::toPercentEncoding(text, QByteArrayLiteral(" "));
  encoded.replace(' ', '+');
  return QString::fromLatin1(encoded);
}

// A name from the server used as one path segment: escaped, so that it can
// never add segments or a query to the path.
QString pathSegment(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

int failureStatus(const std::exception_ptr& failure) {
  const std::optional<ApiException> e = ApiException::of(failure);
  return e ? e->status() : -1;
}

bool accessLost(int status) { return status == 401 || status == 403; }

// "address: message" for each refused row of a write reply.
QStringList refusedLines(const QCborMap& reply) {
  QStringList lines;
  for (const QCborMap& row : JsonValues::list(reply, QStringLiteral("refused")))
    lines.append(JsonValues::text(row, QStringLiteral("address")) + QStringLiteral(": ") +
                 JsonValues::text(row, QStringLiteral("message")));
  return lines;
}

QCborArray idArray(const QList<qint64>& ids) {
  QCborArray array;
  for (qint64 id : ids) array.append(id);
  return array;
}

// The text entries of the rail's unified roles.
QStringList railRoles(const QCborMap& rail) {
  return JsonValues::texts(JsonValues::obj(rail, QStringLiteral("unified")), QStringLiteral("roles"));
}

// A failure thrown by a read whose reply came after the controller went, the
// session closed or access to mail was found lost meanwhile.
ApiException accessChanged() {
  return ApiException(403, QStringLiteral("access_changed"), QStringLiteral("mail.accessChanged"));
}

}  // namespace mail_controller_detail

namespace mcd = mail_controller_detail;

MailController::MailController(Session* session, std::function<bool()> visible, QObject* parent)
    : QObject(parent), m_session(session), m_visible(std::move(visible)) {
  m_lastRefresh = session ? session->clock()->now() : QDateTime::currentDateTimeUtc();
  if (session) m_updates = connect(session, &Session::updates, this, [this] { onHousekeeping(); });
  async::runDetached(warm());
}

MailController::~MailController() {
  m_disposed = true;
  disconnect(m_updates);
}

bool MailController::live() const { return !m_disposed && m_session && !m_session->isClosed(); }

void MailController::notify() {
  if (live()) Q_EMIT changed();
}

void MailController::onHousekeeping() {
  if (!live() || !m_session->foreground() || !m_visible || !m_visible()) return;
  if (m_lastRefresh.secsTo(m_session->clock()->now()) < kRefreshSpacingSeconds) return;
  if (m_loading || m_busy) return;
  async::runDetached(refresh());
}

// ---- Derived values -----------------------------------------------------------

QList<QCborMap> MailController::mailboxes() const { return JsonValues::list(m_rail, QStringLiteral("mailboxes")); }

QList<QCborMap> MailController::folders() const {
  QList<QCborMap> result;
  for (const QCborMap& box : mailboxes()) {
    const qint64 boxId = JsonValues::parseWhole(JsonValues::text(box, mcd::kId)).value_or(0);
    for (QCborMap folder : JsonValues::list(box, QStringLiteral("folders"))) {
      folder.insert(QStringLiteral("mailbox_id"), boxId);
      result.append(std::move(folder));
    }
  }
  return result;
}

QCborMap MailController::folder() const {
  if (!m_view.startsWith(mcd::kFolderPrefix)) return {};
  for (const QCborMap& f : folders())
    if (mcd::kFolderPrefix + JsonValues::text(f, mcd::kId) == m_view) return f;
  return {};
}

std::optional<qint64> MailController::mailboxId() const {
  const QCborMap f = folder();
  if (f.isEmpty()) return std::nullopt;
  return JsonValues::number(f, QStringLiteral("mailbox_id"));
}

bool MailController::isInbox() const {
  return m_view == QLatin1StringView("role:inbox") ||
         JsonValues::text(folder(), QStringLiteral("role")) == QLatin1StringView("inbox");
}

bool MailController::isMessages() const {
  return m_view.startsWith(mcd::kRolePrefix) || m_view.startsWith(mcd::kFolderPrefix) || m_view == mcd::kSnoozed;
}

bool MailController::isSnoozed() const { return m_view == mcd::kSnoozed; }

QString MailController::entriesKey() const {
  if (m_view == mcd::kDrafts) return mcd::kDrafts;
  if (m_view == mcd::kOutbox) return mcd::kOutbox;
  return mcd::kMessages;
}

QList<QCborMap> MailController::entries() const { return JsonValues::list(m_page, entriesKey()); }

bool MailController::readerOffline() const { return m_reader && JsonValues::flag(*m_reader, mcd::kOffline); }

bool MailController::offline() const {
  return JsonValues::flag(m_rail, mcd::kOffline) || JsonValues::flag(m_page, mcd::kOffline);
}

QCborMap MailController::mailbox(qint64 id) const {
  for (const QCborMap& box : mailboxes())
    if (JsonValues::number(box, mcd::kId) == id) return box;
  return {};
}

QString MailController::title(api::TextLookup t) const {
  if (m_view == mcd::kDrafts) return mcd::lookupText(t, QStringLiteral("mail.drafts"));
  if (m_view == mcd::kSnoozed) return mcd::lookupText(t, QStringLiteral("mail.snooze.title"));
  if (m_view == mcd::kOutbox) return mcd::lookupText(t, QStringLiteral("mail.outbox"));
  if (m_view.startsWith(mcd::kRolePrefix)) return mail::mailRoleLabel(m_view.mid(mcd::kRolePrefix.size()), t);
  const QString name = JsonValues::text(folder(), QStringLiteral("display_name"));
  return name.isEmpty() ? mcd::lookupText(t, QStringLiteral("mail.title")) : name;
}

QString MailController::listPath(int page) const {
  if (m_view == mcd::kDrafts) return kBase + QStringLiteral("/drafts");
  if (m_view == mcd::kOutbox) return kBase + QStringLiteral("/outbox");
  if (m_view == mcd::kSnoozed) return kBase + QStringLiteral("/snoozed?page=") + QString::number(page);

  QList<std::pair<QString, QString>> params{{QStringLiteral("page"), QString::number(page)}};
  if (!m_query.isEmpty()) params.append({QStringLiteral("q"), m_query});
  if (isInbox()) params.append({QStringLiteral("bucket"), m_bucket});
  if (!m_quickFilter.isEmpty()) params.append({QStringLiteral("filter"), m_quickFilter});

  QString path;
  const std::optional<qint64> box = mailboxId();
  if (!m_query.isEmpty() && box && m_range != QLatin1StringView("view")) {
    path = kBase + QStringLiteral("/mailboxes/") + QString::number(*box) + QStringLiteral("/search");
    params.removeIf([](const std::pair<QString, QString>& p) { return p.first == QLatin1StringView("bucket"); });
    if (m_range == QLatin1StringView("server")) params.append({QStringLiteral("scope"), QStringLiteral("server")});
  } else if (m_view.startsWith(mcd::kRolePrefix)) {
    path = kBase + QStringLiteral("/unified/") + mcd::pathSegment(m_view.mid(mcd::kRolePrefix.size())) +
           QStringLiteral("/messages");
  } else {
    path = kBase + QStringLiteral("/folders/") + QString::number(JsonValues::number(folder(), mcd::kId)) +
           QStringLiteral("/messages");
  }
  QStringList pairs;
  for (const auto& [key, value] : params) pairs.append(mcd::formComponent(key) + u'=' + mcd::formComponent(value));
  return path + u'?' + pairs.join(u'&');
}

// ---- Reader ---------------------------------------------------------------

void MailController::clearReader() {
  ++m_readerGeneration;
  m_openId.reset();
  m_reader.reset();
  m_readerError.clear();
  m_readerLoading = false;
}

QCoro::Task<> MailController::open(QCborMap message) {
  QPointer<MailController> self(this);
  const quint64 mine = ++m_readerGeneration;
  const qint64 id = JsonValues::number(message, mcd::kId);
  m_openId = id;
  m_reader.reset();
  m_readerError.clear();
  m_readerLoading = true;
  notify();

  std::exception_ptr failure;
  try {
    auto read = cachedGet(kBase + QStringLiteral("/messages/") + QString::number(id));
    const QCborMap reply = co_await std::move(read);
    if (!self || m_disposed || mine != m_readerGeneration) co_return;
    QCborMap shown = JsonValues::obj(reply, QStringLiteral("message"));
    if (JsonValues::flag(reply, mcd::kOffline)) {
      shown.insert(mcd::kOffline, true);
      shown.insert(mcd::kSavedAt, reply.value(mcd::kSavedAt));
    }
    m_reader = shown;
    if (!JsonValues::flag(shown, mcd::kOffline) && !JsonValues::flag(shown, QStringLiteral("is_seen"))) {
      auto mark = markOpened(shown);
      co_await std::move(mark);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || m_disposed || mine != m_readerGeneration) co_return;
  if (failure) {
    m_readerError = api::errorText(failure);
    const int status = mcd::failureStatus(failure);
    if (mcd::accessLost(status) || status == 404) m_reader.reset();
  }
  m_readerLoading = false;
  notify();
}

QCoro::Task<> MailController::markOpened(QCborMap message) {
  if (JsonValues::flag(message, QStringLiteral("is_seen")) || JsonValues::flag(message, mcd::kOffline)) co_return;
  if (!m_session) throw ApiException::closedClient();
  QPointer<MailController> self(this);
  const qint64 id = JsonValues::number(message, mcd::kId);
  const QCborMap body{{QStringLiteral("folder_id"), JsonValues::number(message, QStringLiteral("folder_id"))},
                      {QStringLiteral("ids"), QCborArray{id}}};
  auto request = m_session->client()->request(kBase + QStringLiteral("/messages/opened"), QStringLiteral("POST"), body);
  co_await std::move(request);
  if (!self || m_disposed) co_return;
  if (m_reader && JsonValues::number(*m_reader, mcd::kId) == id) m_reader->insert(QStringLiteral("is_seen"), true);
  const QString key = entriesKey();
  QCborArray rows;
  for (QCborMap row : entries()) {
    if (JsonValues::parseWhole(JsonValues::text(row, mcd::kId)).value_or(0) == id)
      row.insert(QStringLiteral("is_seen"), true);
    rows.append(row);
  }
  if (m_page.contains(key)) m_page.insert(key, rows);
}

// ---- Reads ------------------------------------------------------------------

QCoro::Task<QCborMap> MailController::cachedGet(QString path) {
  QPointer<MailController> self(this);
  const int generation = m_accessGeneration;
  QPointer<Session> session = m_session;
  if (!session) throw ApiException::closedClient();
  QPointer<OfflineMailStore> store = session->offlineMail();

  std::exception_ptr failure;
  // A reply this controller drops is no answer of the server: it neither
  // withdraws access nor removes a saved copy (the controller may be going
  // away, and whoever found access lost has cleared the store already).
  bool dropped = false;
  try {
    auto request = session->client()->request(path, QStringLiteral("GET"), QCborValue(), QString(),
                                              std::chrono::duration_cast<std::chrono::milliseconds>(kReadTimeout));
    QCborMap reply = co_await std::move(request);
    if (!self || m_disposed || !session || session->isClosed() || generation != m_accessGeneration) {
      dropped = true;
      throw mcd::accessChanged();
    }
    if (store) {
      bool saved = true;
      try {
        auto save = store->save(path, reply);
        co_await std::move(save);
      } catch (const std::exception& e) {
        qCWarning(lcMailController) << "Saving a mail reply offline failed:" << e.what();
        saved = false;
      }
      if (self) m_cacheNotice = saved ? QString() : QStringLiteral("mail.cacheFailed");
    }
    co_return reply;
  } catch (...) {
    failure = std::current_exception();
  }

  const int status = mcd::failureStatus(failure);
  if (!dropped && mcd::accessLost(status)) {
    if (self) ++m_accessGeneration;
    if (store) {
      try {
        auto clear = store->clear();
        co_await std::move(clear);
      } catch (const std::exception& e) {
        qCWarning(lcMailController) << "Clearing the offline mail failed:" << e.what();
      }
    }
  } else if (!dropped && status == 404 && store) {
    try {
      auto remove = store->remove(path);
      co_await std::move(remove);
    } catch (const std::exception& e) {
      qCWarning(lcMailController) << "Removing an offline mail copy failed:" << e.what();
    }
  }
  if (self && !m_disposed && session && !session->isClosed() && generation == m_accessGeneration && store &&
      mail::isConnectionFailure(failure)) {
    std::optional<QCborMap> copy;
    try {
      auto read = store->read(path);
      copy = co_await std::move(read);
    } catch (const std::exception& e) {
      qCWarning(lcMailController) << "Reading an offline mail copy failed:" << e.what();
    }
    if (copy) co_return *copy;
  }
  std::rethrow_exception(failure);
}

QCoro::Task<QList<QCborMap>> MailController::readLocalDrafts() {
  if (!m_session) co_return QList<QCborMap>{};
  MailDraftStore* drafts = m_session->mailDrafts();
  if (!drafts) co_return QList<QCborMap>{};
  auto list = drafts->list();
  co_return co_await std::move(list);
}

void MailController::pruneSelection() {
  QSet<qint64> present;
  for (const QCborMap& row : entries()) present.insert(JsonValues::number(row, mcd::kId));
  m_selected.removeIf([&present](qint64 id) { return !present.contains(id); });
}

QCoro::Task<> MailController::load(bool more) {
  if (m_view.isEmpty()) co_return;
  QPointer<MailController> self(this);
  const quint64 mine = ++m_listGeneration;
  const QCborMap before = m_page;
  m_loading = true;
  m_error.clear();
  notify();

  const bool withDrafts = m_view == mcd::kDrafts || m_view == mcd::kOutbox;
  const int pageNumber = more ? int(JsonValues::number(before, QStringLiteral("page"))) + 1 : 1;
  std::exception_ptr failure;
  try {
    auto read = cachedGet(listPath(pageNumber));
    QCborMap reply = co_await std::move(read);
    QList<QCborMap> drafts;
    if (withDrafts && self) {
      auto list = readLocalDrafts();
      drafts = co_await std::move(list);
    }
    if (!self || m_disposed || mine != m_listGeneration) co_return;
    if (more) {
      QCborArray rows = before.value(mcd::kMessages).isArray() ? before.value(mcd::kMessages).toArray() : QCborArray();
      const QCborValue added = reply.value(mcd::kMessages);
      if (added.isArray())
        for (const QCborValue& row : added.toArray()) rows.append(row);
      reply.insert(mcd::kMessages, rows);
    }
    m_page = reply;
    m_localDrafts = drafts;
    pruneSelection();
  } catch (...) {
    failure = std::current_exception();
  }

  if (failure) {
    if (!self || m_disposed || mine != m_listGeneration) co_return;
    m_error = api::errorText(failure);
    const int status = mcd::failureStatus(failure);
    if (mail::isConnectionFailure(failure)) {
      QCborMap rail = m_rail;
      rail.insert(mcd::kOffline, true);
      m_rail = rail;
      QCborMap fallback{{mcd::kOffline, true}};
      if (isMessages()) {
        try {
          auto saved = savedMessages();
          fallback = co_await std::move(saved);
        } catch (const std::exception& e) {
          qCWarning(lcMailController) << "Searching the offline mail failed:" << e.what();
        }
        if (!self || m_disposed || mine != m_listGeneration) co_return;
      }
      m_page = fallback;
      pruneSelection();
      m_error.clear();
    } else if (!more) {
      m_page = QCborMap();
      m_selected.clear();
      m_selectionMode = false;
    }
    if (withDrafts) {
      QList<QCborMap> drafts;
      try {
        auto list = readLocalDrafts();
        drafts = co_await std::move(list);
      } catch (const std::exception& e) {
        qCWarning(lcMailController) << "Reading the local drafts failed:" << e.what();
      }
      if (!self || m_disposed || mine != m_listGeneration) co_return;
      m_localDrafts = drafts;
    }
    if (mcd::accessLost(status) || status == 404) clearReader();
    if (mcd::accessLost(status)) {
      m_rail = QCborMap();
      m_page = QCborMap();
      m_localDrafts.clear();
    }
  }

  if (!self || m_disposed || mine != m_listGeneration) co_return;
  m_loading = false;
  notify();
}

QCoro::Task<QCborMap> MailController::savedMessages() {
  QList<QCborMap> saved;
  if (m_session) {
    if (OfflineMailStore* store = m_session->offlineMail()) {
      QPointer<MailController> self(this);
      auto all = store->messages();
      saved = co_await std::move(all);
      if (!self) co_return QCborMap();
    }
  }
  // Folder id → role, of every folder of the rail.
  QHash<qint64, QString> roles;
  for (const QCborMap& f : folders())
    roles.insert(JsonValues::number(f, mcd::kId), JsonValues::text(f, QStringLiteral("role")));
  const bool roleView = m_view.startsWith(mcd::kRolePrefix);
  const bool folderView = m_view.startsWith(mcd::kFolderPrefix);
  const bool snoozed = isSnoozed();
  const QString role = roleView ? m_view.mid(mcd::kRolePrefix.size()) : QString();
  const qint64 folderId = JsonValues::number(folder(), mcd::kId);
  const std::optional<qint64> box = mailboxId();
  const bool byFolder = folderView && (m_range == QLatin1StringView("view") || m_query.isEmpty());
  const bool byMailbox = folderView && m_range != QLatin1StringView("view");
  const bool byBucket = !snoozed && isInbox() && (m_query.isEmpty() || !box || m_range == QLatin1StringView("view"));
  const QString needle = m_query.toLower();

  QCborArray kept;
  for (const QCborMap& message : saved) {
    const qint64 messageFolder = JsonValues::number(message, QStringLiteral("folder_id"));
    const auto folderRole = roles.constFind(messageFolder);
    if (folderRole == roles.cend()) continue;
    if (!snoozed) {
      if (roleView && *folderRole != role) continue;
      if (byFolder && messageFolder != folderId) continue;
      if (byMailbox && JsonValues::number(message, QStringLiteral("mailbox_id")) != box.value_or(0)) continue;
      if (byBucket && JsonValues::text(message, QStringLiteral("bucket"), QStringLiteral("focused")) != m_bucket)
        continue;
    }
    if (!needle.isEmpty()) {
      const QString haystack =
          QStringList{JsonValues::text(message, QStringLiteral("subject")),
                      JsonValues::text(message, QStringLiteral("from_name")),
                      JsonValues::text(message, QStringLiteral("from_email")),
                      JsonValues::text(message, QStringLiteral("snippet")),
                      JsonValues::text(message, QStringLiteral("body_text"))}
              .join(u' ')
              .toLower();
      if (!haystack.contains(needle)) continue;
    }
    kept.append(message);
  }
  co_return QCborMap{{mcd::kMessages, kept},
                     {QStringLiteral("page"), 1},
                     {QStringLiteral("has_more"), false},
                     {mcd::kOffline, true},
                     {QStringLiteral("_saved_search"), true}};
}

// ---- Navigation and selection -------------------------------------------------

QCoro::Task<> MailController::navigate(QString view) {
  m_view = view;
  m_query.clear();
  m_bucket = QStringLiteral("focused");
  m_quickFilter.clear();
  m_range = QStringLiteral("view");
  m_selected.clear();
  m_selectionMode = false;
  clearReader();
  m_page = QCborMap();
  auto task = load();
  co_await std::move(task);
}

QCoro::Task<> MailController::search(QString text, std::optional<QString> range) {
  m_query = text.trimmed();
  if (range) m_range = *range;
  m_selected.clear();
  m_selectionMode = false;
  clearReader();
  auto task = load();
  co_await std::move(task);
}

void MailController::setSelectionMode(bool on) {
  if (m_busy || m_loading) return;
  m_selectionMode = on;
  if (!on) m_selected.clear();
  notify();
}

void MailController::selectLoaded(bool all) {
  if (m_busy || m_loading || !isMessages()) return;
  m_selectionMode = true;
  if (all) {
    for (const QCborMap& row : entries()) {
      const qint64 id = JsonValues::number(row, mcd::kId);
      if (!m_selected.contains(id)) m_selected.append(id);
    }
  } else {
    m_selected.clear();
  }
  notify();
}

void MailController::toggleSelection(qint64 id) {
  if (m_busy || m_loading || !isMessages()) return;
  bool loaded = false;
  for (const QCborMap& row : entries())
    if (JsonValues::number(row, mcd::kId) == id) loaded = true;
  if (!loaded) return;
  m_selectionMode = true;
  if (m_selected.contains(id))
    m_selected.removeAll(id);
  else
    m_selected.append(id);
  notify();
}

QCoro::Task<> MailController::setQuickFilter(QString value) {
  m_quickFilter = m_quickFilter == value ? QString() : value;
  m_selected.clear();
  m_selectionMode = false;
  clearReader();
  auto task = load();
  co_await std::move(task);
}

QCoro::Task<> MailController::filter(QString bucket) {
  m_bucket = bucket == QLatin1StringView("other") ? QStringLiteral("other") : QStringLiteral("focused");
  m_selected.clear();
  m_selectionMode = false;
  clearReader();
  auto task = load();
  co_await std::move(task);
}

// ---- Writes -----------------------------------------------------------------

QCoro::Task<> MailController::mutate(QString path, QCborValue body, QString method) {
  if (m_busy) co_return;
  if (offline()) {
    m_error = mcd::kConnectToUpdate;
    notify();
    co_return;
  }
  if (!m_session) co_return;
  QPointer<MailController> self(this);
  m_busy = true;
  m_error.clear();
  notify();
  std::optional<QCborMap> reply;
  try {
    auto request = m_session->client()->request(kBase + u'/' + path, method, body);
    reply = co_await std::move(request);
  } catch (...) {
    if (self) m_error = api::errorText(std::current_exception());
  }
  if (!self) co_return;
  if (reply) {
    auto again = refresh();
    co_await std::move(again);
    if (!self) co_return;
    const QStringList refused = mcd::refusedLines(*reply);
    if (!refused.isEmpty()) m_error = refused.join(u'\n');
  }
  m_busy = false;
  notify();
}

QCoro::Task<bool> MailController::batch(QString path, QList<qint64> ids, QCborMap body) {
  if (m_busy || m_disposed || ids.isEmpty()) co_return false;
  if (offline() || readerOffline()) {
    m_error = mcd::kConnectToUpdate;
    notify();
    co_return false;
  }
  QList<qint64> distinct;
  QSet<qint64> seen;
  for (qint64 id : ids)
    if (!seen.contains(id)) {
      seen.insert(id);
      distinct.append(id);
    }
  QPointer<MailController> self(this);
  m_busy = true;
  m_error.clear();
  notify();

  QStringList lines;
  for (qsizetype from = 0; from < distinct.size(); from += kBatchSize) {
    if (!self) co_return false;
    if (m_disposed || !m_session || m_session->isClosed()) {
      m_busy = false;
      notify();
      co_return false;
    }
    QCborMap chunkBody = body;
    chunkBody.insert(QStringLiteral("ids"), mcd::idArray(distinct.mid(from, kBatchSize)));
    try {
      auto request = m_session->client()->request(kBase + u'/' + path, QStringLiteral("POST"), chunkBody);
      const QCborMap reply = co_await std::move(request);
      lines.append(mcd::refusedLines(reply));
    } catch (...) {
      lines.append(api::errorText(std::current_exception()));
      break;
    }
  }
  if (!self) co_return false;
  if (!m_disposed && m_session && !m_session->isClosed()) {
    auto again = refresh();
    co_await std::move(again);
    if (!self) co_return false;
    if (!m_error.isEmpty()) lines.append(m_error.split(u'\n'));
    lines.removeDuplicates();
    lines.removeAll(QString());
    m_error = lines.join(u'\n');
  }
  m_busy = false;
  notify();
  co_return !m_disposed && m_session && !m_session->isClosed() && m_error.isEmpty();
}

QCoro::Task<> MailController::flags(QList<qint64> ids, std::optional<bool> flagged, std::optional<bool> seen) {
  QCborMap body;
  if (seen) body.insert(QStringLiteral("seen"), *seen);
  if (flagged) body.insert(QStringLiteral("flagged"), *flagged);
  QPointer<MailController> self(this);
  auto task = batch(QStringLiteral("messages/batch/flags"), ids, body);
  const bool accepted = co_await std::move(task);
  if (!self || !accepted || !m_reader) co_return;
  if (!ids.contains(JsonValues::number(*m_reader, mcd::kId))) co_return;
  if (seen) m_reader->insert(QStringLiteral("is_seen"), *seen);
  if (flagged) m_reader->insert(QStringLiteral("is_flagged"), *flagged);
  notify();
}

QCoro::Task<> MailController::moveRole(QList<qint64> ids, QString role) {
  QPointer<MailController> self(this);
  auto task = batch(QStringLiteral("messages/batch/move-to-role"), ids, QCborMap{{QStringLiteral("role"), role}});
  const bool accepted = co_await std::move(task);
  if (!self || !accepted) co_return;
  m_selected.removeIf([&ids](qint64 id) { return ids.contains(id); });
  if (m_selected.isEmpty()) m_selectionMode = false;
  if (m_openId && ids.contains(*m_openId)) clearReader();
  notify();
}

QCoro::Task<> MailController::snooze(QList<qint64> ids, std::optional<QDateTime> until) {
  if (ids.isEmpty() || m_busy || !m_session) co_return;
  QPointer<MailController> self(this);
  m_busy = true;
  m_error.clear();
  notify();
  const QCborMap body{
      {QStringLiteral("ids"), mcd::idArray(ids)},
      {QStringLiteral("until"), until ? QCborValue(until->toUTC().toString(Qt::ISODate)) : QCborValue(nullptr)}};
  try {
    auto request = m_session->client()->request(kBase + QStringLiteral("/messages/snooze"), QStringLiteral("POST"), body);
    co_await std::move(request);
    if (self) {
      if (m_openId && ids.contains(*m_openId)) clearReader();
      m_selected.removeIf([&ids](qint64 id) { return ids.contains(id); });
    }
  } catch (...) {
    if (self) m_error = api::errorText(std::current_exception());
  }
  if (!self) co_return;
  m_busy = false;
  notify();
  // The reload starts with an empty error: the snooze's failure is shown
  // again unless the reload has one of its own.
  const QString failure = m_error;
  auto task = load();
  co_await std::move(task);
  if (!self || failure.isEmpty() || !m_error.isEmpty() || m_disposed) co_return;
  m_error = failure;
  notify();
}

// ---- Warm start, refresh, sync, dispose ---------------------------------------

QCoro::Task<> MailController::warm() {
  if (!m_session) co_return;
  QPointer<MailController> self(this);
  QPointer<OfflineMailStore> store = m_session->offlineMail();
  if (!store) co_return;
  const int generation = m_accessGeneration;
  auto readRail = store->read(kRailPath);
  const std::optional<QCborMap> saved = co_await std::move(readRail);
  if (!self || !live() || !m_rail.isEmpty() || generation != m_accessGeneration || !saved || !store) co_return;

  m_rail = *saved;
  const QStringList roles = mcd::railRoles(m_rail);
  if (m_view.isEmpty()) m_view = roles.isEmpty() ? mcd::kDrafts : mcd::kRolePrefix + roles.first();
  const QString key = m_view;
  auto readPage = store->read(listPath(1));
  const std::optional<QCborMap> savedPage = co_await std::move(readPage);
  if (!self || !live() || !JsonValues::flag(m_rail, mcd::kOffline)) co_return;
  if (m_view == key && m_page.isEmpty() && savedPage) m_page = *savedPage;

  auto list = readLocalDrafts();
  const QList<QCborMap> drafts = co_await std::move(list);
  if (!self || !live()) co_return;
  m_localDrafts = drafts;
  notify();
}

QCoro::Task<> MailController::refresh() {
  if (!m_session) co_return;
  QPointer<MailController> self(this);
  const quint64 mine = ++m_refreshGeneration;
  m_lastRefresh = m_session->clock()->now();

  std::exception_ptr failure;
  try {
    auto read = cachedGet(kRailPath);
    const QCborMap rail = co_await std::move(read);
    if (!JsonValues::flag(rail, mcd::kOffline) && self && m_session) {
      QSet<qint64> ids;
      for (const QCborMap& box : JsonValues::list(rail, QStringLiteral("mailboxes")))
        ids.insert(JsonValues::number(box, mcd::kId));
      if (QPointer<OfflineMailStore> store = m_session->offlineMail()) {
        auto retain = store->retainMailboxes(ids);
        co_await std::move(retain);
      }
      if (self && m_session)
        if (MailOutbox* outbox = m_session->mailOutbox()) {
          auto flush = outbox->flush(rail);
          co_await std::move(flush);
        }
    }
    if (!self || m_disposed || mine != m_refreshGeneration) co_return;
    m_rail = rail;
    if (m_session) async::runDetached(m_session->refreshMailSummary());

    const QStringList roles = mcd::railRoles(m_rail);
    bool valid = true;
    if (m_view.isEmpty())
      valid = false;
    else if (m_view.startsWith(mcd::kFolderPrefix))
      valid = !folder().isEmpty();
    else if (m_view.startsWith(mcd::kRolePrefix))
      valid = roles.contains(m_view.mid(mcd::kRolePrefix.size()));
    if (!valid) {
      m_selected.clear();
      m_selectionMode = false;
      const QList<QCborMap> all = folders();
      if (!roles.isEmpty())
        m_view = mcd::kRolePrefix + roles.first();
      else if (!all.isEmpty())
        m_view = mcd::kFolderPrefix + JsonValues::text(all.first(), mcd::kId);
      else
        m_view = mcd::kDrafts;
      clearReader();
    }
    auto task = load();
    co_await std::move(task);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure || !self || m_disposed || mine != m_refreshGeneration) co_return;
  m_error = api::errorText(failure);
  if (mcd::accessLost(mcd::failureStatus(failure))) {
    ++m_listGeneration;
    m_loading = false;
    m_rail = QCborMap();
    m_page = QCborMap();
    m_localDrafts.clear();
    m_selected.clear();
    m_selectionMode = false;
    clearReader();
  }
  notify();
}

QCoro::Task<> MailController::sync() {
  if (offline()) {
    auto task = refresh();
    co_await std::move(task);
  } else if (m_view.startsWith(mcd::kRolePrefix)) {
    auto task = mutate(QStringLiteral("unified/") + mcd::pathSegment(m_view.mid(mcd::kRolePrefix.size())) +
                           QStringLiteral("/sync"),
                       QCborMap());
    co_await std::move(task);
  } else if (const std::optional<qint64> box = mailboxId()) {
    auto task = mutate(QStringLiteral("mailboxes/") + QString::number(*box) + QStringLiteral("/sync"),
                       QCborMap{{QStringLiteral("folder"), folder().value(mcd::kId)}});
    co_await std::move(task);
  } else {
    auto task = refresh();
    co_await std::move(task);
  }
}

void MailController::dispose() {
  if (m_disposed) return;
  m_disposed = true;
  ++m_listGeneration;
  ++m_readerGeneration;
  ++m_refreshGeneration;
  disconnect(m_updates);
  disconnect(this, &MailController::changed, nullptr, nullptr);
}

// ---- Text helpers -----------------------------------------------------------

namespace mail {

QString mailRoleLabel(const QString& role, api::TextLookup t) {
  const QString key = QStringLiteral("mail.role.") + role;
  const QString text = mcd::lookupText(t, key);
  if (text != key) return text;
  static const QHash<QString, QString> fallback{
      {QStringLiteral("inbox"), QStringLiteral("Inbox")},   {QStringLiteral("sent"), QStringLiteral("Sent")},
      {QStringLiteral("drafts"), QStringLiteral("Server drafts")}, {QStringLiteral("trash"), QStringLiteral("Trash")},
      {QStringLiteral("junk"), QStringLiteral("Junk")},     {QStringLiteral("archive"), QStringLiteral("Archive")},
  };
  return fallback.value(role, role);
}

QString mailAddresses(const QCborValue& value) {
  const QCborArray list = value.isArray() ? value.toArray() : QCborArray{value};
  QStringList parts;
  for (const QCborValue& entry : list) {
    QString text;
    if (entry.isString()) {
      text = entry.toString();
    } else {
      const QCborMap map = api::object(entry);
      const QString name = JsonValues::text(map, QStringLiteral("name"));
      const QString email = JsonValues::text(map, QStringLiteral("email"));
      text = name.isEmpty() ? email : name + QStringLiteral(" <") + email + u'>';
    }
    if (!text.isEmpty()) parts.append(text);
  }
  return parts.join(QStringLiteral(", "));
}

QString mailMessage(const QString& text, api::TextLookup t) {
  QStringList lines = text.split(u'\n');
  for (QString& line : lines) line = mcd::lookupText(t, line);
  return lines.join(u'\n');
}

}  // namespace mail

}  // namespace kivo
