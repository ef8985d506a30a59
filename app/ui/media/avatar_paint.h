#pragma once
// Painting helpers shared by the avatar views (not part of the kit's API).
#include "ui/media/sized_image.h"

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <functional>

class QPainter;

namespace kivo::ui::avatar_paint {

// The theme's typeface at a fixed pixel size: avatars ignore the user's text scale.
QFont avatarFont(qreal pixelSize, int weight);
void drawCentredText(QPainter* p, const QRectF& rect, const QString& text, const QFont& font, const QColor& colour);

// What a picture slot shows: the picture, the background alone (loading) or
// its fallback content (no picture, or it failed).
enum class Slot { picture, background, fallback };
Slot paintPictureSlot(QPainter* p, const QRectF& rect, const QString& url, qreal dpr, SizedImageLoader* pictures);

// Renders `draw` (logical coordinates of the box, and the device pixel
// ratio) into a layer and fills `shape` with it: an anti-aliased outline.
void paintClipped(QPainter* p, const QRectF& box, const QPainterPath& shape,
                  const std::function<void(QPainter*, const QRectF&, qreal)>& draw);

}  // namespace kivo::ui::avatar_paint
