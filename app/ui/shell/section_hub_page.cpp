#include "ui/shell/section_hub_page.h"

#include "core/app_hub/workspace_app.h"
#include "ui/kit/label.h"
#include "ui/shell/shell_list_delegate.h"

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
    auto* item = new QStandardItem(module.title);
    item->setData(module.id, Qt::UserRole);
    item->setData(module.blurb, ShellListDelegate::kSubtitleRole);
    item->setData(app_hub::workspaceAppIcon(module.id), ShellListDelegate::kIconRole);
    item->setToolTip(module.blurb);
    model_->appendRow(item);
  }
  list_ = new QListView(this);
  list_->setObjectName(QStringLiteral("section-hub-modules"));
  list_->setModel(model_);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setMouseTracking(true);
  list_->setItemDelegate(new ShellListDelegate(list_));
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
  update();
}

}  // namespace kivo::ui
