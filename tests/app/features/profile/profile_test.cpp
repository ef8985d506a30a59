// The profile screen against the test workspace, and the business card it
// opens: the QR code's size limit, one share at a time, saving through the
// downloads.
#include "features/profile/business_card_screen.h"
#include "features/profile/contact_share.h"
#include "features/profile/profile_screen.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "app/features/screen_host.h"
#include "app/core/session/session_test_support.h"
#include "core/api/api_exception.h"
#include "core/business_card/business_card.h"
#include "core/refresh/resource.h"
#include "core/session/shared_completion.h"
#include "core/transfers/downloads_controller.h"
#include "support/scripted_file_chooser.h"
#include "support/test_support.h"
#include "ui/kit/content_card.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/navigator.h"
#include "ui/kit/notices.h"
#include "ui/kit/page_list.h"
#include "ui/media/qr_code_view.h"

namespace kivo::features {
namespace {

using workspace::Reply;

TEST(ProfileDateTest, OnlyARealDateIsWrittenInTheLocalesLongForm) {
  const QLocale before;
  QLocale::setDefault(QLocale(QStringLiteral("en_US")));
  EXPECT_EQ(profile::profileDate(QStringLiteral("1990-03-05")), QCborValue(QStringLiteral("March 5, 1990")));
  QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
  EXPECT_EQ(profile::profileDate(QStringLiteral("1990-03-05")), QCborValue(QStringLiteral("5 March 1990")));
  for (const QCborValue& kept : {QCborValue(QStringLiteral("1990-02-30")), QCborValue(QStringLiteral("1990-2-3")),
                                 QCborValue(QStringLiteral(" 1990-03-05")), QCborValue(19900305), QCborValue()})
    EXPECT_EQ(profile::profileDate(kept), kept);
  QLocale::setDefault(before);
}

// A share that records its calls and answers when the test says so.
class FakeContactShare final : public ContactShare {
 public:
  QCoro::Task<> share(QByteArray bytes, QString mimeType, QString fileName, QWidget*) override {
    calls.append({bytes, mimeType, fileName});
    std::shared_ptr<SharedCompletion> wait = gate;
    co_await SharedCompletion::wait(wait, true);
  }
  struct Call {
    QByteArray bytes;
    QString mimeType, fileName;
  };
  QList<Call> calls;
  std::shared_ptr<SharedCompletion> gate = std::make_shared<SharedCompletion>();
};

class ProfileTest : public test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    session = makeSession();
    const test::ScreenHost frame = test::showScreenHost(window, {900, 800});
    host = frame.host;
    nav = frame.nav;
    ContactShare::setCurrent(&share);
  }
  void TearDown() override {
    ContactShare::setCurrent(nullptr);
    share.gate->finish();
    QApplication::processEvents();
    SessionFixture::TearDown();
  }
  ProfileScreen* openProfile() {
    auto* screen = new ProfileScreen(session.get());
    nav->push(new ui::Route(ui::Route::Kind::Page, screen, QStringLiteral("profile")));
    EXPECT_TRUE(test::spinUntil([&] { return screen->resource()->settled() && !screen->resource()->busy(); }));
    QApplication::processEvents();
    return screen;
  }
  static QStringList texts(QWidget* in, const char* name) {
    QStringList out;
    for (auto* label : in->findChildren<ui::Label*>(QLatin1String(name))) out << label->text();
    return out;
  }
  static QStringList titles(QWidget* in) {
    QStringList out;
    for (auto* card : in->findChildren<ui::ContentCard*>()) out << card->params().title;
    return out;
  }

  std::unique_ptr<Session> session;
  QWidget window;
  ui::MessageBarHost* host = nullptr;
  ui::Navigator* nav = nullptr;
  FakeContactShare share;
};

TEST_F(ProfileTest, TheSectionsShowEveryValueThatHasATextAndHideTheRest) {
  ProfileScreen* screen = openProfile();
  EXPECT_EQ(titles(screen->body()), QStringList({QString(), "Work contact", "Organisation", "Personal information",
                                                 "Additional information"}));
  const QStringList labels = texts(screen->body(), "profile-field-label");
  const QStringList values = texts(screen->body(), "profile-field-value");
  // The empty personal e-mail and the null custom field are not shown; a
  // number and a flag are shown as their text; a field without a label keeps
  // an empty one.
  EXPECT_FALSE(labels.contains("Personal email"));
  EXPECT_FALSE(labels.contains("Parking"));
  EXPECT_TRUE(values.contains("42"));
  EXPECT_TRUE(values.contains("false"));
  EXPECT_EQ(labels.at(values.indexOf("Unlabelled")), QString());
  EXPECT_FALSE(values.contains("1990-03-05")) << "the date of birth is written out";
  EXPECT_NE(screen->businessCardButton(), nullptr);
  EXPECT_EQ(server.journal("GET", profile::kProfilePath).size(), 1);
}

TEST_F(ProfileTest, AProfileWithOnlyANameShowsTheHeaderAndTheThreeFixedSections) {
  server.script("GET", profile::kProfilePath, Reply::json(QJsonObject{{"profile", QJsonObject{{"name", "Ana"}}}}));
  ProfileScreen* screen = openProfile();
  EXPECT_EQ(titles(screen->body()), QStringList({QString(), "Work contact", "Organisation", "Personal information"}));
  EXPECT_TRUE(texts(screen->body(), "profile-field-value").isEmpty());
}

TEST_F(ProfileTest, AFailedLoadShowsTheErrorWithARetryThatLoadsAgain) {
  server.script("GET", profile::kProfilePath, Reply::error(500, QStringLiteral("Profile service down.")));
  ProfileScreen* screen = openProfile();
  auto* notice = screen->body()->findChild<ui::Notice*>(QStringLiteral("profile-error"));
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->shownText(), QStringLiteral("Profile service down."));
  EXPECT_EQ(screen->businessCardButton(), nullptr) << "no profile, no card";
  QTest::mouseClick(notice->retryButton(), Qt::LeftButton);
  ASSERT_TRUE(test::spinUntil([&] { return screen->businessCardButton() != nullptr; }));
  EXPECT_EQ(screen->body()->findChild<ui::Notice*>(QStringLiteral("profile-error")), nullptr);
}

TEST_F(ProfileTest, TheResourceStopsWhileAnotherPageCoversTheProfile) {
  ProfileScreen* screen = openProfile();
  EXPECT_TRUE(screen->resource()->visible());
  nav->push(new ui::Route(ui::Route::Kind::Page, new QWidget, QStringLiteral("other")));
  ASSERT_TRUE(test::spinUntil([&] { return !screen->resource()->visible(); }, 1000));
  nav->pop();
  ASSERT_TRUE(test::spinUntil([&] { return screen->resource()->visible(); }, 1000));
}

// A profile whose vCard is exactly `bytes` long (name and e-mail padded).
QCborMap profileOfSize(int bytes) {
  for (int email = 1; email < 8; ++email)
    for (int name = 1; name < 1000; ++name) {
      QCborMap p{{QStringLiteral("name"), QString(name, QLatin1Char('n'))},
                 {QStringLiteral("email"), QString(email, QLatin1Char('e'))}};
      const int size = int(business_card::businessVcard(p).toUtf8().size());
      if (size == bytes) return p;
      if (size > bytes) break;
    }
  return {};
}

TEST_F(ProfileTest, TheQrCodeShowsUpTo1800BytesAndTheHintBeyond) {
  for (const auto& [size, qr] : {std::pair{1800, true}, std::pair{1801, false}}) {
    const QCborMap profile = profileOfSize(size);
    ASSERT_FALSE(profile.isEmpty()) << size;
    BusinessCardScreen card(profile, session.get());
    EXPECT_EQ(card.qrCode() != nullptr, qr) << size;
    EXPECT_EQ(card.hint() != nullptr, !qr) << size;
    if (qr) EXPECT_GT(card.qrCode()->moduleCount(), 0);
    EXPECT_EQ(card.scanLine()->text(), QStringLiteral("Scan to add my work contact details."));
  }
}

TEST_F(ProfileTest, ShareRunsOnceAtATimeAndHandsOverTheVcardFile) {
  const QCborMap profile{{QStringLiteral("name"), QStringLiteral("Ana Ruiz")}, {QStringLiteral("phone"), QStringLiteral("+1")}};
  auto* card = new BusinessCardScreen(profile, session.get());
  nav->push(new ui::Route(ui::Route::Kind::Page, card, QStringLiteral("card")));
  QApplication::processEvents();
  QTest::mouseClick(card->shareButton(), Qt::LeftButton);
  QTest::mouseClick(card->shareButton(), Qt::LeftButton);
  ASSERT_EQ(share.calls.size(), 1);
  EXPECT_TRUE(card->busy());
  EXPECT_FALSE(card->saveButton()->isEnabled());
  EXPECT_EQ(share.calls[0].fileName, QStringLiteral("ana-ruiz.vcf"));
  EXPECT_EQ(share.calls[0].mimeType, QStringLiteral("text/vcard"));
  EXPECT_EQ(share.calls[0].bytes, business_card::businessVcard(profile).toUtf8());
  share.gate->finish();
  ASSERT_TRUE(test::spinUntil([&] { return !card->busy(); }));
  EXPECT_TRUE(card->shareButton()->isEnabled());
}

TEST_F(ProfileTest, AFailedShareShowsAMessageAndFreesTheButtons) {
  share.gate->finish(std::make_exception_ptr(KeyedStateError(QStringLiteral("media.saveFailed"))));
  auto* card = new BusinessCardScreen(QCborMap{{QStringLiteral("name"), QStringLiteral("Ana")}}, session.get());
  nav->push(new ui::Route(ui::Route::Kind::Page, card, QStringLiteral("card")));
  QApplication::processEvents();
  QTest::mouseClick(card->shareButton(), Qt::LeftButton);
  ASSERT_TRUE(test::spinUntil([&] { return !card->busy(); }));
  ASSERT_TRUE(test::spinUntil([&] { return window.findChild<ui::MessageBar*>() != nullptr; }));
  EXPECT_TRUE(card->shareButton()->isEnabled());
}

TEST_F(ProfileTest, SaveWritesTheVcardThroughTheDownloads) {
  QTemporaryDir folder;
  test::ScriptedFileChooser chooser;
  chooser.saves = {folder.filePath(QStringLiteral("ana-ruiz.vcf"))};
  DownloadsController downloads;
  const QCborMap profile{{QStringLiteral("name"), QStringLiteral("Ana Ruiz")}};
  auto* card = new BusinessCardScreen(profile, session.get(), nullptr, &downloads);
  nav->push(new ui::Route(ui::Route::Kind::Page, card, QStringLiteral("card")));
  QApplication::processEvents();
  QTest::mouseClick(card->saveButton(), Qt::LeftButton);
  ASSERT_TRUE(test::spinUntil([&] { return !card->busy(); }));
  ASSERT_EQ(downloads.entries().size(), 1);
  ManagedDownload* entry = downloads.entries()[0];
  EXPECT_EQ(entry->state(), DownloadState::saved);
  EXPECT_EQ(entry->accountScope(), session->scope());
  EXPECT_EQ(entry->accountLabel(), QStringLiteral("Dana Demo · 127.0.0.1"));
  EXPECT_EQ(chooser.suggested, QStringList{QStringLiteral("ana-ruiz.vcf")});
  QFile saved(entry->savedPath().value_or(QString()));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), business_card::businessVcard(profile).toUtf8());
  EXPECT_EQ(entry->savedPath(), folder.filePath(QStringLiteral("ana-ruiz.vcf")));
}

}  // namespace
}  // namespace kivo::features
