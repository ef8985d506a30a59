#pragma once
// The root page of an app sits in a slot, so that a replaced builder
// (approvals opened from the rail after a page) can swap the root while the
// pages pushed above it stay.
#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace kivo::ui::home_screen_detail {

class AppRootSlot : public QWidget {
 public:
  AppRootSlot(const QString& id, QWidget* page) {
    setObjectName(QStringLiteral("app-root-") + id);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(page);
  }
  QWidget* page() const {
    QLayoutItem* item = layout()->itemAt(0);
    return item ? item->widget() : nullptr;
  }
  void replace(QWidget* page) {
    while (QLayoutItem* item = layout()->takeAt(0)) {
      if (QWidget* old = item->widget()) {
        // Out of the tree at once: nothing finds the old root while it waits for deletion.
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
      }
      delete item;
    }
    layout()->addWidget(page);
  }
};

}  // namespace kivo::ui::home_screen_detail
