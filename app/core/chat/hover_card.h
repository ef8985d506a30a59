#pragma once
// The rules of the small floating cards that open from a message's receipt
// and reaction pills: where a card goes around its anchor, and when it opens
// and closes as the pointer rests on, leaves and comes back to the anchor or
// the card. No widgets: the views hand in what happens and do what the
// callbacks ask.
#include "app_export.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <chrono>
#include <functional>

namespace kivo {
class Clock;
class Timer;
}  // namespace kivo

namespace kivo::chat {

// Which edge of the card lines up with the anchor's.
enum class HoverCardAlign { AnchorRight, AnchorLeft };

struct KIVO_APP_EXPORT HoverCardPlacement {
  bool drawn = false;  // false: too little room on either side
  bool above = false;
  int left = 0;
  int width = 0;
  int maxHeight = 0;
  // Below: the card's top. Above: the y its bottom edge stands at.
  int edge = 0;
  // The card's rectangle for content `height` high (at most maxHeight).
  QRect rect(int height) const;
};

// Places a card for `anchor` (in the overlay's coordinates) in an overlay of
// `overlay` size: at most 360 wide and 450 high, 12 from the sides, 6 from
// the anchor, below unless there is less than 300 below and more above; not
// drawn when the chosen side has less than `minHeight`.
KIVO_APP_EXPORT HoverCardPlacement placeHoverCard(const QRect& anchor, const QSize& overlay, HoverCardAlign align,
                                                  int minHeight);

// When a hover card is open. `enter` and `leave` report the pointer on the
// anchor (or the card), `open` and `close` open and close at once. Every
// transition cancels both timers, so at most one is pending.
class KIVO_APP_EXPORT HoverCardTimers : public QObject {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kOpenDelay{250};
  static constexpr std::chrono::milliseconds kCloseDelay{220};

  struct Hooks {
    // Whether the card may open now (its anchor still shown, its page
    // visible); asked by every opening.
    std::function<bool()> mayOpen;
    std::function<void()> opened;
    std::function<void()> closed;
  };
  HoverCardTimers(Hooks hooks, Clock* clock, QObject* parent = nullptr);
  ~HoverCardTimers() override;

  void enter();
  void leave();
  // The pointer came onto the card: it stays open.
  void keep();
  void open();
  void close();

  bool isOpen() const { return open_; }
  bool openPending() const;
  bool closePending() const;

 private:
  void stopTimers();
  Hooks hooks_;
  QPointer<Timer> openTimer_;
  QPointer<Timer> closeTimer_;
  bool open_ = false;
};

}  // namespace kivo::chat
