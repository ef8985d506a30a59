#pragma once
// The catalogue of workspace apps on the home workspace page: the apps the
// user may open that the sidebar and tabs do not hold, with a search, the
// filter tabs ("all", "pinned"; on the compact layout also the two groups),
// pin buttons, the arrange dialog for the pinned apps and a refresh of the
// access rights. All state lives in an `AppHub` the view makes for its
// session and disposes with itself; the filter and the search text start
// afresh with each view.
//
// The grid is one painted widget (tiles are not widgets): columns by the
// layout and text size, rows sharing the height of their tallest tile.
// Keys: "app-hub-" + id names a tile (`tileRect`), its pin button
// (`pinRect`) is hit-tested; "app-hub-arrange", "app-hub-refresh",
// "app-hub-search", "app-hub-tabs", "app-hub-error", "app-hub-empty".
#include "app_export.h"
#include "core/app_hub/workspace_app.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>
#include <QCoro/QCoroTask>
#include <functional>

class QVBoxLayout;

namespace kivo {
class AppHub;
class Session;
}  // namespace kivo

namespace kivo::ui {

class EmptyState;
class KitIconButton;
class KivoBusyBar;
class KivoInput;
class KivoTabs;
class Label;
class Notice;
class TextController;

// The tiles of the hub.
class KIVO_APP_EXPORT WorkspaceAppHubGrid : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QList<WorkspaceApp> apps;
    QStringList pinned;  // ids shown as pinned
    bool desktop = true;
    bool saving = false;  // pin buttons disabled
    std::function<void(const WorkspaceApp&)> onOpen;
    std::function<void(const WorkspaceApp&)> onPin;
  };
  explicit WorkspaceAppHubGrid(Params params, QWidget* parent = nullptr);
  void setParams(Params params);
  const Params& params() const { return params_; }

  // Columns for `width` and the size S14 the text scale gives a 14-point font.
  static int desktopColumns(qreal width, qreal s14);
  static int compactColumns(qreal width, qreal s14);
  // The accent colour of an app's tile.
  static QColor accent(const WorkspaceApp& app);
  // Whether the app's glyph is drawn large.
  static bool largeGlyph(const QString& id);
  int columns() const;
  QRect tileRect(const QString& id) const;
  QRect pinRect(const QString& id) const;
  // The tooltip of the pin button ("apps.pin"/"apps.unpin" with the title).
  QString pinTooltip(const WorkspaceApp& app) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, 0}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;
  void environmentChanged() override;

 private:
  struct Placed {
    QRect tile;
    QRect pin;
  };
  QList<Placed> place(int width) const;
  int tileHeight(const WorkspaceApp& app, int tileWidth) const;
  int hitTile(const QPoint& pos, bool* onPin) const;
  Params params_;
  mutable QList<Placed> placed_;
  mutable int placedWidth_ = -1;
  int hover_ = -1;
  bool hoverPin_ = false;
  int pressed_ = -1;
  bool pressedPin_ = false;
  int focus_ = 0;
};

class KIVO_APP_EXPORT WorkspaceAppHub : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    Session* session = nullptr;
    std::function<void(const WorkspaceApp&)> onOpen;
  };
  explicit WorkspaceAppHub(Params params, QWidget* parent = nullptr);
  ~WorkspaceAppHub() override;
  void setParams(Params params);

  AppHub* hub() const;
  QString filter() const { return filter_; }
  void setFilter(const QString& filter);
  QString searchText() const;
  void setSearchText(const QString& text);
  // The tabs of the layout: "all", "pinned" (desktop) and the two groups (compact).
  QStringList tabs() const;
  QList<WorkspaceApp> available() const;
  QList<WorkspaceApp> pinned() const;
  bool shown(const WorkspaceApp& app) const;
  // What the grid lists now.
  QList<WorkspaceApp> visible() const;
  // Opens the app when it is still available; otherwise nothing.
  void open(const QString& id);
  QCoro::Task<> arrangePins();

  WorkspaceAppHubGrid* grid() const { return grid_; }
  KitIconButton* arrangeButton() const { return arrange_; }
  KitIconButton* refreshButton() const { return refresh_; }
  KivoInput* searchField() const { return search_; }
  KivoTabs* tabBar() const { return tabs_; }
  Notice* errorNotice() const { return error_; }
  KivoBusyBar* busyBar() const { return busy_; }
  EmptyState* emptyState() const { return empty_; }

 protected:
  void environmentChanged() override;

 private:
  void rebuild();
  Params params_;
  AppHub* hub_ = nullptr;
  QString filter_ = QStringLiteral("all");
  TextController* searchText_;
  QVBoxLayout* column_;
  Label* title_;
  KitIconButton* arrange_;
  KitIconButton* refresh_;
  KivoInput* search_;
  KitIconButton* clear_;
  KivoTabs* tabs_;
  Notice* error_;
  KivoBusyBar* busy_;
  EmptyState* empty_;
  WorkspaceAppHubGrid* grid_;
  bool builtDesktop_ = true;
};

}  // namespace kivo::ui
