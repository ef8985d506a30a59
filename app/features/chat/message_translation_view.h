#pragma once
// The translation of a message, drawn under its text: a thin rule, a header
// ("chat.translation.loading" while the server works, else
// "chat.translation.title") with a small hide button, then the failure with
// a retry button, or the translated text (selectable, 1.4 lines). Hidden,
// it takes no space. It follows its MessageTranslation: every change of it
// redraws the view, and the message body measures again.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>

namespace kivo {
class MarkdownTextView;
class MessageTranslation;
}  // namespace kivo

namespace kivo::ui {
class KitButton;
class KitIconButton;
class Label;
}  // namespace kivo::ui

namespace kivo::features {

class KIVO_APP_EXPORT InlineMessageTranslation : public ui::KitWidget {
  Q_OBJECT
 public:
  static constexpr qreal kLineHeight = 1.4;

  // `compact` picks the message text's type (the display mode's size).
  explicit InlineMessageTranslation(MessageTranslation* translation, bool compact = true,
                                    QWidget* parent = nullptr);

  MessageTranslation* translation() const { return translation_; }
  // The parts, for the tests and the body's measuring.
  ui::Label* title() const { return title_; }
  ui::KitIconButton* hideButton() const { return hide_; }
  ui::Label* errorLabel() const { return error_; }
  ui::KitButton* retryButton() const { return retry_; }
  MarkdownTextView* textView() const { return text_; }

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void render();
  void restyle();
  void showText(const QString& text);

  QPointer<MessageTranslation> translation_;
  bool compact_;
  ui::Label* title_ = nullptr;
  ui::KitIconButton* hide_ = nullptr;
  ui::Label* error_ = nullptr;
  ui::KitButton* retry_ = nullptr;
  MarkdownTextView* text_ = nullptr;
  QString shownText_;
};

}  // namespace kivo::features
