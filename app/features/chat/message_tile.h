#pragma once
// One message of the conversation's message list, drawn from
// `MessageTileInputs`:
//
// - "system" and "call" messages are a centred line of small muted text
//   (a call's kind and duration or status), with a "View recording" button
//   when the call was recorded; no actions, no hover;
// - the compact display mode (the default) draws a flat row: a 36 px gutter
//   with the author's avatar on the first message of a block (else the time,
//   shown while the pointer is over the row), then the author's name and
//   time, the body, the edited and saved tags and the thread line. The
//   avatar, name, time, tags and tints are painted by the one row widget;
//   only the body, the thread line and the read receipt are widgets of
//   their own;
// - the expanded display mode draws bubbles: a 26 px avatar slot (the
//   avatar in a `StickyAvatar` on the first message of a block), the
//   author's name over other people's bubbles, and a meta line with the
//   time, the tags, the read receipt and the replies button. Own messages
//   stand at the end with the avatar on the right.
//
// Every action on the message goes to the inputs' action callback by name
// ("thread", and the toolbar's through `DesktopMessageHover`). The body is
// made by a factory, so the tile does not depend on how bodies are drawn.
// The tile keeps no state of its own: the list builds a new one when the
// message changes.
#include "app_export.h"
#include "core/chat/message_action_rules.h"
#include "features/chat/message_tile_inputs.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

namespace kivo {
class Translations;
}

namespace kivo::ui {
class DesktopMessageHover;
class Label;
class SizedImageLoader;
}  // namespace kivo::ui

namespace kivo::features {

class RowHover;

// Makes the view of a message's body.
using MessageBodyFactory = std::function<QWidget*(const MessageTileInputs&)>;

namespace message_tile {

inline constexpr QRgb kAccent = 0xFFC15B47;
inline constexpr QRgb kHighlight = 0xFFB58028;
inline constexpr int kCompactGutter = 36;
inline constexpr int kCompactSide = 20;
inline constexpr int kCompactGap = 10;
inline constexpr int kBubbleAvatar = 26;
inline constexpr int kBubbleMaxWidth = 560;
inline constexpr int kThreadAvatars = 5;

// The message's `created_at` in local time; none when it does not parse.
KIVO_APP_EXPORT std::optional<QDateTime> localTime(const QCborMap& message);
// The local time formatted "jm"; empty when it does not parse.
KIVO_APP_EXPORT QString timestamp(const QCborMap& message);
KIVO_APP_EXPORT bool edited(const QCborMap& message);
// "system" or "call": drawn as a centred line.
KIVO_APP_EXPORT bool centredLine(const QCborMap& message);
// The text of a centred line: a system message's body, or the call's kind
// and its duration or status.
KIVO_APP_EXPORT QString centredLineText(const Translations& translations, const QCborMap& message);
// The meta text under a bubble: time, edited, saved, joined by " · ".
KIVO_APP_EXPORT QString metadata(const Translations& translations, const QCborMap& message);
// The compact row's tags line: "(edited)" and "Saved", joined by " · ";
// empty when neither applies.
KIVO_APP_EXPORT QString tagsLine(const Translations& translations, const QCborMap& message);
// The message is not the viewer's own and mentions everyone or the viewer.
KIVO_APP_EXPORT bool mentionsViewer(const QCborMap& message, qint64 viewerId);
// "chat.replyCountOne" or "chat.replyCountOther" with the count.
KIVO_APP_EXPORT QString replyCountText(const Translations& translations, qint64 count);

// What the read receipt of the viewer's last message says.
struct KIVO_APP_EXPORT Receipt {
  enum class Kind { None, Seen, SeenBy, Delivered };
  Kind kind = Kind::None;
  int seen = 0;
  int total = 0;
  QString text;  // translated
  QString icon;  // glyph name
};
KIVO_APP_EXPORT Receipt receipt(const Translations& translations, const MessageTileInputs& inputs, qint64 viewerId);

// What the thread line of a compact row shows.
struct KIVO_APP_EXPORT ThreadSummary {
  qint64 count = 0;
  qint64 unread = 0;
  std::optional<QDateTime> lastReply;  // local
  QList<QCborMap> participants;        // the first five
};
KIVO_APP_EXPORT ThreadSummary threadSummary(const QCborMap& message);
// "chat.viewThread" while hovered; else "chat.lastReply" with the last
// reply's time ("jm" today, "MMMd" otherwise); empty without a last reply.
KIVO_APP_EXPORT QString threadTimeText(const Translations& translations, const ThreadSummary& summary, bool hovered,
                                       const QDateTime& now);

// The body the tile shows until a richer one is given: the text as it is,
// in a bubble in the expanded display mode.
KIVO_APP_EXPORT MessageBodyFactory plainBody();

}  // namespace message_tile

// The read receipt label: an icon and a short text, shrunk to its content.
class KIVO_APP_EXPORT ReceiptLabel : public ui::KitWidget {
  Q_OBJECT
 public:
  ReceiptLabel(message_tile::Receipt receipt, QWidget* parent = nullptr);
  const message_tile::Receipt& receipt() const { return receipt_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;

 private:
  message_tile::Receipt receipt_;
};

// The compact row's thread line: participants, reply count, unread badge
// and the last reply's time ("View thread" while the row is hovered).
// Pressing it runs "thread".
class KIVO_APP_EXPORT ThreadLine : public ui::KitControl {
  Q_OBJECT
 public:
  ThreadLine(message_tile::ThreadSummary summary, bool rowHovered, QWidget* parent = nullptr);
  void setRowHovered(bool hovered);
  bool rowHovered() const { return rowHovered_; }
  // The texts as painted: the count and the time (or "View thread").
  QString countText() const;
  QString timeText() const;
  int avatarCount() const { return int(summary_.participants.size()); }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  struct Parts;
  Parts parts() const;
  message_tile::ThreadSummary summary_;
  bool rowHovered_;
  ui::SizedImageLoader* pictures_ = nullptr;
};

// The compact row: one widget that paints the gutter, the header line, the
// tags and the mention tint, and lays out the body, the receipt and the
// thread line itself.
class KIVO_APP_EXPORT CompactMessageRow : public ui::KitWidget {
  Q_OBJECT
 public:
  CompactMessageRow(const MessageTileInputs& inputs, const MessageBodyFactory& body, bool hovered,
                    QWidget* parent = nullptr);
  void setHovered(bool hovered);
  bool hovered() const { return hovered_; }
  QWidget* body() const { return body_; }
  ThreadLine* threadLine() const { return thread_; }
  ReceiptLabel* receipt() const { return receipt_; }
  // What the row paints.
  bool showsAvatar() const { return inputs_.startsBlock; }
  QString authorName() const { return name_; }
  QString time() const { return time_; }
  QString tags() const { return tags_; }
  // The gutter's time as shown now (empty unless hovered and inside a block).
  QString gutterTime() const;
  bool mentionsViewer() const { return mentions_; }
  // The tint behind the row (transparent when none).
  QColor tint() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  bool event(QEvent* event) override;

 private:
  struct Geometry;
  Geometry geometryAt(int width) const;
  void place();

  MessageTileInputs inputs_;
  qint64 id_ = 0;
  QString name_;
  QString time_;
  QString tags_;
  bool mentions_ = false;
  bool hovered_ = false;
  QWidget* body_ = nullptr;
  ReceiptLabel* receipt_ = nullptr;
  ThreadLine* thread_ = nullptr;
  ui::SizedImageLoader* pictures_ = nullptr;
  // Made the first time the row is hovered without an avatar.
  ui::Label* gutterLabel_ = nullptr;
  QString avatarUrl_;
  // The width the row was last measured at (0: never).
  mutable int askedWidth_ = 0;
};

// The expanded row: the avatar slot and the bubble column, laid out by the
// widget itself (the column at most 560 wide, the bubble as wide as its
// text needs); the author's name and the meta text are painted.
class KIVO_APP_EXPORT ExpandedMessageRow : public ui::KitWidget {
  Q_OBJECT
 public:
  // `bubble` is the body, already wrapped in its hover (taken).
  ExpandedMessageRow(const MessageTileInputs& inputs, bool mine, QWidget* bubble, QWidget* parent = nullptr);
  QWidget* avatarSlot() const { return avatarSlot_; }
  QWidget* bubble() const { return bubble_; }
  ReceiptLabel* receipt() const { return receipt_; }
  ui::KitButton* repliesButton() const { return replies_; }
  QString authorName() const { return name_; }
  QString meta() const { return meta_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  bool event(QEvent* event) override;

 private:
  struct Geometry;
  Geometry geometryAt(int width) const;
  void place();

  MessageTileInputs inputs_;
  bool mine_;
  QString name_;  // empty: not shown
  QString meta_;
  QWidget* avatarSlot_ = nullptr;
  QWidget* bubble_ = nullptr;
  ReceiptLabel* receipt_ = nullptr;
  ui::KitButton* replies_ = nullptr;
  mutable int askedWidth_ = 0;  // as the compact row's
};

class KIVO_APP_EXPORT MessageTile : public ui::KitWidget {
  Q_OBJECT
 public:
  enum class Drawing { CentredLine, Compact, Expanded };

  // `body` makes the message body (default: `message_tile::plainBody`).
  explicit MessageTile(MessageTileInputs inputs, QWidget* parent = nullptr, MessageBodyFactory body = {});
  ~MessageTile() override;

  const MessageTileInputs& inputs() const { return inputs_; }
  qint64 messageId() const { return id_; }
  Drawing drawing() const { return drawing_; }
  bool mine() const { return mine_; }

  // What the message's menu offers the viewer, in order; the hover toolbar
  // receives those of them it has no button for.
  chat::MessageActionInputs actionInputs() const;
  QList<chat::MessageMenuEntry> actionItems() const;

  // The parts that exist in the current drawing (null otherwise).
  ui::DesktopMessageHover* hover() const;
  RowHover* rowHover() const;
  CompactMessageRow* compactRow() const;
  QWidget* body() const;
  ReceiptLabel* receipt() const;
  ExpandedMessageRow* expandedRow() const;
  QWidget* avatarSlot() const;

 private:
  void buildCentredLine();
  void buildCompact(const MessageBodyFactory& body);
  void buildExpanded(const MessageBodyFactory& body);
  QWidget* wrapInHover(QWidget* child);

  MessageTileInputs inputs_;
  qint64 id_ = 0;
  qint64 viewerId_ = 0;
  bool mine_ = false;
  Drawing drawing_ = Drawing::Compact;
  QPointer<ui::DesktopMessageHover> hover_;
  QPointer<RowHover> rowHover_;
  QPointer<QWidget> body_;
  QPointer<QWidget> row_;
};

}  // namespace kivo::features
