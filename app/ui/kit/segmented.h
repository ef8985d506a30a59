#pragma once
// The segmented control: small switches (the account classes of a chart of
// accounts and the like); the chosen segment is a raised chip in a grey
// track. The same control as the tabs, in its other look.
#include "app_export.h"
#include "ui/kit/tabs.h"

namespace kivo::ui {

class KIVO_APP_EXPORT KivoSegmented : public SelectionTrack {
  Q_OBJECT
 public:
  struct Params {
    QList<KivoSegment> segments;
    QVariant value;
    std::function<void(const QVariant&)> onChanged;
  };
  explicit KivoSegmented(Params params, QWidget* parent = nullptr)
      : SelectionTrack({params.segments, params.value, params.onChanged, false}, parent) {}
  void setParams(const Params& params) {
    SelectionTrack::setParams({params.segments, params.value, params.onChanged, false});
  }
};

}  // namespace kivo::ui
