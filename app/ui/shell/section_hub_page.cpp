#include "ui/shell/section_hub_page.h"

#include "core/app_hub/workspace_app.h"
#include "ui/kit/label.h"
#include "ui/theme/icons.h"

#include <QListView>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace kivo::ui {

SectionHubPage::SectionHubPage(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("section-hub-") + params_.id);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 0);
  column->setSpacing(12);
  title_ = new Label(params_.title, this);
  column->addWidget(title_);
  model_ = new QStandardItemModel(this);
  for (const SectionHubModule& module : params_.modules) {
    auto* item = new QStandardItem(module.title + QLatin1Char('\n') + module.blurb);
    item->setData(module.id, Qt::UserRole);
    item->setToolTip(module.blurb);
    model_->appendRow(item);
  }
  list_ = new QListView(this);
  list_->setObjectName(QStringLiteral("section-hub-modules"));
  list_->setModel(model_);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setSpacing(4);
  list_->setWordWrap(true);
  column->addWidget(list_, 1);
  const auto activate = [this](const QModelIndex& index) { open(index.data(Qt::UserRole).toString()); };
  connect(list_, &QListView::activated, this, activate);
  connect(list_, &QListView::clicked, this, activate);
  environmentChanged();
}

bool SectionHubPage::open(const QString& id) {
  for (const SectionHubModule& module : params_.modules) {
    if (module.id == id && module.onOpen) {
      module.onOpen();
      return true;
    }
  }
  return false;
}

void SectionHubPage::environmentChanged() {
  const Theme& th = theme();
  title_->setFont(Theme::font(20, 600));
  QPalette p = list_->palette();
  p.setColor(QPalette::Base, theme::pageCanvas(this));
  p.setColor(QPalette::Text, th.scheme.onSurface);
  list_->setPalette(p);
  const QColor iconColor = th.scheme.primary;
  for (int row = 0; row < model_->rowCount() && row < params_.modules.size(); ++row)
    model_->item(row)->setIcon(icons::icon(app_hub::workspaceAppIcon(params_.modules[row].id), 20, iconColor));
  update();
}

}  // namespace kivo::ui
