#pragma once
// The program's decoded-image cache: pictures downloaded once per source,
// decoded off the UI thread at the size they are shown at, and kept by key
// (source, decode box, fit) within a count and a byte limit, the least
// recently used going first. Loads of one key share one decode; loads of one
// source share one download.
#include "app_export.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <QSize>
#include <QString>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace kivo {
class Clock;
class Timer;
}  // namespace kivo

namespace kivo::ui {

// How a picture fills its box.
enum class BoxFit { cover, contain, fill, scaleDown, none };

// Where a picture comes from, and what it is cached under.
struct KIVO_APP_EXPORT ImageSource {
  enum class Kind { network, identity, fetched };
  // Fetches the whole bytes of a `fetched` source (e.g. through the
  // workspace API with the account's credentials); throws on failure.
  using Fetcher = std::function<QCoro::Task<QByteArray>()>;
  Kind kind = Kind::network;
  QString url;  // the address, or the identity of a fetched source
  std::shared_ptr<Fetcher> fetcher;

  // A plain network picture: keyed by its full address.
  static ImageSource network(const QString& url) { return {Kind::network, url}; }
  // An `IdentityNetworkImage`: keyed by the address's identity
  // (identity_image::identityImageKey), so refreshed signed links share it.
  static ImageSource identity(const QString& url) { return {Kind::identity, url}; }
  // Bytes that `fetch` delivers, keyed by `identity` (which must name the
  // picture and whose credentials it is fetched with): decoded at size and
  // cached like any network picture.
  static ImageSource fetched(const QString& identity, Fetcher fetch) {
    return {Kind::fetched, identity, std::make_shared<Fetcher>(std::move(fetch))};
  }

  // The cache key of the source: the kind and the full address or identity.
  QString key() const;
  // Sources are equal when their kinds and addresses (identities) are.
  friend bool operator==(const ImageSource& a, const ImageSource& b) { return a.kind == b.kind && a.url == b.url; }
};

// One cache entry: a source decoded to fit inside a box with a fit rule.
struct KIVO_APP_EXPORT ImageCacheKey {
  QString source;  // ImageSource::key()
  int width = 0;   // decode box, physical pixels
  int height = 0;
  BoxFit fit = BoxFit::cover;
  friend bool operator==(const ImageCacheKey&, const ImageCacheKey&) = default;
};
KIVO_APP_EXPORT size_t qHash(const ImageCacheKey& key, size_t seed = 0);

class KIVO_APP_EXPORT ImageCache : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxEntries = 256;
  static constexpr qint64 kDesktopMaxBytes = 64ll * 1024 * 1024;
  static constexpr qint64 kMobileMaxBytes = 32ll * 1024 * 1024;
  // A download that has not finished by then fails (and is tried again the
  // next time the picture is shown).
  static constexpr std::chrono::milliseconds kFetchTimeout{30'000};

  // The program's cache (256 entries; 64 MiB on a desktop platform, else
  // 32 MiB), created on first use on the UI thread.
  static ImageCache* instance();
  // Tests make their own, on their own clock.
  explicit ImageCache(Clock* clock = nullptr, QObject* parent = nullptr);
  ~ImageCache() override;

  void setLimits(int maxEntries, qint64 maxBytes);
  int maxEntries() const { return maxEntries_; }
  qint64 maxBytes() const { return maxBytes_; }
  int count() const { return int(entries_.size()); }
  qint64 bytes() const { return bytes_; }

  // The cached picture of `key` (marking it recently used).
  std::optional<QImage> find(const ImageCacheKey& key);
  bool contains(const ImageCacheKey& key) const { return entries_.contains(key); }
  // Drops the entry of `key`; true when there was one.
  bool evict(const ImageCacheKey& key);
  void clear();

  // The key `source` decoded into `box` (physical pixels) with `fit` has.
  static ImageCacheKey keyOf(const ImageSource& source, QSize box, BoxFit fit);

  // Loads `source` decoded to fit inside `box` and calls `done` on this
  // thread with the picture, or a null image when it failed (only http and
  // https addresses are fetched; any status but 200, a redirect, a time-out
  // or undecodable bytes fail). Nothing is called once `context` is gone.
  // Failures are never cached: a later load tries again.
  void load(const ImageSource& source, QSize box, BoxFit fit, QObject* context,
            std::function<void(const QImage&)> done);

  // Downloads under way (one per source key).
  int fetchesInFlight() const { return int(fetches_.size()); }

  // Decodes `bytes` to fit inside `box` keeping the aspect ratio, never
  // enlarging (the decoder scales while reading where the format allows it).
  // A null image when the bytes are no picture. Safe on any thread.
  static QImage decode(const QByteArray& bytes, QSize box);

 private:
  struct Waiter {
    QPointer<QObject> context;
    bool hasContext = false;
    std::function<void(const QImage&)> done;
  };
  struct Job {
    ImageCacheKey key;
    QSize box;
  };
  struct Fetch {
    QPointer<QNetworkReply> reply;
    QPointer<Timer> timer;
    QList<Job> jobs;
  };
  struct Entry {
    QImage image;
    std::list<ImageCacheKey>::iterator use;
  };
  QNetworkAccessManager* network();
  void startFetch(const QString& sourceKey, const ImageSource& source);
  void fetchFinished(const QString& sourceKey);
  void fetchedBytes(const QString& sourceKey, bool ok, const QByteArray& bytes);
  static QCoro::Task<> runFetcher(QPointer<ImageCache> cache, QString sourceKey, std::shared_ptr<ImageSource::Fetcher> fetch);
  void decodeJob(const Job& job, const QByteArray& bytes);
  void complete(const ImageCacheKey& key, const QImage& image);
  void insert(const ImageCacheKey& key, const QImage& image);
  void trim();

  Clock* clock_;
  QNetworkAccessManager* network_ = nullptr;
  int maxEntries_ = kMaxEntries;
  qint64 maxBytes_ = kDesktopMaxBytes;
  qint64 bytes_ = 0;
  QHash<ImageCacheKey, Entry> entries_;
  std::list<ImageCacheKey> uses_;  // least recently used first
  QHash<ImageCacheKey, QList<Waiter>> pending_;
  QHash<QString, Fetch> fetches_;
};

}  // namespace kivo::ui
