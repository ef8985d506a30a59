#pragma once
// Shared pieces of the media kit tests: the test workspace server on
// loopback, its picture links, and counting what it was asked for.
#include "../kit_test_support.h"
#include "support/test_support.h"
#include "ui/media/image_cache.h"
#include "workspace/workspace_server.h"

#include <QUrlQuery>

namespace kivo::ui::test {

class MediaServerTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    ASSERT_TRUE(server.listen());
  }
  // Pictures the test left downloading from its server finish while the
  // server still answers: a download in flight when the process ends would
  // leave the network stack's objects behind.
  void TearDown() override {
    kivo::test::spinUntil([] { return ImageCache::instance()->fetchesInFlight() == 0; });
    KitTest::TearDown();
  }
  // A picture of the demo storage; `query` is appended as it stands.
  QString picture(const QString& file, const QString& query = {}) const {
    return server.baseUrl().toString() + QStringLiteral("/storage/avatars/") + file +
           (query.isEmpty() ? QString() : QStringLiteral("?") + query);
  }
  // A presigned (Signature Version 4) link of `file` signed at `date`.
  QString signedPicture(const QString& file, const QString& date, const QString& extra = {}) const {
    return picture(file, extra + QStringLiteral("X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=AKIA%2F") + date +
                             QStringLiteral("%2Fus-east-1%2Fs3%2Faws4_request&X-Amz-Date=") + date +
                             QStringLiteral("T120000Z&X-Amz-Expires=900&X-Amz-SignedHeaders=host&X-Amz-Signature=") +
                             QString::number(qHash(date), 16));
  }
  int downloads(const QString& file) const {
    int n = 0;
    for (const auto& r : server.journal())
      if (r.path == QStringLiteral("/storage/avatars/") + file) ++n;
    return n;
  }

  workspace::WorkspaceServer server{workspace::WorkspaceServer::Seed::Demo};
};

}  // namespace kivo::ui::test
