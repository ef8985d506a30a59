#pragma once
// A conversation opened around one message (a message jumped to, or the
// first unread one). The focus message starts on a line at `anchorFraction`
// of the viewport's height from its top (35%), moved only as far as needed
// so that no empty space shows above or below the content: after a layout,
// while the reader has not scrolled away from that line, the fraction is
// clamped so that the older messages (with their 48 px inset) reach the top
// edge and the newer ones (with the bottom band) reach the bottom edge;
// content shorter than the viewport rests on the bottom edge.
#include "app_export.h"

#include "ui/chat/message_column.h"

namespace kivo::ui {

class KIVO_APP_EXPORT ContextMessageList : public MessageColumn {
  Q_OBJECT
 public:
  static constexpr double kDefaultFraction = 0.35;
  static constexpr int kTopInset = 48;

  explicit ContextMessageList(QWidget* parent = nullptr);
  ~ContextMessageList() override;

  // The loaded messages (index 0 the oldest) and the focus message.
  void setItems(int itemCount, int anchorIndex);
  // The same with one identity per message (oldest first): rows whose
  // identity stays keep their widget and height, so messages added at
  // either end move nothing on screen.
  void setKeys(const QStringList& keys, int anchorIndex);
  int anchorIndex() const { return anchorIndex_; }
  void setBottomSpacing(int spacing);
  int bottomSpacing() const { return bottomSpacing_; }

  double anchorFraction() const { return anchorFraction_; }
  bool adjustScheduled() const { return adjustScheduled_; }

 protected:
  int direction() const override { return 1; }
  double zeroTop() const override;
  void laidOut() override;

 private:
  void applyItems();
  void constrainAnchor();

  QStringList keys_;
  int itemCount_ = 0;
  int anchorIndex_ = 0;
  int bottomSpacing_ = 0;
  double anchorFraction_ = kDefaultFraction;
  bool adjustScheduled_ = false;
};

}  // namespace kivo::ui
