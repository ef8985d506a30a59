#pragma once
// The brand screen shown while the app starts: the login backdrop (turned a
// quarter turn on a tall window), and over it the brand column: the white
// product mark with the word "Kivo" (one image named "Kivo" to assistive
// technology), the tagline and, near the bottom, a small indeterminate
// progress bar announced as "splash.opening".
#include "app_export.h"
#include "ui/kit/kit_widget.h"
#include "ui/root/login_backdrop.h"

class QVariantAnimation;
class QProgressBar;

namespace kivo::ui {

class Label;

class KIVO_APP_EXPORT KivoStartupSplash : public KitWidget {
  Q_OBJECT
 public:
  explicit KivoStartupSplash(QWidget* parent = nullptr);
  // The column uses the small mark and type below this height.
  static constexpr int kCompactHeight = 420;
  static constexpr int kCompactMark = 112;
  static constexpr int kMark = 184;
  static constexpr char kMarkPath[] = ":/assets/kivo-mark-white.png";
  bool compactForm() const { return height() < kCompactHeight; }
  DesktopLoginBackdrop* backdrop() const { return backdrop_; }
  // The mark with the word under it.
  QWidget* brand() const { return brand_; }
  Label* tagline() const { return tagline_; }
  QProgressBar* progress() const { return progress_; }
  // The side of the mark as laid out now.
  int markSide() const;
  // The progress bar's running state.
  bool progressRunning() const;

 protected:
  void environmentChanged() override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void retranslate();
  DesktopLoginBackdrop* backdrop_;
  QWidget* brand_;
  Label* tagline_;
  QProgressBar* progress_;
  QVariantAnimation* sweep_;
};

}  // namespace kivo::ui
