#pragma once
// A plain bar that shows the title pages hand to the shell
// (`ShellTitleController::title()`, as plain text) or, when no visible page
// publishes one, the fallback title. The shell's full top bar replaces it.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>

namespace kivo::ui {

class Label;
class ShellTitleController;

class KIVO_APP_EXPORT ShellTitleBar : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    ShellTitleController* controller = nullptr;
    QString fallbackTitle;  // shown through the translations
  };
  explicit ShellTitleBar(Params params, QWidget* parent = nullptr);
  void setParams(const Params& params);
  QString shownTitle() const;
  Label* titleLabel() const { return title_; }

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;

 private:
  void follow();
  Params params_;
  QPointer<ShellTitleController> controller_;
  QMetaObject::Connection connection_;
  Label* title_;
};

}  // namespace kivo::ui
