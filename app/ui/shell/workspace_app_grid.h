#pragma once
// The apps of the workspace page as one list view (model/view, painted
// tiles): a grid of cards with icon and title when wide, rows when compact.
// It does not scroll by itself: it reports its height for its width and
// lives in the page's scrolling column. A click, Enter or Return opens an app.
#include "app_export.h"
#include "core/app_hub/workspace_app.h"

#include <QAbstractListModel>
#include <QListView>
#include <functional>

namespace kivo::ui {

class KIVO_APP_EXPORT WorkspaceAppModel : public QAbstractListModel {
  Q_OBJECT
 public:
  static constexpr int IdRole = Qt::UserRole + 1;
  static constexpr int IconRole = Qt::UserRole + 2;
  using QAbstractListModel::QAbstractListModel;
  // Resets only when the ids change.
  void setApps(const QList<WorkspaceApp>& apps);
  const QList<WorkspaceApp>& apps() const { return apps_; }
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  // Titles follow the language: repaint all rows.
  void retranslate();

 private:
  QList<WorkspaceApp> apps_;
};

class KIVO_APP_EXPORT WorkspaceAppGrid : public QListView {
  Q_OBJECT
 public:
  struct Params {
    QList<WorkspaceApp> apps;
    bool grid = true;  // tiles in columns; else one row per app
    std::function<void(const WorkspaceApp&)> onOpen;
  };
  explicit WorkspaceAppGrid(Params params, QWidget* parent = nullptr);
  void setParams(Params params);
  WorkspaceAppModel* appModel() const { return model_; }
  // Where the app's tile is, in the viewport; empty when not listed.
  QRect tileRect(const QString& id) const;
  int columns() const { return columns_; }
  // Measures the tiles again (after a change of the text scale).
  void relayout();

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, 0}; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QSize cellFor(int width, int* columns) const;
  void open(const QModelIndex& index);
  Params params_;
  WorkspaceAppModel* model_;
  int columns_ = 1;
};

}  // namespace kivo::ui
