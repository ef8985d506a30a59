#pragma once
// The title zone of the shell's bars: the control a page puts before its
// title (its back button), the title pages hand to the shell
// (`ShellTitleController::title()`, as plain text) or, when no visible page
// publishes one, the fallback title, and then the actions pages hoist into
// the bar (`ShellTitleController::actions()`, or only the top title's and
// the page actions, `topActions()`, on the narrow bar). Alone it is a bar
// of its own (48 high, surface, divider below); `bare` makes it the title
// zone inside another bar, and `chrome` draws it for the shell's dark bars
// (white title; icon buttons in the chrome's grey with 18 icons, add
// actions as bare icon buttons). A control shows its action's count badge
// and is disabled while the action is; both follow the action in place.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>

class QHBoxLayout;

namespace kivo::ui {

class Label;
class ShellTitleController;
struct ShellAction;

class KIVO_APP_EXPORT ShellTitleBar : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    ShellTitleController* controller = nullptr;
    QString fallbackTitle;  // shown through the translations
    bool bare = false;      // no background, divider or side padding
    qreal titleSize = 15;   // pixels before the text scale
    bool chrome = false;
    bool topActionsOnly = false;
    QString actionsKey = QStringLiteral("shell-title-actions");  // the action row's key
  };
  explicit ShellTitleBar(Params params, QWidget* parent = nullptr);
  void setParams(const Params& params);
  const Params& params() const { return params_; }
  QString shownTitle() const;
  Label* titleLabel() const { return title_; }
  // The controls built for the page's leading control and actions, keyed
  // like the controls they stand for.
  QList<QWidget*> controls() const;
  // The actions shown now (all, or the top ones on the narrow bar).
  QList<ShellAction> shownActions() const;

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;

 private:
  void follow();
  void rebuildControls();
  QWidget* makeControl(const ShellAction& action, int index, bool leading);
  Params params_;
  QPointer<ShellTitleController> controller_;
  QMetaObject::Connection connection_;
  QHBoxLayout* row_;
  QWidget* leading_ = nullptr;
  QWidget* actions_;
  QHBoxLayout* actionsRow_;
  QStringList shownControls_;  // what the built controls show, to rebuild only on a change
  Label* title_;
};

}  // namespace kivo::ui
