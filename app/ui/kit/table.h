#pragma once
// A table of JSON row items: fixed header, optional totals row, scrolling
// body, or a flow of cards on narrow windows; plus the loading (skeleton),
// empty and rows states. Rows are painted by a delegate from a model, so a
// table of 100,000 rows costs only its visible rows.
//
// Rows are decoded JSON objects (`QCborMap`, as `api::rows` gives them), so a
// real 3.0 stays apart from the integer 3 up to the cell builders, which read
// fields through `JsonValues`. `QCborMap::value` searches a row's keys one by
// one: fine for a cell in view, so the table reads rows only while painting
// them and, for `rowKey`, once per row when a new list keeps the row count.
#include "app_export.h"
#include "ui/kit/kit_widget.h"
#include "ui/kit/tag.h"

#include <QAbstractTableModel>
#include <QCborMap>
#include <QHash>
#include <QPointer>
#include <QMargins>
#include <functional>
#include <optional>

class QStackedLayout;
class QTableView;
class QListView;
class QScrollArea;

namespace kivo::ui {

class KivoBusyBar;
class KivoLazyColumn;
class KivoLoading;

// A control inside an interactive cell, drawn as an icon button. A
// disabled control is drawn faded and its presses are ignored.
struct KIVO_APP_EXPORT KivoCellAction {
  QString id;
  QString icon;
  QString tooltipKey;
  bool enabled = true;
};

// What a column shows for one row.
struct KIVO_APP_EXPORT KivoCell {
  QString text;                      // plain text
  std::optional<KivoTone> tag;       // shown as a tag of this tone
  bool strong = false;               // weight 600
  QColor color;                      // text colour; default on surface
  QList<KivoCellAction> actions;     // interactive columns
  QString key;                       // the cell's key (KivoTableModel::KeyRole); none when empty
};

struct KIVO_APP_EXPORT KivoColumn {
  QString id;
  QString label;
  std::function<KivoCell(const QCborMap&)> cell;
  bool interactive = false;
  qreal width = 160;
  int flex = 0;
  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

enum class KivoTableView { table, cards, responsive };
enum class KivoSortDirection { ascending, descending };

// The rows and columns of a table as a Qt model; cells are built on demand.
class KIVO_APP_EXPORT KivoTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int CellRole = Qt::UserRole + 1;  // a KivoCell (as QVariant of KivoCellHolder)
  static constexpr int KeyRole = Qt::UserRole + 2;   // the cell's key (KivoCell::key), the handle tests find rows by
  using QAbstractTableModel::QAbstractTableModel;

  void setColumns(const QList<KivoColumn>& columns);
  // Same columns with new builders or labels: no reset.
  void updateColumns(const QList<KivoColumn>& columns);
  // New rows; with the same keys in the same order only the data changes
  // (then true).
  bool setRows(const QList<QCborMap>& rows, const std::function<QString(const QCborMap&)>& rowKey);
  const QList<KivoColumn>& columns() const { return columns_; }
  const QList<QCborMap>& rows() const { return rows_; }
  KivoCell cell(int row, int column) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  QList<KivoColumn> columns_;
  QList<QCborMap> rows_;
  QStringList keys_;
};

class KIVO_APP_EXPORT KivoTable : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QList<KivoColumn> columns;
    QList<QCborMap> rows;
    std::optional<QCborMap> footer;
    std::function<QString(const QCborMap&)> rowKey;
    std::function<void(const QCborMap&)> onTap;
    // Called when a control of an interactive cell is pressed.
    std::function<void(const QCborMap&, const QString& columnId, const QString& actionId)> onAction;
    QWidget* empty = nullptr;  // owned by the table
    bool loading = false;
    KivoTableView view = KivoTableView::responsive;
    qreal maxHeight = 432;  // body limit; infinity = none
    qreal rowHeight = 54;
    qreal headerHeight = 34;
    QMargins cellPadding{12, 8, 12, 8};
    KivoSortDirection sort = KivoSortDirection::ascending;  // not read: rows show in the order given
    // The card of one row in the cards view (the table owns what it
    // returns); the default card when absent.
    std::function<QWidget*(const QCborMap&)> cardBuilder;
    // Extra content under a row (the details of an expanded row), or null
    // for none; the table owns what it returns.
    std::function<QWidget*(const QCborMap&)> rowDetails;
  };
  explicit KivoTable(Params params, QWidget* parent = nullptr);
  ~KivoTable() override;
  void setParams(const Params& params);
  const Params& params() const { return params_; }

  // "loading", "empty" or "rows".
  QString stateName() const;
  bool showsCards() const;
  // Column widths for `available` width (0 = unbounded).
  static QList<qreal> columnWidths(const QList<KivoColumn>& columns, qreal available);
  // Body height limit: `maxHeight` when the height is unbounded, else what is
  // left after the header and the totals row.
  static qreal bodyHeightLimit(std::optional<qreal> availableHeight, qreal maxHeight, qreal headerHeight,
                               qreal rowHeight, bool hasFooter);
  // Cards per line for a cards view `width` wide.
  static int cardsPerLine(KivoTableView view, qreal width);
  qreal effectiveRowHeight() const;
  qreal effectiveHeaderHeight() const;

  KivoTableModel* model() const { return model_; }
  QTableView* tableView() const { return table_; }
  QListView* cardsView() const { return cards_; }
  QWidget* footerRow() const { return footerRow_; }
  QWidget* emptyView() const;
  KivoLoading* loadingView() const { return loading_; }
  KivoBusyBar* busyBar() const { return busyBar_; }
  QWidget* currentContent() const;
  // Cards built by `cardBuilder` or carrying row details: a list that builds
  // the cards of the lines in view only.
  KivoLazyColumn* lazyCardsView() const { return lazyCards_; }
  bool showsLazyCards() const;
  // The details widget of a row of the table view while the row is in view.
  QWidget* detailsOf(int row) const;
  // Taps a row as the pointer would (focus leaves the fields, then onTap).
  void activateRow(int row);

  QSize sizeHint() const override;

 protected:
  void environmentChanged() override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyState(bool animate);
  void layoutColumns();
  void tapRow(int row, int column, const QPoint& inCell);
  void syncDetails();
  void dropDetails();
  void resetLazyCards(bool sameRows);
  QWidget* buildCardLine(int line, int width);
  QWidget* buildCard(int row);
  Params params_;
  KivoTableModel* model_;
  QStackedLayout* stack_;
  QWidget* rowsPage_;
  QTableView* table_;
  QListView* cards_;
  QWidget* footerRow_;
  QScrollArea* loadingPage_;
  KivoLoading* loading_ = nullptr;
  QWidget* emptyPage_;
  QWidget* defaultEmpty_ = nullptr;
  KivoBusyBar* busyBar_ = nullptr;
  QString state_;
  QList<qreal> widths_;
  KivoLazyColumn* lazyCards_;
  int lazyPerLine_ = 0;
  bool lazyInside_ = false;
  QHash<int, QPointer<QWidget>> details_;  // rows in view; null = none
  bool syncingDetails_ = false;
};

}  // namespace kivo::ui
