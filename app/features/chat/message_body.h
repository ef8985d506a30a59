#pragma once
// The content of one chat message, as the message row shows it: the quoted
// message, the deleted note, the must-read line, the forwarded line, the
// text as Markdown (mention links, code blocks, raw markup shown as code,
// pictures as attachment tiles), the pane's translation of it, a sticker,
// the attachments, a link preview, a poll, the acknowledge button and the
// reactions. Expanded rows draw it in a bubble that hugs its content;
// compact rows and stickers draw it flat. The read receipt is the tile's
// (one label in either mode).
//
// The body is a pure view of its MessageTileInputs: every user action goes
// out through the inputs' action and vote callbacks ("jump-quote", "ack",
// "react:" + emoji) or, for links in the text, to the person's profile or
// the system's browser. It is built once per row and measured with
// heightForWidth, so building it does no I/O and lays out nothing twice.
#include "app_export.h"
#include "features/chat/message_tile_inputs.h"
#include "ui/kit/kit_widget.h"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <array>
#include <optional>

class QVBoxLayout;

namespace kivo {
class MarkdownView;
}

namespace kivo::library {
class LinkPreviewCard;
}

namespace kivo::ui {
class AttachmentTile;
class KitButton;
class Label;
class MessageQuote;
class SizedNetworkImage;
}  // namespace kivo::ui

namespace kivo::features {

class InlineMessageTranslation;

// The type of message text: 14 px on 1.47 lines in the compact display
// mode, else 13 px on 1.4 lines. The pending row of the pane uses it too.
KIVO_APP_EXPORT ui::TextStyle messageBodyStyle(bool compact = false);

class KIVO_APP_EXPORT MessageBody : public ui::KitWidget {
  Q_OBJECT
 public:
  // Bubble padding (expanded display mode) and the space between parts.
  static constexpr int kPadX = 10;
  static constexpr int kPadY = 7;
  static constexpr int kSpacing = 6;
  static constexpr int kStickerSize = 120;
  static constexpr int kStickerMaxPixels = 1600;

  explicit MessageBody(const MessageTileInputs& inputs, QWidget* parent = nullptr);

  const MessageTileInputs& inputs() const { return inputs_; }
  qint64 messageId() const;
  // The viewer wrote the message.
  bool own() const { return own_; }
  // Drawn as a bubble: the expanded display mode, unless a sticker.
  bool bubble() const { return bubble_; }
  // The bubble's rectangle (the content and its padding) at the current size.
  QRect bubbleRect() const;

  // The parts, null (or empty) when not shown.
  ui::MessageQuote* quote() const { return quote_; }
  ui::Label* deletedLabel() const { return deleted_; }
  ui::Label* mustReadLabel() const { return mustRead_; }
  ui::Label* forwardedLabel() const { return forwarded_; }
  MarkdownView* text() const { return text_; }
  // The pane's translation under the text (hidden while not shown).
  InlineMessageTranslation* translation() const { return translation_; }
  QWidget* sticker() const { return sticker_; }
  QList<ui::AttachmentTile*> attachments() const { return attachments_; }
  library::LinkPreviewCard* linkPreview() const { return linkPreview_; }
  QWidget* poll() const { return poll_; }
  QList<ui::KitButton*> pollOptions() const { return pollOptions_; }
  ui::KitButton* acknowledgeButton() const { return acknowledge_; }
  QWidget* reactions() const { return reactions_; }

  // Follows a link of the text as a click on it does: "kivo-person://" + a
  // user id opens the person's profile; a web address (relative ones
  // resolved against the workspace) opens in the system's browser;
  // anything else, or no target, does nothing.
  void openLink(const QString& target);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build();
  void addText(const QString& body);
  void addSticker(const QCborMap& sticker);
  void addPoll(const QCborMap& poll);
  void addReactions(const QList<QCborMap>& reactions);
  void runAction(const QString& action);
  void restyle();
  // The width the content gets when the body is `width` wide.
  int contentWidth(int width) const;
  int naturalWidth() const;
  void placeContent();

  MessageTileInputs inputs_;
  qint64 viewerId_ = 0;
  bool own_ = false;
  bool bubble_ = false;
  QWidget* content_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  ui::MessageQuote* quote_ = nullptr;
  ui::Label* deleted_ = nullptr;
  ui::Label* mustRead_ = nullptr;
  ui::Label* forwarded_ = nullptr;
  MarkdownView* text_ = nullptr;
  InlineMessageTranslation* translation_ = nullptr;
  QWidget* sticker_ = nullptr;
  QList<ui::AttachmentTile*> attachments_;
  library::LinkPreviewCard* linkPreview_ = nullptr;
  QWidget* poll_ = nullptr;
  ui::Label* pollQuestion_ = nullptr;
  QList<ui::KitButton*> pollOptions_;
  ui::KitButton* acknowledge_ = nullptr;
  QWidget* reactions_ = nullptr;
  // The last two widths asked for and their heights (rows ask at the
  // bubble's width and at their own), and the unwrapped width; both
  // forgotten when a part changes size or the environment changes.
  mutable std::array<std::pair<int, int>, 2> measured_{{{-1, 0}, {-1, 0}}};
  mutable int nextMeasured_ = 0;
  mutable std::optional<int> naturalWidth_;
  void forgetMeasures();
};

}  // namespace kivo::features
