#pragma once
// A titled group of list rows, as on settings pages.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

namespace kivo::ui {

class Label;
class ListTileDefaults;

class KIVO_APP_EXPORT KivoInfoSection : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QString title;
    QList<QWidget*> children;  // owned by the section
    int inset = 56;            // start indent of the dividers between rows
  };
  explicit KivoInfoSection(Params params, QWidget* parent = nullptr);
  // Children kept in the new list keep their state; others are deleted.
  void setParams(const Params& params);
  const Params& params() const { return params_; }
  Label* titleLabel() const { return title_; }
  QWidget* body() const;
  int dividerCount() const;

 protected:
  void environmentChanged() override;

 private:
  Params params_;
  Label* title_;
  QWidget* titleBox_;
  ListTileDefaults* body_;
};

}  // namespace kivo::ui
