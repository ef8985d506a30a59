#pragma once
// The composer's own controls: the square controls of its toolbar row and
// formatting toolbar (all exactly one control size, no inner spacing), the
// round send control with its spinner and long press, the rounded box that
// holds the field, and the removable chip above it. None takes the keyboard
// focus: pressing them leaves it in the text field.
#include "app_export.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>
#include <chrono>
#include <functional>

class QVariantAnimation;

namespace kivo {
class Clock;
class Timer;
}  // namespace kivo

namespace kivo::ui {
class ChatIcon;
class Label;
}  // namespace kivo::ui

namespace kivo::features {

// The side of every icon control of the composer at `textScale`: the larger
// of 36 and 13 × text scale × 1.5 + 14.
KIVO_APP_EXPORT int composerControlSize(double textScale);

class KIVO_APP_EXPORT ComposerControl : public ui::KitControl {
  Q_OBJECT
 public:
  enum class Content { glyph, text, mention, sticker };
  struct Params {
    Content content = Content::glyph;
    QString icon;        // a glyph name (`glyph`)
    QString text;        // drawn as it is (`text`)
    QString tooltipKey;  // tooltip and accessible name
    bool selected = false;
  };
  explicit ComposerControl(Params params, QWidget* parent = nullptr);
  const Params& params() const { return params_; }
  void setParams(const Params& params);
  // The square's side (the composer's control size).
  void setSide(int side);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent* event) override;

 private:
  void tintIcon();
  Params params_;
  int side_ = 36;
  ui::ChatIcon* chatIcon_ = nullptr;
};

// The filled round send control: a send icon (a check while editing), or a
// spinner while busy. Holding it for `kLongPress` runs `onLongPress`; when
// that answers true the release sends nothing.
class KIVO_APP_EXPORT ComposerSendButton : public ui::KitControl {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kLongPress{500};
  struct Params {
    bool editing = false;
    bool spinning = false;
    QString tooltip;  // shown as it is
  };
  explicit ComposerSendButton(Clock* clock, QWidget* parent = nullptr);
  ~ComposerSendButton() override;
  const Params& params() const { return params_; }
  void setParams(const Params& params);
  void setSide(int side);
  QSize sizeHint() const override;
  std::function<bool()> onLongPress;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void updateSpinner();
  Params params_;
  int side_ = 36;
  Timer* hold_;
  bool longPressed_ = false;
  QVariantAnimation* spin_;
};

// The rounded box around the field and its controls; its border takes the
// primary colour while the field has the focus.
class KIVO_APP_EXPORT ComposerBox : public ui::KitWidget {
  Q_OBJECT
 public:
  explicit ComposerBox(QWidget* parent = nullptr);
  void setFocused(bool focused);
  bool focused() const { return focused_; }
  QColor borderColour() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool focused_ = false;
};

// A tinted chip with a label and a small delete control.
class KIVO_APP_EXPORT ComposerChip : public ui::KitWidget {
  Q_OBJECT
 public:
  ComposerChip(const QString& deleteName, QWidget* parent = nullptr);
  void setText(const QString& text);
  ui::KitIconButton* deleteButton() const { return delete_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void environmentChanged() override;

 private:
  ui::Label* label_;
  ui::KitIconButton* delete_;
};

}  // namespace kivo::features
