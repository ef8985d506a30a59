#pragma once
// One update of the activity screen: a tinted card while unread, an icon
// tile (the approval icon when the link leads to an approval), the title,
// up to three lines of the body, the date and, while unread, a mark-read
// button. Tapping the card reports `onOpen`.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <functional>

namespace kivo::ui {
class IconView;
class KitIconButton;
class Label;
}  // namespace kivo::ui

namespace kivo::activity {

// The accent of the activity screen and its tints.
inline constexpr QRgb kActivityAccent = 0xFFC15B47;

class KIVO_APP_EXPORT ActivityCard : public ui::KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QCborMap item;
    bool tapEnabled = true;       // off while an update opens or a write runs
    bool markReadEnabled = true;  // off while a write runs
    std::function<void()> onOpen;
    std::function<void()> onMarkRead;
  };
  explicit ActivityCard(Params params, QWidget* parent = nullptr);
  const Params& params() const { return params_; }
  bool unread() const;
  bool approvalIcon() const { return approval_; }
  ui::Label* titleLabel() const { return title_; }
  ui::Label* bodyLabel() const { return body_; }
  ui::Label* dateLabel() const { return date_; }
  ui::KitIconButton* markReadButton() const { return markRead_; }
  // The card's colour: the surface, tinted with 4.5 % of the accent while unread.
  QColor background() const;

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void tap();
  Params params_;
  bool approval_ = false;
  bool pressed_ = false;
  QWidget* tile_;
  ui::IconView* icon_;
  ui::Label* title_;
  ui::Label* body_;
  ui::Label* date_;
  ui::KitIconButton* markRead_ = nullptr;
};

}  // namespace kivo::activity
