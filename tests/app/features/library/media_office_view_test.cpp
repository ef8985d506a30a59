// The office editor view on Qt WebEngine (kivo_webview) against pages of the
// test workspace server: a page that loads, one that tries to leave the
// editor's origin, one that starts a download, and one the server refuses.
#include "features/library/media_office_view.h"
#include "features/library/media_stack_surfaces.h"
#include "ui/kit/label.h"
#include "ui/kit/message_bar.h"
#include "workspace/workspace_server.h"

#include <gtest/gtest.h>
#include <QBoxLayout>
#include <QSignalSpy>

#include "support/test_support.h"

namespace kivo::media_office_view_test {
namespace {

using workspace::Access;
using workspace::Reply;
using workspace::Request;

QByteArray pageWithScript(const QByteArray& script) {
  return "<html><body><h1>Editor</h1><script>" + script + "</script></body></html>";
}

TEST(MediaOfficeView, KeepsTheEditorInItsOriginRefusesDownloadsAndReportsFailures) {
#if defined(__SANITIZE_ADDRESS__)
  // Chromium inside Qt WebEngine brings its own allocator, which
  // AddressSanitizer reports as mismatched deletes and leaks of its own.
  GTEST_SKIP() << "Qt WebEngine does not run under AddressSanitizer";
#endif
  workspace::WorkspaceServer server(workspace::WorkspaceServer::Seed::Empty);
  ASSERT_TRUE(server.listen());
  const QByteArray base = server.baseUrl().toString().toUtf8();
  // The same server under another name is another origin.
  const QByteArray elsewhere = "http://localhost:" + QByteArray::number(server.port());
  server.route(
      "GET", "/editor/doc", [](const Request&) { return Reply::html(200, pageWithScript("")); },
      Access::Public);
  server.route(
      "GET", "/editor/leave",
      [elsewhere](const Request&) {
        return Reply::html(200, pageWithScript("location.href = '" + elsewhere +
                                               "/elsewhere'; setTimeout(function () {"
                                               " location.href = '/editor/after'; }, 300);"));
      },
      Access::Public);
  server.route(
      "GET", "/editor/after", [](const Request&) { return Reply::html(200, pageWithScript("")); },
      Access::Public);
  server.route(
      "GET", "/elsewhere", [](const Request&) { return Reply::html(200, pageWithScript("")); },
      Access::Public);
  server.route(
      "GET", "/editor/save",
      [](const Request&) { return Reply::html(200, pageWithScript("location.href = '/editor/file.docx';")); },
      Access::Public);
  server.route(
      "GET", "/editor/file.docx",
      [](const Request&) {
        return Reply::raw(200, "PK not really a document", "application/octet-stream")
            .withHeader("Content-Disposition", "attachment; filename=\"file.docx\"");
      },
      Access::Public);
  server.route(
      "GET", "/editor/gone", [](const Request&) { return Reply::html(404, "<html>Gone</html>"); },
      Access::Public);

  ui::MessageBarHost host;
  host.resize(800, 600);
  auto* column = new QVBoxLayout(&host);
  auto* view = new ui::MediaOfficeView;
  column->addWidget(view);
  host.show();
  QSignalSpy loaded(view, &ui::MediaOfficeView::loaded);

  view->open(QUrl(QString::fromUtf8(base + "/editor/doc")));
  ASSERT_TRUE(test::spinUntil([&] { return loaded.count() > 0 || !view->error().isEmpty(); }, 60000))
      << "the editor page did not load";
  ASSERT_TRUE(view->error().isEmpty()) << view->error().toStdString();
  ASSERT_NE(view->surface(), nullptr);
  ui::MediaWebSurface* surface = view->surface();

  // Leaving the origin is refused; staying in it is not.
  view->open(QUrl(QString::fromUtf8(base + "/editor/leave")));
  ASSERT_TRUE(test::spinUntil([&] { return !server.journal("GET", "/editor/after").isEmpty(); }, 30000));
  EXPECT_TRUE(server.journal("GET", "/elsewhere").isEmpty());
  EXPECT_EQ(view->surface(), surface);

  // A download inside the page saves nothing and points at the download button.
  view->open(QUrl(QString::fromUtf8(base + "/editor/save")));
  ASSERT_TRUE(test::spinUntil([&] { return host.findChild<ui::MessageBar*>() != nullptr; }, 30000));
  EXPECT_EQ(host.findChild<ui::MessageBar*>()->text(),
            QStringLiteral("Use the download button to save this file."));

  // An HTTP error of the editor page is a failed document.
  view->open(QUrl(QString::fromUtf8(base + "/editor/gone")));
  ASSERT_TRUE(test::spinUntil([&] { return !view->error().isEmpty(); }, 30000));
  EXPECT_EQ(view->error(), QStringLiteral("media.documentFailed"));
  EXPECT_EQ(view->findChild<ui::Label*>(QStringLiteral("media-office-error"))->text(),
            QStringLiteral("The document could not be opened."));
}

}  // namespace
}  // namespace kivo::media_office_view_test
