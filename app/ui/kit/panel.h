#pragma once
// A titled card: a header line (title, optional subtitle and trailing
// control), a divider and the content.
#include "app_export.h"
#include "ui/kit/card.h"

namespace kivo::ui {

class Label;

class KIVO_APP_EXPORT KivoPanel : public KitWidget {
  Q_OBJECT
 public:
  // Inner header width from which the trailing part sits beside the heading.
  static constexpr int kSideBySideWidth = 400;
  struct Params {
    QString title;
    QString subtitle;
    QWidget* trailing = nullptr;  // owned by the panel
    QWidget* child = nullptr;     // owned by the panel
    QMargins padding;
  };
  explicit KivoPanel(Params params, QWidget* parent = nullptr);
  void setParams(const Params& params);
  const Params& params() const { return params_; }
  KivoCard* card() const { return card_; }
  QWidget* header() const { return header_; }
  Label* titleLabel() const { return title_; }
  Label* subtitleLabel() const { return subtitle_; }

 protected:
  void environmentChanged() override;

 private:
  Params params_;
  KivoCard* card_;
  QWidget* header_;
  QWidget* body_;
  Label* title_;
  Label* subtitle_;
};

}  // namespace kivo::ui
