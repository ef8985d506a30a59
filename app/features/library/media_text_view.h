#pragma once
// The media viewer's text content: a header line with the language (or
// "Plain text"), the notice that only the beginning is shown, a copy
// button, and the text highlighted for its language below, scrolling.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QByteArray>
#include <QCborMap>
#include <QString>

namespace kivo {
class SyntaxText;
}

namespace kivo::ui {

class KitButton;
class Label;

class KIVO_APP_EXPORT MediaTextView : public KitWidget {
  Q_OBJECT
 public:
  // Text read from bytes stops after this many bytes.
  static constexpr qsizetype kPreviewBytes = 524'288;

  // A text payload ("content", "language", "truncated") from the first
  // kPreviewBytes of `bytes` read as UTF-8, malformed sequences replaced
  // (a character cut at the limit is left out, not replaced); "language" is
  // `language`, else "text".
  static QCborMap payloadFromBytes(const QByteArray& bytes, const QString& language);

  explicit MediaTextView(QWidget* parent = nullptr);
  // Shows a payload ("content", "language", "truncated").
  void setPayload(const QCborMap& payload);
  const QCborMap& payload() const { return payload_; }

  Label* languageLabel() const { return language_; }
  Label* limitedLabel() const { return limited_; }
  KitButton* copyButton() const { return copy_; }
  SyntaxText* text() const { return text_; }

 protected:
  void environmentChanged() override;

 private:
  QCborMap payload_;
  Label* language_;
  Label* limited_;
  KitButton* copy_;
  SyntaxText* text_;
};

}  // namespace kivo::ui
