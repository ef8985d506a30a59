#pragma once
// The sticker picker dialog: `composer_media::pickSticker(context, session)`
// shows it ("chat.stickers", content 480 × 400, one "common.close" action)
// and completes with the chosen sticker record, or none when it is closed
// without a choice. Its state is StickerPickerState (core/chat/stickers.h):
// the search, the chips (":all", ":recent", then the categories), a warning
// with the list's error, and a grid of square tiles at most 110 wide drawn
// by a painting delegate (no widget per sticker).
#include "app_export.h"
#include "ui/chat/entry_grid_model.h"

#include <QAbstractTableModel>
#include <QCborMap>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QCoro/QCoroTask>
#include <optional>

#include "ui/kit/kit_widget.h"

class QScrollArea;
class QStackedWidget;

namespace kivo {
class Session;
class StickerPickerState;
}  // namespace kivo

namespace kivo::ui {
class EmptyState;
class KitChip;
class KivoInput;
class KivoPageLoading;
class Notice;
class SizedImageLoader;
class TextController;
}  // namespace kivo::ui

namespace kivo::features {

namespace composer_media {
// Shows the sticker picker over `context`'s navigator; the chosen sticker
// record ("id", "name", "url", "category"), or none.
KIVO_APP_EXPORT QCoro::Task<std::optional<QCborMap>> pickSticker(QWidget* context, Session* session);
}  // namespace composer_media

namespace sticker_picker {
inline constexpr int kContentWidth = 480;
inline constexpr int kContentHeight = 400;
inline constexpr int kMaxTile = 110;
// Tiles per line for `width`: the fewest that keep a tile at most kMaxTile.
KIVO_APP_EXPORT int columnsFor(int width);
// The label of a chip: the reserved chips by their keys, a category as it is.
KIVO_APP_EXPORT QString chipLabel(const QString& chip);
}  // namespace sticker_picker

// Stickers laid out in lines of `columns`; cells after the last are empty.
class KIVO_APP_EXPORT StickerGridModel : public ui::EntryGridModel {
  Q_OBJECT
 public:
  using ui::EntryGridModel::EntryGridModel;
  void setStickers(QList<QCborMap> stickers, QString workspace);
  const QList<QCborMap>& stickers() const { return stickers_; }
  // The sticker's picture address against the workspace; empty when unusable.
  QString imageUrl(int entry) const;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 protected:
  int entryCount() const override { return int(stickers_.size()); }

 private:
  QList<QCborMap> stickers_;
  QStringList urls_;
};

class StickerGrid;

class KIVO_APP_EXPORT StickerGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit StickerGridDelegate(StickerGrid* grid);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  StickerGrid* grid_;
};

class KIVO_APP_EXPORT StickerGrid : public QTableView {
  Q_OBJECT
 public:
  explicit StickerGrid(QWidget* parent = nullptr);
  StickerGridModel* gridModel() const { return model_; }
  ui::SizedImageLoader* loader() const { return loader_; }
  void setStickers(QList<QCborMap> stickers, QString workspace);
  int cellSize() const;
  // Where the tile of `entry` is, in viewport coordinates.
  QRect entryRect(int entry) const;

 Q_SIGNALS:
  void chosen(qint64 id);

 protected:
  void updateGeometries() override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void relayout();
  void choose(const QModelIndex& index);
  StickerGridModel* model_;
  ui::SizedImageLoader* loader_;
};

// The dialog's content over its own StickerPickerState.
class KIVO_APP_EXPORT StickerPicker : public ui::KitWidget {
  Q_OBJECT
 public:
  explicit StickerPicker(Session* session, QWidget* parent = nullptr);
  ~StickerPicker() override;

  StickerPickerState* state() const { return state_; }
  ui::KivoInput* searchInput() const { return input_; }
  ui::Notice* notice() const { return notice_; }
  QList<ui::KitChip*> chips() const { return chips_; }
  StickerGrid* grid() const { return grid_; }
  ui::EmptyState* emptyState() const { return empty_; }
  ui::KivoPageLoading* loadingView() const { return loading_; }
  // The body shown now: the loading view, the grid or the empty state.
  QWidget* shownBody() const;

 Q_SIGNALS:
  void chosen(const QCborMap& sticker);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void environmentChanged() override;

 private:
  void sync();
  void rebuildChips();
  void retranslate();
  void readVisibility();
  QPointer<Session> session_;
  StickerPickerState* state_;
  ui::TextController* text_;
  ui::KivoInput* input_;
  ui::Notice* notice_;
  QScrollArea* row_;
  QWidget* rowContent_;
  QList<ui::KitChip*> chips_;
  QStringList builtChips_;
  QStackedWidget* body_;
  ui::KivoPageLoading* loading_;
  StickerGrid* grid_;
  ui::EmptyState* empty_;
  QList<QCborMap> shownStickers_;
  QList<QMetaObject::Connection> scopeConnections_;
  bool shownOnce_ = false;
};

}  // namespace kivo::features
