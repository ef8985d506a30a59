#pragma once
// The kit's text input: its own frame (fill, one-pixel border, rounded
// corners, a soft focus ring), an optional label with the required mark
// above it and an optional character counter below it, in the compact
// (desktop) or regular density.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QMargins>
#include <QPointer>
#include <functional>
#include <optional>

namespace kivo {
class Clock;
}

namespace kivo::ui {

class ClockAnimation;
class FieldLabel;
class Label;
class IconView;
class KitTextField;
class KitTextArea;

// Holds the text of an input; owned by the caller, who may read and set it
// while the input shows it.
class KIVO_APP_EXPORT TextController : public QObject {
  Q_OBJECT
 public:
  explicit TextController(const QString& text = {}, QObject* parent = nullptr) : QObject(parent), text_(text) {}
  QString text() const { return text_; }
  void setText(const QString& text) {
    if (text_ == text) return;
    text_ = text;
    Q_EMIT changed();
  }

 Q_SIGNALS:
  void changed();

 private:
  QString text_;
};

enum class TextCapitalization { none, sentences, words, characters };

class KIVO_APP_EXPORT KivoInput : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    TextController* controller = nullptr;  // required; the caller's
    QString label;
    QString hint;
    // Lines of the hint of a multi-line input: it wraps, the last line
    // elided (default: maxLines). A single-line input's hint takes one line.
    std::optional<int> hintMaxLines;
    bool required = false;
    bool enabled = true;
    bool readOnly = false;
    bool autofocus = false;
    bool bare = false;
    bool obscure = false;
    TextCapitalization capitalization = TextCapitalization::sentences;
    bool showLabel = true;
    bool showCounter = true;
    std::optional<qreal> fontSize;
    qreal radius = 4;
    QColor borderColor;
    QString fontFamily;
    std::optional<int> minLines;
    int maxLines = 1;
    std::optional<int> maxLength;  // in user-perceived characters
    std::optional<int> height;
    std::optional<int> maxHeight;
    QString prefixIcon;
    QWidget* suffix = nullptr;  // owned by the input
    QColor fillColor;
    std::optional<QMargins> padding;
    std::function<void(const QString&)> onChanged;
    std::function<void(const QString&)> onSubmitted;
    QString key;  // the input's object name
  };
  // The frame's decoration changes over 120 ms of `clock` (none with
  // reduced motion).
  static constexpr int kDecorationMs = 120;
  explicit KivoInput(Params params, QWidget* parent = nullptr, Clock* clock = nullptr);
  ~KivoInput() override;
  void setParams(const Params& params);
  const Params& params() const { return params_; }

  // The editor that takes the keyboard focus.
  QWidget* focus() const;
  KitTextField* lineEdit() const;
  KitTextArea* textArea() const;
  QWidget* frame() const { return frame_; }
  FieldLabel* labelView() const { return label_; }
  Label* counter() const { return counter_; }

  // Resolved state, as drawn.
  bool isFocused() const;
  bool isHovered() const { return hovered_; }
  bool isHighlighted() const;
  qreal textSize() const;
  std::optional<int> minimumFrameHeight() const;
  QColor fillColour() const;   // invalid = no fill
  QColor borderColour() const;  // invalid = no border
  bool focusRingShown() const;
  QMargins textPadding() const;
  QString accessibleLabel() const;
  // The decoration as painted now: on the way from the previous look to the
  // resolved one while the change runs.
  QColor shownFillColour() const;
  QColor shownBorderColour() const;
  qreal shownRingOpacity() const;  // 0..1 of the ring's 12 %
  bool decorationRunning() const;

 protected:
  void environmentChanged() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void buildEditor();
  void applyLook();
  void syncFromController();
  void editorTextChanged(const QString& text);
  void updateCounter();
  QString editorText() const;
  // Moves the painted decoration towards the resolved one, animated or at once.
  void redecorate(bool animate);
  struct FrameLook {
    QColor fill;    // invalid: none
    QColor border;  // invalid: none
    qreal ring = 0;
    bool operator==(const FrameLook&) const = default;
  };
  FrameLook resolvedLook() const;
  FrameLook shownLook() const;
  Params params_;
  ClockAnimation* decoration_;
  FrameLook lookFrom_, lookTo_;
  bool decorated_ = false;
  QWidget* frame_;
  QWidget* editor_ = nullptr;
  IconView* prefix_ = nullptr;
  FieldLabel* label_ = nullptr;
  Label* counter_;
  QPointer<TextController> connectedController_;
  QMetaObject::Connection controllerConnection_;
  bool hovered_ = false;
  bool syncing_ = false;
  bool autofocused_ = false;
  friend class InputFrameWidget;
};

namespace input {
// The plain text of a view: a label's text (the plain text of a rich one);
// for any other widget the texts of its children in layout order, empty ones
// dropped, joined with one space (a wrapper with one child gives that
// child's text); empty for anything else (an icon).
KIVO_APP_EXPORT QString choiceText(const QWidget* view);
}  // namespace input

}  // namespace kivo::ui
