#pragma once
// The round pictures that stand for people and groups. Everything is drawn
// by one painting function, `paintAvatar`, which list delegates call
// directly (no widget per row); `KivoAvatar` is the widget form. Pictures
// load through the sized-image loader with identity keys.
#include "app_export.h"
#include "ui/kit/kit_widget.h"
#include "ui/media/sized_image.h"

#include <QCborMap>
#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

class QHelpEvent;
class QPainter;

namespace kivo::ui {

class Theme;

struct KIVO_APP_EXPORT AvatarLook {
  QString name;
  QString avatarUrl;      // empty: no picture
  bool group = false;
  QList<QCborMap> members;  // member picture records: "avatar_initials", "avatar_url", "avatar_hue"
  qreal size = 40;        // requested box size (logical pixels)
  QString presence;       // "online", "away", "busy", "offline"; anything else: no dot
  bool birthday = false;
  std::optional<int> hue;  // degrees
  bool square = false;     // a rounded square instead of a circle
};

// Where the parts of an avatar stand, around a box of the effective size.
struct KIVO_APP_EXPORT AvatarGeometry {
  QRectF box;
  std::optional<QRectF> dot;  // the presence dot
  std::optional<QRectF> hat;  // the birthday hat (rises above the box)
  // The box united with the dot and the hat.
  QRectF bounds() const;
};

namespace avatar {

inline constexpr QRgb kPersonAccent = 0xFFC15B47;
inline constexpr QRgb kGroupPalette[4] = {0xFF3268C6, 0xFF28867B, 0xFF6565A8, 0xFFB58028};
inline constexpr QRgb kDesktopPerson = 0xFF837976;
inline constexpr QRgb kDesktopGroup = 0xFF6C7E93;
inline constexpr QRgb kSelfNoteAccent = 0xFFB58028;
inline constexpr QRgb kConversationCell = 0xFF837976;

// Under the desktop layout a requested 46 is drawn at 32; other sizes as asked.
KIVO_APP_EXPORT qreal effectiveSize(qreal requested, bool desktopLayout);
// Up to two upper-case initials, one user-perceived character from each of
// the first two words; empty for a blank name.
KIVO_APP_EXPORT QString initials(const QString& name);
// The first user-perceived character of `text` (empty when none).
KIVO_APP_EXPORT QString firstGrapheme(const QString& text);
KIVO_APP_EXPORT QColor accentColor(const AvatarLook& avatarLook);
KIVO_APP_EXPORT QColor backgroundColor(const AvatarLook& avatarLook, bool desktopLayout);
// The dot colour of a known presence text, else an invalid colour.
KIVO_APP_EXPORT QColor presenceColor(const QString& presence);
// The presence text with its first letter in upper case ("Online").
KIVO_APP_EXPORT QString presenceTooltip(const QString& presence);
// Shows the presence tooltip when a tooltip event points at the dot, hides
// any tooltip otherwise. For avatar widgets' event().
KIVO_APP_EXPORT void showPresenceTooltip(QWidget* widget, QHelpEvent* event, const AvatarGeometry& at,
                                         const QString& presence);
// The parts of an avatar whose box of the effective size has its top left at `topLeft`.
KIVO_APP_EXPORT AvatarGeometry geometry(const AvatarLook& avatarLook, qreal effectiveSize, QPointF topLeft = {});
// The cells of a mosaic of `count` (1..4) cells in `box`, 1-pixel gaps.
KIVO_APP_EXPORT QList<QRectF> mosaicCells(const QRectF& box, int count);
// The HSL hue colour of a member record's "avatar_hue" (210 when absent).
KIVO_APP_EXPORT QColor memberColor(const QCborMap& member);

}  // namespace avatar

// Paints the avatar whose box (of the effective size) is `box`, with its dot
// and hat around it. `theme` decides the desktop-layout colours
// (`theme.desktop`) and the surface colours. Pictures come from `pictures`
// (the view is repainted when they arrive); without it only the content
// without pictures is drawn.
KIVO_APP_EXPORT void paintAvatar(QPainter* painter, const QRectF& box, const AvatarLook& avatarLook, const Theme& theme,
                                 SizedImageLoader* pictures = nullptr);

class KIVO_APP_EXPORT KivoAvatar : public KitWidget {
  Q_OBJECT
 public:
  using Params = AvatarLook;
  explicit KivoAvatar(Params params, QWidget* parent = nullptr, ImageCache* cache = nullptr);
  void setParams(const Params& params);
  const Params& params() const { return params_; }

  qreal effectiveSize() const;
  // The parts in the widget's own coordinates.
  AvatarGeometry geometry() const;
  SizedImageLoader* pictures() const { return pictures_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* event) override;

 private:
  Params params_;
  SizedImageLoader* pictures_;
};

}  // namespace kivo::ui
