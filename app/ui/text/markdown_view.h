#pragma once
// MarkdownView: a Markdown text (chat messages, posts, assistant answers)
// shown as rich text that is safe for text from the server: raw HTML is
// shown as text, nothing (no image, no style sheet) is ever loaded, and
// links are only reported through `linkActivated`, never opened. Each
// top-level code block is a "pre" element offered to the builder registered
// for "pre" (CodeBlockBuilder gives a CodeBlock); the blocks and the runs of
// text between them are laid out in order.
#include "app_export.h"
#include "ui/kit/kit_widget.h"
#include "ui/text/markdown_element.h"

#include <QHash>
#include <QTextBrowser>
#include <QUrl>
#include <memory>

class QVBoxLayout;

namespace kivo {

// One run of Markdown text as read-only, selectable rich text, as high as
// its text at the width it gets.
class KIVO_APP_EXPORT MarkdownTextView : public QTextBrowser {
  Q_OBJECT
 public:
  explicit MarkdownTextView(QWidget* parent = nullptr);

  // Shows `markdown` (GitHub dialect, raw HTML as text; images as their
  // description) in the colours and type of `theme`.
  void setMarkdownText(const QString& markdown, const ui::Theme& theme);
  QString markdownText() const { return markdown_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  QVariant loadResource(int type, const QUrl& name) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString markdown_;
};

class KIVO_APP_EXPORT MarkdownView : public ui::KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QString data;  // the Markdown text
    // Builders by element tag; the renderer offers "pre" elements (code
    // blocks) to the one registered for "pre". Without one, code blocks
    // stay in the text.
    QHash<QString, std::shared_ptr<const MarkdownElementBuilder>> builders;
  };

  explicit MarkdownView(Params params, QWidget* parent = nullptr);

  const Params& params() const { return params_; }
  // Shows new text. Built widgets are kept where the builder can update
  // them (the n-th code block's widget serves the new n-th code block), so
  // their state survives; text runs are kept likewise.
  void setParams(const Params& params);

  // What is shown, in order: MarkdownTextViews and built widgets.
  QList<QWidget*> parts() const { return parts_; }

 Q_SIGNALS:
  // A link was clicked or activated with the keyboard.
  void linkActivated(const QUrl& url);

 protected:
  void environmentChanged() override;

 private:
  void rebuild();
  MarkdownTextView* textView(QList<MarkdownTextView*>& reusable, const QString& markdown);

  Params params_;
  QVBoxLayout* layout_;
  QList<QWidget*> parts_;
};

}  // namespace kivo
