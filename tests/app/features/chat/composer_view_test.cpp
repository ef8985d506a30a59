// The plain composer driven with real key presses and clicks, against the
// test workspace server. DISABLED_Screenshots saves PNGs of it (plain,
// suggestions, tools menu, formatting, editing, thread, read-only) to
// $KIVO_SHOT_DIR at the scale of
// KIVO_SHOT_SCALE (--gtest_also_run_disabled_tests).
#include "features/chat/composer_view.h"
#include "features/chat/composer_controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>

#include "app/core/chat/composer_test_support.h"
#include "app/features/screen_host.h"
#include "core/chat/composer_state.h"
#include "core/chat_drafts/chat_draft.h"
#include "core/i18n/text.h"
#include "ui/chat/mention_field.h"
#include "ui/kit/controls.h"
#include "ui/kit/date_time_pickers.h"
#include "ui/kit/environment.h"
#include "ui/kit/input.h"
#include "ui/kit/label.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/navigator.h"
#include "ui/kit/notices.h"
#include "ui/kit/popover_list.h"
#include "ui/kit/text_field.h"
#include "ui/shell/phone_actions.h"

namespace kivo::test::composer_view_test {

using ComposerControlProbe = features::ComposerControl;

using composer_support::caretAtEnd;

class ComposerScriptedPickers : public ui::DateTimePickers {
 public:
  QCoro::Task<std::optional<QDate>> pickDate(QWidget*, QDate initial, QDate, QDate) override {
    dateAsked = initial;
    co_return date;
  }
  QCoro::Task<std::optional<QTime>> pickTime(QWidget*, QTime initial) override {
    timeAsked = initial;
    co_return time;
  }
  std::optional<QDate> date;
  std::optional<QTime> time;
  QDate dateAsked;
  QTime timeAsked;
};

class ComposerViewTest : public composer_support::ComposerFixture {
 protected:
  void SetUp() override {
    ComposerFixture::SetUp();
    const ScreenHost frame = showScreenHost(window, {720, 520});
    host = frame.host;
    nav = frame.nav;
    page = new QWidget;
    nav->push(new ui::Route(ui::Route::Kind::Page, page, QStringLiteral("chat")));
    ui::DateTimePickers::setInstance(&pickers);
  }
  void TearDown() override {
    ui::DateTimePickers::setInstance(nullptr);
    while (nav && nav->routes().size() > 1) nav->removeRoute(nav->routes().last());
    QApplication::processEvents();
    delete view;
    delete host;
    QApplication::processEvents();
    ComposerFixture::TearDown();
  }

  void show(ComposerInputs in) {
    make(std::move(in));
    view = new features::ComposerView(composer.get(), page);
    view->setGeometry(16, 280, 680, 220);
    view->show();
    QApplication::setActiveWindow(&window);
    view->editor()->setFocus();
    settle();
  }
  void settle() {
    spinUntil([] { return false; }, 30);
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
  }
  QString shownText() const { return view->editor()->toPlainText(); }
  QStringList suggestions() const {
    QStringList names;
    if (ui::KivoPopoverList* list = view->field()->suggestions())
      for (const ui::KivoOption& option : list->params().items) names << option.label;
    return names;
  }
  template <typename T>
  T* find(const QString& name) const {
    for (T* w : window.findChildren<T*>(name))
      if (w->isVisibleTo(&window)) return w;
    return nullptr;
  }
  void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  }
  // The message-tools menu's entries, as offered now.
  QStringList toolActions() {
    QStringList actions;
    ui::KivoMenuButton* tools = view->toolsButton();
    tools->openMenu();
    settle();
    for (const ui::KivoMenuButton::Item& item : tools->openItems()) actions << item.key.mid(QStringLiteral("composer-tool-").size());
    tools->closeMenu();
    return actions;
  }
  void chooseTool(const QString& action) {
    ui::KivoMenuButton* tools = view->toolsButton();
    click(tools);
    settle();
    ASSERT_TRUE(tools->isMenuOpen());
    const auto& items = tools->openItems();
    for (int i = 0; i < items.size(); ++i)
      if (items[i].key == QStringLiteral("composer-tool-") + action) {
        tools->choose(i);
        return;
      }
    FAIL() << "no entry " << action.toStdString();
  }
  void key(int k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(view->editor(), Qt::Key(k), mods); }

  QWidget window;
  ui::MessageBarHost* host = nullptr;
  ui::Navigator* nav = nullptr;
  QWidget* page = nullptr;
  features::ComposerView* view = nullptr;
  ComposerScriptedPickers pickers;
};

TEST_F(ComposerViewTest, EnterSendsShiftEnterBreaksTheLine) {
  show(inputs());
  QTest::keyClicks(view->editor(), QStringLiteral("first line"));
  EXPECT_EQ(composer->draft()->text(), QStringLiteral("first line"));
  QTest::keyClick(view->editor(), Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(view->editor(), QStringLiteral("second"));
  EXPECT_EQ(shownText(), QStringLiteral("first line\nsecond"));
  EXPECT_TRUE(view->sendButton()->isEnabled());
  QTest::keyClick(view->editor(), Qt::Key_Return);
  ASSERT_TRUE(spinUntil([&] { return queued == 1; }));
  settle();
  EXPECT_EQ(shownText(), QString());
  EXPECT_FALSE(view->sendButton()->isEnabled()) << "nothing left to send";

  // The send control sends too; only spaces send nothing.
  QTest::keyClicks(view->editor(), QStringLiteral("   "));
  QTest::keyClick(view->editor(), Qt::Key_Return);
  settle();
  EXPECT_EQ(queued, 1);
  QTest::keyClicks(view->editor(), QStringLiteral("again"));
  click(view->sendButton());
  ASSERT_TRUE(spinUntil([&] { return queued == 2; }));
}

TEST_F(ComposerViewTest, SuggestionsFromTheKeyboard) {
  show(inputs());
  QTest::keyClicks(view->editor(), QStringLiteral("hi @"));
  settle();
  EXPECT_EQ(suggestions().size(), 8);
  EXPECT_EQ(suggestions().first(), QStringLiteral("everyone"));
  QTest::keyClicks(view->editor(), QStringLiteral("bo"));
  settle();
  EXPECT_EQ(suggestions(), QStringList{QStringLiteral("Bob Stone")});
  // Enter takes the person instead of sending.
  QTest::keyClick(view->editor(), Qt::Key_Return);
  settle();
  EXPECT_EQ(shownText(), QStringLiteral("hi @Bob Stone "));
  EXPECT_EQ(composer->draft()->picked(), QList<qint64>{3});
  EXPECT_TRUE(suggestions().isEmpty());
  EXPECT_EQ(queued, 0);
  // Backspace twice: the space, then the whole mention.
  QTest::keyClick(view->editor(), Qt::Key_Backspace);
  QTest::keyClick(view->editor(), Qt::Key_Backspace);
  EXPECT_EQ(shownText(), QStringLiteral("hi "));
  EXPECT_EQ(composer->draft()->text(), QStringLiteral("hi "));
  // Escape closes the list; the next keystroke opens it again.
  QTest::keyClicks(view->editor(), QStringLiteral("@a"));
  settle();
  ASSERT_FALSE(suggestions().isEmpty());
  QTest::keyClick(view->editor(), Qt::Key_Escape);
  settle();
  EXPECT_TRUE(suggestions().isEmpty());
  QTest::keyClicks(view->editor(), QStringLiteral("n"));
  settle();
  EXPECT_EQ(suggestions(), (QStringList{QStringLiteral("Ann Lee"), QStringLiteral("Dan Brown"),
                                        QStringLiteral("Frank Ng"), QStringLiteral("Joanna Kerr")}));
}

TEST_F(ComposerViewTest, EditBarSaveAndEscape) {
  show(inputs());
  QTest::keyClicks(view->editor(), QStringLiteral("unsent"));
  QCborMap message;
  message[QStringLiteral("id")] = 8;
  message[QStringLiteral("body")] = QStringLiteral("old text");
  ComposerInputs in = inputs();
  in.editing = message;
  composer->setInputs(in);
  settle();
  ASSERT_NE(find<QWidget>(QStringLiteral("composer-edit-bar")), nullptr);
  EXPECT_EQ(shownText(), QStringLiteral("old text"));
  EXPECT_TRUE(toolActions().isEmpty()) << "no tools while editing";

  const QString path = QStringLiteral("/api/v1/chat/messages/8");
  server.script("PATCH", path, workspace::Reply::error(409, QStringLiteral("Edited elsewhere.")));
  QTest::keyClicks(view->editor(), QStringLiteral("!"));
  QTest::keyClick(view->editor(), Qt::Key_Return);
  ASSERT_TRUE(spinUntil([&] { return requests("PATCH", path) == 1 && !composer->busy(); }));
  settle();
  auto* error = find<ui::Notice>(QStringLiteral("composer-error"));
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->shownText(), QStringLiteral("Edited elsewhere."));
  EXPECT_EQ(server.journal("PATCH", path).first().json().value(QStringLiteral("body")).toString(),
            QStringLiteral("old text!"));

  // Escape cancels; the pane then ends editing and the unsent text returns.
  composer->setCallbacks({.onCancelEdit = [&] {
    ComposerInputs plain = inputs();
    composer->setInputs(plain);
  }});
  QTest::keyClick(view->editor(), Qt::Key_Escape);
  settle();
  EXPECT_EQ(find<QWidget>(QStringLiteral("composer-edit-bar")), nullptr);
  EXPECT_EQ(shownText(), QStringLiteral("unsent"));
  EXPECT_EQ(find<ui::Notice>(QStringLiteral("composer-error")), nullptr);
}

TEST_F(ComposerViewTest, ScheduleThroughTheDialogAndPickers) {
  show(inputs());
  QTest::keyClicks(view->editor(), QStringLiteral("see you"));
  const QString path = QStringLiteral("/api/v1/chat/conversations/12/scheduled");
  // A custom moment in the past is refused.
  pickers.date = clock.now().toLocalTime().date();
  pickers.time = clock.now().toLocalTime().addSecs(-3600).time();
  chooseTool(QStringLiteral("schedule"));
  settle();
  ASSERT_NE(find<QWidget>(QStringLiteral("composer-schedule-dialog")), nullptr);
  click(find<ui::KitButton>(QStringLiteral("composer-schedule-option-3")));
  settle();
  EXPECT_EQ(pickers.dateAsked, clock.now().toLocalTime().date());
  EXPECT_EQ(composer->error(), ComposerState::kFutureOnly);
  auto* error = find<ui::Notice>(QStringLiteral("composer-error"));
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->shownText(), i18n::text(ComposerState::kFutureOnly));

  // In two hours, from the send control's secondary action.
  server.script("POST", path, workspace::Reply::json(QJsonObject{{QStringLiteral("id"), 1}}));
  QContextMenuEvent menu(QContextMenuEvent::Mouse, view->sendButton()->rect().center());
  QApplication::sendEvent(view->sendButton(), &menu);
  settle();
  click(find<ui::KitButton>(QStringLiteral("composer-schedule-option-1")));
  ASSERT_TRUE(spinUntil([&] { return sent == 1; }));
  settle();
  EXPECT_EQ(server.journal("POST", path).first().json().value(QStringLiteral("scheduled_at")).toString(),
            clock.now().addSecs(7200).toUTC().toString(Qt::ISODateWithMs));
  EXPECT_EQ(shownText(), QString());
  ui::MessageBar* bar = ui::MessageBar::current(view);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(find<ui::Notice>(QStringLiteral("composer-error")), nullptr);
}

TEST_F(ComposerViewTest, SuggestionKeysWrapAndEscapeTwice) {
  show(inputs());
  QTest::keyClicks(view->editor(), QStringLiteral("@ann"));
  settle();
  ASSERT_EQ(suggestions(), (QStringList{QStringLiteral("Ann Lee"), QStringLiteral("Joanna Kerr")}));
  // The list: 4 above the input, as wide as it, never taller than 240, and
  // the field keeps the focus.
  ui::KivoPopoverList* list = view->field()->suggestions();
  ASSERT_NE(list, nullptr);
  const QPoint input = view->field()->input()->mapTo(&window, QPoint(0, 0));
  EXPECT_EQ(list->geometry().bottom() + 1, input.y() - 4);
  EXPECT_EQ(list->geometry().left(), input.x());
  EXPECT_EQ(list->width(), view->field()->input()->width());
  EXPECT_LE(list->height(), 240);
  EXPECT_TRUE(view->editor()->hasFocus());

  // Arrow Up from the first entry wraps to the last, Down wraps back.
  key(Qt::Key_Up);
  EXPECT_EQ(composer->highlighted(), 1);
  EXPECT_EQ(list->params().activeIndex, 1) << "the list shows the composer's highlighted row";
  key(Qt::Key_Down);
  EXPECT_EQ(composer->highlighted(), 0);
  key(Qt::Key_Down);
  // Tab chooses the highlighted person instead of moving the focus.
  key(Qt::Key_Tab);
  settle();
  EXPECT_EQ(shownText(), QStringLiteral("@Joanna Kerr "));
  EXPECT_TRUE(view->editor()->hasFocus());
  EXPECT_EQ(queued, 0);

  // While editing: the first Escape closes the list, the second cancels the edit.
  QCborMap message;
  message[QStringLiteral("id")] = 8;
  message[QStringLiteral("body")] = QStringLiteral("old");
  ComposerInputs in = inputs();
  in.editing = message;
  composer->setInputs(in);
  settle();
  QTest::keyClicks(view->editor(), QStringLiteral(" @bo"));
  settle();
  ASSERT_EQ(suggestions(), QStringList{QStringLiteral("Bob Stone")});
  key(Qt::Key_Escape);
  settle();
  EXPECT_TRUE(suggestions().isEmpty());
  EXPECT_EQ(cancelled, 0);
  key(Qt::Key_Escape);
  EXPECT_EQ(cancelled, 1);
}

TEST_F(ComposerViewTest, ArrowUpEditsTheLastMessageOnlyInAnEmptyComposer) {
  ComposerInputs in = inputs();
  show(in);
  int editLast = 0;
  ComposerCallbacks cb = composer->callbacks();
  cb.onEditLast = [&] { ++editLast; };
  composer->setCallbacks(cb);
  struct Case {
    const char* name;
    QString text;
    bool attachment;
    Qt::KeyboardModifiers mods;
    int expected;
  };
  const QList<Case> cases = {
      {"empty", {}, false, {}, 1},
      {"a single space", QStringLiteral(" "), false, {}, 0},
      {"an attachment", {}, true, {}, 0},
      {"Shift held", {}, false, Qt::ShiftModifier, 0},
      {"Alt held", {}, false, Qt::AltModifier, 0},
      {"Control held", {}, false, Qt::ControlModifier, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editLast = 0;
    composer->draft()->setText(c.text);
    composer->draft()->setAttachments(c.attachment ? QList<QCborMap>{QCborMap{{QStringLiteral("id"), 5}}}
                                                   : QList<QCborMap>{});
    settle();
    key(Qt::Key_Up, c.mods);
    EXPECT_EQ(editLast, c.expected);
  }
  // Without the pane's callback the key is the field's.
  composer->setCallbacks({});
  composer->draft()->setAttachments({});
  composer->draft()->setText({});
  key(Qt::Key_Up);
  EXPECT_EQ(editLast, 0);
}

TEST_F(ComposerViewTest, FormattingAndPasteKeysTakeControlOrMeta) {
  show(inputs());
  int pastes = 0;
  ComposerTools tools;
  tools.paste = [&] { ++pastes; };
  composer->setTools(tools);
  struct Case {
    Qt::KeyboardModifier mod;
    const char* name;
  };
  for (const Case& c : {Case{Qt::ControlModifier, "Control"}, Case{Qt::MetaModifier, "Meta"}}) {
    SCOPED_TRACE(c.name);
    composer->draft()->setText({});
    settle();
    pastes = 0;
    QTest::keyClicks(view->editor(), QStringLiteral("note"));
    // The word selected: B wraps it in "**", then I in "_" inside.
    view->editor()->selectAll();
    key(Qt::Key_B, c.mod);
    EXPECT_EQ(shownText(), QStringLiteral("**note**"));
    EXPECT_EQ(view->editor()->textCursor().selectedText(), QStringLiteral("note"));
    key(Qt::Key_I, c.mod);
    EXPECT_EQ(shownText(), QStringLiteral("**_note_**"));
    EXPECT_EQ(composer->draft()->text(), QStringLiteral("**_note_**"));
    // V pastes through the composer, not through the field.
    key(Qt::Key_V, c.mod);
    EXPECT_EQ(pastes, 1);
    EXPECT_EQ(shownText(), QStringLiteral("**_note_**"));
  }
  // Shift+Enter breaks the line; Enter sends the formatted text.
  key(Qt::Key_End);
  key(Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(view->editor(), QStringLiteral("x"));
  EXPECT_EQ(shownText(), QStringLiteral("**_note_**\nx"));
  key(Qt::Key_Return);
  ASSERT_TRUE(spinUntil([&] { return queued == 1; }));
}

TEST_F(ComposerViewTest, FormattingToolbarAndToolsMenu) {
  show(inputs());
  auto* toggle = find<ComposerControlProbe>(QStringLiteral("composer-format-toggle"));
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(find<QWidget>(QStringLiteral("composer-formatting-toolbar")), nullptr);
  click(toggle);
  settle();
  ASSERT_NE(find<QWidget>(QStringLiteral("composer-formatting-toolbar")), nullptr);
  EXPECT_TRUE(toggle->params().selected);
  EXPECT_TRUE(view->editor()->hasFocus()) << "the toolbar's controls leave the focus in the field";

  QTest::keyClicks(view->editor(), QStringLiteral("one"));
  key(Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(view->editor(), QStringLiteral("two"));
  view->editor()->selectAll();
  click(find<QWidget>(QStringLiteral("composer-format-quote")));
  EXPECT_EQ(shownText(), QStringLiteral("> one\n> two"));
  composer->draft()->setText(QStringLiteral("ls"));
  settle();
  view->editor()->selectAll();
  click(find<QWidget>(QStringLiteral("composer-format-block")));
  EXPECT_EQ(shownText(), QStringLiteral("```\nls\n```"));
  click(toggle);
  settle();
  EXPECT_EQ(find<QWidget>(QStringLiteral("composer-formatting-toolbar")), nullptr);

  // Entries follow the hooks given; must-read shows its chip, whose delete clears it.
  EXPECT_EQ(toolActions(), (QStringList{QStringLiteral("emoji"), QStringLiteral("urgent"), QStringLiteral("schedule")}));
  int attached = 0;
  ComposerTools tools;
  tools.attach = [&] { ++attached; };
  tools.pickEmoji = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("🎉"); };
  tools.createPoll = [](qint64) -> QCoro::Task<bool> { co_return true; };
  composer->setTools(tools);
  EXPECT_EQ(toolActions(), (QStringList{QStringLiteral("file"), QStringLiteral("emoji"), QStringLiteral("urgent"),
                                        QStringLiteral("schedule"), QStringLiteral("poll")}));
  chooseTool(QStringLiteral("file"));
  EXPECT_EQ(attached, 1);
  composer->draft()->setText(QStringLiteral("go "));
  settle();
  chooseTool(QStringLiteral("emoji"));
  settle();
  EXPECT_EQ(shownText(), QStringLiteral("go 🎉"));
  EXPECT_EQ(view->editor()->textCursor().position(), shownText().size());
  chooseTool(QStringLiteral("poll"));
  settle();
  EXPECT_EQ(sent, 1);
  chooseTool(QStringLiteral("urgent"));
  settle();
  EXPECT_TRUE(composer->draft()->urgent());
  ASSERT_NE(find<QWidget>(QStringLiteral("composer-must-read")), nullptr);
  click(find<QWidget>(QStringLiteral("composer-must-read-clear")));
  settle();
  EXPECT_FALSE(composer->draft()->urgent());
  EXPECT_EQ(find<QWidget>(QStringLiteral("composer-must-read")), nullptr);
}

TEST_F(ComposerViewTest, ThreadAndReadOnlyPanes) {
  ComposerInputs thread = inputs();
  thread.parentId = 40;
  thread.title.clear();
  show(thread);
  ComposerTools tools;
  tools.mediaAction = [](QString) -> QCoro::Task<> { co_return; };
  tools.createPoll = [](qint64) -> QCoro::Task<bool> { co_return false; };
  composer->setTools(tools);
  settle();
  EXPECT_EQ(find<QWidget>(QStringLiteral("composer-sticker")), nullptr);
  EXPECT_NE(find<QWidget>(QStringLiteral("composer-voice")), nullptr);
  EXPECT_EQ(toolActions(), QStringList{QStringLiteral("emoji")});
  auto* alsoSend = find<QCheckBox>(QStringLiteral("composer-also-send"));
  ASSERT_NE(alsoSend, nullptr);
  EXPECT_EQ(alsoSend->text(), i18n::text(QStringLiteral("chat.alsoSend")));
  click(alsoSend);
  EXPECT_TRUE(composer->draft()->broadcast());
  EXPECT_EQ(view->field()->params().hintText, i18n::text(QStringLiteral("chat.replyPlaceholder")));

  ComposerInputs readOnly = inputs();
  readOnly.canPost = false;
  composer->setInputs(readOnly);
  settle();
  auto* line = find<ui::Label>(QStringLiteral("composer-read-only"));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), i18n::text(QStringLiteral("chat.readOnly")));
  ASSERT_NE(find<QWidget>(QStringLiteral("desktop-composer")), nullptr) << "the box stays";
  EXPECT_FALSE(view->editor()->isEnabled());
  for (const char* name : {"composer-tools", "composer-format-toggle", "composer-mention", "composer-sticker",
                           "composer-voice", "composer-send"})
    EXPECT_FALSE(find<QWidget>(QString::fromLatin1(name))->isEnabled()) << name;
}

TEST_F(ComposerViewTest, FieldStaysEditableDuringASendNotDuringASchedule) {
  show(inputs());
  holdDeliveries();
  // Each redraw while busy: was the field enabled?
  QList<std::pair<bool, bool>> busyLooks;  // (sending a message, field enabled)
  QObject::connect(composer.get(), &ComposerState::changed, view, [&] {
    if (composer->busy()) busyLooks.append({composer->sendingMessage(), view->editor()->isEnabled()});
  });
  QTest::keyClicks(view->editor(), QStringLiteral("hello"));
  key(Qt::Key_Return);
  ASSERT_TRUE(spinUntil([&] { return queued == 1 && !composer->busy(); }));
  ASSERT_FALSE(busyLooks.isEmpty());
  for (const auto& look : busyLooks) EXPECT_TRUE(look.first && look.second);

  busyLooks.clear();
  QTest::keyClicks(view->editor(), QStringLiteral("later"));
  const QString path = QStringLiteral("/api/v1/chat/conversations/12/scheduled");
  server.script("POST", path, workspace::Reply::json(QJsonObject{{QStringLiteral("id"), 1}}));
  // A long press on the send control schedules instead of sending.
  QTest::mousePress(view->sendButton(), Qt::LeftButton, {}, view->sendButton()->rect().center());
  clock.advance(features::ComposerSendButton::kLongPress);
  QTest::mouseRelease(view->sendButton(), Qt::LeftButton, {}, view->sendButton()->rect().center());
  settle();
  click(find<ui::KitButton>(QStringLiteral("composer-schedule-option-0")));
  ASSERT_TRUE(spinUntil([&] { return sent == 1 && !composer->busy(); }));
  EXPECT_EQ(queued, 1) << "the long press sent nothing";
  ASSERT_FALSE(busyLooks.isEmpty());
  for (const auto& look : busyLooks) EXPECT_TRUE(!look.first && !look.second);
}

TEST_F(ComposerViewTest, ControlsAreOneSquareSizeAtEveryTextScale) {
  struct Case {
    double scale;
    int side;
  };
  for (const Case& c : {Case{1.0, 36}, Case{1.15, 37}, Case{1.3, 40}, Case{1.5, 44}, Case{2.0, 53}})
    EXPECT_EQ(features::composerControlSize(c.scale), c.side) << c.scale;
  ComposerTools tools;
  tools.mediaAction = [](QString) -> QCoro::Task<> { co_return; };
  show(inputs());
  composer->setTools(tools);
  ui::LayoutEnvironment::instance()->setTextScale(1.5);
  settle();
  // The new scale reaches the widgets through posted events and a relayout.
  EXPECT_TRUE(spinUntil([&] { return view->sendButton()->width() == 44 && view->field()->input()->height() >= 44; }));
  for (const char* name : {"composer-tools", "composer-format-toggle", "composer-mention", "composer-sticker",
                           "composer-voice", "composer-send"}) {
    QWidget* w = find<QWidget>(QString::fromLatin1(name));
    ASSERT_NE(w, nullptr) << name;
    EXPECT_EQ(w->size(), QSize(44, 44)) << name;
  }
  ui::LayoutEnvironment::instance()->setTextScale(1.0);
  settle();
  EXPECT_TRUE(spinUntil([&] { return view->sendButton()->size() == QSize(36, 36); }));
  // The send control tells what it does.
  EXPECT_EQ(view->sendButton()->toolTip(), i18n::text(QStringLiteral("chat.sendMessage")));
}

TEST_F(ComposerViewTest, DISABLED_Screenshots) {
  const double scale = qEnvironmentVariable("KIVO_SHOT_SCALE", QStringLiteral("1")).toDouble();
  ui::LayoutEnvironment::instance()->setTextScale(scale);
  const QString dir = qEnvironmentVariable("KIVO_SHOT_DIR", QStringLiteral("/tmp"));
  const QString suffix = scale == 1.0 ? QStringLiteral("-1.0") : QStringLiteral("-1.5");
  const auto save = [&](const QString& name) {
    settle();
    spinUntil([] { return false; }, 200);
    window.grab().save(dir + QStringLiteral("/") + name + suffix + QStringLiteral(".png"));
  };
  ComposerInputs in = inputs();
  in.canManageMembers = true;
  server.script("GET", QStringLiteral("/api/v1/chat/conversations/12/member-candidates"),
                workspace::Reply::json(QJsonObject{
                    {QStringLiteral("users"),
                     QJsonArray{QJsonObject{{QStringLiteral("id"), 90}, {QStringLiteral("name"), QStringLiteral("Anouk Visser")}}}}}),
                10);
  show(in);
  ComposerTools tools;
  tools.attach = [] {};
  tools.mediaAction = [](QString) -> QCoro::Task<> { co_return; };
  tools.createPoll = [](qint64) -> QCoro::Task<bool> { co_return false; };
  composer->setTools(tools);
  save(QStringLiteral("composer-plain"));
  QTest::keyClicks(view->editor(), QStringLiteral("Thanks @Bob"));
  QTest::keyClick(view->editor(), Qt::Key_Return);
  QTest::keyClicks(view->editor(), QStringLiteral("and @an"));
  save(QStringLiteral("composer-suggestions"));
  QTest::keyClick(view->editor(), Qt::Key_Escape);
  view->toolsButton()->openMenu();
  save(QStringLiteral("composer-tools-menu"));
  view->toolsButton()->closeMenu();
  composer->toggleFormatting();
  composer->draft()->setUrgent(true);
  save(QStringLiteral("composer-formatting"));
  composer->draft()->setUrgent(false);
  composer->toggleFormatting();
  QCborMap message;
  message[QStringLiteral("id")] = 8;
  message[QStringLiteral("body")] = QStringLiteral("The plan for Monday is ready @Ann Lee");
  QCborArray people;
  people.append(QCborMap{{QStringLiteral("id"), 2}, {QStringLiteral("name"), QStringLiteral("Ann Lee")}});
  message[QStringLiteral("mention_people")] = people;
  in.editing = message;
  composer->setInputs(in);
  save(QStringLiteral("composer-editing"));
  delete view;
  view = nullptr;
  ComposerInputs thread = inputs();
  thread.parentId = 40;
  thread.title.clear();
  show(thread);
  composer->setTools(tools);
  save(QStringLiteral("composer-thread"));
  thread.canPost = false;
  composer->setInputs(thread);
  save(QStringLiteral("composer-read-only"));
  ui::LayoutEnvironment::instance()->setTextScale(1.0);
}

}  // namespace kivo::test::composer_view_test
