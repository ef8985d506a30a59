#include "main.h"

#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>
#include <QWidget>

namespace kivo::app {

void start(const AppHost& host) {
  auto* root = new QWidget;
  root->setObjectName(QStringLiteral("kivoRoot"));
  auto* layout = new QVBoxLayout(root);
  auto* title = new QLabel(QStringLiteral("Kivo"), root);
  title->setObjectName(QStringLiteral("kivoTitle"));
  title->setAlignment(Qt::AlignCenter);
  QFont f = title->font();
  f.setPixelSize(32);
  f.setWeight(QFont::DemiBold);
  title->setFont(f);
  layout->addStretch();
  layout->addWidget(title);
  if (host.suggestedWorkspace.isValid()) {
    auto* address = new QLabel(host.suggestedWorkspace.toString(), root);
    address->setObjectName(QStringLiteral("kivoWorkspaceAddress"));
    address->setTextFormat(Qt::PlainText);
    address->setAlignment(Qt::AlignCenter);
    layout->addWidget(address);
  }
  layout->addStretch();
  host.window->setCentralWidget(root);
}

}  // namespace kivo::app
