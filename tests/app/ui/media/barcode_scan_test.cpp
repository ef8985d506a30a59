// scanBarcode: App's entry to the scanner library (kivo_barcode), loaded on
// first use from the folder libApp was loaded from.
#include "../kit_test_support.h"
#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/i18n/text.h"
#include "support/test_support.h"
#include "ui/media/barcode_scan.h"
#include "ui/kit/input.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/navigator.h"
#include "ui/media/barcode/barcode_scanner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <kivo/clock.h>

namespace kivo::ui::test {
namespace {

// The warnings logged while it lives.
class LoggedWarnings {
 public:
  LoggedWarnings() {
    lines().clear();
    previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
      if (type == QtWarningMsg) lines().append(text);
    });
  }
  ~LoggedWarnings() { qInstallMessageHandler(previous_); }
  static QStringList& lines() {
    static QStringList logged;
    return logged;
  }

 private:
  QtMessageHandler previous_;
};

class BarcodeScanTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    window = std::make_unique<QWidget>();
    window->resize(800, 700);
    navigator = new Navigator(window.get());
    navigator->resize(window->size());
    navigator->push(new Route(Route::Kind::Page, new QWidget));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    barcode_scan_detail::setLibraryFolderForTests({});
    window.reset();
    KitTest::TearDown();
  }
  // The folder of the test binaries' libraries: libApp's.
  static QString libraryFolder() { return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../lib")); }

  // Makes `folder` hold `library` of libApp's folder under the scanner library's name.
  static void linkAsScanner(const QString& folder, const QString& library) {
    ASSERT_TRUE(QFile::link(QDir(libraryFolder()).filePath(library),
                            QDir(folder).filePath(QStringLiteral("libkivo_barcode.so"))));
  }

  void startScan() {
    finished = false;
    failure = nullptr;
    result.reset();
    BarcodeScanParams params;
    params.title = QStringLiteral("Scan the sign-in code");
    params.hint = QStringLiteral("Point at the code.");
    [](BarcodeScanTest* t, Navigator* nav, BarcodeScanParams p, Clock* clock) -> QCoro::Task<void> {
      try {
        t->result = co_await scanBarcode(nav, std::move(p), clock);
      } catch (...) {
        t->failure = std::current_exception();
      }
      t->finished = true;
    }(this, navigator, params, &clock);
  }
  // The scanner page, once the library is loaded and the page pushed.
  BarcodeScannerScreen* shownPage() {
    BarcodeScannerScreen* page = nullptr;
    kivo::test::spinUntil([&] {
      page = qobject_cast<BarcodeScannerScreen*>(navigator->current()->content());
      return page || finished;
    });
    return page;
  }
  // Opens the scanner page and leaves it with its back button: no text, no failure.
  void openAndLeave() {
    startScan();
    BarcodeScannerScreen* page = shownPage();
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    ASSERT_TRUE(kivo::test::spinUntil([&] { return finished; }, 2000));
    EXPECT_FALSE(failure);
    EXPECT_FALSE(result.has_value());
  }

  FakeClock clock;
  std::unique_ptr<QWidget> window;
  QPointer<Navigator> navigator;
  std::optional<QString> result;
  std::exception_ptr failure;
  bool finished = false;
};

TEST_F(BarcodeScanTest, LoadsTheScannerBesideAppAndGivesTheTypedCode) {
  startScan();
  BarcodeScannerScreen* page = shownPage();
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(finished);
  EXPECT_EQ(navigator->routes().size(), 2);
  // The parameters reach the page through the library's entry.
  QStringList texts;
  for (const Label* label : page->findChildren<Label*>()) texts << label->fullText();
  EXPECT_TRUE(texts.contains(QStringLiteral("Scan the sign-in code"))) << texts.join(u'|').toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("Point at the code.")));
  QTest::keyClicks(page->codeInput()->focus(), QStringLiteral("  kivo-signin:7f3a "));
  QTest::mouseClick(page->useButton(), Qt::LeftButton);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return finished; }, 2000));
  EXPECT_FALSE(failure);
  EXPECT_EQ(result, QStringLiteral("kivo-signin:7f3a"));
  EXPECT_EQ(navigator->routes().size(), 1);

  // The resolved entry is kept: a second scan opens the page again.
  openAndLeave();
}

TEST_F(BarcodeScanTest, OnlyTheGivenFolderIsSearched) {
  // The same library reached through another folder loads and works.
  QTemporaryDir other;
  linkAsScanner(other.path(), QStringLiteral("libkivo_barcode.so"));
  barcode_scan_detail::setLibraryFolderForTests(other.path());
  openAndLeave();

  // A navigator that goes away while the library loads gets no page and no failure.
  QTemporaryDir again;
  linkAsScanner(again.path(), QStringLiteral("libkivo_barcode.so"));
  barcode_scan_detail::setLibraryFolderForTests(again.path());
  startScan();
  window.reset();
  ASSERT_TRUE(kivo::test::spinUntil([&] { return finished; }, 5000));
  EXPECT_FALSE(failure);
  EXPECT_FALSE(result.has_value());
}

TEST_F(BarcodeScanTest, AnUnavailableScannerFailsWithAKeyedErrorAndLogsWhy) {
  struct Case {
    const char* name;
    std::function<void(const QString& folder)> make;
    const char* reason;  // part of what the loader reports
  };
  const QString library = QStringLiteral("libkivo_barcode.so");
  const QList<Case> cases = {
      {"no library in the folder", [](const QString&) {}, "No such file"},
      {"a file that is no library",
       [&](const QString& folder) {
         QFile f(QDir(folder).filePath(library));
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write("not a shared object");
       },
       "libkivo_barcode.so"},
      {"a library without the entry",
       [](const QString& folder) { linkAsScanner(folder, QStringLiteral("libkivo_base.so")); }, "kivo_barcode_scan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir folder;
    c.make(folder.path());
    barcode_scan_detail::setLibraryFolderForTests(folder.path());
    LoggedWarnings warnings;
    startScan();
    ASSERT_TRUE(kivo::test::spinUntil([&] { return finished; }, 5000));
    ASSERT_TRUE(failure);
    try {
      std::rethrow_exception(failure);
    } catch (const KeyedStateError& e) {
      EXPECT_EQ(e.key(), QStringLiteral("barcode.scannerUnavailable"));
      EXPECT_EQ(api::errorText(e, i18n::text), QStringLiteral("The code scanner is not available on this device."));
    } catch (...) {
      ADD_FAILURE() << "not a KeyedStateError";
    }
    EXPECT_EQ(navigator->routes().size(), 1);
    ASSERT_EQ(warnings.lines().size(), 1);
    EXPECT_TRUE(warnings.lines()[0].contains(QDir(folder.path()).filePath(library))) << warnings.lines()[0].toStdString();
    EXPECT_TRUE(warnings.lines()[0].contains(QLatin1String(c.reason))) << warnings.lines()[0].toStdString();
  }

  // Back to libApp's folder: the scanner loads again.
  barcode_scan_detail::setLibraryFolderForTests({});
  openAndLeave();
}

}  // namespace
}  // namespace kivo::ui::test
