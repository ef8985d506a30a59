#pragma once
// Shared pieces of the shell's widget tests: a window holding a set of app
// navigators, and pages made of real kit widgets (a scrolling list with a
// text field and a button that pushes a detail page).
#include "../kit_test_support.h"
#include "ui/kit/controls.h"
#include "ui/kit/navigator.h"
#include "core/notification_target/notification_target.h"
#include "ui/shell/persistent_app_navigator.h"
#include "ui/shell/shell_actions.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kivo::ui::test {

// A page: a scroll area (key "<name>-list") over a tall column that holds a
// text field (key "<name>-field") and a button (key "<name>-open") pushing
// a detail page "<name>-detail" onto the page's navigator.
inline QWidget* listPage(const QString& name) {
  auto* page = new QWidget;
  page->setObjectName(name);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  auto* list = new QScrollArea(page);
  list->setObjectName(name + QStringLiteral("-list"));
  list->setWidgetResizable(true);
  auto* body = new QWidget;
  auto* rows = new QVBoxLayout(body);
  auto* field = new QLineEdit(body);
  field->setObjectName(name + QStringLiteral("-field"));
  rows->addWidget(field);
  auto* open = new KitButton({KitButton::Variant::Filled, {}, QStringLiteral("Open"), {}, false}, body);
  open->setObjectName(name + QStringLiteral("-open"));
  rows->addWidget(open);
  QObject::connect(open, &QAbstractButton::clicked, page, [page, name] {
    if (Navigator* nav = Navigator::of(page))
      nav->push(new Route(Route::Kind::Page, listPage(name + QStringLiteral("-detail")), name + QStringLiteral("-detail")));
  });
  auto* filler = new QWidget(body);
  filler->setFixedHeight(3000);
  rows->addWidget(filler);
  list->setWidget(body);
  column->addWidget(list);
  return page;
}

// Shell actions that each append their name to `log`.
inline ShellActions recordingActions(QStringList* log) {
  ShellActions a;
  a.profile = [log] { *log << QStringLiteral("profile"); };
  a.customize = [log] { *log << QStringLiteral("customize"); };
  a.manageAccounts = [log] { *log << QStringLiteral("manage"); };
  a.signOut = [log] { *log << QStringLiteral("signOut"); };
  a.activity = [log] { *log << QStringLiteral("activity"); };
  a.workspace = [log] { *log << QStringLiteral("workspace"); };
  a.addAccount = [log] { *log << QStringLiteral("add"); };
  a.openApp = [log](const QString& id) { *log << QStringLiteral("open:") + id; };
  a.openChat = [log](const QCborMap& c) { *log << QStringLiteral("chat:") + c.value(QStringLiteral("id")).toVariant().toString(); };
  a.openNotification = [log](const NotificationTarget& t) { *log << QStringLiteral("target:") + t.app.value_or(QString()); };
  return a;
}

template <class T = QWidget>
T* find(QWidget* root, const QString& key) {
  return root->findChild<T*>(key);
}

class ShellTest : public KitTest {
 protected:
  // Lays the window out and delivers what is queued (registrations after the event).
  static void settle() {
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
  }
};

}  // namespace kivo::ui::test
