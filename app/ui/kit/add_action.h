#pragma once
// The add button of page bars, and the scope a bar puts above its controls.
#include "app_export.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_widget.h"
#include "ui/kit/page_actions.h"

#include <functional>
#include <optional>

class QAbstractButton;

namespace kivo::ui {

// Marks the controls of a page bar (the shell's top bar, a page's app bar).
class KIVO_APP_EXPORT KivoBarScope : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  static bool of(const QWidget* widget);
};

// In a bar on a narrow window (below 640), or on a wide one without a shell
// title scope and outside the desktop layout: an icon button with the plus
// icon and the label as tooltip. Otherwise a filled button with the icon and
// the label (padded 8 horizontally inside a bar).
class KIVO_APP_EXPORT KivoAddAction : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QString label;
    std::function<void()> onPressed;
    QString icon = QStringLiteral("add");
    std::optional<qreal> iconSize;
  };
  explicit KivoAddAction(Params params, QWidget* parent = nullptr);
  void setParams(const Params& params);
  const Params& params() const { return params_; }
  bool iconOnly() const;
  QAbstractButton* button() const { return button_; }
  // The same action for the shell's bar; `key` defaults to the object name.
  ShellAction action() const;

 protected:
  void environmentChanged() override;

 private:
  void rebuild();
  KitButton::Params filled() const;
  Params params_;
  QAbstractButton* button_ = nullptr;
  bool builtIconOnly_ = false;
};

}  // namespace kivo::ui
