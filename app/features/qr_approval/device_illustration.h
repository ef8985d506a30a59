#pragma once
// A decorative drawing of a computer with a phone leaning against it, for
// the QR sign-in approval page. The phone's screen and a badge in the
// computer's corner show the outcome's mark (the approve mark and a sign-in
// mark when there is none). Scaled to fit a box 140 high, 104 when compact;
// hidden from assistive technology.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

namespace kivo::ui {

class KIVO_APP_EXPORT DeviceIllustration : public KitWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 140;
  static constexpr int kCompactHeight = 104;
  struct Params {
    QString icon;  // the outcome's glyph; empty: none yet
    bool compact = false;
  };
  explicit DeviceIllustration(Params params, QWidget* parent = nullptr);
  void setParams(const Params& params);
  const Params& params() const { return params_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Params params_;
};

}  // namespace kivo::ui
