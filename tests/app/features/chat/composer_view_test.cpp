// The plain composer driven with real key presses and clicks, against the
// test workspace server. DISABLED_Screenshots saves PNGs of it (plain,
// editing, with suggestions) to $KIVO_SHOT_DIR at the scale of
// KIVO_SHOT_SCALE (--gtest_also_run_disabled_tests).
#include "features/chat/composer_view.h"

#include <QApplication>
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
#include "ui/kit/label.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/navigator.h"
#include "ui/kit/popover_list.h"
#include "ui/kit/text_field.h"

namespace kivo::test::composer_view_test {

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
  EXPECT_FALSE(view->scheduleButton()->isVisible());

  const QString path = QStringLiteral("/api/v1/chat/messages/8");
  server.script("PATCH", path, workspace::Reply::error(409, QStringLiteral("Edited elsewhere.")));
  QTest::keyClicks(view->editor(), QStringLiteral("!"));
  QTest::keyClick(view->editor(), Qt::Key_Return);
  ASSERT_TRUE(spinUntil([&] { return requests("PATCH", path) == 1 && !composer->busy(); }));
  settle();
  auto* error = find<ui::Label>(QStringLiteral("composer-error"));
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->text(), QStringLiteral("Edited elsewhere."));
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
  EXPECT_EQ(find<ui::Label>(QStringLiteral("composer-error")), nullptr);
}

TEST_F(ComposerViewTest, ScheduleThroughTheDialogAndPickers) {
  show(inputs());
  QTest::keyClicks(view->editor(), QStringLiteral("see you"));
  const QString path = QStringLiteral("/api/v1/chat/conversations/12/scheduled");
  // A custom moment in the past is refused.
  pickers.date = clock.now().toLocalTime().date();
  pickers.time = clock.now().toLocalTime().addSecs(-3600).time();
  click(view->scheduleButton());
  settle();
  ASSERT_NE(find<QWidget>(QStringLiteral("composer-schedule-dialog")), nullptr);
  click(find<ui::KitButton>(QStringLiteral("composer-schedule-option-3")));
  settle();
  EXPECT_EQ(pickers.dateAsked, clock.now().toLocalTime().date());
  EXPECT_EQ(composer->error(), ComposerState::kFutureOnly);
  auto* error = find<ui::Label>(QStringLiteral("composer-error"));
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->text(), i18n::text(ComposerState::kFutureOnly));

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
  EXPECT_EQ(find<ui::Label>(QStringLiteral("composer-error")), nullptr);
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
  show(in);
  save(QStringLiteral("composer-plain"));
  QTest::keyClicks(view->editor(), QStringLiteral("Thanks @Bob"));
  QTest::keyClick(view->editor(), Qt::Key_Return);
  QTest::keyClicks(view->editor(), QStringLiteral("and @a"));
  save(QStringLiteral("composer-suggestions"));
  QTest::keyClick(view->editor(), Qt::Key_Escape);
  QCborMap message;
  message[QStringLiteral("id")] = 8;
  message[QStringLiteral("body")] = QStringLiteral("The plan for Monday is ready @Ann Lee");
  QCborArray people;
  people.append(QCborMap{{QStringLiteral("id"), 2}, {QStringLiteral("name"), QStringLiteral("Ann Lee")}});
  message[QStringLiteral("mention_people")] = people;
  in.editing = message;
  composer->setInputs(in);
  save(QStringLiteral("composer-editing"));
  ui::LayoutEnvironment::instance()->setTextScale(1.0);
}

}  // namespace kivo::test::composer_view_test
