#include "core/transfers/bulk_download.h"

#include "core/api/api_exception.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/transfers/downloads_controller.h"

#include <QCborArray>
#include <QDir>
#include <QRegularExpression>
#include <QUrl>
#include <exception>

namespace kivo {

namespace bulk_download_detail {

struct Collecting {
  bool everywhere = false;
  bulk_download::BulkFetch fetch;
  QSet<qint64> walkedFolders;
  QSet<qint64> collectedIds;
  QList<BulkFile> files;
};

qint64 idOf(const QCborMap& record) { return JsonValues::number(record, QStringLiteral("id")); }

void addDocument(Collecting& c, const QCborMap& record, const QStringList& names, const QList<qint64>& ids) {
  const qint64 id = idOf(record);
  if (!c.collectedIds.contains(id)) {
    c.collectedIds.insert(id);
    c.files.append(BulkFile{record, names, ids});
  }
  if (c.files.size() > bulk_download::kMaxDocuments) throw DownloadFailure(QStringLiteral("bulk.limit"));
}

QString cursorText(const QCborMap& reply) {
  const QCborValue cursor = reply.value(QLatin1StringView("next_cursor"));
  if (cursor.isUndefined() || cursor.isNull()) return {};
  return JsonValues::textOf(cursor);
}

QCoro::Task<> walkFolder(Collecting* c, QCborMap folder, QStringList names, QList<qint64> ids) {
  const qint64 id = idOf(folder);
  if (c->walkedFolders.contains(id)) co_return;
  c->walkedFolders.insert(id);
  if (names.size() > bulk_download::kMaxDepth) throw DownloadFailure(QStringLiteral("bulk.limit"));
  const QString base = QStringLiteral("/api/v1/files?folder_id=%1").arg(id) +
                       (c->everywhere ? QStringLiteral("&global=1") : QString());
  // The listing is paged: a folder is complete only once its last page came.
  QList<QCborMap> documents;
  QList<QCborMap> folders;
  QSet<QString> cursors;
  QString cursor;
  while (true) {
    const QString path = cursor.isEmpty()
                             ? base
                             : base + QStringLiteral("&cursor=") +
                                   QString::fromLatin1(QUrl::toPercentEncoding(cursor));
    QCoro::Task<QCborMap> fetching = c->fetch(path);
    const QCborMap reply = co_await std::move(fetching);
    documents += JsonValues::list(reply, QStringLiteral("documents"));
    folders += JsonValues::list(reply, QStringLiteral("folders"));
    cursor = cursorText(reply);
    if (cursor.isEmpty()) break;
    // A server that hands out the same page again would never end.
    if (cursors.contains(cursor)) throw ApiException(0, QStringLiteral("invalid_response"),
                                                     QStringLiteral("system.response.invalid"));
    cursors.insert(cursor);
    // Past the limit already: no need to read further pages.
    if (c->files.size() + documents.size() > bulk_download::kMaxDocuments) break;
  }
  const QStringList childNames = names + QStringList{JsonValues::text(folder, QStringLiteral("name"))};
  const QList<qint64> childIds = ids + QList<qint64>{id};
  for (const QCborMap& document : std::as_const(documents)) addDocument(*c, document, childNames, childIds);
  for (const QCborMap& sub : std::as_const(folders)) {
    QCoro::Task<> walking = walkFolder(c, sub, childNames, childIds);
    co_await std::move(walking);
  }
}

bool reservedDeviceName(const QString& name) {
  static const QRegularExpression pattern(
      QStringLiteral("\\A(CON|PRN|AUX|NUL|CONIN\\$|CONOUT\\$|(COM|LPT)[1-9\u00B9\u00B2\u00B3]) *(\\.|\\z)"),
      QRegularExpression::CaseInsensitiveOption);
  return pattern.match(name).hasMatch();
}

// The extension of a safe name: from its last dot, unless that is the
// first character or there is none.
QString extensionOf(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot > 0 ? name.mid(dot) : QString();
}

bool inside(const QString& root, const QString& path) {
  return path.startsWith(root.endsWith(u'/') ? root : root + u'/') && path.size() > root.size();
}

}  // namespace bulk_download_detail

void BulkStatus::recordFailure(const QString& path, const QString& message) {
  for (auto& [p, m] : failures) {
    if (p == path) {
      m = message;
      return;
    }
  }
  failures.append({path, message});
}

BulkPaths::BulkPaths(const QString& root) {
  absolute_ = QDir::isAbsolutePath(root);
  root_ = QDir::cleanPath(root);
}

QString BulkPaths::allocateName(const QString& name, const QString& parent, bool folder) {
  using namespace bulk_download_detail;
  const QString safe = bulk_download::safeDownloadSegment(name);
  const QString extension = folder ? QString() : extensionOf(safe);
  const QString stem = safe.left(safe.size() - extension.size());
  QString candidate = parent + u'/' + safe;
  for (int n = 2; taken_.contains(candidate.toLower()); ++n)
    candidate = parent + u'/' + stem + QStringLiteral(" (%1)").arg(n) + extension;
  taken_.insert(candidate.toLower());
  if (!absolute_ || !inside(root_, QDir::cleanPath(candidate))) throw DownloadFailure(QStringLiteral("bulk.unsafePath"));
  return candidate;
}

QString BulkPaths::allocate(const BulkFile& file) {
  QString current = root_;
  const bool byIds = file.folderIds.size() == file.folderNames.size();
  for (qsizetype k = 1; k <= file.folderNames.size(); ++k) {
    QCborArray chain;
    for (qsizetype i = 0; i < k; ++i) {
      if (byIds) chain.append(file.folderIds[i]);
      else chain.append(file.folderNames[i]);
    }
    const QString key = QString::fromUtf8(json::encode(chain));
    const auto found = folders_.constFind(key);
    if (found != folders_.constEnd()) {
      current = *found;
      continue;
    }
    current = allocateName(file.folderNames[k - 1], current, true);
    folders_.insert(key, current);
  }
  return allocateName(JsonValues::text(file.item, QStringLiteral("name")), current, false);
}

QCoro::Task<> BatchTarget::write(QByteArray) { co_return; }

QCoro::Task<> BatchTarget::reset() { co_return; }

QCoro::Task<std::optional<DownloadSave>> BatchTarget::save(QString, DownloadCancellation) {
  co_return DownloadSave(root_);
}

QCoro::Task<> BatchTarget::dispose() { co_return; }

namespace bulk_download {

QCoro::Task<QList<BulkFile>> collectBulkFiles(QList<BulkItem> items, BulkFetch fetch, bool everywhere) {
  using namespace bulk_download_detail;
  Collecting c;
  c.everywhere = everywhere;
  c.fetch = std::move(fetch);
  // Folders first: a document selected and also inside a selected folder is
  // taken with its folder's path.
  QList<BulkItem> ordered;
  for (const BulkItem& item : std::as_const(items))
    if (item.isFolder()) ordered.append(item);
  for (const BulkItem& item : std::as_const(items))
    if (!item.isFolder()) ordered.append(item);
  for (const BulkItem& item : std::as_const(ordered)) {
    if (item.isFolder()) {
      QCoro::Task<> walking = walkFolder(&c, item.record, {}, {});
      co_await std::move(walking);
    } else {
      addDocument(c, item.record, {}, {});
    }
  }
  if (c.files.isEmpty()) throw DownloadFailure(QStringLiteral("bulk.empty"));
  co_return c.files;
}

QString safeDownloadSegment(const QString& name) {
  using namespace bulk_download_detail;
  QString safe = name;
  for (QChar& ch : safe) {
    const char16_t u = ch.unicode();
    if (u < 0x20 || u == 0x7f || u == u'<' || u == u'>' || u == u':' || u == u'"' || u == u'/' || u == u'\\' ||
        u == u'|' || u == u'?' || u == u'*')
      ch = u'_';
  }
  qsizetype end = safe.size();
  while (end > 0 && (safe[end - 1] == u'.' || safe[end - 1] == u' ')) --end;
  safe.truncate(end);
  if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String("..")) safe = QStringLiteral("_");
  if (reservedDeviceName(safe)) safe.prepend(u'_');
  // At most 180 bytes of UTF-8, cut between whole characters.
  qsizetype bytes = 0;
  qsizetype keep = 0;
  while (keep < safe.size()) {
    const bool pair = safe[keep].isHighSurrogate() && keep + 1 < safe.size() && safe[keep + 1].isLowSurrogate();
    const char32_t code = pair ? QChar::surrogateToUcs4(safe[keep], safe[keep + 1]) : safe[keep].unicode();
    const int size = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    if (bytes + size > 180) break;
    bytes += size;
    keep += pair ? 2 : 1;
  }
  safe.truncate(keep);
  return safe;
}

namespace run_detail {

struct BulkRun {
  QList<BulkFile> files;
  QStringList paths;
  QString root;
  std::shared_ptr<BulkStatus> status;
  QSet<int> saved;  // lives as long as the entry: a retry skips these
  std::function<bool()> isActive;
  BulkTargetMaker makeTarget;
  BulkFileDownload downloadFile;
  BulkReveal reveal;
};

QString relative(const QString& root, const QString& path) { return QDir(root).relativeFilePath(path); }

QString failureText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ApiException& e) {
    return e.message();
  } catch (const DownloadFailure& e) {
    return e.message();
  } catch (...) {
  }
  return QStringLiteral("media.saveFailed");
}

QCoro::Task<> runBulk(std::shared_ptr<BulkRun> run, DownloadCancellation cancellation,
                      std::function<void(DownloadProgress)> progress) {
  BulkStatus& status = *run->status;
  status.failures.clear();
  status.done = int(run->saved.size());
  const auto report = [run, progress] { progress(DownloadProgress(run->status->done, run->status->total)); };
  for (int i = 0; i < run->files.size(); ++i) {
    if (cancellation.cancelled() || !run->isActive()) throw DownloadCancelled();
    if (run->saved.contains(i)) continue;
    const BulkFile file = run->files[i];
    const QString current = relative(run->root, run->paths[i]);
    status.current = current;
    report();
    std::shared_ptr<DownloadTarget> target;
    bool cancelled = false;
    std::exception_ptr failure;
    try {
      QCoro::Task<std::shared_ptr<DownloadTarget>> making = run->makeTarget(run->paths[i]);
      target = co_await std::move(making);
      cancellation.check();
      QCoro::Task<> downloading = run->downloadFile(file, target, cancellation, [report](DownloadProgress) { report(); });
      co_await std::move(downloading);
      cancellation.check();
      if (!run->isActive()) throw DownloadCancelled();
      QCoro::Task<std::optional<DownloadSave>> saving =
          target->save(JsonValues::text(file.item, QStringLiteral("name")), cancellation);
      const std::optional<DownloadSave> saved = co_await std::move(saving);
      if (!saved) throw DownloadCancelled();
      run->saved.insert(i);
    } catch (const DownloadCancelled&) {
      cancelled = true;
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) status.recordFailure(current, failureText(failure));
    if (target) {
      bool disposeFailed = false;
      try {
        QCoro::Task<> disposing = target->dispose();
        co_await std::move(disposing);
      } catch (...) {
        disposeFailed = true;
      }
      if (disposeFailed) status.recordFailure(current, QStringLiteral("media.saveFailed"));
    }
    if (cancelled) throw DownloadCancelled();
    status.done += 1;
    report();
  }
  cancellation.check();
  if (!run->saved.isEmpty()) {
    bool revealFailed = false;
    try {
      QCoro::Task<> revealing = run->reveal(run->root);
      co_await std::move(revealing);
    } catch (...) {
      revealFailed = true;
    }
    if (revealFailed) status.recordFailure(run->root, QStringLiteral("downloads.revealFailed"));
  }
  if (!status.failures.isEmpty()) throw DownloadFailure(QStringLiteral("bulk.failures"));
}

QCoro::Task<std::shared_ptr<DownloadTarget>> batchTarget(QString root) {
  co_return std::make_shared<BatchTarget>(root);
}

}  // namespace run_detail

ManagedDownload* startBulkDownload(const QString& accountScope, const QString& accountLabel,
                                   std::function<bool()> isActive, DownloadsController& controller,
                                   const QString& root, QList<BulkFile> files, const QString& title,
                                   BulkTargetMaker makeTarget, BulkFileDownload downloadFile, BulkReveal reveal) {
  using namespace run_detail;
  BulkPaths paths(root);
  auto run = std::make_shared<BulkRun>();
  for (const BulkFile& file : std::as_const(files)) run->paths.append(paths.allocate(file));
  run->files = std::move(files);
  run->root = paths.root();
  run->status = std::make_shared<BulkStatus>();
  run->status->total = int(run->files.size());
  run->isActive = isActive ? isActive : std::function<bool()>([] { return true; });
  run->makeTarget = std::move(makeTarget);
  run->downloadFile = std::move(downloadFile);
  run->reveal = std::move(reveal);

  DownloadStartOptions options;
  options.batch = run->status;
  const QString batchRoot = run->root;
  options.targetBuilder = [batchRoot] { return batchTarget(batchRoot); };
  return controller.start(
      accountScope, accountLabel, run->isActive, QStringLiteral("application/octet-stream"), title,
      [run](std::shared_ptr<DownloadTarget>, DownloadCancellation cancellation,
            std::function<void(DownloadProgress)> progress) { return runBulk(run, cancellation, progress); },
      options);
}

}  // namespace bulk_download

}  // namespace kivo
