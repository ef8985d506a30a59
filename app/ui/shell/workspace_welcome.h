#pragma once
// The greeting card at the top of the workspace page: "home.welcome", who
// is signed in (avatar, name, e-mail) and the drawing, arranged by the
// width the card is given:
// - wide (620 and more): greeting, hint and identity row on the left, the
//   drawing (340 x 194) on the right;
// - compact (below 620): the greeting beside the drawing (130 x 104), the
//   identity row under them;
// - stacked (below 310, or when the text scale makes a 14-unit text larger
//   than 19 units): the drawing at the right end of its own line (190 x 116
//   when compact, else 340 x 194), then the greeting, then the identity row.
// The hint shows only in the wide arrangement. The avatar is the button that
// opens the account switcher ("home.switchWorkspace"); it is disabled
// without `onSwitchWorkspace`.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <functional>

namespace kivo::ui {

class KivoAvatar;
class KitControl;
class Label;
class WorkspaceIllustration;

class KIVO_APP_EXPORT WorkspaceWelcome : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QString name;
    QString email;  // may be empty: the name stands alone
    QString avatarUrl;
    // Called with the avatar button, beside which a switcher may open.
    std::function<void(QWidget* anchor)> onSwitchWorkspace;
  };
  static constexpr int kCompactWidth = 620;
  static constexpr int kStackedWidth = 310;

  explicit WorkspaceWelcome(Params params, QWidget* parent = nullptr);
  void setParams(Params params);
  const Params& params() const { return params_; }

  // The arrangement for a card `width` wide at `textScale`.
  static bool compactAt(int width) { return width < kCompactWidth; }
  static bool stackedAt(int width, double textScale);
  // The drawing's box for an arrangement.
  static QSize illustrationBox(bool compact, bool stacked);

  bool compactForm() const { return compact_; }
  bool stackedForm() const { return stacked_; }

  Label* greeting() const { return greeting_; }
  Label* hint() const { return hint_; }
  Label* nameLabel() const { return name_; }
  Label* emailLabel() const { return email_; }
  KitControl* avatarButton() const { return avatarButton_; }
  KivoAvatar* avatar() const { return avatar_; }
  WorkspaceIllustration* illustration() const { return illustration_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  struct Placement;
  Placement place(int width) const;
  void applyPlacement();
  void retranslate();
  void fill();
  Params params_;
  bool compact_ = false;
  bool stacked_ = false;
  Label* greeting_;
  Label* hint_;
  Label* name_;
  Label* email_;
  KitControl* avatarButton_;
  KivoAvatar* avatar_;
  WorkspaceIllustration* illustration_;
};

}  // namespace kivo::ui
