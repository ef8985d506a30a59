#pragma once
// The strip above the whole application while a desktop update is
// available, ready or being installed: an update icon, the state's text and
// one filled button (review or restart), with a thin divider under it. The
// application content fills the rest; it keeps its place (and so its state)
// in the widget tree whether the strip shows or not ("desktop-update-content").
//
// While the update restarts the app, the content takes no pointer or key
// input (dialogs of the window included) and gives up the keyboard focus;
// it is not greyed out.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>

class QVBoxLayout;

namespace kivo {
class DesktopUpdates;
}

namespace kivo::ui {

class IconView;
class KitButton;
class KitDivider;
class Label;

class KIVO_APP_EXPORT DesktopUpdateBanner : public KitWidget {
  Q_OBJECT
 public:
  // `updates` may be null (no desktop host): only the content shows.
  explicit DesktopUpdateBanner(DesktopUpdates* updates, QWidget* parent = nullptr);
  ~DesktopUpdateBanner() override;

  // Replaces the content's child (the earlier one is deleted unless it is
  // `child`).
  void setChild(QWidget* child);
  QWidget* child() const { return child_; }

  // The strip, when it shows ("desktop-update-banner").
  QWidget* strip() const;
  QWidget* content() const { return content_; }
  Label* text() const { return text_; }
  KitButton* button() const { return button_; }
  // True while the content takes no input.
  bool blocking() const { return blocking_; }

 protected:
  void environmentChanged() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void sync();
  void setBlocking(bool blocking);
  bool blockedTarget(QObject* target) const;

  QPointer<DesktopUpdates> updates_;
  QWidget* strip_;
  IconView* icon_;
  Label* text_;
  KitButton* button_;
  KitDivider* divider_;
  QWidget* content_;
  QVBoxLayout* contentColumn_;
  QWidget* child_ = nullptr;
  bool blocking_ = false;
};

}  // namespace kivo::ui
