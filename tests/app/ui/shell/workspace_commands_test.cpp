// The workspace commands: which screen answers, what is enabled while
// typing, the interface scale and its stored text, the menu bar, and the
// keys driven with real key events through the command root.
#include "ui/shell/workspace_command_root.h"
#include "ui/shell/workspace_commands.h"

#include "core/session/shared_completion.h"
#include "core/storage/memory_store.h"
#include "support/test_support.h"
#include "ui/kit/environment.h"
#include "core/api/api_exception.h"
#include "core/i18n/text.h"
#include "ui/kit/label.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/navigator.h"
#include "ui/shell/keyboard_help.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace kivo::ui {
namespace {

// A store whose writes wait for the test to let them finish (or fail), in order.
class GatedWriteStore final : public Store {
 public:
  struct Write {
    QString key, value;
    std::shared_ptr<SharedCompletion> gate = std::make_shared<SharedCompletion>();
  };
  QList<std::shared_ptr<Write>> writes;
  MemoryStore memory;

  QCoro::Task<std::optional<QString>> read(QString key) override { return memory.read(key); }
  QCoro::Task<> write(QString key, QString value) override {
    auto w = std::make_shared<Write>();
    w->key = key;
    w->value = value;
    writes.append(w);
    co_await SharedCompletion::wait(w->gate);
    co_await memory.write(key, value);
  }
  QCoro::Task<> remove(QString key) override { return memory.remove(key); }
  QCoro::Task<QStringList> keys(QString prefix) override { return memory.keys(prefix); }
  QCoro::Task<> clearScope(QString prefix) override { return memory.clearScope(prefix); }
};

// A screen offering what the test puts in `offers`.
struct Screen {
  QWidget* widget = nullptr;
  QPushButton* button = nullptr;
  QLineEdit* field = nullptr;
  WorkspaceCommandTarget* target = nullptr;
  WorkspaceCommandMap offers;
};

class WorkspaceCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Desktop);
    LayoutEnvironment::instance()->setTextScale(1.0);
    commands = new WorkspaceCommands(store, &window);
    root = new WorkspaceCommandRoot(commands, nullptr, &window);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    for (int i = 0; i < 3; ++i) column->addWidget(makeScreen(i));
    root->setChild(content);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(root);
    window.resize(700, 500);
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
  }
  void TearDown() override {
    delete root;
    root = nullptr;
    QApplication::processEvents();
    LayoutEnvironment::instance()->setTextScale(1.0);
  }

  QWidget* makeScreen(int i) {
    Screen& s = screens[i];
    s.widget = new QWidget;
    s.widget->setObjectName(QStringLiteral("screen-%1").arg(i));
    auto* row = new QVBoxLayout(s.widget);
    s.button = new QPushButton(QStringLiteral("button"), s.widget);
    s.field = new QLineEdit(s.widget);
    row->addWidget(s.button);
    row->addWidget(s.field);
    // Screens 0 and 2 are the home screen's kind (priority 0), screen 1 a pane inside it.
    s.target = new WorkspaceCommandTarget(s.widget, i == 1 ? 1 : 0, [this, i] { return screens[i].offers; });
    return s.widget;
  }
  std::function<void()> counter(int i) {
    return [this, i] { ++calls[i]; };
  }
  void focus(QWidget* w) {
    if (w) {
      w->setFocus();
    } else if (QWidget* f = QApplication::focusWidget()) {
      f->clearFocus();
    }
    QApplication::processEvents();
  }
  QAction* viewItem(const QString& key) {
    QMenu* view = root->menu(QStringLiteral("menu-view"));
    for (QAction* a : view->actions())
      if (a->text() == i18n::text(key)) return a;
    return nullptr;
  }

  std::shared_ptr<GatedWriteStore> store = std::make_shared<GatedWriteStore>();
  QWidget window;
  WorkspaceCommands* commands = nullptr;
  WorkspaceCommandRoot* root = nullptr;
  Screen screens[3];
  int calls[3] = {0, 0, 0};
};

TEST_F(WorkspaceCommandsTest, TheFocusedScreenAnswersFirstThenPriorityThenTheLastAttached) {
  struct Case {
    const char* name;
    QList<int> offering;     // screens offering Find with an action
    QList<int> listedEmpty;  // screens listing Find without one
    int focused;             // -1: nothing focused
    bool inField;            // the focus is in the screen's text field
    int answers;             // -1: disabled
  };
  const Case cases[] = {
      {"focus wins over priority", {0, 1}, {}, 0, false, 0},
      {"without focus the pane's priority wins", {0, 1}, {}, -1, false, 1},
      {"equal priority: the one attached last", {0, 2}, {}, -1, false, 2},
      {"the first asked lists it without action", {0}, {1}, -1, false, -1},
      {"a screen not offering it is passed over", {0}, {}, 1, false, 0},
      {"typing in a field disables it", {0, 1}, {}, 1, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 3; ++i) {
      screens[i].offers.clear();
      if (c.offering.contains(i)) screens[i].offers.insert(WorkspaceCommand::Find, counter(i));
      if (c.listedEmpty.contains(i)) screens[i].offers.insert(WorkspaceCommand::Find, {});
      calls[i] = 0;
    }
    focus(c.focused < 0 ? nullptr : c.inField ? static_cast<QWidget*>(screens[c.focused].field)
                                             : screens[c.focused].button);
    EXPECT_EQ(commands->enabled(WorkspaceCommand::Find), c.answers >= 0);
    kivo::test::await(commands->invoke(WorkspaceCommand::Find));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(calls[i], i == c.answers ? 1 : 0) << "screen " << i;
  }
}

TEST_F(WorkspaceCommandsTest, WhileTypingOnlyTheStepsSheetMarkAndZoomStayAvailable) {
  for (WorkspaceCommand command : workspace_commands::all()) screens[0].offers.insert(command, counter(0));
  focus(screens[0].field);
  ASSERT_TRUE(workspace_commands::commandEditorFocused());
  for (WorkspaceCommand command : workspace_commands::all()) {
    const bool expected = workspace_commands::availableWhileTyping(command);
    EXPECT_EQ(commands->enabled(command), expected) << workspace_commands::commandLabelKey(command).toStdString();
  }
  // A marked editing surface counts as typing too.
  auto* editor = new WorkspaceEditor(new QPushButton(QStringLiteral("rich")), screens[0].widget);
  screens[0].widget->layout()->addWidget(editor);
  focus(editor->findChild<QPushButton*>());
  EXPECT_TRUE(workspace_commands::commandEditorFocused());
  EXPECT_FALSE(commands->enabled(WorkspaceCommand::NewConversation));
  focus(screens[0].button);
  EXPECT_TRUE(commands->enabled(WorkspaceCommand::NewConversation));
}

TEST_F(WorkspaceCommandsTest, KeysRunEnabledCommandsAndLeaveDisabledOnesToTheFocusedField) {
  screens[0].offers.insert(WorkspaceCommand::NewConversation, counter(0));
  screens[0].offers.insert(WorkspaceCommand::NextConversation, counter(0));
  screens[0].offers.insert(WorkspaceCommand::MarkAllRead, counter(0));
  screens[0].target->commandsChanged();
  focus(screens[0].button);
  QTest::keyClick(screens[0].button, Qt::Key_N, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_EQ(calls[0], 1);

  // In a text field Ctrl+N is the field's; Alt+Down and Shift+Escape still step and mark.
  focus(screens[0].field);
  screens[0].field->setText(QStringLiteral("draft"));
  QApplication::processEvents();
  QTest::keyClick(screens[0].field, Qt::Key_N, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_EQ(calls[0], 1);
  EXPECT_EQ(screens[0].field->text(), QStringLiteral("draft"));
  QTest::keyClick(screens[0].field, Qt::Key_Down, Qt::AltModifier);
  QApplication::processEvents();
  EXPECT_EQ(calls[0], 2);
  QTest::keyClick(screens[0].field, Qt::Key_Escape, Qt::ShiftModifier);
  QApplication::processEvents();
  EXPECT_EQ(calls[0], 3);

  // Ctrl+= zooms from anywhere, text scale included; layouts are left alone.
  QTest::keyClick(screens[0].field, Qt::Key_Equal, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_DOUBLE_EQ(commands->scale(), 1.1);
  EXPECT_DOUBLE_EQ(LayoutEnvironment::instance()->textScale(), 1.1);
  ASSERT_EQ(store->writes.size(), 1);
  EXPECT_EQ(store->writes[0]->key, QStringLiteral("kivo.desktop.scale"));
  EXPECT_EQ(store->writes[0]->value, QStringLiteral("1.1"));
  store->writes[0]->gate->finish();
}

TEST_F(WorkspaceCommandsTest, ZoomStepsClampRoundAndStoreEachScaleAfterThePreviousWrite) {
  QStringList seen;
  const WorkspaceCommand out = WorkspaceCommand::ZoomOut;
  auto first = std::make_unique<QCoro::Task<>>(commands->zoom(out));
  auto second = std::make_unique<QCoro::Task<>>(commands->zoom(out));
  auto third = std::make_unique<QCoro::Task<>>(commands->zoom(out));
  // Listeners hear each step at once; the writes wait for each other.
  EXPECT_DOUBLE_EQ(commands->scale(), 0.75);
  QApplication::processEvents();
  ASSERT_EQ(store->writes.size(), 1);
  EXPECT_EQ(store->writes[0]->value, QStringLiteral("0.9"));
  // A failed earlier write does not stop the next one; only its own caller hears of it.
  store->writes[0]->gate->finish(std::make_exception_ptr(StoreException(StoreException::Kind::State, "closed")));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return store->writes.size() == 2; }));
  EXPECT_EQ(store->writes[1]->value, QStringLiteral("0.8"));
  store->writes[1]->gate->finish();
  ASSERT_TRUE(kivo::test::spinUntil([&] { return store->writes.size() == 3; }));
  EXPECT_EQ(store->writes[2]->value, QStringLiteral("0.75"));
  store->writes[2]->gate->finish();
  EXPECT_THROW(kivo::test::await(std::move(*first)), StoreException);
  kivo::test::await(std::move(*second));
  kivo::test::await(std::move(*third));
  EXPECT_EQ(kivo::test::await(store->memory.read(QStringLiteral("kivo.desktop.scale"))), QStringLiteral("0.75"));

  // At the bounds the menu items are off; actual size always on.
  QApplication::processEvents();
  EXPECT_FALSE(viewItem(QStringLiteral("commands.zoomOut"))->isEnabled());
  EXPECT_TRUE(viewItem(QStringLiteral("commands.actualSize"))->isEnabled());
  auto in = commands->zoom(WorkspaceCommand::ZoomIn);
  EXPECT_DOUBLE_EQ(commands->scale(), 0.85);
  QApplication::processEvents();
  store->writes.last()->gate->finish();
  kivo::test::await(std::move(in));
  for (int i = 0; i < 7; ++i) {
    auto step = commands->zoom(WorkspaceCommand::ZoomIn);
    QApplication::processEvents();
    store->writes.last()->gate->finish();
    kivo::test::await(std::move(step));
  }
  EXPECT_DOUBLE_EQ(commands->scale(), 1.5);
  EXPECT_FALSE(commands->enabled(WorkspaceCommand::ZoomIn));
  QApplication::processEvents();
  EXPECT_FALSE(viewItem(QStringLiteral("commands.zoomIn"))->isEnabled());
  auto actual = commands->zoom(WorkspaceCommand::ActualSize);
  QApplication::processEvents();
  EXPECT_EQ(store->writes.last()->value, QStringLiteral("1.0"));
  store->writes.last()->gate->finish();
  kivo::test::await(std::move(actual));
}

TEST_F(WorkspaceCommandsTest, AStoredScaleLoadsClampedAndAnythingButAFiniteNumberKeepsOne) {
  const std::pair<const char*, double> cases[] = {
      {"3", 1.5}, {"0.1", 0.75}, {"1.2", 1.2}, {" 0.9 ", 0.9}, {"abc", 1.0},
      {"NaN", 1.0}, {"Infinity", 1.0}, {"-inf", 1.0}, {"", 1.0},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    auto fresh = std::make_shared<MemoryStore>();
    kivo::test::await(fresh->write(QStringLiteral("kivo.desktop.scale"), QString::fromLatin1(text)));
    WorkspaceCommands loaded(fresh);
    kivo::test::await(loaded.load());
    EXPECT_DOUBLE_EQ(loaded.scale(), expected);
  }
  WorkspaceCommands empty(std::make_shared<MemoryStore>());
  kivo::test::await(empty.load());
  EXPECT_DOUBLE_EQ(empty.scale(), 1.0);
}

TEST_F(WorkspaceCommandsTest, RefreshesWithinOneTurnNotifyOnce) {
  QApplication::processEvents();
  QSignalSpy changed(commands, &WorkspaceCommands::changed);
  for (int i = 0; i < 5; ++i) commands->refresh();
  screens[0].target->commandsChanged();
  EXPECT_TRUE(commands->refreshPending());
  QApplication::processEvents();
  EXPECT_EQ(changed.count(), 1);
  commands->dispose();
  commands->refresh();
  QApplication::processEvents();
  EXPECT_EQ(changed.count(), 1);
}

TEST_F(WorkspaceCommandsTest, TheMenuBarHoldsTheCommandsAndTheEditItemsActOnTheFocusedField) {
  QMenuBar* bar = root->menuBar();
  ASSERT_NE(bar, nullptr);
  QStringList titles;
  for (QAction* menu : bar->actions()) titles << menu->text();
  EXPECT_EQ(titles, (QStringList{i18n::text(QStringLiteral("commands.app")), i18n::text(QStringLiteral("commands.file")),
                                 i18n::text(QStringLiteral("commands.edit")), i18n::text(QStringLiteral("commands.view")),
                                 i18n::text(QStringLiteral("commands.window"))}));
  // A command item is enabled exactly while its command is.
  QAction* newConversation = root->action(WorkspaceCommand::NewConversation);
  EXPECT_FALSE(newConversation->isEnabled());
  screens[2].offers.insert(WorkspaceCommand::NewConversation, counter(2));
  screens[2].target->commandsChanged();
  QApplication::processEvents();
  EXPECT_TRUE(newConversation->isEnabled());
  EXPECT_EQ(newConversation->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
  newConversation->trigger();
  QApplication::processEvents();
  EXPECT_EQ(calls[2], 1);

  // Select All and Copy act on the field that holds the focus.
  focus(screens[1].field);
  screens[1].field->setText(QStringLiteral("hello"));
  QApplication::processEvents();
  QAction* selectAll = root->editAction(WorkspaceCommandRoot::EditAction::SelectAll);
  QAction* cut = root->editAction(WorkspaceCommandRoot::EditAction::Cut);
  EXPECT_TRUE(selectAll->isEnabled());
  EXPECT_FALSE(cut->isEnabled());
  selectAll->trigger();
  QApplication::processEvents();
  EXPECT_EQ(screens[1].field->selectedText(), QStringLiteral("hello"));
  EXPECT_TRUE(cut->isEnabled());
  cut->trigger();
  EXPECT_TRUE(screens[1].field->text().isEmpty());
}

TEST_F(WorkspaceCommandsTest, FailuresShowAsErrorsAndTheRegistryKeepsWorking) {
  screens[0].offers.insert(WorkspaceCommand::Settings, [] { throw KeyedStateError(QStringLiteral("commands.find")); });
  screens[0].target->commandsChanged();
  QApplication::processEvents();
  root->invokeCommand(WorkspaceCommand::Settings);
  QApplication::processEvents();
  MessageBar* bar = MessageBar::current(root);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->text(), i18n::text(QStringLiteral("commands.find")));

  // A scale write that fails is shown too; the scale stays where the user put it.
  root->invokeCommand(WorkspaceCommand::ZoomIn);
  QApplication::processEvents();
  ASSERT_EQ(store->writes.size(), 1);
  store->writes[0]->gate->finish(std::make_exception_ptr(StoreException(StoreException::Kind::State, "closed")));
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_NE(MessageBar::current(root), bar);
  EXPECT_DOUBLE_EQ(commands->scale(), 1.1);
  EXPECT_TRUE(commands->enabled(WorkspaceCommand::ZoomIn));

  // Off the desktop every command is off.
  LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Mobile);
  EXPECT_FALSE(commands->enabled(WorkspaceCommand::ActualSize));
  LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Desktop);
}

TEST(KeyboardHelpTest, TheKeyDialogListsTheRowsInTheirColumnsAndCloses) {
  EXPECT_EQ(keyboard_help::keyLabel({QStringLiteral("Ctrl"), QStringLiteral("K")}), QStringLiteral("Ctrl K"));
  QWidget window;
  window.resize(900, 700);
  auto* host = new MessageBarHost(&window);
  host->setGeometry(window.rect());
  auto* nav = new Navigator(host);
  nav->setGeometry(host->rect());
  nav->push(new Route(Route::Kind::Page, new QWidget, QStringLiteral("home")));
  window.show();
  auto shown = keyboard_help::showKeyboardHelp(
      nav, {{QStringLiteral("Ctrl N"), QStringLiteral("home.newConversation")},
            {QStringLiteral("Alt ↓"), QStringLiteral("commands.nextConversation")}});
  QApplication::processEvents();
  auto* list = window.findChild<keyboard_help::KeyboardHelpList*>();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->width(), keyboard_help::kDialogWidth);
  const QList<Label*> keys = list->findChildren<Label*>(QStringLiteral("keyboard-help-keys"));
  const QList<Label*> texts = list->findChildren<Label*>(QStringLiteral("keyboard-help-description"));
  ASSERT_EQ(keys.size(), 2);
  EXPECT_EQ(keys[0]->width(), keyboard_help::kKeyColumn);
  EXPECT_EQ(texts[1]->fullText(), i18n::text(QStringLiteral("commands.nextConversation")));
  EXPECT_TRUE(keys[0]->font().fixedPitch() || QFontInfo(keys[0]->font()).fixedPitch());
  auto* close = window.findChild<QWidget*>(QStringLiteral("keyboard-help-close"));
  ASSERT_NE(close, nullptr);
  QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
  kivo::test::await(std::move(shown));
}

}  // namespace
}  // namespace kivo::ui
