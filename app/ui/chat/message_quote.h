#pragma once
// A short preview of a quoted message: who wrote it and the first lines of
// what it says, or what it was when it has no text. Shown inside a message
// that quotes another (a tap jumps to the quoted one) and above the composer
// while the draft quotes a message (then with a close button).
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <functional>

namespace kivo::ui {

class KitIconButton;
class Label;

namespace message_quote {
// The author line: "chat.you" for the user's own message, else the author's
// name, the message's "author_name" or "chat.message" (translated).
KIVO_APP_EXPORT QString authorLine(const QCborMap& quoted, qint64 myUserId);
// The text line: the preview (or body), "chat.deleted" for a deleted
// message, else the first attachment's name, "chat.quoted.poll",
// "chat.sticker" or "social.attachment" (translated).
KIVO_APP_EXPORT QString textLine(const QCborMap& quoted);
}  // namespace message_quote

class KIVO_APP_EXPORT MessageQuote : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QCborMap quoted;
    qint64 myUserId = 0;
    std::function<void()> onTap;
    // When set, the block fills its width and ends in a close button.
    std::function<void()> onCancel;
  };
  explicit MessageQuote(Params params, QWidget* parent = nullptr);
  void setParams(Params params);
  const Params& params() const { return params_; }

  Label* authorLabel() const { return author_; }
  Label* textLabel() const { return text_; }
  KitIconButton* closeButton() const { return close_; }
  // As wide as its longer line unwrapped (the text line wraps below that).
  QSize sizeHint() const override;

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void apply();
  Params params_;
  Label* author_;
  Label* text_;
  KitIconButton* close_ = nullptr;
  bool pressed_ = false;
};

}  // namespace kivo::ui
