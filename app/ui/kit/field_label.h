#pragma once
// The label of every kit form control, with the red required mark " *".
#include "app_export.h"
#include "ui/kit/label.h"

namespace kivo::ui {

class KIVO_APP_EXPORT FieldLabel : public Label {
  Q_OBJECT
 public:
  FieldLabel(const QString& text, bool isRequired, QWidget* parent = nullptr);
  // The label without its mark.
  QString labelText() const { return labelText_; }
  bool showsMark() const { return mark_; }

 private:
  QString labelText_;
  bool mark_;
};

namespace field_label {
// True when `text` ends with " *" (a label marked required by its writer).
KIVO_APP_EXPORT bool isMarked(const QString& text);
// The label view; `key` becomes its object name.
KIVO_APP_EXPORT FieldLabel* kivoFieldLabel(const QString& text, bool isRequired = false, const QString& key = {},
                                           const TextStyle* style = nullptr, QWidget* parent = nullptr);
}  // namespace field_label

}  // namespace kivo::ui
