#pragma once
// MarkdownView: a Markdown text (chat messages, posts, assistant answers)
// shown as rich text that is safe for text from the server: raw HTML is
// shown as text, nothing (no image, no style sheet) is ever loaded, and
// links are only reported through `linkActivated`, never opened. Each
// top-level code block is a "pre" element offered to the builder registered
// for "pre" (CodeBlockBuilder gives a CodeBlock); with a builder registered
// for "img", each picture of the text (outside tables) is an "img" element
// ("src", "alt", "title") offered to it, and the text is cut around it. The
// blocks, pictures and the runs of text between them are laid out in order.
#include "app_export.h"
#include "ui/kit/kit_widget.h"
#include "ui/text/markdown_element.h"
#include "ui/theme/theme.h"

#include <QHash>
#include <QTextBrowser>
#include <QUrl>
#include <memory>
#include <array>
#include <optional>

class QTextDocumentFragment;
class QVBoxLayout;

namespace kivo {

// How the text runs are read and drawn.
struct KIVO_APP_EXPORT MarkdownTextOptions {
  // The type of the text: size, weight and line height (a multiple of the
  // size); the theme's body text when unset.
  std::optional<ui::TextStyle> style;
  // A single line break is a line break in the output (CommonMark reads it
  // as a space).
  bool keepLineBreaks = false;

  friend bool operator==(const MarkdownTextOptions& a, const MarkdownTextOptions& b);
};

// One run of Markdown text as read-only, selectable rich text, as high as
// its text at the width it gets.
class KIVO_APP_EXPORT MarkdownTextView : public QTextBrowser {
  Q_OBJECT
 public:
  explicit MarkdownTextView(QWidget* parent = nullptr);

  // Shows `markdown` (GitHub dialect without its underline extension, so
  // "_a_" is emphasis as CommonMark has it; raw HTML as text; images as
  // their description) in the colours and type of `theme`.
  void setMarkdownText(const QString& markdown, const ui::Theme& theme, const MarkdownTextOptions& options = {});
  // Shows a piece of already read Markdown (a run between two pictures);
  // `key` tells it apart from other pieces of the same text.
  void setFragment(const QString& key, const QTextDocumentFragment& fragment, const ui::Theme& theme,
                   const MarkdownTextOptions& options = {});
  QString markdownText() const { return markdown_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  // As wide as its longest line unwrapped.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  QVariant loadResource(int type, const QUrl& name) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void finish(const ui::Theme& theme);
  QString markdown_;
  mutable std::optional<int> naturalWidth_;
  mutable int naturalHeight_ = 0;
  // The heights of the last few widths asked for (width -1: free). Rows
  // ask at their own width, their bubble's and the unwrapped one, in turn;
  // each new width lays the whole text out.
  static constexpr int kMeasuredWidths = 4;
  mutable std::array<std::pair<int, int>, kMeasuredWidths> measured_;
  mutable int nextMeasured_ = 0;
  void forgetMeasures();
  // Given its size (by a layout or its owner); until then the text's width
  // is only ever the one last measured.
  bool sized() const;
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
    MarkdownTextOptions text;
    // Raw markup (HTML) blocks are offered to the "pre" builder as code in
    // the language "xml" (class "language-xml"), shown literally; else
    // they are text.
    bool literalMarkup = false;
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
  // The same, with the link's target as the text wrote it (QUrl reads
  // "scheme://12" as the address 0.0.0.12).
  void linkTargetActivated(const QString& target);

 protected:
  void environmentChanged() override;

 private:
  void rebuild(bool renderAgain = false);
  MarkdownTextView* textView(QList<MarkdownTextView*>& reusable, const QString& markdown, bool renderAgain);
  void addText(QList<QWidget*>& next, QList<MarkdownTextView*>& reusable, QList<QWidget*>& reusableImages,
               const QString& markdown, bool renderAgain);
  QWidget* built(const QString& tag, QList<QWidget*>& reusable, const MarkdownElement& element);
  MarkdownTextView* newTextView();

  Params params_;
  QVBoxLayout* layout_;
  QList<QWidget*> parts_;
  const ui::Theme* renderedTheme_ = nullptr;
  double renderedScale_ = 0;
};

}  // namespace kivo
