#pragma once
// A label with its required mark above any control, read together by
// assistive technology.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

namespace kivo::ui {

class FieldLabel;

class KIVO_APP_EXPORT KivoField : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QString label;
    bool required = false;
    QWidget* child = nullptr;  // owned by the field
  };
  explicit KivoField(Params params, QWidget* parent = nullptr);
  void setParams(const Params& params);
  FieldLabel* label() const { return label_; }

 protected:
  void environmentChanged() override;

 private:
  Params params_;
  FieldLabel* label_ = nullptr;
};

}  // namespace kivo::ui
