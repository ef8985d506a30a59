#pragma once
// Page actions on narrow layouts. `navigation::phoneActions` sorts a page's
// action controls into icon-like controls (kept in the bar), labelled
// buttons (gathered behind a "more" menu, `KivoMenuButton` keyed
// "page-actions-more") and anything else. Controls are recognised the way
// the kit's filter row recognises them: by class, with plain one-child
// wrappers looked through (`filter_wrap::inner`).
#include "app_export.h"
#include "ui/kit/controls.h"

#include <QPointer>
#include <functional>

class QAbstractButton;

namespace kivo::ui {

class KivoPopoverList;

// An icon button that opens a menu of items in the window's overlay
// (under the button, inside the window); a press outside or Escape closes it.
class KIVO_APP_EXPORT KivoMenuButton : public KitIconButton {
  Q_OBJECT
 public:
  struct Item {
    QString key;    // the row's key
    QString label;  // shown on one line, elided
    bool enabled = true;
    std::function<void()> onSelected;
    QString meta;  // secondary text at the row's end
  };
  struct Params {
    QString icon = QStringLiteral("more_vert");
    QString tooltipKey = QStringLiteral("common.more_actions");
    // Read each time the menu opens.
    std::function<QList<Item>()> items;
  };
  explicit KivoMenuButton(Params params, QWidget* parent = nullptr);
  ~KivoMenuButton() override;
  const Params& menuParams() const { return params_; }

  // Opens the menu under `anchor` (a stand-in in the shell's bar), else under this button.
  void openMenu(QWidget* anchor = nullptr);
  void pressFrom(QWidget* anchor) override;
  void closeMenu();
  bool isMenuOpen() const;
  // The open menu's items and list (none while closed).
  const QList<Item>& openItems() const { return items_; }
  KivoPopoverList* popover() const;
  // Chooses an open item as a tap would (disabled items do nothing).
  void choose(int index);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();
  Params params_;
  QList<Item> items_;
  QPointer<KivoPopoverList> popover_;
  QPointer<QWidget> anchor_;
};

namespace navigation {

// The key of the menu that gathers a narrow page's labelled buttons.
inline constexpr const char* kPageActionsMore = "page-actions-more";

struct KIVO_APP_EXPORT PhoneActions {
  // Icon buttons, add actions, menu buttons and fixed-size spacers, in order
  // (a wrapper around one of them stands for its child, except around a
  // spacer, where the wrapper is kept whole), then the "more" menu when
  // there are labelled buttons.
  QList<QWidget*> iconLike;
  // Text, outlined, filled and elevated buttons (wrappers looked through).
  QList<QAbstractButton*> labelled;
  QList<QWidget*> other;
  KivoMenuButton* more = nullptr;  // owned by the caller (parentless)
};

// Sorts `actions`, keeping their order within each group.
KIVO_APP_EXPORT PhoneActions phoneActions(const QList<QWidget*>& actions);
// The "more" menu of `labelled`: one item per button, keyed with the
// button's key, enabled while the button is, running its press.
KIVO_APP_EXPORT KivoMenuButton* moreMenu(const QList<QAbstractButton*>& labelled);

// Icon-only actions of the wide shell: every one an icon button, a
// fixed-size spacer or a menu button in icon form, wrappers looked through;
// none at all counts too. An add action is not icon-only.
KIVO_APP_EXPORT bool iconOnly(const QList<QWidget*>& actions);
// A plain widget with nothing in it and a fixed size.
KIVO_APP_EXPORT bool isFixedSpacer(const QWidget* widget);
// An icon button of any kind (menu buttons included), an add action, or a
// fixed-size spacer.
KIVO_APP_EXPORT bool isIconLike(QWidget* widget);

}  // namespace navigation

}  // namespace kivo::ui
