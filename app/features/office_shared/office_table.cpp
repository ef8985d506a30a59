#include "features/office_shared/office_table.h"

#include "core/api/json_values.h"
#include "core/i18n/text.h"
#include "core/i18n/translations_scope.h"
#include "ui/kit/controls.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/label.h"
#include "ui/kit/notices.h"

#include <QVBoxLayout>

namespace kivo::office_shared {

QString OfficeTable::firstCellKey(const QString& id, const QCborMap& record) {
  return id + u'-' + JsonValues::text(record, QStringLiteral("id"));
}

QString OfficeTable::rowIdentity(const QCborMap& record) { return JsonValues::text(record, QStringLiteral("id")); }

OfficeTable::OfficeTable(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  table_ = new ui::KivoTable(tableParams(), this);
  layout->addWidget(table_);
  // The actions header and the empty text are keys: shown again in the new language.
  TranslationsScope::watch(this, [this] { table_->setParams(tableParams()); });
  refreshEnvironment(true);
}

void OfficeTable::setParams(Params params) {
  params_ = std::move(params);
  table_->setParams(tableParams());
}

namespace office_table_detail {

// The card of one record on narrow layouts: the first column's text as its
// title, every other column as a label over its value, the texts wrapped
// without a line limit, and the row's controls wrapped 4 apart.
QWidget* recordCard(const OfficeTable::Params& params, const QCborMap& record) {
  auto* card = new QWidget;
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  const ui::Theme& theme = ui::Theme::of(card);
  for (int i = 0; i < params.columns.size(); ++i) {
    const QString key = params.columns[i].first;
    const QString text = params.cellText ? params.cellText(record, key) : QString();
    if (i == 0) {
      auto* title = new ui::Label(text);
      title->setObjectName(OfficeTable::firstCellKey(params.id, record));
      title->setWordWrap(true);
      ui::TextStyle style = theme.text.bodyMedium;
      style.weight = 600;
      title->setTextStyle(style);
      column->addWidget(title);
      continue;
    }
    auto* label = new ui::Label(params.columns[i].second);
    label->setWordWrap(true);
    label->setTextStyle(theme.text.labelSmall, theme.tokensOrDefault().mutedText);
    auto* value = new ui::Label(text);
    value->setWordWrap(true);
    value->setTextStyle(theme.text.bodyMedium);
    auto* pair = new QVBoxLayout;
    pair->setSpacing(2);
    pair->addWidget(label);
    pair->addWidget(value);
    column->addLayout(pair);
  }
  if (params.actions) {
    auto* actions = new QWidget;
    auto* flow = new ui::FlowLayout(actions, 4, 4);
    const auto onAction = params.onAction;
    const QList<ui::KivoCellAction> controls = params.actions(record);
    if (controls.isEmpty() && params.actionsText) {
      auto* state = new ui::Label(params.actionsText(record));
      state->setTextStyle(theme.text.bodyMedium, theme.tokensOrDefault().mutedText);
      flow->addWidget(state);
    }
    for (const ui::KivoCellAction& action : controls) {
      auto* button = new ui::KitIconButton({action.icon, action.tooltipKey, {}});
      button->setObjectName(action.id);
      button->setEnabled(action.enabled);
      QObject::connect(button, &QAbstractButton::clicked, button, [onAction, record, id = action.id] {
        if (onAction) onAction(record, id);
      });
      flow->addWidget(button);
    }
    column->addWidget(actions);
  }
  return card;
}

}  // namespace office_table_detail

ui::KivoTable::Params OfficeTable::tableParams() {
  ui::KivoTable::Params p;
  const QString id = params_.id;
  const auto cellText = params_.cellText;
  for (int i = 0; i < params_.columns.size(); ++i) {
    const QString key = params_.columns[i].first;
    ui::KivoColumn column;
    column.id = key;
    column.label = params_.columns[i].second;
    column.width = 160;
    column.flex = 0;
    column.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    const bool first = i == 0;
    column.cell = [cellText, key, first, id](const QCborMap& record) {
      ui::KivoCell cell;
      cell.text = cellText ? cellText(record, key) : QString();
      if (first) cell.key = firstCellKey(id, record);
      return cell;
    };
    p.columns.append(column);
  }
  if (params_.actions) {
    ui::KivoColumn column;
    column.id = QString::fromLatin1(kActionsColumn);
    column.label = i18n::text(QStringLiteral("itHosting.actions"));
    column.width = 240;
    column.flex = 0;
    column.interactive = true;
    column.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    const auto actions = params_.actions;
    const auto actionsText = params_.actionsText;
    column.cell = [actions, actionsText](const QCborMap& record) {
      ui::KivoCell cell;
      cell.actions = actions(record);
      if (cell.actions.isEmpty() && actionsText) cell.text = actionsText(record);
      return cell;
    };
    p.columns.append(column);
  }
  p.rows = params_.rows;
  p.rowKey = &OfficeTable::rowIdentity;
  const Params params = params_;
  p.cardBuilder = [params](const QCborMap& record) { return office_table_detail::recordCard(params, record); };
  if (params_.onOpen) p.onTap = params_.onOpen;
  if (params_.onAction) {
    const auto onAction = params_.onAction;
    p.onAction = [onAction](const QCborMap& record, const QString&, const QString& actionId) {
      onAction(record, actionId);
    };
  }
  // The table owns its empty view; the same one is handed over again on
  // every update so that it is kept.
  if (!empty_) {
    empty_ = new ui::EmptyState({QString(), QString(), QStringLiteral("inbox"), false, nullptr});
  }
  ui::EmptyState::Params shown = empty_->params();
  shown.title = i18n::text(params_.emptyText.isEmpty() ? QStringLiteral("itHosting.empty") : params_.emptyText);
  empty_->setParams(shown);
  empty_->setObjectName(id + QStringLiteral("-empty"));
  p.empty = empty_;
  p.loading = false;
  p.view = ui::KivoTableView::responsive;
  p.maxHeight = 432;
  p.rowHeight = 54;
  p.headerHeight = 34;
  p.cellPadding = QMargins(12, 8, 12, 8);
  return p;
}

}  // namespace kivo::office_shared
