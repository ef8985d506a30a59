// What an office screen shows of its writes, driven as a user would: the
// feedback rows over a real write to the test workspace server, the confirm
// dialog answered with the mouse, and the flash leaving on the clock.
#include "ui/shell/office_feedback.h"

#include "app/core/session/session_test_support.h"
#include "core/business/office_writes.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "ui/kit/loading.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/modal.h"
#include "ui/kit/navigator.h"
#include "ui/kit/notices.h"
#include "ui/kit/overlay_layer.h"
#include "ui/theme/theme.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QJsonObject>
#include <QTest>
#include <QVBoxLayout>

namespace kivo::ui {
namespace {

using namespace std::chrono_literals;
using workspace::Reply;

QString english(const char* key) {
  return Translations::english()(QString::fromLatin1(key));
}

void click(QWidget* w) {
  ASSERT_NE(w, nullptr);
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

class OfficeFeedbackTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Desktop);
    LayoutEnvironment::instance()->setTextScale(1.0);
    ThemeController::instance()->setThemeMode(ThemeMode::Light);
    for (const char* method : {"POST", "DELETE"}) {
      server.route(
          QByteArray(method), QStringLiteral("/api/v1/commerce/devices/{id}"),
          [](const workspace::Request& r) {
            return Reply::json(200, QJsonObject{{QStringLiteral("id"), r.paramInt(QStringLiteral("id"))}});
          });
    }
    session = makeSession();

    window.resize(800, 600);
    host = new MessageBarHost(&window);
    host->setGeometry(window.rect());
    nav = new Navigator(host);
    nav->setGeometry(host->rect());
    screen = new QWidget;
    auto* column = new QVBoxLayout(screen);
    writes = createOfficeWrites(session.get(), screen, &clock);
    feedback = new OfficeFeedback(writes, nullptr, &clock);
    column->addWidget(feedback);
    // The screen's own actions, disabled while a write runs.
    save = new KitButton(QStringLiteral("common.save"), KitButton::Variant::Filled);
    remove = new KitButton(QStringLiteral("common.delete"), KitButton::Variant::Outlined);
    column->addWidget(save);
    column->addWidget(remove);
    column->addStretch();
    QObject::connect(save, &QAbstractButton::clicked, [this] {
      running.push_back(writes->send(QStringLiteral("commerce/devices/3"), {QStringLiteral("POST"), {}}));
    });
    QObject::connect(remove, &QAbstractButton::clicked, [this] {
      running.push_back(writes->send(QStringLiteral("commerce/devices/3"), {QStringLiteral("DELETE"), {}}));
    });
    QObject::connect(writes, &OfficeWrites::changed, screen, [this] {
      save->setEnabled(!writes->busy());
      remove->setEnabled(!writes->busy());
    });
    nav->push(new Route(Route::Kind::Page, screen, QStringLiteral("devices")));
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
  }

  int devicesRequests() const { return int(server.journal().size()) - otherRequests(); }
  int otherRequests() const {
    int n = 0;
    for (const auto& r : server.journal())
      if (!r.path.startsWith(QLatin1String("/api/v1/commerce/"))) ++n;
    return n;
  }
  bool settled() {
    return kivo::test::spinUntil([this] { return !writes->busy(); });
  }
  void layOut() {
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
  }

  std::unique_ptr<Session> session;
  QWidget window;
  MessageBarHost* host = nullptr;
  Navigator* nav = nullptr;
  QWidget* screen = nullptr;
  OfficeWrites* writes = nullptr;
  OfficeFeedback* feedback = nullptr;
  KitButton* save = nullptr;
  KitButton* remove = nullptr;
  std::vector<QCoro::Task<std::optional<QCborMap>>> running;
};

TEST_F(OfficeFeedbackTest, RowsFollowTheWriteFromBusyToUncertainToDone) {
  EXPECT_TRUE(feedback->isHidden()) << "an idle screen shows no rows and takes no room";

  server.script("POST", QStringLiteral("/api/v1/commerce/devices/3"),
                Reply::error(503, QStringLiteral("The register is busy.")).withDelay(150));
  click(save);
  ASSERT_NE(feedback->busyBar(), nullptr);
  EXPECT_FALSE(feedback->isHidden());
  EXPECT_FALSE(save->isEnabled());
  clock.advance(249ms);
  EXPECT_FALSE(feedback->busyBar()->isShown()) << "a short write shows no bar";
  clock.advance(1ms);
  EXPECT_TRUE(feedback->busyBar()->isShown());
  ASSERT_TRUE(settled());
  layOut();

  EXPECT_EQ(feedback->busyBar(), nullptr);
  EXPECT_TRUE(save->isEnabled());
  auto* error = feedback->findChild<Notice*>(QStringLiteral("office-error"));
  auto* note = feedback->findChild<Notice*>(QStringLiteral("office-uncertain"));
  ASSERT_NE(error, nullptr);
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(error->isVisible());
  EXPECT_EQ(error->shownText(), QStringLiteral("The register is busy."));
  EXPECT_EQ(error->params().tone, NoticeTone::error);
  EXPECT_EQ(note->shownText(), english("businessWidgets.uncertain"));
  EXPECT_LT(error->geometry().bottom(), note->geometry().top());
  const QString key = QString::fromLatin1(
      server.journal(QByteArrayLiteral("POST"), QStringLiteral("/api/v1/commerce/devices/3"))
          .value(0)
          .header("Idempotency-Key"));

  // Another action meanwhile is refused before anything is sent.
  click(remove);
  ASSERT_TRUE(settled());
  EXPECT_EQ(devicesRequests(), 1);
  EXPECT_EQ(feedback->errorRow()->shownText(), english("business.validate.retryFirst"));
  EXPECT_NE(feedback->uncertainRow(), nullptr);

  // The same action again goes out under the same key and clears both rows.
  click(save);
  ASSERT_TRUE(settled());
  const auto posts = server.journal(QByteArrayLiteral("POST"), QStringLiteral("/api/v1/commerce/devices/3"));
  ASSERT_EQ(posts.size(), 2);
  EXPECT_EQ(QString::fromLatin1(posts[1].header("Idempotency-Key")), key);
  EXPECT_EQ(feedback->errorRow(), nullptr);
  EXPECT_EQ(feedback->uncertainRow(), nullptr);
  EXPECT_TRUE(feedback->isHidden());
}

TEST_F(OfficeFeedbackTest, ACertainFailureShowsItsTextAlone) {
  server.script("DELETE", QStringLiteral("/api/v1/commerce/devices/3"),
                Reply::error(422, QStringLiteral("The device is still assigned.")));
  click(remove);
  ASSERT_TRUE(settled());
  ASSERT_NE(feedback->errorRow(), nullptr);
  EXPECT_EQ(feedback->errorRow()->shownText(), QStringLiteral("The device is still assigned."));
  EXPECT_EQ(feedback->uncertainRow(), nullptr);
  EXPECT_EQ(feedback->errorRow()->params().margin, QMargins(0, 8, 0, 8));
}

QCoro::Task<void> answerInto(OfficeWrites* writes, QString message, QString label,
                             std::optional<bool>* answer) {
  *answer = co_await writes->confirm(message, {label});
}

TEST_F(OfficeFeedbackTest, TheConfirmDialogAnswersTrueOnlyForItsConfirmingButton) {
  enum class Answer { ok, cancel, barrier, escape };
  const struct {
    const char* name;
    const char* label;
    Answer action;
    bool confirmed;
  } cases[] = {
      {"confirm with the action's label", "Delete", Answer::ok, true},
      {"confirm with the default label", "", Answer::ok, true},
      {"cancel", "Delete", Answer::cancel, false},
      {"tap outside", "Delete", Answer::barrier, false},
      {"escape", "", Answer::escape, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<bool> answer;
    const QString message = QStringLiteral("Remove the device from this store?");
    auto task = answerInto(writes, message, QString::fromUtf8(c.label), &answer);
    QApplication::processEvents();
    auto* modal = window.findChild<KivoModal*>();
    ASSERT_NE(modal, nullptr);
    auto* ok = modal->findChild<KitButton*>(QStringLiteral("office-confirm-ok"));
    auto* cancel = modal->findChild<KitButton*>(QStringLiteral("office-confirm-cancel"));
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    bool shown = false;
    for (const Label* l : modal->findChildren<Label*>()) shown = shown || l->fullText() == message;
    EXPECT_TRUE(shown);
    EXPECT_EQ(cancel->variant(), KitButton::Variant::Text);
    EXPECT_EQ(cancel->textKey(), QStringLiteral("common.cancel"));
    EXPECT_EQ(ok->variant(), KitButton::Variant::Filled);
    if (*c.label) {
      EXPECT_EQ(ok->params().label, QString::fromUtf8(c.label));
    } else {
      EXPECT_EQ(ok->textKey(), QStringLiteral("common.confirm"));
      EXPECT_EQ(i18n::text(ok->textKey()), QStringLiteral("Confirm"));
    }
    EXPECT_LT(cancel->mapTo(modal, QPoint()).x(), ok->mapTo(modal, QPoint()).x());

    switch (c.action) {
      case Answer::ok:
        click(ok);
        break;
      case Answer::cancel:
        click(cancel);
        break;
      case Answer::barrier:
        QTest::mouseClick(OverlayLayer::of(nav)->barrierOf(modal), Qt::LeftButton, {}, QPoint(3, 3));
        break;
      case Answer::escape:
        QTest::keyClick(ok, Qt::Key_Escape);
        break;
    }
    ASSERT_TRUE(kivo::test::spinUntil([&] { return answer.has_value(); }, 1000));
    EXPECT_EQ(*answer, c.confirmed);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.findChild<KivoModal*>(), nullptr);
  }
}

TEST_F(OfficeFeedbackTest, AFlashReplacesTheOneShownAndLeavesAfterFourSeconds) {
  writes->flash(QStringLiteral("Device saved."));
  const QPointer<MessageBar> first = MessageBar::current(screen);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->text(), QStringLiteral("Device saved."));
  clock.advance(1000ms);

  writes->flash(QStringLiteral("Device removed."));
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull()) << "the first message goes at once";
  MessageBar* second = MessageBar::current(screen);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->text(), QStringLiteral("Device removed."));
  EXPECT_EQ(MessageBar::current(host), second) << "in the screen's host";

  clock.advance(3999ms);
  EXPECT_EQ(MessageBar::current(screen), second);
  clock.advance(1ms);
  EXPECT_EQ(MessageBar::current(screen), nullptr);
}

}  // namespace
}  // namespace kivo::ui
