#pragma once
// The register table of office pages: one text column per entry of
// `columns` (160 wide), an "__actions" column when the rows have actions,
// rows tapped open through `onOpen`, and an empty state keyed id + "-empty".
// It is a KivoTable with the registers' fixed settings (rows 54, header 34,
// at most 432 of rows before they scroll; a grid on the desktop layout, a
// card per record on narrow ones). Row actions are painted controls
// (KivoCellAction) reported through `onAction`.
#include "app_export.h"
#include "ui/kit/kit_widget.h"
#include "ui/kit/table.h"

#include <QCborMap>
#include <QList>
#include <QPair>
#include <functional>

namespace kivo::ui {
class EmptyState;
}

namespace kivo::office_shared {

class KIVO_APP_EXPORT OfficeTable : public ui::KitWidget {
  Q_OBJECT
 public:
  static constexpr char kActionsColumn[] = "__actions";

  struct Params {
    // The prefix of the keys of the table's parts: one short word per
    // register ("users", "qm-issue", ...).
    QString id;
    QList<QCborMap> rows;  // in display order
    // Column key and header label (already translated), in column order.
    QList<QPair<QString, QString>> columns;
    std::function<QString(const QCborMap& record, const QString& column)> cellText;
    // The row's controls (typically edit and delete); none: no actions column.
    std::function<QList<ui::KivoCellAction>(const QCborMap& record)> actions;
    // The text shown in the actions column of a row without controls (a
    // state such as "Removed"); none: the cell stays empty.
    std::function<QString(const QCborMap& record)> actionsText;
    // A control of a row was pressed (its KivoCellAction id).
    std::function<void(const QCborMap& record, const QString& actionId)> onAction;
    // A row was tapped; none: rows do not open.
    std::function<void(const QCborMap& record)> onOpen;
    QString emptyText;  // empty: "itHosting.empty"
  };

  explicit OfficeTable(Params params, QWidget* parent = nullptr);
  void setParams(Params params);
  const Params& params() const { return params_; }

  // The key of a record's first cell: id + "-" + the text form of its "id".
  static QString firstCellKey(const QString& id, const QCborMap& record);
  // What tells rows apart across updates: the text form of "id"; a record
  // without one is told by its position (all such keys are equal).
  static QString rowIdentity(const QCborMap& record);

  ui::KivoTable* table() const { return table_; }
  ui::EmptyState* emptyState() const { return empty_; }

 private:
  ui::KivoTable::Params tableParams();
  Params params_;
  ui::KivoTable* table_ = nullptr;
  ui::EmptyState* empty_ = nullptr;
};

}  // namespace kivo::office_shared
