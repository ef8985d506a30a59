#pragma once
// The floating cards of a message's receipt and reaction pills, and the
// frame of the dialogs that show the same lists.
//
// `ChatHoverCardHost` makes a widget (the anchor) open a card in the
// window's overlay layer: resting the pointer on it, or `open()`, shows the
// card; leaving anchor and card closes it after a short delay, as do
// Escape, a press outside both, a scroll of the nearest scrollable, the page
// going out of view and the anchor's hiding. The timing and placement rules
// are `chat::HoverCardTimers` and `chat::placeHoverCard`; the card's content
// is built by the owner on every opening.
#include "app_export.h"
#include "core/chat/hover_card.h"
#include "ui/kit/kit_widget.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <functional>

class QAbstractScrollArea;
class QKeyEvent;

namespace kivo {
class Clock;
class Session;
}  // namespace kivo

namespace kivo::ui {
class KitIconButton;
class Label;
}  // namespace kivo::ui

namespace kivo::features {

// A raised, rounded surface holding one content widget; its object name is
// the card's key.
class KIVO_APP_EXPORT ChatHoverCard : public ui::KitWidget {
  Q_OBJECT
 public:
  static constexpr int kRadius = 14;
  ChatHoverCard(const QString& key, QWidget* content, QWidget* parent = nullptr);
  QWidget* content() const { return content_; }
  // The height the content asks for at `width`.
  int contentHeight(int width) const;
  bool isHovered() const { return hovered_; }

 Q_SIGNALS:
  void entered();
  void left();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent*) override;

 private:
  QWidget* content_;
  bool hovered_ = false;
};

class KIVO_APP_EXPORT ChatHoverCardHost : public QObject {
  Q_OBJECT
 public:
  struct Params {
    chat::HoverCardAlign align = chat::HoverCardAlign::AnchorRight;
    int minHeight = 100;  // less room than this on the chosen side: not drawn
    QString key;          // the card's object name
    std::function<QWidget*()> build;
    // Asked before opening, besides the anchor being shown on a visible page.
    std::function<bool()> mayOpen;
  };
  // A child of `anchor`; listens to its pointer, moves and hiding.
  ChatHoverCardHost(QWidget* anchor, Params params, Clock* clock = nullptr);
  ~ChatHoverCardHost() override;

  void enter();
  void leave();
  void open();
  void close();
  bool isOpen() const { return timers_->isOpen(); }
  chat::HoverCardTimers* timers() const { return timers_; }
  // The card while it is in the overlay layer (drawn or not).
  ChatHoverCard* card() const { return card_; }
  // The card is in the overlay and has room to be drawn.
  bool cardDrawn() const;
  // Builds the open card's content again.
  void rebuild();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool mayOpen() const;
  void showOverlay();
  void hideOverlay();
  void place();
  void setEscapeHandler(bool on);
  void watchSurroundings();
  void checkPageVisible();

  QPointer<QWidget> anchor_;
  Params params_;
  chat::HoverCardTimers* timers_;
  QPointer<ChatHoverCard> card_;
  QPointer<QAbstractScrollArea> scrollArea_;
  QList<QMetaObject::Connection> scrollConnections_;
  QList<QMetaObject::Connection> pageConnections_;
  bool escapeInstalled_ = false;
};

// The frame of the read-status and who-reacted dialogs: `width` wide, at
// most the smaller of the window's height − 80 and `maxHeight` high, rounded
// by 16 on the surface colour, its content clipped to the shape.
class KIVO_APP_EXPORT ChatDialogFrame : public ui::KitWidget {
  Q_OBJECT
 public:
  static constexpr int kRadius = 16;
  ChatDialogFrame(QWidget* content, int width, int maxHeight, QWidget* parent = nullptr);
  QWidget* content() const { return content_; }
  int maxHeight() const;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* content_;
  int width_;
  int maxHeight_;
};

namespace chat_cards {

// The header of the cards and dialogs: a title over an optional muted
// summary, a close icon button at the right (named `closeName`), then a
// divider. `summary` and `close` receive the parts made.
KIVO_APP_EXPORT QWidget* header(const QString& titleKey, const QString& summaryText, const QString& closeTooltipKey,
                                const QString& closeName, std::function<void()> onClose, ui::Label** summary = nullptr,
                                ui::KitIconButton** close = nullptr);
// One person of a list: the avatar (32) in a person link for `userId`, the
// name on at most two lines, and `trailing` (may be null) at the right.
KIVO_APP_EXPORT QWidget* personRow(Session* session, qint64 userId, const QString& name, const QString& avatarUrl,
                                   QWidget* trailing);
// A heading inside a list: small, semibold, muted.
KIVO_APP_EXPORT QWidget* listHeading(const QString& text);
// A centred muted text (an empty or failed list).
KIVO_APP_EXPORT ui::Label* centredText(const QString& text);
// The height a widget asks for at `width` (its height for width or size
// hint, within its minimum and maximum).
KIVO_APP_EXPORT int heightAt(const QWidget* widget, int width);

}  // namespace chat_cards

}  // namespace kivo::features
