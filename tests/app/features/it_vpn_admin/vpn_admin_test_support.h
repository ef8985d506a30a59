#pragma once
// The VPN console's widget tests: a session of user 1 with the console's
// gates on the test workspace server, the demo VPN administration routes,
// a window with a message-bar host and a navigator, real clicks.
#include <QApplication>
#include <QCborArray>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "app/features/screen_host.h"
#include "app/core/session/session_test_support.h"
#include "features/feature_modules.h"
#include "support/test_support.h"
#include "ui/kit/environment.h"
#include "ui/kit/input.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/navigator.h"
#include "ui/kit/text_field.h"
#include <QPlainTextEdit>
#include "ui/shell/module_registry.h"
#include "workspace/demo_vpn_admin.h"

namespace kivo::test::vpn_admin_support {

class VpnAdminFixture : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    admin = workspace::installDemoVpnAdmin(server);
    features::registerModules(registry);
    const test::ScreenHost frame = test::showScreenHost(window, {1400, 900});
    host = frame.host;
    nav = frame.nav;
  }
  void TearDown() override {
    delete host;
    QApplication::processEvents();
    if (session) kivo::test::await(session->close());
  }

  // A session whose me record holds `gates`.
  void signIn(const QStringList& gates) {
    QCborMap record = me();
    QCborArray list;
    for (const QString& g : gates) list.append(g);
    record.insert(QStringLiteral("gates"), list);
    session = makeSession(record);
  }

  // Lets loopback replies and queued work finish, then drops deleted widgets.
  // Loopback writes can take seconds on a loaded machine: waits are generous.
  void settleUntil(const std::function<bool()>& done, int line = __builtin_LINE()) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(kivo::test::spinUntil(done, 20000));
    kivo::test::spinUntil([] { return false; }, 50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  void settle() { settleUntil([] { return true; }); }

  // The shown widget of that key anywhere in the window (dialogs included).
  template <typename T = QWidget>
  T* shown(const QString& key) {
    for (T* w : window.findChildren<T*>(key))
      if (w->isVisibleTo(&window)) return w;
    return nullptr;
  }
  void click(const QString& key) {
    QWidget* w = shown(key);
    ASSERT_TRUE(w) << key.toStdString();
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  }
  // Types into the kit input of that key.
  void type(const QString& key, const QString& text) {
    auto* input = shown<ui::KivoInput>(key);
    ASSERT_TRUE(input) << key.toStdString();
    QTest::keyClicks(input->focus(), text);
  }
  void clearInput(const QString& key) {
    auto* input = shown<ui::KivoInput>(key);
    ASSERT_TRUE(input) << key.toStdString();
    if (input->lineEdit()) input->lineEdit()->selectAll();
    if (input->textArea()) input->textArea()->selectAll();
    QTest::keyClick(input->focus(), Qt::Key_Backspace);
  }
  QString inputText(const QString& key) {
    auto* input = shown<ui::KivoInput>(key);
    return input ? input->params().controller->text() : QString();
  }

  // Every request of that method whose path starts with `path`.
  QList<workspace::Request> requests(const QByteArray& method, const QString& path) {
    QList<workspace::Request> out;
    for (const workspace::Request& r : server.journal())
      if (r.method == method && r.path == path) out << r;
    return out;
  }

  std::shared_ptr<workspace::DemoVpnAdmin> admin;
  ui::ModuleRegistry registry;
  std::unique_ptr<Session> session;
  QWidget window;
  ui::MessageBarHost* host = nullptr;
  ui::Navigator* nav = nullptr;
};

}  // namespace kivo::test::vpn_admin_support
