#include "core/library/files_controller.h"

#include <QCborArray>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <utility>

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/session/session.h"

namespace kivo {

namespace {

const QString kFoldersKey = QStringLiteral("folders");
const QString kDocumentsKey = QStringLiteral("documents");

// Form style: UTF-8, unreserved characters kept, a space as "+".
QString formEncoded(const QString& text) {
  return QString::fromLatin1(QUrl::toPercentEncoding(text).replace("%20", "+"));
}

std::optional<QString> cursorOf(const QCborMap& reply) {
  const QCborValue value = reply.value(QStringLiteral("next_cursor"));
  if (value.isUndefined() || value.isNull()) return std::nullopt;
  return JsonValues::textOf(value);
}

}  // namespace

const QStringList& FilesController::scopes() {
  static const QStringList list{kMine, kShared, kStarred, kRecent, kRecycle, kAll};
  return list;
}

FilesController::FilesController(Session* session, QObject* parent) : QObject(parent), session_(session) {}

FilesController::~FilesController() = default;

Session* FilesController::session() const { return session_.data(); }

bool FilesController::sessionOpen() const { return session_ && !session_->isClosed(); }

bool FilesController::current(quint64 generation) const {
  return !disposed_ && sessionOpen() && generation == generation_;
}

void FilesController::notifyChanged() {
  if (disposed_ || !sessionOpen()) return;
  Q_EMIT changed();
}

void FilesController::dispose() {
  disposed_ = true;
  ++generation_;
}

QString FilesController::parentKey(const QString& scope, qint64 folder) const {
  return scope + QLatin1Char('\n') + QString::number(folder);
}

std::optional<std::optional<qint64>> FilesController::parentOf(const QString& scope, qint64 folder) const {
  const auto it = parents_.constFind(parentKey(scope, folder));
  if (it == parents_.cend()) return std::nullopt;
  return *it;
}

// ---- Derived state ----------------------------------------------------------

const QList<LibraryItem>& FilesController::items() const {
  if (!items_) {
    QList<LibraryItem> list;
    const QCborArray folders = data_.value(kFoldersKey).toArray();
    const QCborArray documents = data_.value(kDocumentsKey).toArray();
    list.reserve(folders.size() + documents.size());
    for (const QCborValue& v : folders) list.append(LibraryItem(LibraryItem::kFolders, api::object(v)));
    for (const QCborValue& v : documents) list.append(LibraryItem(LibraryItem::kFiles, api::object(v)));
    items_ = std::move(list);
  }
  return *items_;
}

std::optional<LibraryItem> FilesController::itemByKey(const QString& key) const {
  for (const LibraryItem& item : items())
    if (item.key() == key) return item;
  return std::nullopt;
}

int FilesController::total() const {
  if (searchingEverywhere() && data_.contains(QStringLiteral("total")))
    return int(JsonValues::number(data_, QStringLiteral("total")));
  if (data_.contains(QStringLiteral("total_documents")))
    return int(JsonValues::number(data_, QStringLiteral("total_folders")) +
               JsonValues::number(data_, QStringLiteral("total_documents")));
  return int(items().size());
}

bool FilesController::canSeeAll() const {
  return session_ && (session_->can(QStringLiteral("view-all-documents")) ||
                      session_->can(QStringLiteral("manage-documents")));
}

bool FilesController::canCreate() const {
  if (loading_ || !error_.isEmpty()) return false;
  if (scope_ != kMine || searchingEverywhere()) return false;
  if (!folder_) return true;
  return JsonValues::flag(JsonValues::obj(data_, QStringLiteral("folder")), QStringLiteral("can_edit"));
}

std::optional<QString> FilesController::effectiveSort() const {
  if (sort_) return sort_;
  if (scope_ == kRecent || scope_ == kRecycle) return std::nullopt;
  return QStringLiteral("name");
}

QString FilesController::url(std::optional<int> limit, std::optional<QString> cursor) const {
  const bool find = searchingEverywhere();
  QList<std::pair<QString, QString>> params;
  if (folder_ && !find) params.append({QStringLiteral("folder_id"), QString::number(*folder_)});
  if (!query_.isEmpty()) params.append({QStringLiteral("q"), query_});
  if (scope_ == kAll) params.append({QStringLiteral("global"), QStringLiteral("1")});
  const std::optional<QString> effective = effectiveSort();
  if (!find && (sort_ || (effective == QStringLiteral("name") && !ascending_))) {
    QString sort = QStringLiteral("name");
    if (effective == QStringLiteral("updated"))
      sort = QStringLiteral("modified");
    else if (effective == QStringLiteral("size"))
      sort = QStringLiteral("size");
    params.append({QStringLiteral("sort"), sort});
    params.append({QStringLiteral("dir"), ascending_ ? QStringLiteral("asc") : QStringLiteral("desc")});
  }
  const int pageLimit = find ? std::clamp(limit.value_or(kFindPageSize), 1, 100) : limit.value_or(kPageSize);
  params.append({QStringLiteral("limit"), QString::number(pageLimit)});
  if (cursor) params.append({QStringLiteral("cursor"), *cursor});

  QString path;
  if (find)
    path = QStringLiteral("/api/v1/files/find");
  else if (scope_ == kMine || scope_ == kAll)
    path = QStringLiteral("/api/v1/files");
  else if (scope_ == kRecycle)
    path = QStringLiteral("/api/v1/files/recycle");
  else
    path = QStringLiteral("/api/v1/files/scope/") + formEncoded(scope_);

  QStringList pairs;
  pairs.reserve(params.size());
  for (const auto& [name, value] : params) pairs.append(formEncoded(name) + QLatin1Char('=') + formEncoded(value));
  return path + QLatin1Char('?') + pairs.join(QLatin1Char('&'));
}

QCborMap FilesController::found(const QCborMap& reply) {
  QCborArray folders;
  QCborArray documents;
  for (const QCborMap& entry : JsonValues::list(reply, QStringLiteral("results"))) {
    QCborMap item = JsonValues::obj(entry, QStringLiteral("item"));
    QStringList names;
    for (const QCborMap& part : JsonValues::list(entry, QStringLiteral("path")))
      names.append(JsonValues::text(part, QStringLiteral("name")));
    item.insert(QStringLiteral("_location"), names.join(QStringLiteral(" \u203A ")));
    if (JsonValues::text(entry, QStringLiteral("kind")) == QStringLiteral("folder"))
      folders.append(item);
    else
      documents.append(item);
  }
  QCborMap result;
  result.insert(kFoldersKey, folders);
  result.insert(kDocumentsKey, documents);
  if (reply.contains(QStringLiteral("total"))) result.insert(QStringLiteral("total"), reply.value(QStringLiteral("total")));
  if (reply.contains(QStringLiteral("next_cursor")))
    result.insert(QStringLiteral("next_cursor"), reply.value(QStringLiteral("next_cursor")));
  return result;
}

// ---- Loading ----------------------------------------------------------------

QCoro::Task<QCborMap> FilesController::fetch(QString url) {
  const bool find = searchingEverywhere();
  QPointer<Session> session = session_;
  if (!session) throw ApiException::closedClient();
  QCborMap reply = co_await session->client()->request(std::move(url));
  co_return find ? found(reply) : reply;
}

void FilesController::setData(QCborMap data) {
  data_ = std::move(data);
  items_.reset();
}

void FilesController::dropUnlistedSelection() {
  if (selection_.isEmpty()) return;
  QSet<QString> listed;
  for (const LibraryItem& item : items()) listed.insert(item.key());
  selection_.intersect(listed);
}

QCoro::Task<> FilesController::reload() {
  QPointer<FilesController> self(this);
  const quint64 generation = ++generation_;
  loading_ = true;
  error_.clear();
  notifyChanged();

  std::optional<int> limit;
  const int listed = int(items().size());
  if (listed > kPageSize) limit = std::min(listed, kMaxReloadLimit);

  try {
    auto request = fetch(url(limit));
    QCborMap reply = co_await std::move(request);
    if (!self || !self->current(generation)) co_return;
    self->nextCursor_ = cursorOf(reply);
    self->setData(std::move(reply));
    std::optional<qint64> previous;
    for (const QCborMap& crumb : JsonValues::list(self->data_, QStringLiteral("breadcrumb"))) {
      const std::optional<qint64> id = JsonValues::wholeOf(crumb.value(QStringLiteral("id")));
      if (!id || *id < 1) continue;
      self->parents_.insert(self->parentKey(self->scope_, *id), previous);
      previous = id;
    }
    self->dropUnlistedSelection();
  } catch (const std::exception& e) {
    if (!self || !self->current(generation)) co_return;
    self->setData({});
    self->nextCursor_.reset();
    self->selection_.clear();
    self->error_ = api::errorText(e);
  }
  if (self && self->current(generation)) {
    self->loading_ = false;
    self->notifyChanged();
  }
}

QCoro::Task<> FilesController::loadMore(std::optional<int> limit) {
  if (!nextCursor_ || loading_ || loadingMore_) co_return;
  QPointer<FilesController> self(this);
  const quint64 generation = generation_;
  loadingMore_ = true;
  notifyChanged();
  try {
    auto request = fetch(url(limit, nextCursor_));
    const QCborMap reply = co_await std::move(request);
    if (self && self->current(generation)) {
      QSet<QString> listed;
      for (const LibraryItem& item : self->items()) listed.insert(item.key());
      QCborMap merged = self->data_;
      const auto append = [&](const QString& listKey, const QString& kind) {
        QCborArray list = merged.value(listKey).toArray();
        for (const QCborValue& v : reply.value(listKey).toArray()) {
          const QCborMap record = api::object(v);
          if (listed.contains(LibraryItem(kind, record).key())) continue;
          list.append(record);
        }
        merged.insert(listKey, list);
      };
      append(kFoldersKey, LibraryItem::kFolders);
      append(kDocumentsKey, LibraryItem::kFiles);
      self->setData(std::move(merged));
      self->nextCursor_ = cursorOf(reply);
    }
  } catch (const std::exception& e) {
    if (self && self->current(generation)) self->error_ = api::errorText(e);
  }
  if (!self) co_return;
  self->loadingMore_ = false;
  self->notifyChanged();
}

QCoro::Task<> FilesController::selectAll() {
  QPointer<FilesController> self(this);
  const quint64 generation = generation_;
  while (self && self->nextCursor_ && self->generation_ == generation && self->error_.isEmpty() &&
         self->items().size() < kSelectAllCap) {
    const qsizetype before = self->items().size();
    auto more = self->loadMore(self->searchingEverywhere() ? 100 : kMaxReloadLimit);
    co_await std::move(more);
    if (!self || self->items().size() <= before) break;
  }
  if (!self || self->generation_ != generation) co_return;
  for (const LibraryItem& item : self->items()) self->selection_.insert(item.key());
  self->notifyChanged();
}

QCoro::Task<> FilesController::navigate(QString scope, std::optional<qint64> folder) {
  if (scope == kAll && !canSeeAll()) co_return;
  if (folder && scope == scope_ && query_.isEmpty()) {
    for (const LibraryItem& item : items()) {
      if (item.isFolder() && item.id() == *folder) {
        parents_.insert(parentKey(scope, *folder), folder_);
        break;
      }
    }
  }
  if (scope != scope_ && (scope == kRecent || scope == kRecycle)) sort_.reset();
  scope_ = std::move(scope);
  folder_ = folder;
  query_.clear();
  selection_.clear();
  setData({});
  nextCursor_.reset();
  auto task = reload();
  co_await std::move(task);
}

QCoro::Task<> FilesController::goUp() {
  if (!folder_) co_return;
  std::optional<qint64> parent;
  if (const auto known = parentOf(scope_, *folder_)) parent = *known;
  auto task = navigate(scope_, parent);
  co_await std::move(task);
}

QCoro::Task<> FilesController::search(QString text, std::optional<bool> everywhere) {
  query_ = text.trimmed();
  if (everywhere) everywhere_ = *everywhere;
  selection_.clear();
  setData({});
  nextCursor_.reset();
  auto task = reload();
  co_await std::move(task);
}

QCoro::Task<> FilesController::setSort(QString key) {
  if (effectiveSort() == key) {
    ascending_ = !ascending_;
  } else {
    sort_ = key;
    ascending_ = key == QStringLiteral("name");
  }
  auto task = reload();
  co_await std::move(task);
}

// ---- Selection ----------------------------------------------------------------

void FilesController::select(const LibraryItem& item, bool selected) {
  if (selected)
    selection_.insert(item.key());
  else
    selection_.remove(item.key());
  notifyChanged();
}

void FilesController::selectOnly(const QStringList& keys) {
  selection_ = QSet<QString>(keys.cbegin(), keys.cend());
  notifyChanged();
}

// ---- Writes ------------------------------------------------------------------

void FilesController::setStarred(const QString& key, bool starred) {
  const qsizetype colon = key.indexOf(QLatin1Char(':'));
  const QString kind = key.left(colon);
  const QString listKey = kind == LibraryItem::kFolders ? kFoldersKey : kDocumentsKey;
  QCborArray list = data_.value(listKey).toArray();
  for (qsizetype i = 0; i < list.size(); ++i) {
    QCborMap record = api::object(list.at(i));
    if (LibraryItem(kind, record).key() != key) continue;
    record.insert(QStringLiteral("starred"), starred);
    list[i] = record;
    data_.insert(listKey, list);
    items_.reset();
    return;
  }
}

QCoro::Task<QCborMap> FilesController::write(QString path, QString method, QCborValue body) {
  if (busy_) throw FormatError(QStringLiteral("files.error.busy"));
  QPointer<FilesController> self(this);
  QPointer<Session> session = session_;
  busy_ = true;
  notifyChanged();
  QCborMap reply;
  try {
    if (!session) throw ApiException::closedClient();
    auto request = session->client()->request(std::move(path), std::move(method), std::move(body));
    reply = co_await std::move(request);
  } catch (...) {
    if (self) {
      self->busy_ = false;
      self->notifyChanged();
    }
    throw;
  }
  if (self) {
    auto task = self->reload();
    co_await std::move(task);
  }
  if (self) {
    self->busy_ = false;
    self->notifyChanged();
  }
  co_return reply;
}

QCoro::Task<BulkOutcome> FilesController::bulk(QString action, QList<LibraryItem> items, std::optional<qint64> folder) {
  if (busy_) throw FormatError(QStringLiteral("files.error.busy"));
  QPointer<FilesController> self(this);
  QPointer<Session> session = session_;
  busy_ = true;
  const bool starring = action == QStringLiteral("star") || action == QStringLiteral("unstar");
  // The flags as they were, put back when nothing of the action was answered.
  QList<std::pair<QString, bool>> before;
  if (starring) {
    for (const LibraryItem& item : items) {
      before.append({item.key(), item.starred()});
      setStarred(item.key(), action == QStringLiteral("star"));
    }
  }
  notifyChanged();

  BulkOutcome outcome;
  bool answered = false;
  std::exception_ptr failure;
  for (qsizetype start = 0; start < items.size(); start += kBulkBatch) {
    QCborArray list;
    for (qsizetype i = start; i < std::min(items.size(), start + kBulkBatch); ++i) {
      QCborMap entry;
      entry.insert(QStringLiteral("kind"), items[i].kind());
      entry.insert(QStringLiteral("id"), items[i].id());
      list.append(entry);
    }
    QCborMap body;
    body.insert(QStringLiteral("action"), action);
    body.insert(QStringLiteral("items"), list);
    if (action == QStringLiteral("move"))
      body.insert(QStringLiteral("folder_id"), folder ? QCborValue(*folder) : QCborValue(QCborValue::Null));
    try {
      if (!session) throw ApiException::closedClient();
      auto request = session->client()->request(QStringLiteral("/api/v1/files/bulk"), QStringLiteral("POST"), body);
      const QCborMap reply = co_await std::move(request);
      answered = true;
      for (const QCborMap& result : JsonValues::list(reply, QStringLiteral("results"))) {
        if (JsonValues::flag(result, QStringLiteral("ok")))
          ++outcome.done;
        else
          outcome.failures.append(result);
      }
    } catch (...) {
      failure = std::current_exception();
      break;
    }
    if (!self || self->disposed_ || !self->sessionOpen()) break;
  }
  if (!self) {
    if (failure) std::rethrow_exception(failure);
    co_return outcome;
  }
  self->busy_ = false;
  if (answered) {
    auto task = self->reload();
    co_await std::move(task);
  } else {
    // Nothing was answered: the flags set ahead of the request go back now.
    if (failure && self)
      for (const auto& [key, flag] : before) self->setStarred(key, flag);
    if (self) self->notifyChanged();
  }
  if (failure) std::rethrow_exception(failure);
  co_return outcome;
}

QCoro::Task<> FilesController::star(LibraryItem item) {
  if (busy_) throw FormatError(QStringLiteral("files.error.busy"));
  QPointer<FilesController> self(this);
  const bool old = item.starred();
  setStarred(item.key(), !old);
  notifyChanged();
  try {
    auto task = write(QStringLiteral("/api/v1/files/stars/") + item.kind() + QLatin1Char('/') + QString::number(item.id()));
    co_await std::move(task);
  } catch (...) {
    if (self) {
      self->setStarred(item.key(), old);
      self->notifyChanged();
    }
    throw;
  }
}

QCoro::Task<> FilesController::trash(LibraryItem item) {
  if (!item.canManage()) throw FormatError(QStringLiteral("files.error.delete"));
  auto task = write(item.path(), QStringLiteral("DELETE"));
  co_await std::move(task);
}

QCoro::Task<> FilesController::rename(LibraryItem item, QString name) {
  if (!item.canManage()) throw FormatError(QStringLiteral("files.error.rename"));
  QCborMap body;
  body.insert(QStringLiteral("name"), name.trimmed());
  auto task = write(item.path(), QStringLiteral("PATCH"), body);
  co_await std::move(task);
}

QCoro::Task<> FilesController::restore(LibraryItem item, std::optional<QString> name) {
  QCborMap body;
  if (name) body.insert(QStringLiteral("name"), *name);
  auto task = write(QStringLiteral("/api/v1/files/recycle/") + item.kind() + QLatin1Char('/') +
                        QString::number(item.id()) + QStringLiteral("/restore"),
                    QStringLiteral("POST"), body);
  co_await std::move(task);
}

}  // namespace kivo
