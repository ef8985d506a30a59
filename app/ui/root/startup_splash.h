#pragma once
// The brand screen shown while the app starts: the terracotta backdrop, the
// product mark and word, the tagline and a small indeterminate progress bar.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

class QVariantAnimation;

namespace kivo::ui {

class Label;

class KIVO_APP_EXPORT KivoStartupSplash : public KitWidget {
  Q_OBJECT
 public:
  explicit KivoStartupSplash(QWidget* parent = nullptr);
  // The column uses the small mark below this height.
  static constexpr int kCompactHeight = 420;
  bool compactForm() const { return height() < kCompactHeight; }
  Label* tagline() const { return tagline_; }
  // The progress bar's running state.
  bool progressRunning() const;

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void retranslate();
  Label* word_;
  Label* tagline_;
  QWidget* progress_;
  QWidget* mark_;
  QVariantAnimation* sweep_;
};

// The full-window brand background behind the splash and the sign-in screen:
// #C15B47 in the light theme, #673126 in the dark one.
KIVO_APP_EXPORT void paintLoginBackdrop(QPainter* painter, const QRect& rect, bool dark);

}  // namespace kivo::ui
