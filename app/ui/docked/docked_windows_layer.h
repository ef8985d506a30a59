#pragma once
// The layer over the whole root area that draws the docked windows: one
// entry per account record (kept across rebuilds and account switches, so
// windows keep their content), of which only the active account's is
// shown. Each entry is a navigator with one page, `AccountWindows`, so that
// routes a window pushes (its dialogs) open inside the layer above the
// application content, and an `AppNavigationScope` that is visible only for
// the active account and whose back action does nothing.
//
// Pointer events pass through wherever no window of the active account is
// drawn: the layer's mask is the drawn windows and the "+N" button (the
// whole area while a window is maximised or a dialog is open).
#include "app_export.h"
#include "ui/docked/docked_row.h"
#include "ui/docked/docked_windows_controller.h"
#include "ui/kit/kit_widget.h"
#include "ui/shell/phone_actions.h"

#include <QHash>
#include <unordered_map>
#include <QPointer>

namespace kivo::ui {

class AppNavigationScope;
class DockedPanel;
class Navigator;

// The "+N" button of the windows behind the row: its menu lists them newest
// first ("docked-overflow-" + id); choosing one brings it forward.
class KIVO_APP_EXPORT DockOverflow : public KivoMenuButton {
  Q_OBJECT
 public:
  explicit DockOverflow(Params params, QWidget* parent = nullptr);
  void setCount(int count);
  int count() const { return count_; }
  QSize sizeHint() const override { return docked_row::kOverflowButton; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int count_ = 0;
};

// One account's windows laid out over the workspace area.
class KIVO_APP_EXPORT AccountWindows : public KitWidget {
  Q_OBJECT
 public:
  AccountWindows(DockedWindowsController* controller, Session* session, QWidget* parent = nullptr);
  // The workspace area the windows stand in (the layer's size).
  void setArea(QSize area);
  // Lays the windows out again after a change; `shown`: the account is the active one.
  void sync(bool shown);
  DockedPanel* panelOf(const DockedWindowRef& window) const;
  QList<DockedPanel*> panels() const;
  DockOverflow* overflow() const { return overflow_; }
  QWidget* composeWindows() const { return compose_; }
  const docked_row::Placement& placement() const { return placement_; }
  // What the active account draws, in this widget's coordinates.
  QRegion drawn() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPointer<DockedWindowsController> controller_;
  QPointer<Session> session_;
  std::unordered_map<DockedWindow*, DockedPanel*> panels_;
  DockOverflow* overflow_;
  QWidget* compose_ = nullptr;
  docked_row::Placement placement_;
  QSize area_;
  bool shown_ = false;
};

class KIVO_APP_EXPORT DockedWindowsLayer : public QWidget {
  Q_OBJECT
 public:
  // Covers `parent` (follows its size) and stays above its other children.
  DockedWindowsLayer(DockedWindowsController* controller, QWidget* parent);
  ~DockedWindowsLayer() override;

  // The entry of an account, or null.
  QWidget* entryOf(const Session* session) const;
  AccountWindows* windowsOf(const Session* session) const;
  Navigator* navigatorOf(const Session* session) const;
  // Applies the controller's state (done on every change).
  void rebuild();
  // Sets the mask to what the active account draws; hides the layer when
  // that is nothing.
  void refreshMask();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Entry {
    AppNavigationScope* scope = nullptr;
    Navigator* navigator = nullptr;
    AccountWindows* windows = nullptr;
  };
  QPointer<DockedWindowsController> controller_;
  QHash<const DockedAccount*, Entry> entries_;
};

}  // namespace kivo::ui
