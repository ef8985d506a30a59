#include "ui/shell/module_registry.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/global_search/global_search_controller.h"
#include "core/i18n/translations.h"
#include "features/auth/login_screen.h"
#include "features/feature_modules.h"
#include "features/global_search/global_search_button.h"
#include "features/global_search/global_search_host.h"
#include "features/global_search/global_search_palette.h"
#include "support/test_support.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "ui/kit/modal.h"
#include "ui/kit/navigator.h"
#include "ui/kit/notices.h"
#include "ui/kit/page_header.h"
#include "ui/shell/module_placeholder.h"

namespace kivo::ui {
namespace {

QString english(const QString& key) { return Translations::english()(key); }

QString shownText(const QWidget* root, const QString& objectName) {
  const auto* label = root->findChild<Label*>(objectName);
  return label ? label->fullText() : QStringLiteral("<no label %1>").arg(objectName);
}

class ModuleRegistryTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Desktop);
    session = makeSession();
  }
  // Every kind of argument the shell passes, once.
  ModuleContext fullContext() {
    ModuleContext context;
    context.session = session.get();
    context.breadcrumbs = {{QStringLiteral("Chat"), {}}, {QStringLiteral("Mail"), {}}};
    context.area = QStringLiteral("increments");
    context.id = 42;
    context.messageId = 5;
    context.threadId = 6;
    context.record = QCborMap{{QStringLiteral("id"), 3}, {QStringLiteral("title"), QStringLiteral("<b>Room</b>")}};
    context.tabRoot = true;
    context.mine = true;
    context.onSettings = [] {};
    context.onOpenChat = [](const QCborMap&, std::optional<qint64>, std::optional<qint64>) {};
    return context;
  }
  std::unique_ptr<Session> session;
};

TEST_F(ModuleRegistryTest, EveryNameBuildsAPlaceholderShowingItsArguments) {
  ModuleRegistry registry;
  ASSERT_EQ(registry.names().size(), ModuleRegistry::builtIns().size());
  for (const QString& name : registry.names()) {
    SCOPED_TRACE(qPrintable(name));
    EXPECT_TRUE(registry.isPlaceholder(name));
    EXPECT_TRUE(Translations::english().has(QStringLiteral("modules.") + name));
    ModuleContext context = fullContext();
    auto* content = new QLabel(QStringLiteral("content"));
    context.child = content;
    std::unique_ptr<QWidget> widget(registry.create(name, context));
    auto* placeholder = qobject_cast<ModulePlaceholder*>(widget.get());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->name(), name);
    EXPECT_TRUE(placeholder->known());
    EXPECT_EQ(placeholder->kind(), registry.kind(name));
    EXPECT_EQ(placeholder->title(), english(QStringLiteral("modules.") + name));
    EXPECT_EQ(content->parentWidget(), placeholder);
    if (placeholder->kind() == ModuleKind::Wrapper) {
      // A wrapper shows its content and nothing else.
      EXPECT_FALSE(content->isHidden());
      continue;
    }
    EXPECT_TRUE(content->isHidden());
    {
      // Banners and overlays take no room until their module exists.
      QWidget frame;
      placeholder->setParent(&frame);
      frame.show();
      EXPECT_EQ(placeholder->isVisible(), placeholder->kind() != ModuleKind::Hidden);
      placeholder->setParent(nullptr);
    }
    EXPECT_EQ(shownText(placeholder, QStringLiteral("module-placeholder-name")), name);
    EXPECT_EQ(shownText(placeholder, QStringLiteral("module-placeholder-area")), QStringLiteral("increments"));
    EXPECT_EQ(shownText(placeholder, QStringLiteral("module-placeholder-id")), QStringLiteral("42"));
    EXPECT_EQ(shownText(placeholder, QStringLiteral("module-placeholder-messageId")), QStringLiteral("5"));
    EXPECT_EQ(shownText(placeholder, QStringLiteral("module-placeholder-threadId")), QStringLiteral("6"));
    EXPECT_EQ(shownText(placeholder, QStringLiteral("module-placeholder-breadcrumbs")),
              QStringLiteral("Chat \u203A Mail"));
    EXPECT_EQ(shownText(placeholder, QStringLiteral("module-placeholder-flags")), QStringLiteral("tabRoot, mine"));
    EXPECT_EQ(shownText(placeholder, QStringLiteral("module-placeholder-actions")),
              QStringLiteral("onSettings, onOpenChat"));
    // Server text stays plain text.
    EXPECT_TRUE(shownText(placeholder, QStringLiteral("module-placeholder-record")).contains("<b>Room</b>"));
    EXPECT_EQ(placeholder->argumentLabel(QStringLiteral("record"))->textFormat(), Qt::PlainText);
    EXPECT_TRUE(shownText(placeholder, QStringLiteral("module-placeholder-session"))
                    .contains(server.baseUrl().toString()));
    EXPECT_EQ(placeholder->argumentLabel(QStringLiteral("board")), nullptr);  // not given, not shown
    if (placeholder->kind() == ModuleKind::Screen) {
      auto* header = placeholder->findChild<KivoPageHeader*>();
      ASSERT_NE(header, nullptr);
      EXPECT_EQ(header->params().title, placeholder->title());
      EXPECT_EQ(header->params().crumbs.size(), 2);
      EXPECT_EQ(shownText(placeholder, QStringLiteral("module-placeholder-title")), placeholder->title());
    }
  }
}

TEST_F(ModuleRegistryTest, EveryArgumentHasALabelText) {
  ModuleContext context = fullContext();
  context.occurrenceStart = QStringLiteral("2026-03-02T09:00:00Z");
  context.approvalType = QStringLiteral("leave");
  context.board = QStringLiteral("general");
  context.suggestedWorkspace = QStringLiteral("https://acme.example");
  context.joinBundle = QCborMap{{QStringLiteral("token"), QStringLiteral("t")}};
  context.model = session.get();
  context.openCounter = 2;
  context.title = QStringLiteral("Leave?");
  context.body = QStringLiteral("Sure?");
  context.confirmLabel = QStringLiteral("Leave");
  const auto shown = ModulePlaceholder::argumentTexts(context);
  EXPECT_EQ(shown.size(), 19);
  for (const auto& [field, text] : shown)
    EXPECT_TRUE(Translations::english().has(QStringLiteral("modules.placeholder.") + field)) << qPrintable(field);
  EXPECT_TRUE(Translations::english().has(QStringLiteral("modules.placeholder.name")));
  EXPECT_TRUE(Translations::english().has(QStringLiteral("modules.placeholder.view")));
}

TEST_F(ModuleRegistryTest, AnUnknownNameGivesAPlaceholderThatSaysSo) {
  ModuleRegistry registry;
  EXPECT_FALSE(registry.contains(QStringLiteral("NoSuchScreen")));
  EXPECT_EQ(registry.kind(QStringLiteral("NoSuchScreen")), std::nullopt);
  QWidget parent;
  QWidget* widget = registry.create(QStringLiteral("NoSuchScreen"), fullContext(), &parent);
  EXPECT_EQ(widget->parentWidget(), &parent);
  auto* placeholder = qobject_cast<ModulePlaceholder*>(widget);
  ASSERT_NE(placeholder, nullptr);
  EXPECT_FALSE(placeholder->known());
  EXPECT_EQ(placeholder->title(), english(QStringLiteral("modules.unknown.title")));
  auto* notice = placeholder->findChild<EmptyState*>();
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->params().message.contains(QStringLiteral("NoSuchScreen")));
  EXPECT_EQ(shownText(placeholder, QStringLiteral("module-placeholder-name")), QStringLiteral("NoSuchScreen"));
}

TEST_F(ModuleRegistryTest, ARegisteredFactoryTakesThePlaceOfThePlaceholder) {
  ModuleRegistry registry;
  registry.registerFactory(QStringLiteral("MailScreen"), [](const ModuleContext& context) -> QWidget* {
    auto* mail = new QLabel(QString::number(context.id.value_or(0)));
    mail->setObjectName(QStringLiteral("real-mail"));
    return mail;
  });
  EXPECT_FALSE(registry.isPlaceholder(QStringLiteral("MailScreen")));
  std::unique_ptr<QWidget> mail(registry.create(QStringLiteral("MailScreen"), {.id = 7}));
  EXPECT_EQ(mail->objectName(), QStringLiteral("real-mail"));
  EXPECT_EQ(qobject_cast<QLabel*>(mail.get())->text(), QStringLiteral("7"));

  // A new name is added after the built-in ones.
  registry.registerFactory(QStringLiteral("ReportsScreen"), [](const ModuleContext&) { return new QLabel; });
  EXPECT_EQ(registry.names().last(), QStringLiteral("ReportsScreen"));
  EXPECT_EQ(registry.kind(QStringLiteral("ReportsScreen")), ModuleKind::Screen);

  // The features' registrations replace theirs in the app's registry too.
  features::registerModules(registry);
  std::unique_ptr<QWidget> login(registry.create(QStringLiteral("LoginScreen"), {}));
  EXPECT_NE(qobject_cast<features::LoginScreen*>(login.get()), nullptr);
  EXPECT_FALSE(registry.isPlaceholder(QStringLiteral("GlobalSearchHost")));
  EXPECT_FALSE(registry.isPlaceholder(QStringLiteral("ActivityScreen")));
  EXPECT_TRUE(registry.isPlaceholder(QStringLiteral("CustomerView")));
}

TEST_F(ModuleRegistryTest, ScreensThatSwitchViewsTakeTheCall) {
  ModuleRegistry registry;
  std::unique_ptr<QWidget> projects(registry.create(QStringLiteral("ProjectsScreen"), {.session = session.get()}));
  ASSERT_TRUE(QMetaObject::invokeMethod(projects.get(), "select", Q_ARG(QString, QStringLiteral("myTasks"))));
  EXPECT_EQ(shownText(projects.get(), QStringLiteral("module-placeholder-view")), QStringLiteral("myTasks"));
}

QCoro::Task<> showInto(const ModuleRegistry* registry, Navigator* navigator, QString name, ModuleContext context,
                       QVariant* result, bool* done) {
  *result = co_await registry->showDialog(navigator, name, std::move(context));
  *done = true;
}

TEST_F(ModuleRegistryTest, DialogsOpenInAKitDialogUnlessTheyShowThemselves) {
  ModuleRegistry registry;
  QWidget window;
  window.resize(900, 700);
  auto* navigator = new Navigator(&window);
  navigator->setGeometry(window.rect());
  navigator->push(new Route(Route::Kind::Page, new QWidget, QStringLiteral("home")));
  window.show();

  QVariant result;
  bool done = false;
  QCoro::Task<> showing =
      showInto(&registry, navigator, QStringLiteral("chat_people.showPerson"), {.session = session.get(), .id = 12},
               &result, &done);
  QApplication::processEvents();
  auto* modal = window.findChild<KivoModal*>();
  ASSERT_NE(modal, nullptr);
  EXPECT_EQ(modal->params().title, english(QStringLiteral("modules.chat_people.showPerson")));
  auto* placeholder = modal->findChild<ModulePlaceholder*>();
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(shownText(placeholder, QStringLiteral("module-placeholder-id")), QStringLiteral("12"));
  modal::closeDialog(placeholder, QStringLiteral("closed"));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return done; }, 2000));
  EXPECT_EQ(result.toString(), QStringLiteral("closed"));

  registry.registerDialog(QStringLiteral("chat_groups.confirmChatAction"),
                          [](QWidget*, ModuleContext arguments) -> QCoro::Task<QVariant> {
                            co_return QVariant(arguments.confirmLabel == QLatin1String("Leave"));
                          });
  EXPECT_TRUE(kivo::test::await(registry.showDialog(navigator, QStringLiteral("chat_groups.confirmChatAction"),
                                                    {.confirmLabel = QStringLiteral("Leave")}))
                  .toBool());
}

TEST_F(ModuleRegistryTest, GlobalSearchHostsTheShellAndHandsOnTheChoice) {
  ModuleRegistry registry;
  features::registerModules(registry);
  GlobalSearchController controller(session.get());
  kivo::test::await(controller.remember(QStringLiteral("documents")));

  auto* shell = new QWidget;
  auto* shellColumn = new QVBoxLayout(shell);
  auto* button = registry.create(QStringLiteral("GlobalSearchButton"), {});
  shellColumn->addWidget(button);
  int menusClosed = 0;
  std::optional<SearchSelection> opened;
  ModuleContext context;
  context.model = &controller;
  context.child = shell;
  context.onBeforeOpen = [&] { ++menusClosed; };
  context.onOpenSearch = [&](const SearchSelection& selection) { opened = selection; };
  QWidget* widget = registry.create(QStringLiteral("GlobalSearchHost"), context);
  auto* host = qobject_cast<features::GlobalSearchHost*>(widget);
  ASSERT_NE(host, nullptr);
  EXPECT_TRUE(host->isAncestorOf(shell));
  Navigator navigator;
  navigator.push(new Route(Route::Kind::Page, widget));
  navigator.resize(900, 600);
  navigator.show();
  QApplication::processEvents();

  auto* field = widget->findChild<QAbstractButton*>(QStringLiteral("global-search-button"));
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->isEnabled());
  QTest::mouseClick(field, Qt::LeftButton);
  EXPECT_EQ(menusClosed, 1);
  features::GlobalSearchPalette* palette = host->palette();
  ASSERT_NE(palette, nullptr);
  ASSERT_EQ(palette->rows().size(), 1);
  palette->open(0);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return opened.has_value(); }, 2000));
  EXPECT_EQ(opened->page->app, QStringLiteral("files"));
  EXPECT_EQ(host->palette(), nullptr);

  // Without a host above it the button does nothing.
  std::unique_ptr<QWidget> compact(registry.create(QStringLiteral("GlobalSearchButton"), {.compact = true}));
  auto* icon = compact->findChild<KitIconButton*>(QStringLiteral("global-search-mobile"));
  ASSERT_NE(icon, nullptr);
  EXPECT_FALSE(icon->isEnabled());
}

}  // namespace
}  // namespace kivo::ui
