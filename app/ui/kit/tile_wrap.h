#pragma once
// A flow of figure tiles at their own widths; on narrow windows two share a
// line (an odd last tile takes the whole line).
#include "app_export.h"
#include "ui/kit/kit_widget.h"

namespace kivo::ui {

class FlowLayout;

class KIVO_APP_EXPORT KivoTileWrap : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QList<QWidget*> children;  // owned by the wrap
    int spacing = 12;
    int runSpacing = 12;
  };
  explicit KivoTileWrap(Params params, QWidget* parent = nullptr);
  void setParams(const Params& params);
  const Params& params() const { return params_; }

 protected:
  void environmentChanged() override;

 private:
  Params params_;
  FlowLayout* flow_;
};

}  // namespace kivo::ui
