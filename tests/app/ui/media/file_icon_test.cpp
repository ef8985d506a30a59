#include "../kit_test_support.h"
#include "core/i18n/text.h"
#include "ui/media/file_icon.h"
#include "ui/theme/icons.h"

#include <QAccessible>
#include <QPainter>

namespace kivo::ui::test {
namespace {

using file_icon::fileKind;

TEST(FileIcon, KindsByExtensionThenMimeType) {
  struct Case {
    const char* name;
    const char* mime;
    FileKind kind;
  };
  for (const Case& c : {
           Case{"Report.PDF", "", FileKind::pdf},
           Case{"  photo.JPG  ", "", FileKind::image},
           Case{"exports/archive.tar.gz?v=2", "", FileKind::archive},  // the query goes before the extension is taken
           Case{"https://files.example.com/a/b/c.docx?sig=x.pdf", "", FileKind::word},
           Case{"notes", "text/plain; charset=utf-8", FileKind::text},
           Case{"table", "text/csv", FileKind::spreadsheet},
           Case{"page", "TEXT/HTML", FileKind::code},
           Case{"data.bin", "application/octet-stream", FileKind::file},
           Case{"", "", FileKind::file},
           Case{"slides.pptx", "application/zip", FileKind::presentation},  // the extension wins
           Case{"ends.", "application/pdf", FileKind::pdf},                 // an empty extension
           Case{"README", "application/rtf", FileKind::text},
           Case{"x", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", FileKind::word},
           Case{"x", "application/vnd.ms-excel", FileKind::spreadsheet},
           Case{"x", "application/vnd.openxmlformats-officedocument.presentationml.presentation", FileKind::presentation},
           Case{"x", "application/x-7z-compressed", FileKind::archive},
           Case{"x", "audio/ogg", FileKind::audio},
           Case{"x", "video/mp4", FileKind::video},
           Case{"x", "application/ld+json", FileKind::code},
           Case{"x", "image/svg+xml", FileKind::image},
           Case{"main.rs", "", FileKind::code},
           Case{"song.flac", "", FileKind::audio},
           Case{"clip.MKV", "", FileKind::video},
           Case{"book.xlsb", "", FileKind::spreadsheet},
           Case{"data.csv", "", FileKind::spreadsheet},  // the spreadsheet row comes first
       })
    EXPECT_EQ(fileKind(QString::fromUtf8(c.name), QString::fromUtf8(c.mime)), c.kind) << c.name << " " << c.mime;
}

using FileIconViewTest = KitTest;

TEST_F(FileIconViewTest, EachKindHasItsGlyphColourAndLabel) {
  const Theme& light = ThemeController::instance()->theme(Brightness::Light, false);
  EXPECT_EQ(file_icon::color(FileKind::word, light), QColor::fromRgba(0xFF185ABD));
  EXPECT_EQ(file_icon::color(FileKind::image, light), file_icon::color(FileKind::audio, light));
  EXPECT_NE(file_icon::glyph(FileKind::image), file_icon::glyph(FileKind::audio));
  EXPECT_EQ(file_icon::color(FileKind::video, light), file_icon::color(FileKind::text, light));
  EXPECT_NE(file_icon::glyph(FileKind::video), file_icon::glyph(FileKind::text));
  EXPECT_EQ(file_icon::color(FileKind::file, light), light.scheme.onSurfaceVariant);
  QSet<QString> glyphs;
  for (FileKind k : {FileKind::word, FileKind::spreadsheet, FileKind::presentation, FileKind::pdf, FileKind::archive,
                     FileKind::image, FileKind::audio, FileKind::video, FileKind::text, FileKind::code, FileKind::file}) {
    EXPECT_FALSE(icons::glyph(file_icon::glyph(k)).isNull()) << file_icon::kindName(k).toStdString();
    glyphs.insert(file_icon::glyph(k));
  }
  EXPECT_EQ(glyphs.size(), 11);

  KivoFileIcon icon({QStringLiteral("budget.xlsx"), {}, 36});
  layoutAt(&icon, QSize(36, 36));
  EXPECT_EQ(icon.size(), QSize(36, 36));
  EXPECT_EQ(icon.kind(), FileKind::spreadsheet);
  EXPECT_EQ(icon.accessibleName(), i18n::text(QStringLiteral("files.type.spreadsheet")));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&icon)->text(QAccessible::Name),
            i18n::text(QStringLiteral("files.type.spreadsheet")));
  // The glyph is drawn in the kind's colour.
  const QImage img = icon.grab().toImage();
  bool inked = false;
  for (int x = 0; x < img.width(); ++x)
    for (int y = 0; y < img.height(); ++y)
      if (img.pixelColor(x, y).alpha() == 255 && img.pixelColor(x, y).rgb() == QColor::fromRgba(0xFF107C41).rgb()) inked = true;
  EXPECT_TRUE(inked);
  icon.setParams({QStringLiteral("unknown"), {}, 16});
  EXPECT_EQ(icon.kind(), FileKind::file);
  EXPECT_EQ(icon.size(), QSize(16, 16));
  EXPECT_EQ(icon.color(), Theme::of(&icon).scheme.onSurfaceVariant);
}

TEST_F(FileIconViewTest, ChatIconsDrawAndTheStickerRepaintsOnlyForANewColour) {
  KivoStickerIcon sticker(ChatIconParams{});
  EXPECT_EQ(sticker.iconSize(), Theme::of(&sticker).iconSize);  // the theme's icon size when none is given
  sticker.setParams({24, {}});
  layoutAt(&sticker, QSize(24, 24));
  sticker.grab();
  sticker.grab();
  EXPECT_EQ(sticker.paints(), 1);
  sticker.setParams({24, QColor(Qt::red)});
  const QImage red = sticker.grab().toImage();
  EXPECT_EQ(sticker.paints(), 2);
  // The outline's top edge runs along y = 0.11 × 24 ≈ 2.6; the folded corner leaves the lower right empty.
  EXPECT_GT(red.pixelColor(12, 2).alpha(), 100);
  EXPECT_EQ(red.pixelColor(22, 22).alpha(), 0);
  EXPECT_TRUE(sticker.accessibleName().isEmpty());

  KivoMentionIcon mention({13, {}});
  EXPECT_EQ(mention.size(), QSize(13, 13));
  EXPECT_EQ(mention.mentionFont().pixelSize(), 13);
  LayoutEnvironment::instance()->setTextScale(2);  // never scaled by the text size
  EXPECT_EQ(mention.mentionFont().pixelSize(), 13);

  // The end-call handset is the call glyph turned: the drawing differs from
  // the plain glyph but keeps its ink.
  KivoEndCallIcon end({23, QColor(Qt::black)});
  layoutAt(&end, QSize(23, 23));
  QImage plain(23, 23, QImage::Format_ARGB32_Premultiplied);
  plain.fill(Qt::transparent);
  {
    QPainter p(&plain);
    icons::paint(&p, QRectF(0, 0, 23, 23), QStringLiteral("call"), 23, Qt::black);
  }
  const QImage turned = end.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  EXPECT_NE(turned, plain);
  auto ink = [](const QImage& i) {
    int n = 0;
    for (int x = 0; x < i.width(); ++x)
      for (int y = 0; y < i.height(); ++y) n += i.pixelColor(x, y).alpha() > 128;
    return n;
  };
  EXPECT_NEAR(ink(turned), ink(plain), ink(plain) / 5);

  KivoMutedNotificationsIcon muted({22, QColor(Qt::black)});
  layoutAt(&muted, QSize(22, 22));
  QImage bell(22, 22, QImage::Format_ARGB32_Premultiplied);
  bell.fill(Qt::transparent);
  {
    QPainter p(&bell);
    icons::paint(&p, QRectF(0, 0, 22, 22), QStringLiteral("notifications"), 22, Qt::black);
  }
  // The bell is struck through: a gap runs along the stroke on either side.
  const QImage struck = muted.grab().toImage();
  EXPECT_NE(ink(struck), ink(bell));
  EXPECT_GT(ink(struck), ink(bell) / 2);
  int clearedInsideBell = 0;
  for (int x = 0; x < 22; ++x)
    for (int y = 0; y < 22; ++y)
      if (bell.pixelColor(x, y).alpha() > 200 && struck.pixelColor(x, y).alpha() < 50) ++clearedInsideBell;
  EXPECT_GT(clearedInsideBell, 5);
}

}  // namespace
}  // namespace kivo::ui::test
