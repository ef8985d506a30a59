#pragma once
// The latest messages of a conversation. The list keeps the reader's place
// while messages arrive at the newest end or older ones are loaded at the
// other, and follows the newest message while the reader is at that end.
//
// Its origin line lies below the anchor message (the newest one when the
// list was made, kept for as long as it is loaded): the anchor and the older
// messages stack upward from it, the newer ones downward. The offset grows
// upward from that line; the newest end (the bottom band in view) is the
// minimum extent.
//
// Following: while no user scroll runs, the list follows when it is less
// than 80 px from the newest end. A user scroll (the scroll bar's drag or a
// click on its track, a wheel step or gesture, keyboard paging) stops
// following; when it ends, the list follows only within 1 px of the end.
// Following lists settle at the newest end after the next layout when the
// content, the viewport or the newest message changes, unless the user
// scrolls or a fling still coasts.
#include "app_export.h"

#include <QStringList>
#include <optional>

#include "ui/chat/message_column.h"

namespace kivo::ui {

class KIVO_APP_EXPORT StableMessageList : public MessageColumn {
  Q_OBJECT
 public:
  static constexpr double kFollowDistance = 80;
  static constexpr double kEndTolerance = 1;

  explicit StableMessageList(QWidget* parent = nullptr);
  ~StableMessageList() override;

  // One identity per message, oldest first ("client:" + reference, or the id).
  void setKeys(const QStringList& keys);
  const QStringList& keys() const { return keys_; }
  // The rows' inset left and right, and the band beyond both ends.
  void setEndSpacing(int spacing);
  int endSpacing() const { return endSpacing_; }

  std::optional<QString> anchorKey() const { return anchorKey_; }
  bool following() const { return following_; }
  bool userDragging() const { return userDragging_; }
  bool settleScheduled() const { return settleScheduled_; }
  // How far the view is from the newest end, 0 at it.
  double distanceFromNewest() const;

 protected:
  int direction() const override { return -1; }
  double zeroTop() const override;
  void metricsChanged() override;
  void positionChanged() override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void applyKeys();
  void settle();
  void beginUserScroll();
  void endUserScroll();

  QStringList keys_;
  std::optional<QString> anchorKey_;
  int endSpacing_ = 0;
  bool following_ = true;
  bool settleScheduled_ = false;
  bool userDragging_ = false;
  // A scroll activity runs (a drag, a gesture or its coasting).
  bool scrolling_ = false;
  // A wheel gesture with phases runs; its own events end it.
  bool wheelGesture_ = false;
};

}  // namespace kivo::ui
