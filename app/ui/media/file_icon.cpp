#include "ui/media/file_icon.h"

#include "core/i18n/text.h"
#include "ui/theme/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace kivo::ui {

namespace file_icon {

namespace {

struct FileKindInfo {
  FileKind kind;
  const char* name;
  const char* glyph;
  QRgb colour;  // 0: the theme's on-surface-variant
};

constexpr FileKindInfo kFileKinds[] = {
    {FileKind::word, "word", "description", 0xFF185ABD},
    {FileKind::spreadsheet, "spreadsheet", "table_chart", 0xFF107C41},
    {FileKind::presentation, "presentation", "slideshow", 0xFFD24726},
    {FileKind::pdf, "pdf", "picture_as_pdf", 0xFFC15B47},
    {FileKind::archive, "archive", "folder_zip", 0xFFB58028},
    {FileKind::image, "image", "image", 0xFF6565A8},
    {FileKind::audio, "audio", "audiotrack", 0xFF6565A8},
    {FileKind::video, "video", "movie", 0xFF3268C6},
    {FileKind::text, "text", "article", 0xFF3268C6},
    {FileKind::code, "code", "code", 0xFF28867B},
    {FileKind::file, "file", "insert_drive_file", 0},
};

const FileKindInfo& fileKindInfo(FileKind kind) {
  for (const auto& info : kFileKinds)
    if (info.kind == kind) return info;
  return kFileKinds[std::size(kFileKinds) - 1];
}

struct ExtensionRow {
  FileKind kind;
  QStringList extensions;
};

const QList<ExtensionRow>& extensionRows() {
  static const QList<ExtensionRow> rows = {
      {FileKind::word, {"doc", "docx", "docm", "dot", "dotx", "dotm"}},
      {FileKind::spreadsheet, {"xls", "xlsx", "xlsm", "xlsb", "xlt", "xltx", "xltm", "csv", "tsv", "ods"}},
      {FileKind::presentation, {"ppt", "pptx", "pptm", "pps", "ppsx", "ppsm", "potx", "potm"}},
      {FileKind::pdf, {"pdf"}},
      {FileKind::archive, {"zip", "zipx", "rar", "7z", "tar", "gz", "tgz", "bz2", "xz", "zst"}},
      {FileKind::image, {"png", "jpg", "jpeg", "gif", "webp", "bmp", "tif", "tiff", "heic", "heif", "svg", "avif", "ico"}},
      {FileKind::audio, {"mp3", "wav", "m4a", "aac", "ogg", "opus", "flac", "aiff"}},
      {FileKind::video, {"mp4", "mov", "m4v", "webm", "avi", "mkv", "mpeg", "mpg"}},
      {FileKind::text, {"txt", "log", "md", "markdown", "rtf"}},
      {FileKind::code, {"json", "xml", "yaml", "yml", "html", "htm", "css", "scss", "js", "jsx", "ts", "tsx", "py", "dart",
                        "sql", "sh", "bash", "php", "java", "kt", "swift", "c", "h", "cpp", "cs", "go", "rs", "rb"}},
  };
  return rows;
}

FileKind kindOfMime(const QString& mime) {
  auto is = [&](std::initializer_list<const char*> list) {
    for (const char* m : list)
      if (mime == QLatin1String(m)) return true;
    return false;
  };
  auto has = [&](std::initializer_list<const char*> list) {
    for (const char* m : list)
      if (mime.contains(QLatin1String(m))) return true;
    return false;
  };
  if (is({"application/msword"}) || has({"vnd.ms-word", "wordprocessingml"})) return FileKind::word;
  if (has({"ms-excel", "spreadsheetml"}) ||
      is({"application/vnd.oasis.opendocument.spreadsheet", "text/csv", "text/tab-separated-values"}))
    return FileKind::spreadsheet;
  if (has({"ms-powerpoint", "presentationml"})) return FileKind::presentation;
  if (is({"application/pdf"})) return FileKind::pdf;
  if (is({"application/zip", "application/x-zip", "application/x-zip-compressed", "application/vnd.rar",
          "application/x-rar-compressed", "application/x-7z-compressed", "application/x-tar", "application/gzip",
          "application/x-gzip", "application/x-bzip2", "application/x-xz", "application/zstd"}))
    return FileKind::archive;
  if (mime.startsWith(QLatin1String("image/"))) return FileKind::image;
  if (mime.startsWith(QLatin1String("audio/"))) return FileKind::audio;
  if (mime.startsWith(QLatin1String("video/"))) return FileKind::video;
  if (is({"application/json", "application/ld+json", "application/xml", "text/xml", "application/yaml", "text/yaml",
          "application/javascript", "text/javascript", "text/html", "text/css"}))
    return FileKind::code;
  if (mime.startsWith(QLatin1String("text/")) || is({"application/rtf"})) return FileKind::text;
  return FileKind::file;
}

}  // namespace

FileKind fileKind(const QString& name, const QString& mimeType) {
  QString n = name.trimmed().toLower();
  const qsizetype query = n.indexOf(QLatin1Char('?'));
  if (query >= 0) n.truncate(query);
  const qsizetype dot = n.lastIndexOf(QLatin1Char('.'));
  const QString extension = dot >= 0 ? n.mid(dot + 1) : QString();
  if (!extension.isEmpty())
    for (const ExtensionRow& row : extensionRows())
      if (row.extensions.contains(extension)) return row.kind;
  QString mime = mimeType.toLower();
  const qsizetype semicolon = mime.indexOf(QLatin1Char(';'));
  if (semicolon >= 0) mime.truncate(semicolon);
  return kindOfMime(mime.trimmed());
}

QString kindName(FileKind kind) { return QString::fromLatin1(fileKindInfo(kind).name); }

QString glyph(FileKind kind) { return QString::fromLatin1(fileKindInfo(kind).glyph); }

QColor color(FileKind kind, const Theme& theme) {
  const QRgb c = fileKindInfo(kind).colour;
  if (c) return QColor::fromRgba(c);
  return theme.scheme.onSurfaceVariant.isValid() ? theme.scheme.onSurfaceVariant : theme.scheme.onSurface;
}

QString labelKey(FileKind kind) { return QStringLiteral("files.type.") + kindName(kind); }

}  // namespace file_icon

// ---- KivoFileIcon -----------------------------------------------------------

KivoFileIcon::KivoFileIcon(Params params, QWidget* parent) : KitWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setParams(params);
  refreshEnvironment(true);
}

void KivoFileIcon::setParams(const Params& params) {
  params_ = params;
  kind_ = file_icon::fileKind(params_.name, params_.mimeType);
  setAccessibleName(i18n::text(file_icon::labelKey(kind_)));
  setFixedSize(sizeHint());
  update();
}

QColor KivoFileIcon::color() const { return file_icon::color(kind_, theme()); }

QSize KivoFileIcon::sizeHint() const {
  const int s = int(std::ceil(params_.size));
  return {s, s};
}

void KivoFileIcon::environmentChanged() {
  setAccessibleName(i18n::text(file_icon::labelKey(kind_)));
  update();
}

void KivoFileIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  icons::paint(&p, rect(), file_icon::glyph(kind_), params_.size, color());
}

// ---- chat icons -------------------------------------------------------------

void paintSticker(QPainter* painter, const QRectF& square, const QColor& color) {
  const qreal s = std::min(square.width(), square.height());
  const qreal a = 0.11 * s, r = 0.2 * s, e = s - a, f = e - 0.34 * s, g = 0.06 * s;
  painter->save();
  painter->translate(square.topLeft());
  painter->setRenderHint(QPainter::Antialiasing);
  QPen pen(color, 0.085 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  // Angles in Qt count counter-clockwise from three o'clock; a clockwise
  // sweep on screen is a negative one.
  QPainterPath outline;
  outline.moveTo(a + r, a);
  outline.lineTo(e - r, a);
  outline.arcTo(QRectF(e - 2 * r, a, 2 * r, 2 * r), 90, -90);  // to (e, a + r)
  outline.lineTo(e, f);
  outline.lineTo(f, e);
  outline.lineTo(a + r, e);
  outline.arcTo(QRectF(a, e - 2 * r, 2 * r, 2 * r), 270, -90);  // to (a, e - r)
  outline.lineTo(a, a + r);
  outline.arcTo(QRectF(a, a, 2 * r, 2 * r), 180, -90);  // to (a + r, a)
  painter->drawPath(outline);
  QPainterPath fold;
  fold.moveTo(e, f);
  fold.lineTo(f + g, f);
  fold.arcTo(QRectF(f, f, 2 * g, 2 * g), 90, 90);  // counter-clockwise to (f, f + g)
  fold.lineTo(f, e);
  painter->drawPath(fold);
  painter->restore();
}

ChatIcon::ChatIcon(ChatIconParams params, QWidget* parent) : KitWidget(parent), params_(params) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::NoFocus);
  refreshEnvironment(true);
}

void ChatIcon::setParams(const ChatIconParams& params) {
  params_ = params;
  setFixedSize(sizeHint());
  update();
}

qreal ChatIcon::iconSize() const {
  if (params_.size) return *params_.size;
  const qreal themed = theme().iconSize;
  return themed > 0 ? themed : 24;
}

QColor ChatIcon::iconColor() const {
  if (params_.color.isValid()) return params_.color;
  const QColor themed = theme().iconColor;
  return themed.isValid() ? themed : fallbackColor();
}

QColor ChatIcon::fallbackColor() const { return palette().color(QPalette::WindowText); }

QSize ChatIcon::sizeHint() const {
  const int s = int(std::ceil(iconSize()));
  return {s, s};
}

void ChatIcon::environmentChanged() {
  setFixedSize(sizeHint());
  update();
}

void KivoStickerIcon::paintEvent(QPaintEvent*) {
  const QColor colour = iconColor();
  const qreal dpr = devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * dpr).toSize();
  if (cache_.size() != pixels || cachedColor_ != colour) {
    cache_ = QPixmap(pixels);
    cache_.setDevicePixelRatio(dpr);
    cache_.fill(Qt::transparent);
    QPainter cp(&cache_);
    const qreal s = std::min(width(), height());
    paintSticker(&cp, QRectF(0, 0, s, s), colour);
    cachedColor_ = colour;
    ++paints_;
  }
  QPainter p(this);
  p.drawPixmap(0, 0, cache_);
}

QFont KivoMentionIcon::mentionFont() const {
  QFont f;
  f.setFamilies(Theme::fontFamilies());  // "Google Sans Flex" first
  f.setPixelSize(std::max(1, int(std::lround(iconSize()))));
  f.setWeight(QFont::Normal);
  return f;
}

void KivoMentionIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(mentionFont());
  p.setPen(iconColor());
  p.drawText(rect(), Qt::AlignCenter, QStringLiteral("@"));
}

void KivoEndCallIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRectF box(rect());
  p.translate(box.center());
  p.rotate(-135);
  p.translate(-box.center());
  icons::paint(&p, box, QStringLiteral("call"), iconSize(), iconColor());
}

void KivoMutedNotificationsIcon::paintEvent(QPaintEvent*) {
  // The bell, a gap cut along the stroke so the line reads against it, then
  // the line glyph turned by -45°.
  const qreal dpr = devicePixelRatioF();
  QImage layer((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(dpr);
  layer.fill(Qt::transparent);
  const QRectF box(rect());
  const QColor colour = iconColor();
  {
    QPainter p(&layer);
    icons::paint(&p, box, QStringLiteral("notifications"), iconSize(), colour);
    p.translate(box.center());
    p.rotate(-45);
    p.translate(-box.center());
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    for (qreal dy : {-0.08, 0.08}) icons::paint(&p, box.translated(0, dy * iconSize()), QStringLiteral("remove"), iconSize(), Qt::black);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    icons::paint(&p, box, QStringLiteral("remove"), iconSize(), colour);
  }
  QPainter p(this);
  p.drawImage(QPointF(0, 0), layer);
}

}  // namespace kivo::ui
