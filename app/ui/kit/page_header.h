#pragma once
// The bar at the top of a kit page: title, breadcrumb trail, an optional
// back button and the page's actions. Inside the workspace shell it hands
// the title and trail to the shell's top bar and keeps only the actions.
// The whole header takes the compact controls of the desktop.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>
#include <functional>

namespace kivo::ui {

class KitIconButton;
class KivoScrollRow;
class Label;
class Route;
class ShellPageTitle;
class KivoCompactControls;
struct ShellTitle;

// An ancestor page; `until` tells the route to go back to (none: not tappable).
struct KIVO_APP_EXPORT KivoCrumb {
  QString label;
  std::function<bool(Route*)> until;
};

class KIVO_APP_EXPORT KivoPageHeader : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QString title;
    QList<KivoCrumb> crumbs;    // outermost first
    QList<QWidget*> actions;    // owned by the header
    bool showBack = false;      // outside the shell only
    bool stackActions = false;  // actions may go under the title when space is short
  };
  enum class Arrangement { ShellNarrow, Stacked, Row };

  explicit KivoPageHeader(Params params, QWidget* parent = nullptr);
  ~KivoPageHeader() override;
  void setParams(const Params& params);
  const Params& params() const { return params_; }

  bool inShell() const;
  Arrangement arrangement() const { return arrangement_; }
  // The shell's title (in the shell); none outside it.
  ShellPageTitle* shellTitle() const { return shellTitle_; }
  QWidget* titleArea() const { return titleArea_; }
  Label* titleLabel() const { return title_; }
  KitIconButton* backButton() const { return back_; }
  QWidget* crumbLine() const;
  // The widgets the crumbs are drawn with (tappable or not), in order.
  QList<QWidget*> crumbViews() const { return crumbViews_; }
  // The actions' container (a sideways scrolling row, or a wrap).
  QWidget* actionsView() const { return actionsView_; }
  // Goes back: to the last crumb that has `until`, else pops the current route.
  void back();

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  bool event(QEvent* event) override;

 private:
  void rebuildTitleArea();
  void registerTitle();
  void arrange(bool force);
  Arrangement arrangementFor(int innerWidth) const;
  int horizontalPadding() const;
  ShellTitle shellTitleValue() const;
  void popUntil(const std::function<bool(Route*)>& until);
  Params params_;
  KivoCompactControls* compact_;
  QWidget* body_;
  QWidget* titleArea_;
  KitIconButton* back_;
  KivoScrollRow* crumbs_;
  QList<QWidget*> crumbViews_;
  Label* title_;
  ShellPageTitle* shellTitle_ = nullptr;
  QWidget* actionsView_ = nullptr;
  Arrangement arrangement_ = Arrangement::Row;
  bool built_ = false;
  bool builtInShell_ = false;
  bool builtWide_ = false;
};

}  // namespace kivo::ui
