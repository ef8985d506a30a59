#pragma once
// Small icons the whole program shares: the file-type icon (kind from the
// file name, then the MIME type; a colour and an accessible label per kind)
// and the chat icons (sticker, mention, end call, muted notifications).
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <optional>

class QPainter;

namespace kivo::ui {

enum class FileKind { word, spreadsheet, presentation, pdf, archive, image, audio, video, text, code, file };

namespace file_icon {

// The kind of a file: its extension decides (the part after the last "."
// of the trimmed, lower-cased name cut at the first "?"), else its MIME type
// (lower-cased, parameters cut off), else `file`.
KIVO_APP_EXPORT FileKind fileKind(const QString& name, const QString& mimeType);
// "word", "spreadsheet", ...
KIVO_APP_EXPORT QString kindName(FileKind kind);
// The icon font glyph of the kind.
KIVO_APP_EXPORT QString glyph(FileKind kind);
// The kind's colour; `file` takes the theme's on-surface-variant colour
// (on-surface when unset).
KIVO_APP_EXPORT QColor color(FileKind kind, const Theme& theme);
// "files.type." + the kind's name.
KIVO_APP_EXPORT QString labelKey(FileKind kind);

}  // namespace file_icon

class KIVO_APP_EXPORT KivoFileIcon : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QString name;      // a file name, or a path or address ending in one
    QString mimeType;  // empty when unknown
    qreal size = 24;
  };
  explicit KivoFileIcon(Params params, QWidget* parent = nullptr);
  void setParams(const Params& params);
  const Params& params() const { return params_; }
  FileKind kind() const { return kind_; }
  QColor color() const;
  QSize sizeHint() const override;

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;

 private:
  Params params_;
  FileKind kind_ = FileKind::file;
};

// The chat icons take their size and colour from the caller or, when not
// given, from the theme's icon size and colour.
struct KIVO_APP_EXPORT ChatIconParams {
  std::optional<qreal> size;
  QColor color;
};

// Draws the sticker outline (a rounded square with its lower right corner
// folded away) and the fold into the square `square`.
KIVO_APP_EXPORT void paintSticker(QPainter* painter, const QRectF& square, const QColor& color);

class KIVO_APP_EXPORT ChatIcon : public KitWidget {
  Q_OBJECT
 public:
  explicit ChatIcon(ChatIconParams params, QWidget* parent = nullptr);
  void setParams(const ChatIconParams& params);
  const ChatIconParams& params() const { return params_; }
  qreal iconSize() const;
  QColor iconColor() const;
  QSize sizeHint() const override;

 protected:
  void environmentChanged() override;
  virtual QColor fallbackColor() const;
  ChatIconParams params_;
};

// The composer's stickers button icon. Hidden from assistive technology
// (its button carries the tooltip).
class KIVO_APP_EXPORT KivoStickerIcon : public ChatIcon {
  Q_OBJECT
 public:
  using ChatIcon::ChatIcon;
  // Times the outline was drawn (it is drawn again only when colour or size change).
  int paints() const { return paints_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  QColor fallbackColor() const override { return QColor::fromRgba(0xFF202B3C); }

 private:
  QPixmap cache_;
  QColor cachedColor_;
  int paints_ = 0;
};

// The at sign, in the app's typeface at the icon's size (never scaled with
// the text size). Hidden from assistive technology.
class KIVO_APP_EXPORT KivoMentionIcon : public ChatIcon {
  Q_OBJECT
 public:
  using ChatIcon::ChatIcon;
  QFont mentionFont() const;

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The handset glyph turned by -135°: every hang-up button.
class KIVO_APP_EXPORT KivoEndCallIcon : public ChatIcon {
  Q_OBJECT
 public:
  using ChatIcon::ChatIcon;

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The bell struck through by a line turned by -45°.
class KIVO_APP_EXPORT KivoMutedNotificationsIcon : public ChatIcon {
  Q_OBJECT
 public:
  using ChatIcon::ChatIcon;

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace kivo::ui
