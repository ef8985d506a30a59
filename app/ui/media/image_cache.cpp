#include "ui/media/image_cache.h"

#include "ui/media/identity_image.h"
#include "ui/kit/environment.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFutureWatcher>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <kivo/clock.h>

namespace kivo::ui {

QString ImageSource::key() const {
  switch (kind) {
    case Kind::identity:
      return QStringLiteral("identity:") + identity_image::identityImageKey(url);
    case Kind::fetched:
      return QStringLiteral("fetched:") + url;
    case Kind::network:
      break;
  }
  return QStringLiteral("network:") + url;
}

size_t qHash(const ImageCacheKey& key, size_t seed) {
  return qHashMulti(seed, key.source, key.width, key.height, int(key.fit));
}

ImageCache* ImageCache::instance() {
  static QPointer<ImageCache> cache;
  if (!cache) {
    // Deleted by a post routine, while the application object still exists,
    // rather than as its child: children go after it has already cleared
    // its instance, and the network manager's thread, still delivering an
    // event, then crashed the program at exit.
    cache = new ImageCache();
    qAddPostRoutine([] { delete cache.data(); });
    const bool desktop = LayoutEnvironment::instance()->isDesktopPlatform();
    cache->setLimits(kMaxEntries, desktop ? kDesktopMaxBytes : kMobileMaxBytes);
  }
  return cache;
}

ImageCache::ImageCache(Clock* clock, QObject* parent)
    : QObject(parent), clock_(clock ? clock : Clock::instance()) {}

ImageCache::~ImageCache() {
  // Replies are children of the network manager; their finished signals
  // must not reach a half-destroyed cache.
  for (Fetch& f : fetches_)
    if (f.reply) f.reply->disconnect(this);
}

void ImageCache::setLimits(int maxEntries, qint64 maxBytes) {
  maxEntries_ = std::max(0, maxEntries);
  maxBytes_ = std::max<qint64>(0, maxBytes);
  trim();
}

std::optional<QImage> ImageCache::find(const ImageCacheKey& key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  uses_.splice(uses_.end(), uses_, it->use);
  return it->image;
}

bool ImageCache::evict(const ImageCacheKey& key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return false;
  bytes_ -= it->image.sizeInBytes();
  uses_.erase(it->use);
  entries_.erase(it);
  return true;
}

void ImageCache::clear() {
  entries_.clear();
  uses_.clear();
  bytes_ = 0;
}

ImageCacheKey ImageCache::keyOf(const ImageSource& source, QSize box, BoxFit fit) {
  return {source.key(), box.width(), box.height(), fit};
}

void ImageCache::load(const ImageSource& source, QSize box, BoxFit fit, QObject* context,
                      std::function<void(const QImage&)> done) {
  const ImageCacheKey key = keyOf(source, box, fit);
  Waiter waiter{context, context != nullptr, std::move(done)};
  if (auto cached = find(key)) {
    // Answer after the caller has returned, as a load would.
    QMetaObject::invokeMethod(
        this,
        [waiter, image = *cached] {
          if (!waiter.hasContext || waiter.context) waiter.done(image);
        },
        Qt::QueuedConnection);
    return;
  }
  auto pending = pending_.find(key);
  if (pending != pending_.end()) {
    pending->append(std::move(waiter));  // the decode under way answers it too
    return;
  }
  pending_.insert(key, {std::move(waiter)});
  const QString sourceKey = key.source;
  auto fetch = fetches_.find(sourceKey);
  if (fetch != fetches_.end()) {
    fetch->jobs.append({key, box});  // the download under way feeds this size too
    return;
  }
  fetches_.insert(sourceKey, Fetch{{}, {}, {Job{key, box}}});
  startFetch(sourceKey, source);
}

QNetworkAccessManager* ImageCache::network() {
  if (!network_) {
    network_ = new QNetworkAccessManager(this);
    network_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  }
  return network_;
}

void ImageCache::startFetch(const QString& sourceKey, const ImageSource& source) {
  if (source.kind == ImageSource::Kind::fetched) {
    if (!source.fetcher || !*source.fetcher) {
      QMetaObject::invokeMethod(this, [this, sourceKey] { fetchedBytes(sourceKey, false, {}); }, Qt::QueuedConnection);
      return;
    }
    // Started from the event loop, so loads made in the same turn (the view
    // and its measurement, other sizes) join this one fetch even when the
    // bytes are at hand at once.
    QMetaObject::invokeMethod(
        this, [this, sourceKey, fetch = source.fetcher] { runFetcher(QPointer<ImageCache>(this), sourceKey, fetch); },
        Qt::QueuedConnection);
    return;
  }
  const QUrl address(source.url, QUrl::StrictMode);
  const QString scheme = address.scheme().toLower();
  if (!address.isValid() || address.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    // Only web addresses are fetched (never files or resources on this machine).
    QMetaObject::invokeMethod(this, [this, sourceKey] { fetchFinished(sourceKey); }, Qt::QueuedConnection);
    return;
  }
  QNetworkRequest request(address);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  QNetworkReply* reply = network()->get(request);
  Timer* timer = clock_->createTimer(this);
  connect(timer, &Timer::timeout, reply, &QNetworkReply::abort);
  timer->start(kFetchTimeout);
  Fetch& fetch = fetches_[sourceKey];
  fetch.reply = reply;
  fetch.timer = timer;
  connect(reply, &QNetworkReply::finished, this, [this, sourceKey] { fetchFinished(sourceKey); });
}

QCoro::Task<> ImageCache::runFetcher(QPointer<ImageCache> cache, QString sourceKey,
                                      std::shared_ptr<ImageSource::Fetcher> fetch) {
  QByteArray bytes;
  bool ok = false;
  try {
    bytes = co_await (*fetch)();
    ok = true;
  } catch (...) {
    ok = false;  // failures are never cached; the next load tries again
  }
  if (cache) cache->fetchedBytes(sourceKey, ok, bytes);
}

void ImageCache::fetchFinished(const QString& sourceKey) {
  auto it = fetches_.find(sourceKey);
  if (it == fetches_.end()) return;
  QPointer<QNetworkReply> reply = it->reply;
  QByteArray bytes;
  bool ok = false;
  if (reply) {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    ok = reply->error() == QNetworkReply::NoError && status == 200;
    if (ok) bytes = reply->readAll();
    reply->deleteLater();
  }
  fetchedBytes(sourceKey, ok, bytes);
}

void ImageCache::fetchedBytes(const QString& sourceKey, bool ok, const QByteArray& bytes) {
  const Fetch fetch = fetches_.take(sourceKey);
  if (fetch.timer) fetch.timer->deleteLater();
  for (const Job& job : fetch.jobs) {
    if (ok && !bytes.isEmpty())
      decodeJob(job, bytes);
    else
      complete(job.key, QImage());
  }
}

void ImageCache::decodeJob(const Job& job, const QByteArray& bytes) {
  auto* watcher = new QFutureWatcher<QImage>(this);
  const ImageCacheKey key = job.key;
  connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, key] {
    const QImage image = watcher->result();
    watcher->deleteLater();
    complete(key, image);
  });
  watcher->setFuture(QtConcurrent::run([bytes, box = job.box] { return decode(bytes, box); }));
}

void ImageCache::complete(const ImageCacheKey& key, const QImage& image) {
  if (!image.isNull()) insert(key, image);
  const QList<Waiter> waiters = pending_.take(key);
  for (const Waiter& w : waiters)
    if (!w.hasContext || w.context) w.done(image);
}

void ImageCache::insert(const ImageCacheKey& key, const QImage& image) {
  evict(key);
  const qint64 size = image.sizeInBytes();
  if (maxEntries_ == 0 || size > maxBytes_) return;  // never kept; its waiters still get it
  uses_.push_back(key);
  entries_.insert(key, Entry{image, std::prev(uses_.end())});
  bytes_ += size;
  trim();
}

void ImageCache::trim() {
  while (!uses_.empty() && (int(entries_.size()) > maxEntries_ || bytes_ > maxBytes_)) evict(uses_.front());
}

QImage ImageCache::decode(const QByteArray& bytes, QSize box) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  QSize size = reader.size();
  const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
  if (turned) size.transpose();
  QSize target;
  if (size.isValid() && box.isValid() && (size.width() > box.width() || size.height() > box.height())) {
    target = size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    reader.setScaledSize(turned ? target.transposed() : target);
  }
  QImage image = reader.read();
  if (image.isNull()) return image;
  // Formats that cannot scale while reading (and size-less ones) are scaled now.
  if (box.isValid() && (image.width() > box.width() || image.height() > box.height()))
    image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return image;
}

}  // namespace kivo::ui
