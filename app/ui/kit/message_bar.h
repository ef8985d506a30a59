#pragma once
// Short-lived message bars. A `MessageBarHost` scope marks the area whose
// bottom edge they float over; without one the window is the host.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QMargins>
#include <QPointer>
#include <QSize>
#include <chrono>
#include <functional>

namespace kivo {
class Clock;
}

namespace kivo::ui {

class KitIconButton;
class Label;

class KIVO_APP_EXPORT MessageBarHost : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
};

class KIVO_APP_EXPORT MessageBar : public KitWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kDisplayTime{4000};

  // Where a bar stands and what it offers. By default it is centred over
  // the host's bottom edge, at most 560 wide, 16 above the edge.
  struct Placement {
    // Its left, right and bottom distances from the host's edges, given the
    // host's size (asked again whenever the window is resized).
    std::function<QMargins(QSize host)> margins;
    // A close button at its end that takes it away at once.
    bool closable = false;
  };

  // Shows `text` in the nearest host of `context`, replacing the bar shown
  // there; it leaves after kDisplayTime on `clock`.
  static MessageBar* post(const QWidget* context, const QString& text, Clock* clock = nullptr);
  static MessageBar* post(const QWidget* context, const QString& text, Clock* clock, Placement placement);
  // The bar currently shown for `context`'s host, if any.
  static MessageBar* current(const QWidget* context);

  QString text() const;
  // The close button of a closable bar (none otherwise).
  KitIconButton* closeButton() const { return close_; }

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;

 private:
  MessageBar(QWidget* host, const QString& text, Placement placement);
  void place();
  void dismiss();
  QPointer<QWidget> host_;
  Placement placement_;
  Label* label_;
  KitIconButton* close_ = nullptr;
};

}  // namespace kivo::ui
