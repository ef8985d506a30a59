#pragma once
// What the conversation pane lays over or above its messages: the
// new-since banner, the jump controls (next mention, back to the newest
// messages), the floating day label and the drop overlay.
#include "app_export.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_widget.h"

#include <QString>
#include <functional>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace kivo::ui {
class KitButton;
class Label;
}  // namespace kivo::ui

namespace kivo::features {

class DayPill;

// A full-width strip lightly tinted with the primary colour: "N new
// messages since <time>" and a compact "mark as read" button. A tap on the
// strip jumps to the first unread message.
class KIVO_APP_EXPORT NewSinceBanner : public ui::KitControl {
  Q_OBJECT
 public:
  NewSinceBanner(std::function<void()> onJump, std::function<void()> onMarkRead, QWidget* parent = nullptr);
  void setContent(int count, const QString& time);
  ui::Label* textLabel() const { return text_; }
  ui::KitButton* markReadButton() const { return markRead_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  ui::Label* text_;
  ui::KitButton* markRead_;
};

// The mention pill: the at sign and the unseen mention count.
class KIVO_APP_EXPORT MentionJumpPill : public ui::KitControl {
  Q_OBJECT
 public:
  explicit MentionJumpPill(QWidget* parent = nullptr);
  void setCount(int count);
  QString countText() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int count_ = 0;
};

// The round raised button back to the newest messages, with a count badge
// while new messages arrived.
class KIVO_APP_EXPORT LatestJumpButton : public ui::KitControl {
  Q_OBJECT
 public:
  explicit LatestJumpButton(QWidget* parent = nullptr);
  void setCount(int count);
  int count() const { return count_; }
  QString badgeText() const;
  QSize sizeHint() const override { return {44, 44}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int count_ = 0;
};

// The floating day label: the floating day pill, centred, fading in while
// a label is published and out when it is withdrawn (220 ms). It never
// takes pointer input.
class KIVO_APP_EXPORT FloatingDayLabel : public ui::KitWidget {
  Q_OBJECT
 public:
  static constexpr int kFadeMs = 220;
  explicit FloatingDayLabel(QWidget* parent = nullptr);
  // `text` empty: nothing; `shown` false: faded out (the text stays).
  void setState(const QString& text, bool shown);
  DayPill* pill() const { return pill_; }
  bool shown() const { return shown_; }
  qreal opacity() const;
  QSize sizeHint() const override;

 private:
  DayPill* pill_;
  QGraphicsOpacityEffect* effect_;
  QVariantAnimation* fade_;
  bool shown_ = false;
};

// A light tint over the pane with a centred framed text, while files are
// dragged over it. Never takes pointer input.
class KIVO_APP_EXPORT DropOverlay : public ui::KitWidget {
  Q_OBJECT
 public:
  DropOverlay(QString textKey, QWidget* parent = nullptr);
  QString text() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString textKey_;
};

}  // namespace kivo::features
