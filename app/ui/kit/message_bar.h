#pragma once
// Short-lived message bars. A `MessageBarHost` scope marks the area whose
// bottom edge they float over; without one the window is the host.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>
#include <chrono>

namespace kivo {
class Clock;
}

namespace kivo::ui {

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

  // Shows `text` in the nearest host of `context`, replacing the bar shown
  // there; it leaves after kDisplayTime on `clock`.
  static MessageBar* post(const QWidget* context, const QString& text, Clock* clock = nullptr);
  // The bar currently shown for `context`'s host, if any.
  static MessageBar* current(const QWidget* context);

  QString text() const;

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;

 private:
  MessageBar(QWidget* host, const QString& text);
  void place();
  QPointer<QWidget> host_;
  Label* label_;
};

}  // namespace kivo::ui
