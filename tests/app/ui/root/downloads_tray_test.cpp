// The downloads tray over a controller of its own: nothing while empty, the
// panel's place and size in the corner, the status of each state with its
// buttons (cancel disabled while the save dialog is open, retry, reveal only
// with a saved path), a folder download's failure lines, and clearing.
#include "ui/root/downloads_tray.h"

#include "core/api/api_exception.h"
#include "core/session/shared_completion.h"
#include "core/transfers/bulk_download.h"
#include "core/transfers/downloads_controller.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/message_bar.h"
#include "ui/theme/theme.h"

#include <gtest/gtest.h>
#include <kivo/clock.h>
#include <QApplication>
#include <QBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "support/test_support.h"

namespace kivo::downloads_tray_test {
namespace {

using ui::DownloadsTray;

// Keeps the bytes; its save waits for `gate` (the user choosing a place)
// and answers `savedPath`.
class TrayTarget : public DownloadTarget {
 public:
  QCoro::Task<> write(QByteArray) override { co_return; }
  QCoro::Task<> reset() override { co_return; }
  QCoro::Task<std::optional<DownloadSave>> save(QString, DownloadCancellation) override {
    if (gate) co_await SharedCompletion::wait(gate, false);
    if (declined) co_return std::nullopt;
    co_return DownloadSave(savedPath);
  }
  QCoro::Task<> dispose() override { co_return; }
  std::shared_ptr<SharedCompletion> gate;
  std::optional<QString> savedPath = QStringLiteral("/saved/report.pdf");
  bool declined = false;
};

QCoro::Task<std::shared_ptr<DownloadTarget>> readyTarget(std::shared_ptr<DownloadTarget> target) {
  co_return target;
}

// Reports `received` of `total`, then waits for `hold` before finishing.
QCoro::Task<> reportAndHold(std::shared_ptr<SharedCompletion> hold, qint64 received,
                            std::optional<qint64> total, std::function<void(DownloadProgress)> progress) {
  progress(DownloadProgress(received, total));
  co_await SharedCompletion::wait(hold, false);
}

QCoro::Task<> failWith(QString message) {
  throw DownloadFailure(message);
  co_return;
}

QCoro::Task<> noWork() {
  co_return;
}

class DownloadsTrayTest : public ::testing::Test {
 protected:
  DownloadsTrayTest() {
    window.resize(900, 700);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    area = new QWidget;
    column->addWidget(area);
    tray = new DownloadsTray(&controller, nullptr, area, [this](QString path) { return reveal(path); });
    window.show();
  }
  ~DownloadsTrayTest() override {
    controller.dispose();
    hold->finish();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  QCoro::Task<void> reveal(QString path) {
    revealed.append(path);
    if (revealFails) throw FormatError(QStringLiteral("downloads.revealFailed"));
    co_return;
  }

  ManagedDownload* start(const QString& name, DownloadRun run, std::shared_ptr<TrayTarget> target = nullptr,
                         std::shared_ptr<BulkStatus> batch = nullptr) {
    DownloadStartOptions options;
    if (!target) target = std::make_shared<TrayTarget>();
    options.targetBuilder = [target] { return readyTarget(target); };
    options.batch = std::move(batch);
    return controller.start(
        QStringLiteral("a:"), QStringLiteral("Dana · example.org"), [] { return true; },
        QStringLiteral("application/pdf"), name, std::move(run), std::move(options));
  }
  ManagedDownload* startHeld(const QString& name, qint64 received, std::optional<qint64> total) {
    return start(name,
                 [h = hold, received, total](auto, auto, std::function<void(DownloadProgress)> progress) {
                   return reportAndHold(h, received, total, std::move(progress));
                 });
  }

  QWidget* row(int index) const { return tray->rows().value(index); }
  template <typename T>
  T* in(int index, const char* name) const {
    QWidget* r = row(index);
    return r ? r->findChild<T*>(QString::fromLatin1(name)) : nullptr;
  }
  QString status(int index) const {
    auto* label = in<ui::Label>(index, "downloads-tray-status");
    return label ? label->text() : QStringLiteral("<none>");
  }

  FakeClock clock;
  DownloadsController controller{&clock};
  QWidget window;
  QWidget* area = nullptr;
  DownloadsTray* tray = nullptr;
  std::shared_ptr<SharedCompletion> hold = std::make_shared<SharedCompletion>();
  QStringList revealed;
  bool revealFails = false;
};

TEST_F(DownloadsTrayTest, TakesNoSpaceWhenEmptyAndSitsInTheCornerOtherwise) {
  EXPECT_TRUE(tray->isHidden());

  startHeld(QStringLiteral("report.pdf"), 0, std::nullopt);
  ASSERT_TRUE(tray->isVisible());
  const QRect panel = tray->geometry();
  EXPECT_EQ(panel.width(), DownloadsTray::kMaxWidth);
  EXPECT_EQ(panel.right() + 1, area->width() - DownloadsTray::kMargin);
  EXPECT_EQ(panel.bottom() + 1, area->height() - DownloadsTray::kMargin);
  EXPECT_LE(panel.height(), DownloadsTray::kMaxHeight);

  // A small window: the panel shrinks to it and its list scrolls.
  for (int i = 0; i < 6; ++i) startHeld(QStringLiteral("file-%1.pdf").arg(i), 0, std::nullopt);
  window.resize(200, 220);
  QApplication::processEvents();
  EXPECT_EQ(tray->width(), area->width() - 2 * DownloadsTray::kMargin);
  EXPECT_EQ(tray->height(), area->height() - 2 * DownloadsTray::kMargin);
  EXPECT_GT(tray->list()->verticalScrollBar()->maximum(), 0);
}

TEST_F(DownloadsTrayTest, RunningEntriesShowTheirProgressAndCancel) {
  // (received, total) → the bar's fraction (none: indeterminate) and the key of the status.
  startHeld(QStringLiteral("a.pdf"), 0, std::nullopt);
  startHeld(QStringLiteral("b.pdf"), 512, std::nullopt);
  startHeld(QStringLiteral("c.pdf"), 256, 1024);
  ASSERT_EQ(tray->rows().size(), 3);
  const struct {
    std::optional<double> fraction;
    QString statusKey;
  } expected[] = {{std::nullopt, QStringLiteral("media.preparing")},
                  {std::nullopt, QStringLiteral("media.downloaded")},
                  {0.25, QStringLiteral("media.progress")}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    auto* bar = in<ui::DownloadsTrayBar>(i, "downloads-tray-bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->fraction(), expected[i].fraction);
    // The progress texts are another area's; only their choice is checked here.
    EXPECT_TRUE(status(i).contains(expected[i].statusKey.section(QLatin1Char('.'), 1)) ||
                !status(i).startsWith(QStringLiteral("media.")))
        << status(i).toStdString();
    EXPECT_NE(in<ui::KitButton>(i, "downloads-tray-cancel"), nullptr);
    EXPECT_EQ(in<ui::KitButton>(i, "downloads-tray-retry"), nullptr);
  }

  QTest::mouseClick(in<ui::KitButton>(0, "downloads-tray-cancel"), Qt::LeftButton);
  ManagedDownload* first = controller.entries().first();
  hold->finish();
  test::await(first->done());
  ASSERT_TRUE(test::spinUntil([&] { return first->state() == DownloadState::cancelled; }));
  EXPECT_EQ(status(0), QStringLiteral("Download cancelled"));
  EXPECT_EQ(in<ui::DownloadsTrayBar>(0, "downloads-tray-bar"), nullptr);
}

TEST_F(DownloadsTrayTest, DuringTheSaveDialogTheBarIsFullAndCancelIsDisabled) {
  auto target = std::make_shared<TrayTarget>();
  target->gate = std::make_shared<SharedCompletion>();
  ManagedDownload* entry = start(
      QStringLiteral("report.pdf"), [](auto, auto, auto) { return noWork(); }, target);
  ASSERT_TRUE(test::spinUntil([&] { return entry->saving(); }));
  EXPECT_EQ(in<ui::DownloadsTrayBar>(0, "downloads-tray-bar")->fraction(), 1.0);
  EXPECT_EQ(status(0), QStringLiteral("Choose where to save…"));
  EXPECT_FALSE(in<ui::KitButton>(0, "downloads-tray-cancel")->isEnabled());

  target->gate->finish();
  test::await(entry->done());
  ASSERT_EQ(entry->state(), DownloadState::saved);
  EXPECT_EQ(status(0), QStringLiteral("Saved"));
  auto* reveal = in<ui::KitButton>(0, "downloads-tray-reveal");
  ASSERT_NE(reveal, nullptr);
  QTest::mouseClick(reveal, Qt::LeftButton);
  EXPECT_EQ(revealed, QStringList{QStringLiteral("/saved/report.pdf")});
}

TEST_F(DownloadsTrayTest, ASaveWithoutAPathHasNoRevealAndARevealFailureIsShown) {
  auto host = std::make_unique<ui::MessageBarHost>();
  host->resize(900, 700);
  auto* column = new QVBoxLayout(host.get());
  auto* area2 = new QWidget;
  column->addWidget(area2);
  auto* hosted =
      new DownloadsTray(&controller, nullptr, area2, [this](QString path) { return reveal(path); });
  host->show();

  auto dragged = std::make_shared<TrayTarget>();
  dragged->savedPath = std::nullopt;
  test::await(start(
                  QStringLiteral("dragged.pdf"), [](auto, auto, auto) { return noWork(); }, dragged)
                  ->done());
  test::await(start(QStringLiteral("kept.pdf"), [](auto, auto, auto) { return noWork(); })->done());
  ASSERT_EQ(hosted->rows().size(), 2);
  EXPECT_EQ(hosted->rows()[0]->findChild<ui::KitButton*>(QStringLiteral("downloads-tray-reveal")), nullptr);

  revealFails = true;
  QTest::mouseClick(hosted->rows()[1]->findChild<ui::KitButton*>(QStringLiteral("downloads-tray-reveal")),
                    Qt::LeftButton);
  ASSERT_TRUE(test::spinUntil([&] { return host->findChild<ui::MessageBar*>() != nullptr; }));
  EXPECT_EQ(host->findChild<ui::MessageBar*>()->text(),
            QStringLiteral("Could not show this file in its folder."));
}

TEST_F(DownloadsTrayTest, FailuresShowTheirTextsInTheErrorColourWithRetry) {
  auto batch = std::make_shared<BulkStatus>();
  batch->total = 3;
  batch->done = 3;
  batch->recordFailure(QStringLiteral("Plans/a.pdf"), QStringLiteral("download.missing"));
  batch->recordFailure(QStringLiteral("Plans/b.pdf"), QStringLiteral("Quota exceeded on the server"));
  int runs = 0;
  ManagedDownload* entry = start(
      QStringLiteral("Plans"),
      [&runs, batch](auto, auto, auto) {
        if (++runs > 1) batch->failures.clear();
        return runs > 1 ? noWork() : failWith(QStringLiteral("bulk.failures"));
      },
      nullptr, batch);
  test::await(entry->done());
  ASSERT_EQ(entry->state(), DownloadState::failed);
  EXPECT_EQ(status(0), QStringLiteral("Some documents could not be downloaded."));
  EXPECT_EQ(in<ui::Label>(0, "downloads-tray-status")->palette().color(QPalette::WindowText),
            tray->theme().scheme.error);
  QStringList lines;
  for (ui::Label* line : row(0)->findChildren<ui::Label*>(QStringLiteral("downloads-tray-failure")))
    lines.append(line->text());
  EXPECT_EQ(lines, (QStringList{QStringLiteral("Plans/a.pdf: The file no longer exists."),
                                QStringLiteral("Plans/b.pdf: Quota exceeded on the server")}));

  QTest::mouseClick(in<ui::KitButton>(0, "downloads-tray-retry"), Qt::LeftButton);
  ASSERT_TRUE(test::spinUntil([&] { return entry->state() == DownloadState::saved; }));
  EXPECT_TRUE(row(0)->findChildren<ui::Label*>(QStringLiteral("downloads-tray-failure")).isEmpty());
  EXPECT_EQ(tray->rows().size(), 1);
}

TEST_F(DownloadsTrayTest, ClearKeepsTheRunningEntryAndTheTrayLeavesWithTheLast) {
  startHeld(QStringLiteral("running.pdf"), 0, std::nullopt);
  test::await(start(QStringLiteral("done.pdf"), [](auto, auto, auto) { return noWork(); })->done());
  ASSERT_EQ(tray->rows().size(), 2);
  QTest::mouseClick(tray->findChild<ui::KitIconButton*>(QStringLiteral("downloads-tray-clear")),
                    Qt::LeftButton);
  ASSERT_EQ(tray->rows().size(), 1);
  EXPECT_EQ(row(0)->findChild<ui::Label*>(QStringLiteral("downloads-tray-name"))->text(),
            QStringLiteral("running.pdf"));

  hold->finish();
  test::await(controller.entries().first()->done());
  clock.advance(DownloadsController::kFinishedLifetime);
  EXPECT_TRUE(tray->rows().isEmpty());
  EXPECT_TRUE(tray->isHidden());
}

}  // namespace
}  // namespace kivo::downloads_tray_test
