#include "media_test_support.h"
#include "ui/kit/app_navigation.h"
#include "ui/media/identity_image.h"
#include "ui/media/sized_image.h"

#include <QBuffer>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <kivo/clock.h>
#include <cmath>
#include <limits>

namespace kivo::ui::test {
namespace {

using identity_image::identityImageKey;

const QString kSigning =
    QStringLiteral("X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=A%2F1&X-Amz-Date=20260101T000000Z"
                   "&X-Amz-Expires=60&X-Amz-SignedHeaders=host&X-Amz-Signature=abc");

TEST(IdentityImageKey, SigningParametersAreLeftOutOfPresignedLinks) {
  const QString a = QStringLiteral(
      "https://s3.example.com/b/a.png?X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=K1&X-Amz-Date=20260101T0000Z"
      "&X-Amz-Expires=60&X-Amz-SignedHeaders=host&X-Amz-Security-Token=t1&X-Amz-Signature=s1&v=2#top");
  const QString b = QStringLiteral(
      "https://s3.example.com/b/a.png?X-Amz-Signature=s2&X-Amz-Expires=900&v=2&X-Amz-Algorithm=AWS4-HMAC-SHA256"
      "&X-Amz-Date=20260202T0000Z&X-Amz-Credential=K2&X-Amz-SignedHeaders=host&X-Amz-Security-Token=t2#top");
  EXPECT_EQ(identityImageKey(a), identityImageKey(b));
  EXPECT_EQ(identityImageKey(a), QStringLiteral("https://s3.example.com/b/a.png?v=2#top"));
  // Other parameters are sorted by name and keep their values in order.
  EXPECT_EQ(identityImageKey(QStringLiteral("https://h/x?z=1&a=2&z=0&") + kSigning),
            identityImageKey(QStringLiteral("https://h/x?a=2&") + kSigning + QStringLiteral("&z=1&z=0")));
  EXPECT_NE(identityImageKey(QStringLiteral("https://h/x?z=1&z=0&") + kSigning),
            identityImageKey(QStringLiteral("https://h/x?z=0&z=1&") + kSigning));
  // Only the signing parameters go: another object stays another picture.
  EXPECT_NE(identityImageKey(QStringLiteral("https://h/x?v=1&") + kSigning),
            identityImageKey(QStringLiteral("https://h/x?v=2&") + kSigning));
}

TEST(IdentityImageKey, AnythingButAVersionFourPresignedLinkIsItsOwnIdentity) {
  const QString base = QStringLiteral("https://h/x.png?X-Amz-Signature=abc&X-Amz-Date=1");
  const QStringList own = {
      base,                                                                  // no algorithm
      base + QStringLiteral("&X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Algorithm=AWS4-HMAC-SHA256"),  // repeated
      base + QStringLiteral("&X-Amz-Algorithm=AWS2"),                        // another scheme
      QStringLiteral("https://h/x.png?x-amz-algorithm=AWS4-HMAC-SHA256&x-amz-signature=abc"),  // other case
      QStringLiteral("https://h/x.png?X-Amz-Algorithm=AWS4-HMAC-SHA256"),   // not signed
      QStringLiteral("/storage/x.png?") + kSigning,                          // no host
      QStringLiteral("http://exa mple.com/x?") + kSigning,                   // not a URI
      QString(),
      QStringLiteral("not a link")};
  for (const QString& url : own) EXPECT_EQ(identityImageKey(url), url) << url.toStdString();
}

TEST(SizedImage, DecodeSizesAndLogicalExtents) {
  struct Case {
    int maxPixels;
    qreal logical, ratio;
    int expected;
  };
  for (const Case& c : {Case{1600, 40, 2, 96}, Case{1600, 10, 1, 32}, Case{1600, 1000, 2, 1600}, Case{1600, 64, 2, 128},
                        Case{800, 500, 2, 800}, Case{1600, 32, 1, 32}, Case{1600, 33, 1, 64}, Case{1600, 0, 2, 32}})
    EXPECT_EQ(sized_image::imagePixels(c.maxPixels, c.logical, c.ratio), c.expected)
        << c.logical << " at " << c.ratio;
  constexpr qreal inf = std::numeric_limits<qreal>::infinity();
  EXPECT_EQ(sized_image::logicalExtent(std::nullopt, inf, 1440), 800);
  EXPECT_EQ(sized_image::logicalExtent(std::nullopt, inf, 600), 600);
  EXPECT_EQ(sized_image::logicalExtent(std::nullopt, 300, 1440), 300);
  EXPECT_EQ(sized_image::logicalExtent(inf, 300, 1440), 300);
  EXPECT_EQ(sized_image::logicalExtent(std::numeric_limits<qreal>::quiet_NaN(), inf, 1440), 800);
  EXPECT_EQ(sized_image::logicalExtent(44, 300, 1440), 44);
}

class NetworkImageTest : public MediaServerTest {
 protected:
  SizedNetworkImage* image(const QString& url, qreal size, bool stableKey = true, QWidget* parent = nullptr) {
    SizedNetworkImage::Params p;
    p.url = url;
    p.width = size;
    p.height = size;
    p.stableKey = stableKey;
    p.errorBuilder = [] {
      auto* w = new QWidget;
      w->setObjectName(QStringLiteral("failed"));
      return w;
    };
    return new SizedNetworkImage(p, parent, &cache);
  }
  static bool ready(SizedNetworkImage* i) { return i->state().ready(); }

  FakeClock clock;
  ImageCache cache{&clock};
};

TEST_F(NetworkImageTest, RefreshedSignedLinksOfOnePictureDownloadOnceAndDecodeAtTheShownSize) {
  QWidget page;
  auto* column = new QVBoxLayout(&page);
  auto* first = image(signedPicture(QStringLiteral("ada.png"), QStringLiteral("20260101")), 40);
  auto* second = image(signedPicture(QStringLiteral("ada.png"), QStringLiteral("20260102")), 40);
  column->addWidget(first);
  column->addWidget(second);
  layoutAt(&page, QSize(200, 200));
  // Both asked at once: the second shares the first one's download.
  ASSERT_TRUE(kivo::test::spinUntil([&] { return ready(first) && ready(second); }));
  EXPECT_EQ(downloads(QStringLiteral("ada.png")), 1);
  // 1200 × 900 decoded to fit 64 × 64 (40 logical at ratio 1, rounded up to 64).
  EXPECT_EQ(first->request().decodeSize(), QSize(64, 64));
  EXPECT_EQ(first->state().image.size(), QSize(64, 48));
  EXPECT_EQ(cache.count(), 1);

  // Shown again later with a third signature: served from the cache.
  auto* third = image(signedPicture(QStringLiteral("ada.png"), QStringLiteral("20260103")), 40);
  column->addWidget(third);
  layoutAt(&page, QSize(200, 200));
  third->grab();
  EXPECT_TRUE(ready(third));
  EXPECT_EQ(downloads(QStringLiteral("ada.png")), 1);

  // Another size is another decode (and, once the first download is over,
  // another download).
  auto* large = image(signedPicture(QStringLiteral("ada.png"), QStringLiteral("20260104")), 200);
  column->addWidget(large);
  layoutAt(&page, QSize(300, 400));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return ready(large); }));
  EXPECT_EQ(large->state().image.size(), QSize(224, 168));
  EXPECT_EQ(cache.count(), 2);
}

TEST_F(NetworkImageTest, PlainImagesAreKeyedByTheirFullAddress) {
  QWidget page;
  auto* column = new QVBoxLayout(&page);
  auto* a = image(signedPicture(QStringLiteral("bo.png"), QStringLiteral("20260101")), 40, false);
  auto* b = image(signedPicture(QStringLiteral("bo.png"), QStringLiteral("20260102")), 40, false);
  column->addWidget(a);
  column->addWidget(b);
  layoutAt(&page, QSize(200, 200));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return ready(a) && ready(b); }));
  EXPECT_EQ(downloads(QStringLiteral("bo.png")), 2);
}

TEST_F(NetworkImageTest, InactiveOrHiddenPagesRequestNothingUntilShown) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* scope = new AppNavigationScope(image(picture(QStringLiteral("scoped.png")), 40));
  scope->setPaneActive(false);
  auto* stack = new QStackedWidget;
  stack->addWidget(new QWidget);
  auto* hiddenPage = new QWidget;
  auto* hidden = image(picture(QStringLiteral("hidden.png")), 40, true, hiddenPage);
  stack->addWidget(hiddenPage);
  column->addWidget(scope);
  column->addWidget(stack);
  layoutAt(&window, QSize(300, 300));
  window.grab();
  auto* scoped = scope->findChild<SizedNetworkImage*>();
  EXPECT_EQ(scoped->size(), QSize(40, 40));  // the box keeps its size
  EXPECT_EQ(scoped->state().status, SizedImageState::Status::idle);
  EXPECT_TRUE(server.journal().isEmpty());

  scope->setPaneActive(true);
  stack->setCurrentIndex(1);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return ready(scoped) && ready(hidden); }));
  EXPECT_EQ(downloads(QStringLiteral("scoped.png")), 1);
  EXPECT_EQ(downloads(QStringLiteral("hidden.png")), 1);
}

TEST_F(NetworkImageTest, FailuresShowTheErrorViewAndAreTriedAgainByTheNextShowing) {
  QWidget page;
  auto* column = new QVBoxLayout(&page);
  auto* broken = image(signedPicture(QStringLiteral("broken.png"), QStringLiteral("20260101")), 40);
  auto* missing = image(picture(QStringLiteral("missing.png")), 40);
  auto* local = image(QStringLiteral("file:///etc/hostname"), 40);
  column->addWidget(broken);
  column->addWidget(missing);
  column->addWidget(local);
  layoutAt(&page, QSize(200, 200));
  ASSERT_TRUE(kivo::test::spinUntil([&] {
    return broken->state().failed() && missing->state().failed() && local->state().failed();
  }));
  QApplication::processEvents();
  for (auto* i : {broken, missing, local}) {
    ASSERT_NE(i->errorView(), nullptr);
    EXPECT_TRUE(i->errorView()->isVisible());
    EXPECT_EQ(i->errorView()->geometry(), i->rect());
  }
  EXPECT_EQ(cache.count(), 0);
  // The same view keeps its failure; a new showing downloads again, with the
  // address it now carries.
  broken->update();
  QApplication::processEvents();
  EXPECT_EQ(downloads(QStringLiteral("broken.png")), 1);
  auto* again = image(signedPicture(QStringLiteral("broken.png"), QStringLiteral("20260105")), 40);
  column->addWidget(again);
  layoutAt(&page, QSize(200, 200));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return again->state().failed(); }));
  EXPECT_EQ(downloads(QStringLiteral("broken.png")), 2);
  EXPECT_TRUE(server.journal().last().rawQuery.contains("20260105"));
}

TEST_F(NetworkImageTest, AStalledDownloadFailsAfterItsTimeLimit) {
  server.script("GET", QStringLiteral("/storage/avatars/slow.png"),
                workspace::Reply::raw(200, QByteArray(4000, 'x'), "image/png").stalled());
  QWidget page;
  auto* column = new QVBoxLayout(&page);
  auto* slow = image(picture(QStringLiteral("slow.png")), 40);
  column->addWidget(slow);
  layoutAt(&page, QSize(200, 200));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return downloads(QStringLiteral("slow.png")) == 1; }));
  EXPECT_EQ(cache.fetchesInFlight(), 1);
  clock.advance(ImageCache::kFetchTimeout - std::chrono::milliseconds(1));
  QApplication::processEvents();
  EXPECT_EQ(slow->state().status, SizedImageState::Status::loading);
  clock.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return slow->state().failed(); }));
  EXPECT_EQ(cache.fetchesInFlight(), 0);
}

TEST_F(NetworkImageTest, TheCacheKeepsTheMostRecentlyUsedWithinItsCountAndBytes) {
  auto loadInto = [&](const QString& file) {
    bool done = false;
    cache.load(ImageSource::network(picture(file, QStringLiteral("w=100&h=100"))), QSize(64, 64), BoxFit::cover, nullptr,
               [&](const QImage& i) { done = !i.isNull(); });
    EXPECT_TRUE(kivo::test::spinUntil([&] { return done; }));
  };
  auto key = [&](const QString& file) {
    return ImageCache::keyOf(ImageSource::network(picture(file, QStringLiteral("w=100&h=100"))), QSize(64, 64),
                             BoxFit::cover);
  };
  cache.setLimits(2, ImageCache::kDesktopMaxBytes);
  loadInto(QStringLiteral("a.png"));
  loadInto(QStringLiteral("b.png"));
  EXPECT_TRUE(cache.find(key(QStringLiteral("a.png"))));  // a is now the most recent
  loadInto(QStringLiteral("c.png"));
  EXPECT_TRUE(cache.contains(key(QStringLiteral("a.png"))));
  EXPECT_FALSE(cache.contains(key(QStringLiteral("b.png"))));
  EXPECT_TRUE(cache.contains(key(QStringLiteral("c.png"))));
  const qint64 one = cache.bytes() / 2;
  EXPECT_EQ(one, 64 * 64 * 4);

  cache.setLimits(10, one);  // shrinking evicts at once
  EXPECT_EQ(cache.count(), 1);
  EXPECT_TRUE(cache.contains(key(QStringLiteral("c.png"))));
  EXPECT_TRUE(cache.evict(key(QStringLiteral("c.png"))));
  EXPECT_FALSE(cache.evict(key(QStringLiteral("c.png"))));
  EXPECT_EQ(cache.bytes(), 0);

  // A picture larger than the byte limit is delivered but not kept.
  cache.setLimits(10, one - 1);
  loadInto(QStringLiteral("d.png"));
  EXPECT_EQ(cache.count(), 0);
  EXPECT_EQ(ImageCache::instance()->maxEntries(), 256);
  EXPECT_EQ(ImageCache::instance()->maxBytes(), 64ll * 1024 * 1024);
}

QCoro::Task<QByteArray> fetchedBytesOf(bool fail, QByteArray bytes) {
  if (fail) throw std::runtime_error("offline");
  co_return bytes;
}

// Pictures whose bytes come from elsewhere (the workspace API) are fetched
// once per identity, decoded at the asked size, cached like network
// pictures, and a failed fetch is not cached.
TEST(ImageCacheFetched, OneFetchPerIdentityDecodedAtSizeAndFailuresRetried) {
  ImageCache cache;
  QImage big(800, 400, QImage::Format_RGB32);
  big.fill(Qt::darkGreen);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  big.save(&buffer, "PNG");
  int fetches = 0;
  bool fail = true;
  const auto source = [&] {
    return ImageSource::fetched(QStringLiteral("scope:12:null"), [&fetches, &fail, png] {
      ++fetches;
      return fetchedBytesOf(fail, png);
    });
  };
  QImage first(1, 1, QImage::Format_RGB32);
  cache.load(source(), QSize(200, 400), BoxFit::contain, nullptr, [&](const QImage& i) { first = i; });
  ASSERT_TRUE(kivo::test::spinUntil([&] { return first.isNull(); }));
  EXPECT_EQ(cache.count(), 0);

  fail = false;
  QImage a, b;
  cache.load(source(), QSize(200, 400), BoxFit::contain, nullptr, [&](const QImage& i) { a = i; });
  cache.load(source(), QSize(400, 800), BoxFit::contain, nullptr, [&](const QImage& i) { b = i; });
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !a.isNull() && !b.isNull(); }));
  EXPECT_EQ(fetches, 2);  // the failed one, then one for both sizes
  EXPECT_EQ(a.size(), QSize(200, 100));
  EXPECT_EQ(b.size(), QSize(400, 200));
  EXPECT_TRUE(cache.contains(ImageCache::keyOf(source(), QSize(200, 400), BoxFit::contain)));
  EXPECT_NE(source().key(), ImageSource::network(QStringLiteral("scope:12:null")).key());
}

}  // namespace
}  // namespace kivo::ui::test
