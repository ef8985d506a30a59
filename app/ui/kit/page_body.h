#pragma once
// The scrolling body under a page header: the page's sections in order,
// 16 apart, on the page background; padded 16 under the desktop layout,
// else 8.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

class QScrollArea;
class QVBoxLayout;

namespace kivo::ui {

class KIVO_APP_EXPORT KivoPageBody : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QList<QWidget*> children;  // owned by the body
  };
  explicit KivoPageBody(Params params, QWidget* parent = nullptr);
  // Children passed again are kept (in the new order); those left out are deleted.
  void setParams(const Params& params);
  const Params& params() const { return params_; }
  QScrollArea* scrollArea() const { return scroll_; }
  QWidget* content() const { return content_; }

 protected:
  void environmentChanged() override;

 private:
  Params params_;
  QScrollArea* scroll_;
  QWidget* content_;
  QVBoxLayout* column_;
};

}  // namespace kivo::ui
