#pragma once
// The call layer of the root view: a stack over the app's content with, in
// painting order, the content stack (banners, navigator, docked windows),
// the call overlay of the hub's overlay controller, the meeting overlay of
// the hub's presented meeting and the workspace watermark over all of them.
// It also hands the active account's call controller down the tree
// (`CallScope`). It reads the call side of the hub (`CallDesk`) and keeps no
// call state of its own.
#include "app_export.h"

#include <QPointer>
#include <QWidget>

namespace kivo {
class CallDesk;
}

namespace kivo::ui {

class CallOverlay;
class CallScope;
class MeetingOverlay;

class KIVO_APP_EXPORT CallLayer : public QWidget {
  Q_OBJECT
 public:
  explicit CallLayer(QWidget* parent = nullptr);

  // The content stack: fills the layer, under both overlays. Widgets placed
  // in it (a child filling it, layers over it) stay below the overlays.
  QWidget* content() const { return content_; }
  // Replaces the content's child (the earlier one is deleted unless it is `child`).
  void setContentChild(QWidget* child);

  // Follows `desk` (none: no call scope controller and no overlays).
  void setDesk(CallDesk* desk);
  CallDesk* desk() const;
  // Reads the desk again: the active account may have changed without a
  // change of the desk (a switch of account).
  void sync();

  // Puts `watermark` over everything in the layer (null: none).
  void setWatermark(QWidget* watermark);

  CallScope* scope() const { return scope_; }
  CallOverlay* callOverlay() const { return callOverlay_; }
  MeetingOverlay* meetingOverlay() const { return meetingOverlay_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* content_;
  QWidget* child_ = nullptr;
  CallScope* scope_;
  CallOverlay* callOverlay_;
  MeetingOverlay* meetingOverlay_;
  QPointer<CallDesk> desk_;
  QPointer<QWidget> watermark_;
};

}  // namespace kivo::ui
