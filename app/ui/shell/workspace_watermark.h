#pragma once
// The workspace watermark: a faint, diagonal, tiled text over the whole
// window (a fixed text, the user's name or address and, optionally, the
// date and time), switched on and configured by the workspace's settings
// in the account's me record ("settings" → "watermark"). The root view keeps
// one per signed-in session directly over its content; it never takes a
// press and is hidden from assistive technology.
#include "app_export.h"

#include <QCborMap>
#include <QDateTime>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QPainter;

namespace kivo {
class Clock;
class Timer;
}  // namespace kivo

namespace kivo::ui {

namespace watermark {

// The lines to draw: none unless "enabled" is true; then the trimmed "text"
// when not empty, the identity (the name, else the e-mail address; with
// "include_email" and both present, "name · address") when not empty, and
// with "include_datetime" `localTime` as "yyyy-MM-dd HH:mm".
KIVO_APP_EXPORT QStringList watermarkLines(const QCborMap& user, const QCborMap& settings,
                                           const QDateTime& localTime);
// A flag of the settings: true or 1; anything else is false.
KIVO_APP_EXPORT bool settingFlag(const QCborMap& map, const char* key);
// A text of the settings or the user; anything but a text is empty.
KIVO_APP_EXPORT QString settingText(const QCborMap& map, const char* key);

}  // namespace watermark

// Paints the tiles of a list of lines. Every tile is the same drawing, so
// one tile is rendered once (per device pixel ratio) and laid over the area.
class KIVO_APP_EXPORT WatermarkPainter {
 public:
  static constexpr int kTileWidth = 320;
  static constexpr int kTileHeight = 170;
  static constexpr int kLineStep = 18;
  static constexpr double kAngle = -0.41887902047863906;  // −24°: the text rises to the right

  explicit WatermarkPainter(QStringList lines = {}) : lines_(std::move(lines)) {}
  const QStringList& lines() const { return lines_; }
  // A painter of other lines needs a repaint; the same lines do not.
  bool shouldRepaint(const WatermarkPainter& previous) const;
  // Covers `area` with tiles from its top left corner; true when the tile
  // had to be drawn first.
  bool paint(QPainter& painter, const QRect& area, qreal devicePixelRatio);
  // One tile's drawing, clipped to the tile, in a painter at the tile's top left.
  void paintTile(QPainter& painter) const;

 private:
  QStringList lines_;
  QPixmap tile_;
};

class KIVO_APP_EXPORT WorkspaceWatermark : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRefreshMs = 60'000;

  // `clock` gives the time shown and drives the minute refresh.
  explicit WorkspaceWatermark(Clock* clock = nullptr, QWidget* parent = nullptr);
  ~WorkspaceWatermark() override;

  // The me record's "user" object and its "settings" → "watermark" object.
  void setMaps(const QCborMap& user, const QCborMap& settings);
  const QCborMap& user() const { return user_; }
  const QCborMap& settings() const { return settings_; }
  // The lines shown now (empty: nothing is drawn).
  QStringList lines() const;
  const QDateTime& now() const { return now_; }
  // The minute refresh is running.
  bool refreshing() const;
  // How often the tile was drawn anew (the lines changed).
  int tileRenders() const { return tileRenders_; }

  // The application went into the background (no refresh) or came back
  // (refreshed at once); follows the application's state by itself.
  void setPaused(bool paused);
  bool paused() const { return paused_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void followParent();
  QPointer<QWidget> parent_;
  void configure();
  void rebuild();
  Clock* clock_;
  QCborMap user_;
  QCborMap settings_;
  QDateTime now_;
  QPointer<Timer> timer_;
  bool paused_ = false;
  WatermarkPainter painter_;
  int tileRenders_ = 0;
};

}  // namespace kivo::ui
