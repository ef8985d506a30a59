#include "../kit_test_support.h"
#include "core/i18n/text.h"
#include "ui/theme/icons.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/media/upload_progress.h"

#include <QVBoxLayout>

namespace kivo::ui::test {
namespace {

using file_upload_progress::uploadBytes;
using Phase = UploadPhase;

TEST(FileUploadProgress, ByteTexts) {
  struct Case {
    qint64 bytes;
    const char* text;
  };
  for (const Case& c : {Case{-5, "0 B"}, Case{0, "0 B"}, Case{999, "999 B"}, Case{1000, "1 KB"}, Case{1050, "1.1 KB"},
                        Case{99'949, "99.9 KB"}, Case{100'000, "100 KB"}, Case{999'999, "1000 KB"},
                        Case{1'500'000, "1.5 MB"}, Case{150'000'000, "150 MB"}, Case{2'000'000'000, "2 GB"},
                        Case{12'345'000'000'000, "12.3 TB"}, Case{5'000'000'000'000'000, "5000 TB"}})
    EXPECT_EQ(uploadBytes(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

TEST(FileUploadProgress, UpdatesClampAndMovePhases) {
  FileUploadProgress p(QStringLiteral("a.pdf"), 200);
  EXPECT_EQ(p.phase, Phase::preparing);
  EXPECT_TRUE(p.error.isEmpty());
  p.update(50);
  EXPECT_EQ(p.phase, Phase::uploading);
  EXPECT_EQ(p.percent(), 25);
  p.update(-3);
  EXPECT_EQ(p.sent, 0);
  p.update(500);
  EXPECT_EQ(p.sent, 200);
  EXPECT_EQ(p.phase, Phase::processing);
  EXPECT_EQ(p.fraction(), 1.0);
  p.sent = 199;
  EXPECT_EQ(p.percent(), 99);  // the floor
  FileUploadProgress empty(QStringLiteral("e"), 0);
  empty.sent = 10;
  EXPECT_EQ(empty.fraction(), 0.0);
  EXPECT_EQ(empty.percent(), 0);
}

TEST(FileUploadProgress, StatusAndPhaseTexts) {
  struct Case {
    Phase phase;
    const char* status;
    const char* pillPhase;
  };
  for (const Case& c : {Case{Phase::waiting, "uploads.phase.waiting", "uploads.phase.waiting"},
                        Case{Phase::preparing, "uploads.status.preparing", "uploads.phase.preparing"},
                        Case{Phase::uploading, "uploads.status.uploading", nullptr},
                        Case{Phase::processing, "chat.transcribing", "uploads.phase.processing"},
                        Case{Phase::paused, "uploads.status.paused", "uploads.phase.paused"},
                        Case{Phase::failed, "uploads.status.failed", "uploads.phase.failed"}}) {
    FileUploadProgress p(QStringLiteral("memo.m4a"), 1000, QStringLiteral("chat.transcribing"), 420, c.phase);
    EXPECT_EQ(upload_progress::uploadStatus(p), i18n::text(QString::fromLatin1(c.status)));
    EXPECT_EQ(upload_progress::phaseText(p),
              c.pillPhase ? i18n::text(QString::fromLatin1(c.pillPhase)) : QStringLiteral("42%"));
    // A given status wins; a text that is no key stands as it is.
    EXPECT_EQ(upload_progress::uploadStatus(p, QStringLiteral("uploads.status.pausing")),
              i18n::text(QStringLiteral("uploads.status.pausing")));
    EXPECT_EQ(upload_progress::uploadStatus(p, QStringLiteral("Almost there")), QStringLiteral("Almost there"));
  }
}

using UploadViewsTest = KitTest;

TEST_F(UploadViewsTest, TheBlockShowsStatusPercentBarBytesAndError) {
  FileUploadProgress p(QStringLiteral("quarterly-report.pdf"), 1'500'000, QStringLiteral("uploads.status.processing"), 0,
                       Phase::uploading);
  KivoUploadProgress block({p});
  layoutAt(&block, QSize(400, 120));
  EXPECT_EQ(block.percentLabel()->fullText(), QStringLiteral("0%"));  // nothing sent: 0 % and an empty bar
  EXPECT_EQ(block.bar()->value(), 0.0);
  EXPECT_EQ(block.bytesLabel()->fullText(), QStringLiteral("0 B / 1.5 MB"));
  EXPECT_EQ(block.bar()->accessibleName(),
            i18n::text(QStringLiteral("uploads.status.uploading")) + QStringLiteral(": quarterly-report.pdf"));
  EXPECT_EQ(block.bar()->barColor(), QColor::fromRgba(0xFFC15B47));
  EXPECT_TRUE(block.errorLabel()->isHidden());
  EXPECT_TRUE(block.detailsInOneRow());
  EXPECT_EQ(block.nameLabel()->y(), block.bytesLabel()->y());

  p.update(750'000);
  p.phase = Phase::failed;
  p.error = QStringLiteral("uploads.chat.tooLarge");
  block.setParams({p});
  layoutAt(&block, QSize(400, 140));
  EXPECT_EQ(block.percentLabel()->fullText(), QStringLiteral("50%"));
  EXPECT_EQ(block.bar()->value(), 0.5);
  EXPECT_FALSE(block.errorLabel()->isHidden());
  EXPECT_EQ(block.errorLabel()->fullText(), i18n::text(QStringLiteral("uploads.chat.tooLarge")));
  EXPECT_EQ(block.errorLabel()->palette().color(QPalette::WindowText), Theme::of(&block).scheme.error);

  // Narrow, or at a large text scale: the name stands above the counts.
  layoutAt(&block, QSize(260, 160));
  EXPECT_FALSE(block.detailsInOneRow());
  EXPECT_GT(block.bytesLabel()->y(), block.nameLabel()->y());
  LayoutEnvironment::instance()->setTextScale(2);
  layoutAt(&block, QSize(500, 200));
  EXPECT_FALSE(block.detailsInOneRow());
  LayoutEnvironment::instance()->setTextScale(1.5);
  layoutAt(&block, QSize(500, 200));
  EXPECT_TRUE(block.detailsInOneRow());
}

TEST_F(UploadViewsTest, ProcessingShowsItsLabelInTheBlockAndProcessingInThePill) {
  FileUploadProgress p(QStringLiteral("memo.m4a"), 100, QStringLiteral("chat.transcribing"), 100, Phase::processing);
  KivoUploadProgress block({p});
  KivoUploadPill pill({p, true, std::nullopt, {}, QStringLiteral("upload-7")});
  EXPECT_EQ(block.statusLabel()->fullText(), i18n::text(QStringLiteral("chat.transcribing")));
  EXPECT_EQ(pill.phaseLabel()->fullText(), i18n::text(QStringLiteral("uploads.phase.processing")));
  EXPECT_EQ(pill.objectName(), QStringLiteral("upload-7"));
}

TEST_F(UploadViewsTest, PillsSizeAndColourByPhaseAndKeepTheirActions) {
  FileUploadProgress p(QStringLiteral("photo.jpg"), 2'000'000, QStringLiteral("uploads.status.processing"), 500'000,
                       Phase::uploading);
  auto* pause = new KitIconButton({QStringLiteral("pause"), QStringLiteral("uploads.pause"), {}});
  auto* remove = new KitIconButton({QStringLiteral("close"), QStringLiteral("uploads.remove"), {}});
  KivoUploadPill pill({p, true, QStringLiteral("uploads.status.pausing"), {pause, remove}, {}});
  layoutAt(&pill, QSize(260, 40));
  EXPECT_EQ(pill.height(), 40);  // 1.5 × 12 + 20 = 38, at least 40
  EXPECT_EQ(KivoUploadPill::height(&pill, false), 80);
  // The tooltip carries the given status; the phase text still follows the phase.
  EXPECT_EQ(pill.summary(), QStringLiteral("photo.jpg\n") + i18n::text(QStringLiteral("uploads.status.pausing")) +
                                QStringLiteral(" · 25%\n500 KB / 2 MB"));
  EXPECT_EQ(pill.phaseLabel()->fullText(), QStringLiteral("25%"));
  EXPECT_EQ(pill.bar()->accessibleName(), pill.summary());
  EXPECT_TRUE(pill.accessibleDescription().isEmpty());
  EXPECT_EQ(pill.icon()->glyph(), QStringLiteral("insert_drive_file"));
  EXPECT_EQ(pause->parentWidget()->parentWidget()->parentWidget(), &pill);
  EXPECT_LT(pause->x(), remove->x());

  // Failed: border and bar in the error colour, the warning icon in the compact pill.
  p.phase = Phase::failed;
  p.error = QStringLiteral("Connection lost");
  pill.setParams({p, true, std::nullopt, {remove}, {}});  // pause left out: deleted
  const QColor error = Theme::of(&pill).scheme.error;
  EXPECT_EQ(pill.borderColor(), error);
  EXPECT_EQ(pill.bar()->barColor(), error);
  EXPECT_EQ(pill.icon()->glyph(), QStringLiteral("warning"));
  EXPECT_EQ(pill.icon()->color(), error);
  EXPECT_TRUE(pill.summary().endsWith(QStringLiteral("\nConnection lost")));
  EXPECT_EQ(pill.findChildren<KitIconButton*>().size(), 1);

  // The regular form keeps the file icon in the accent, shows the byte counts.
  pill.setParams({p, false, std::nullopt, {remove}, {}});
  layoutAt(&pill, QSize(300, 80));
  EXPECT_EQ(pill.height(), 80);
  EXPECT_EQ(pill.icon()->glyph(), QStringLiteral("insert_drive_file"));
  EXPECT_EQ(pill.icon()->color(), QColor::fromRgba(0xFFC15B47));
  EXPECT_EQ(pill.bytesLabel()->fullText(), QStringLiteral("500 KB / 2 MB"));
  EXPECT_FALSE(pill.bytesLabel()->isHidden());
  EXPECT_EQ(pill.findChildren<KitIconButton*>().size(), 1);

  LayoutEnvironment::instance()->setTextScale(2);
  EXPECT_EQ(KivoUploadPill::height(&pill, true), 56);  // 1.5 × 24 + 20
  EXPECT_EQ(KivoUploadPill::height(&pill, false), 90);
}

}  // namespace
}  // namespace kivo::ui::test
