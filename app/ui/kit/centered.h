#pragma once
// One child centred across the width, at most `maxWidth` wide (the whole
// width when less is available), as a sign-in card or an empty state's
// message stands on a page.
//
// Use it instead of adding a width-capped widget to a box layout with a
// horizontal alignment: such a layout measures the widget's height for the
// layout's whole width but places it narrower, so wrapped text inside it is
// cut. This container measures its child at the width it gives it.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

namespace kivo::ui {

class KIVO_APP_EXPORT KivoCentered : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QWidget* child = nullptr;  // owned by the container
    int maxWidth = QWIDGETSIZE_MAX;
  };
  explicit KivoCentered(Params params, QWidget* parent = nullptr);
  // A new child replaces (and deletes) the old one; the same child keeps its state.
  void setParams(const Params& params);
  const Params& params() const { return params_; }

 private:
  Params params_;
};

}  // namespace kivo::ui
