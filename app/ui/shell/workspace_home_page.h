#pragma once
// The workspace home page: the welcome card (`WorkspaceWelcome`: the user's
// avatar, name and email; the avatar opens the accounts) over the app hub
// (`WorkspaceAppHub`).
// Wide: under a 48-high header (the page title, the workspace's brand and
// today's date); compact: in a page list, without header.
#include "app_export.h"
#include "core/app_hub/workspace_app.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>
#include <functional>

namespace kivo {
class Clock;
class Session;
}  // namespace kivo

class QScrollArea;
class QVBoxLayout;

namespace kivo::ui {

class KitControl;
class KivoPageList;
class Label;
class WorkspaceAppHub;
class WorkspaceWelcome;

class KIVO_APP_EXPORT WorkspaceHomePage : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    Session* session = nullptr;
    bool wide = true;
    std::function<void(const WorkspaceApp&)> openApp;
    // The switcher under the welcome's avatar; none: the button is disabled.
    std::function<void(QWidget* anchor)> onAccounts;
    Clock* clock = nullptr;            // none: the system clock
  };
  explicit WorkspaceHomePage(Params params, QWidget* parent = nullptr);
  ~WorkspaceHomePage() override;
  // Keeps every widget while the layout stays; reads the date again.
  void setParams(Params params);
  const Params& params() const { return params_; }

  // The apps the page offers: every app of the list the user may open.
  static QList<WorkspaceApp> apps(const QCborMap& me);
  // Today's local date on `clock`, as "d MMM yyyy".
  static QString today(Clock* clock);

  QWidget* header() const { return header_; }
  Label* dateLabel() const { return date_; }
  Label* brandLabel() const { return brand_; }
  WorkspaceAppHub* hub() const { return hub_; }
  WorkspaceWelcome* welcome() const { return welcome_; }
  // The welcome card's avatar button, which opens the accounts.
  KitControl* accountsButton() const;

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;

 private:
  void build();
  void fill();
  std::function<void(const WorkspaceApp&)> openAppCallback();
  Params params_;
  QPointer<Session> session_;
  bool builtWide_ = false;
  QVBoxLayout* column_;
  QWidget* body_ = nullptr;  // the scroll area (wide) or the page list (compact)
  QWidget* header_ = nullptr;
  Label* title_ = nullptr;
  Label* brand_ = nullptr;
  Label* date_ = nullptr;
  WorkspaceWelcome* welcome_ = nullptr;
  WorkspaceAppHub* hub_ = nullptr;
};

}  // namespace kivo::ui
