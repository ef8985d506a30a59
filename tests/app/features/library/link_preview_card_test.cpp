// The link preview card: which previews show a card, the fallbacks of its
// texts, relative addresses, the picture, and a click that opens the
// system's browser. Screenshots for review when KIVO_SHOTS_DIR is set.
#include "features/library/link_preview_card.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "features/record_links/record_links.h"
#include "support/test_support.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "ui/media/sized_image.h"
#include "ui/theme/theme.h"

namespace kivo::link_preview_card_test {
namespace {

using library::LinkPreviewCard;

QCborMap preview(std::initializer_list<std::pair<QString, QCborValue>> entries) {
  QCborMap map;
  for (const auto& [key, value] : entries) map.insert(key, value);
  return map;
}

class LinkPreviewCardTest : public test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    session = makeSession();
    record_links::setExternalOpener([this](const QUrl& url) {
      opened.append(url);
      return true;
    });
  }
  void TearDown() override {
    record_links::setExternalOpener([](const QUrl&) { return false; });
    SessionFixture::TearDown();
  }
  std::unique_ptr<Session> session;
  QList<QUrl> opened;
};

TEST_F(LinkPreviewCardTest, NoUsableAddressShowsNoCard) {
  for (const QString& url : {QString("mailto:ana@example.test"), QString("ftp://files.example.test/a"),
                             QString("https://user:secret@example.test/"), QString("  ")}) {
    QWidget parent;
    auto* layout = new QVBoxLayout(&parent);
    LinkPreviewCard card(session.get(), preview({{"url", url}, {"title", "T"}}));
    layout->addWidget(&card);
    parent.show();
    EXPECT_FALSE(card.linkAddress().has_value()) << qPrintable(url);
    EXPECT_FALSE(card.isVisible());
    EXPECT_EQ(card.sizeHint(), QSize(0, 0));
    EXPECT_EQ(card.titleLabel(), nullptr);
    layout->removeWidget(&card);
  }
}

TEST_F(LinkPreviewCardTest, TextsFallBackOnTheHostAndRelativeAddressesResolve) {
  const QString base = server.baseUrl().toString();
  LinkPreviewCard bare(session.get(), preview({{"url", "/articles/7"}}));
  ASSERT_TRUE(bare.linkAddress());
  EXPECT_EQ(bare.linkAddress()->toString(), base + "/articles/7");
  EXPECT_EQ(bare.siteLabel()->fullText(), "127.0.0.1");
  EXPECT_EQ(bare.titleLabel()->fullText(), "127.0.0.1");
  EXPECT_EQ(bare.descriptionLabel(), nullptr);
  EXPECT_EQ(bare.picture(), nullptr);

  LinkPreviewCard full(session.get(), preview({{"url", "https://news.example.test/a"},
                                               {"site_name", ""},
                                               {"title", "Title"},
                                               {"description", "Words"},
                                               {"image_url", "/storage/previews/a.png"}}));
  EXPECT_EQ(full.siteLabel()->fullText(), "");  // present but empty: an empty line
  EXPECT_EQ(full.titleLabel()->fullText(), "Title");
  ASSERT_NE(full.descriptionLabel(), nullptr);
  EXPECT_EQ(full.titleLabel()->maxLines(), 2);
  EXPECT_EQ(full.descriptionLabel()->maxLines(), 3);
  ASSERT_TRUE(full.pictureAddress());
  EXPECT_EQ(full.pictureAddress()->toString(), base + "/storage/previews/a.png");
}

TEST_F(LinkPreviewCardTest, ClickOpensTheLinkOutsideTheApp) {
  LinkPreviewCard card(session.get(), preview({{"url", "https://news.example.test/a?b=1"},
                                               {"title", "A rather long title that may wrap onto a second line"},
                                               {"description", "Description"},
                                               {"image_url", "/storage/previews/missing.png"}}));
  card.resize(LinkPreviewCard::kMaxWidth, card.sizeHint().height());
  card.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
  QTest::mouseClick(card.titleLabel(), Qt::LeftButton);
  // Over the picture too (it lets clicks through to the card).
  QTest::mouseClick(&card, Qt::LeftButton, {}, card.picture()->geometry().center());
  ASSERT_EQ(opened.size(), 2);
  EXPECT_EQ(opened.first(), QUrl("https://news.example.test/a?b=1"));

  // The picture failed to load: nothing shows in its place.
  EXPECT_TRUE(test::spinUntil([&] { return card.picture()->state().failed(); }));
  ASSERT_NE(card.picture()->errorView(), nullptr);
  EXPECT_TRUE(card.picture()->errorView()->children().isEmpty());
}

TEST_F(LinkPreviewCardTest, Screenshots) {
  const QString dir = qEnvironmentVariable("KIVO_SHOTS_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "KIVO_SHOTS_DIR not set";
  QDir().mkpath(dir);
  ui::LayoutEnvironment::instance()->setPlatformOverride(ui::LayoutEnvironment::Platform::Desktop);
  ui::ThemeController::instance()->setThemeMode(ui::ThemeMode::Light);
  for (const double scale : {1.0, 1.5}) {
    ui::LayoutEnvironment::instance()->setTextScale(scale);
    QWidget window;
    window.setAutoFillBackground(true);
    window.setPalette(ui::Theme::of(&window).palette());
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(16, 8, 16, 16);
    layout->addWidget(new LinkPreviewCard(
        session.get(), preview({{"url", "https://news.example.test/articles/quarterly-results"},
                                {"site_name", "Example News"},
                                {"title", "Quarterly results beat expectations across every region, led by strong "
                                          "growth in the services business"},
                                {"description", "The company reported revenue up 12% on the year, with margins "
                                                "improving for the third quarter in a row. Analysts had expected a "
                                                "slower quarter after the spring slowdown in orders."},
                                {"image_url", "/storage/previews/results.png?w=128&h=128"}})));
    layout->addWidget(new LinkPreviewCard(session.get(), preview({{"url", "https://docs.example.test/guide"}})));
    layout->addWidget(new LinkPreviewCard(session.get(), preview({{"url", "mailto:nobody@example.test"}})));
    layout->addStretch(1);
    window.resize(520, 320);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    test::spinUntil([&] {
      const auto images = window.findChildren<ui::SizedNetworkImage*>();
      return !images.isEmpty() && images.first()->state().ready();
    });
    QApplication::processEvents();
    window.grab().save(QDir(dir).filePath(QStringLiteral("link_preview_%1.png").arg(scale == 1.0 ? "1_0" : "1_5")));
  }
  ui::LayoutEnvironment::instance()->setTextScale(1.0);
}

}  // namespace
}  // namespace kivo::link_preview_card_test
