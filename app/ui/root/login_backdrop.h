#pragma once
// The full-window brand background behind the start-up splash and the
// sign-in screen: the brand colour (#C15B47 light, #673126 dark) covered by
// the backdrop picture scaled to cover the whole area; in the dark theme the
// picture is multiplied by grey #888888. Until the picture is read, or when
// it cannot be, only the colour shows. It takes no input and is hidden from
// assistive technology.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QImage>
#include <optional>
#include <QCoro/QCoroTask>

class QPainter;
class QVariantAnimation;

namespace kivo::ui {

// The backdrop picture, read once per process on a worker thread on first
// need (decoding it on the UI thread would delay the first frame).
class KIVO_APP_EXPORT LoginBackdropArt : public QObject {
  Q_OBJECT
 public:
  static constexpr char kDefaultPath[] = ":/assets/kivo-login-background.png";
  static LoginBackdropArt* instance();

  // The picture: null while it is being read, and for good when it cannot
  // be. Starts the read on first call.
  const QImage& image();
  // The read has ended (with or without a picture).
  bool settled() const { return settled_; }
  // Completes once the read has ended.
  QCoro::Task<> ready();
  // Reads from `path` from now on and forgets the picture read so far
  // (tests point it at a missing file).
  void setPath(const QString& path);
  QString path() const { return path_; }

 Q_SIGNALS:
  void changed();

 private:
  LoginBackdropArt();
  void startReading();
  QString path_ = QString::fromLatin1(kDefaultPath);
  QImage image_;
  bool started_ = false;
  bool settled_ = false;
  int generation_ = 0;
};

namespace login_backdrop {
constexpr QRgb kLightFill = 0xFFC15B47;
constexpr QRgb kDarkFill = 0xFF673126;
constexpr QRgb kDarkMultiply = 0xFF888888;
// `art` scaled to cover `size` (device pixels), centred and cut to it; in
// the dark form multiplied by the grey.
KIVO_APP_EXPORT QImage cover(const QImage& art, const QSize& size, bool dark);
}  // namespace login_backdrop

// Paints the backdrop into `rect`: the fill, then the picture as far as it
// has been read. `turned`: the picture lies a quarter turn round (a tall
// area shows the wide picture sideways instead of a narrow slice of it).
KIVO_APP_EXPORT void paintLoginBackdrop(QPainter* painter, const QRect& rect, bool dark, bool turned = false);

class KIVO_APP_EXPORT DesktopLoginBackdrop : public KitWidget {
  Q_OBJECT
 public:
  explicit DesktopLoginBackdrop(QWidget* parent = nullptr);
  // Turns the picture a quarter turn while the backdrop is taller than it
  // is wide (the start-up splash does).
  void setTurnWhenTall(bool turn);
  bool turned() const { return turnWhenTall_ && height() > width(); }
  // The picture is painted (it has been read).
  bool showsArt() const;
  // Cross-fades from the old look to the new one over `ms` when the theme
  // turns light or dark (0, the default: at once; reduced motion: at once).
  void setThemeFade(int ms) { themeFadeMs_ = ms; }
  bool fading() const;

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;

 private:
  void paintArt(QPainter* painter, bool dark);
  bool turnWhenTall_ = false;
  int themeFadeMs_ = 0;
  std::optional<bool> shownDark_;
  QImage fadingFrom_;  // the last frame in the old theme, while fading
  QVariantAnimation* fade_ = nullptr;
  // The covered picture of the last paint, kept while size and theme stay.
  QImage cached_;
  QSize cachedSize_;
  bool cachedDark_ = false;
  qint64 cachedArt_ = 0;
};

}  // namespace kivo::ui
