#pragma once
// The plain section card of detail and settings pages: a rounded surface
// with an optional heading row (icon badge, title, one action) above any
// content, and a fixed gap below.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

namespace kivo::ui {

class Label;
class IconView;
class HeadingRowLayout;

class KIVO_APP_EXPORT ContentCard : public KitWidget {
  Q_OBJECT
 public:
  static constexpr int kSideBySideWidth = 380;
  struct Params {
    QWidget* content = nullptr;  // owned by the card
    QString title;
    QString icon;
    QWidget* action = nullptr;   // owned by the card
  };
  explicit ContentCard(Params params, QWidget* parent = nullptr);
  void setParams(const Params& params);
  const Params& params() const { return params_; }
  QWidget* heading() const { return heading_; }
  QWidget* badge() const { return badge_; }
  Label* titleLabel() const { return title_; }

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;

 private:
  Params params_;
  QWidget* surface_;
  QWidget* heading_;
  QWidget* badge_;
  IconView* glyph_;
  Label* title_;
  QWidget* contentBox_;
};

}  // namespace kivo::ui
