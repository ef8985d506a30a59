// The relation editor against the test workspace: a new and an edited
// warning, a whistleblowing report, validation on save, the server's field
// errors, an uncertain write and its retry, and overlapping employee choices.
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/i18n/translations.h"
#include "features/hr_shared/hr_feedback.h"
#include "features/relation_editor/relation_editor.h"
#include "features/relation_editor/relation_editor_state.h"
#include "ui/kit/combobox.h"
#include "ui/kit/controls.h"
#include "ui/kit/input.h"
#include "ui/kit/label.h"
#include "ui/kit/list_tile.h"
#include "ui/kit/navigator.h"
#include "ui/kit/notices.h"
#include "ui/kit/popover_list.h"
#include "ui/kit/select.h"
#include "ui/kit/text_field.h"
#include "ui/shell/module_placeholder.h"
#include "workspace/demo_relations.h"
#include "../../core/session/session_test_support.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <gtest/gtest.h>

namespace kivo::features {
namespace {

using workspace::DemoRelations;
using workspace::Reply;

QString english(const QString& key, const QCborMap& arguments = {}) {
  return Translations::english()(key, arguments);
}

class RelationEditorTest : public test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    DemoRelations::of(server)->today = QStringLiteral("2026-03-02");
    session = makeSession();
    navigator = std::make_unique<ui::Navigator>();
    navigator->resize(900, 1400);
    navigator->push(new ui::Route(ui::Route::Kind::Page, new QWidget, QStringLiteral("root")));
    navigator->show();
  }
  void TearDown() override {
    navigator.reset();
    session.reset();
  }

  RelationEditor* open(bool warning, std::optional<qint64> id = std::nullopt) {
    auto* editor = new RelationEditor(session.get(), warning, id, nullptr, &clock);
    navigator->push(new ui::Route(ui::Route::Kind::Page, editor, QStringLiteral("editor")));
    EXPECT_TRUE(test::spinUntil([editor] { return !editor->state()->loading(); }));
    return editor;
  }
  template <typename W = QWidget>
  static W* find(RelationEditor* editor, const QString& key) {
    return editor->findChild<W*>(key);
  }
  static ui::KivoInput* input(RelationEditor* editor, const QString& id) {
    return find<ui::KivoInput>(editor, QStringLiteral("relations-") + id);
  }
  static void type(RelationEditor* editor, const QString& id, const QString& text) {
    ui::KivoInput* field = input(editor, id);
    ASSERT_NE(field, nullptr) << qPrintable(id);
    QTest::keyClicks(field->focus(), text);
  }
  // Picks the option labelled `label` of a choice as a tap in its list would.
  static void choose(RelationEditor* editor, const QString& id, const QString& label) {
    auto* box = find(editor, QStringLiteral("relations-field-") + id);
    ASSERT_NE(box, nullptr) << qPrintable(id);
    auto* field = box->findChild<ui::KivoSelectFormField*>();
    ASSERT_NE(field, nullptr);
    ui::KivoCombobox* combo = field->select()->combobox();
    ASSERT_TRUE(combo->isEnabledControl()) << qPrintable(id);
    combo->showPopover();
    const ui::KivoOptionList& options = combo->params().options;
    for (qsizetype i = 0; i < options.size(); ++i) {
      if (options.at(i).label == label) {
        combo->popover()->pickRow(int(i));
        return;
      }
    }
    FAIL() << "no option " << qPrintable(label) << " for " << qPrintable(id);
  }
  static QString chosenLabel(RelationEditor* editor, const QString& id) {
    auto* field = find(editor, QStringLiteral("relations-field-") + id)->findChild<ui::KivoSelectFormField*>();
    return field->select()->combobox()->params().selectedLabel;
  }
  static QString errorOf(RelationEditor* editor, const QString& id) {
    auto* line = find<ui::Label>(editor, QStringLiteral("relations-error-") + id);
    return line ? line->fullText() : QString();
  }
  void save(RelationEditor* editor) {
    auto* button = find<ui::KitButton>(editor, QStringLiteral("relations-save"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
  }
  QCborMap lastBody(const QByteArray& method, const QString& path) {
    const QList<workspace::Request> sent = server.journal(method, path);
    if (sent.isEmpty()) return {};
    return json::decode(sent.last().body)->toMap();
  }
  // Fills what a new warning needs besides the employee and the type.
  void fillWarningTexts(RelationEditor* editor) {
    type(editor, QStringLiteral("incident_date"), QStringLiteral("2026-02-27"));
    type(editor, QStringLiteral("subject"), QStringLiteral("  Missed safety briefing "));
    type(editor, QStringLiteral("description"), QStringLiteral("Skipped the briefing twice."));
  }

  std::unique_ptr<Session> session;
  std::unique_ptr<ui::Navigator> navigator;
};

TEST_F(RelationEditorTest, ANewWarningIsValidatedOnSaveOnlyThenPostedAndReplacedByItsPage) {
  RelationEditor* editor = open(true);
  ASSERT_NE(editor->form(), nullptr);
  EXPECT_EQ(find<ui::Label>(editor, QStringLiteral("relations-editor-loaded"))->fullText(),
            english(QStringLiteral("hr.warnings.form.new_title")));
  // The issue date comes from the server's today, the signature switch is off.
  EXPECT_EQ(input(editor, QStringLiteral("issued_date"))->params().controller->text(), QStringLiteral("2026-03-02"));
  EXPECT_FALSE(find<ui::KitListTile>(editor, QStringLiteral("relations-requires_legal_signature"))->isChecked());
  EXPECT_EQ(find(editor, QStringLiteral("relations-suggested")), nullptr) << "no employee chosen yet";

  // Typing a malformed date shows nothing until save.
  type(editor, QStringLiteral("valid_until"), QStringLiteral(" 2026-12-31"));
  EXPECT_TRUE(errorOf(editor, QStringLiteral("valid_until")).isEmpty());
  save(editor);
  const QString required = english(QStringLiteral("customers.validate.required"));
  EXPECT_EQ(errorOf(editor, QStringLiteral("user_id")), required);
  EXPECT_EQ(errorOf(editor, QStringLiteral("warning_type_id")), required);
  EXPECT_EQ(errorOf(editor, QStringLiteral("subject")), required);
  EXPECT_TRUE(errorOf(editor, QStringLiteral("warning_category_id")).isEmpty()) << "optional";
  EXPECT_EQ(editor->state()->validationError(QStringLiteral("valid_until")), QStringLiteral("business.validate.leaveDates"))
      << "a leading space fails the date check";
  EXPECT_TRUE(server.journal("POST", QStringLiteral("/api/v1/hr/warnings")).isEmpty());

  choose(editor, QStringLiteral("user_id"), QStringLiteral("Cara Clerk"));
  ASSERT_TRUE(test::spinUntil([editor] { return !editor->state()->loading() && editor->form(); }));
  EXPECT_EQ(server.journal("GET", QStringLiteral("/api/v1/hr/warnings/references")).last().query(QStringLiteral("user_id")),
            QStringLiteral("13"));
  auto* suggested = find<ui::KitButton>(editor, QStringLiteral("relations-suggested"));
  ASSERT_NE(suggested, nullptr);
  EXPECT_EQ(suggested->params().label, english(QStringLiteral("hr.warnings.form.use_suggested")) +
                                           QStringLiteral(" · Verbal warning"));
  QTest::mouseClick(suggested, Qt::LeftButton);
  EXPECT_EQ(chosenLabel(editor, QStringLiteral("warning_type_id")), QStringLiteral("Verbal warning"));
  fillWarningTexts(editor);
  input(editor, QStringLiteral("valid_until"))->params().controller->setText(QString());
  QTest::mouseClick(find<ui::KitListTile>(editor, QStringLiteral("relations-requires_legal_signature")), Qt::LeftButton);
  save(editor);

  ASSERT_TRUE(test::spinUntil([this] { return navigator->current()->name() == QLatin1String("WarningDetail"); }));
  const QCborMap body = lastBody("POST", QStringLiteral("/api/v1/hr/warnings"));
  EXPECT_EQ(body.value(QStringLiteral("user_id")), QCborValue(13));
  EXPECT_EQ(body.value(QStringLiteral("warning_type_id")), QCborValue(1));
  EXPECT_TRUE(body.value(QStringLiteral("warning_category_id")).isNull());
  EXPECT_EQ(body.value(QStringLiteral("subject")), QCborValue(QStringLiteral("Missed safety briefing")));
  EXPECT_TRUE(body.value(QStringLiteral("valid_until")).isNull()) << "an empty optional date is sent as null";
  EXPECT_EQ(body.value(QStringLiteral("requires_legal_signature")), QCborValue(true));
  EXPECT_EQ(body.keys().size(), 11);
  EXPECT_FALSE(server.journal("POST", QStringLiteral("/api/v1/hr/warnings")).last().header("Idempotency-Key").isEmpty());
  auto* detail = qobject_cast<ui::ModulePlaceholder*>(navigator->current()->content());
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->context().id, std::optional<qint64>(601));
  EXPECT_EQ(navigator->routes().size(), 2) << "the detail page replaced the editor";
}

TEST_F(RelationEditorTest, EditingAWarningKeepsItsRetiredCategoryAndClosesAfterThePut) {
  RelationEditor* editor = open(true, 501);
  EXPECT_EQ(find<ui::Label>(editor, QStringLiteral("relations-editor-loaded"))->fullText(),
            english(QStringLiteral("hr.warnings.form.edit_title"), {{QStringLiteral("no"), QStringLiteral("WRN-2026-0007")}}));
  EXPECT_EQ(chosenLabel(editor, QStringLiteral("user_id")), QStringLiteral("Ben Builder"));
  EXPECT_EQ(chosenLabel(editor, QStringLiteral("warning_type_id")), QStringLiteral("Written warning"));
  EXPECT_EQ(chosenLabel(editor, QStringLiteral("warning_category_id")), QStringLiteral("Safety"))
      << "a category the server no longer offers still shows on its warning";
  EXPECT_EQ(input(editor, QStringLiteral("subject"))->params().controller->text(), QStringLiteral("Late arrivals"));
  const auto live = editor->findChildren<ui::Label*>(QStringLiteral("relations-live"));
  ASSERT_EQ(live.size(), 1);
  EXPECT_EQ(live.first()->fullText(), QStringLiteral("WRN-2026-0007 · Late arrivals · 2026-09-30"));

  type(editor, QStringLiteral("consequences"), QStringLiteral("Final warning next time."));
  save(editor);
  ASSERT_TRUE(test::spinUntil([this] { return navigator->routes().size() == 1; }));
  const QCborMap body = lastBody("PUT", QStringLiteral("/api/v1/hr/warnings/501"));
  EXPECT_EQ(body.value(QStringLiteral("warning_category_id")), QCborValue(9));
  EXPECT_EQ(body.value(QStringLiteral("consequences")), QCborValue(QStringLiteral("Final warning next time.")));
  EXPECT_EQ(DemoRelations::of(server)->warnings.value(501).value(QStringLiteral("consequences")).toString(),
            QStringLiteral("Final warning next time."));
}

TEST_F(RelationEditorTest, AWarningThatMayNotBeEditedHasNoSaveButtonAndItsFlagOfOneIsKept) {
  // The server sends the flag as 1: shown on, and sent back as true.
  server.script("GET", QStringLiteral("/api/v1/hr/warnings/502"),
                Reply::json(QJsonObject{{QStringLiteral("warning"),
                                         QJsonObject{{QStringLiteral("id"), 502},
                                                     {QStringLiteral("employee"), QJsonObject{{QStringLiteral("id"), 11}}},
                                                     {QStringLiteral("type_id"), 1},
                                                     {QStringLiteral("requires_legal_signature"), 1}}},
                                        {QStringLiteral("can"), QJsonObject{{QStringLiteral("edit"), false}}}}));
  RelationEditor* editor = open(true, 502);
  ASSERT_NE(editor->form(), nullptr);
  EXPECT_EQ(find(editor, QStringLiteral("relations-save")), nullptr);
  EXPECT_TRUE(find<ui::KitListTile>(editor, QStringLiteral("relations-requires_legal_signature"))->isChecked());
  EXPECT_EQ(editor->state()->body().value(QStringLiteral("requires_legal_signature")), QCborValue(true));
  EXPECT_EQ(find<ui::Label>(editor, QStringLiteral("relations-editor-loaded"))->fullText(),
            english(QStringLiteral("hr.warnings.form.edit_title"), {{QStringLiteral("no"), QStringLiteral("502")}}))
      << "without a number the title shows the id";
}

TEST_F(RelationEditorTest, AReferencesReplyCountsOnlyForTheCurrentEmployeeChoice) {
  RelationEditor* editor = open(true);
  RelationEditorState* state = editor->state();
  // Ben's references (a live warning, a final warning suggested) arrive after Cara's.
  server.script("GET", QStringLiteral("/api/v1/hr/warnings/references"),
                Reply::json(QJsonObject{{QStringLiteral("live"), QJsonArray{QJsonObject{{QStringLiteral("number"), QStringLiteral("W-1")}}}},
                                        {QStringLiteral("suggested_type_id"), 3},
                                        {QStringLiteral("types"), QJsonArray{}}})
                    .withDelay(300));
  // Each choice notifies three times: the value, its read starting, its read ending.
  int changes = 0;
  QObject::connect(state, &HrState::changed, state, [&changes] { ++changes; });
  state->selectEmployee(QStringLiteral("12"));
  state->selectEmployee(QStringLiteral("13"));
  ASSERT_TRUE(test::spinUntil([&] { return changes == 6; })) << "both replies arrived";
  EXPECT_EQ(server.journal("GET", QStringLiteral("/api/v1/hr/warnings/references")).size(), 3);
  EXPECT_EQ(state->choice(QStringLiteral("user_id")), std::optional<QString>(QStringLiteral("13")));
  EXPECT_EQ(JsonValues::number(state->references(), QStringLiteral("suggested_type_id")), 1);
  EXPECT_TRUE(JsonValues::list(state->references(), QStringLiteral("live")).isEmpty());
  EXPECT_FALSE(state->loading());
  EXPECT_FALSE(state->failed());
  state->useSuggested();
  EXPECT_EQ(state->body().value(QStringLiteral("warning_type_id")), QCborValue(1));
}

TEST_F(RelationEditorTest, AnEmployeeSearchAddsChoicesAndAFailedOneOnlyShowsItsError) {
  RelationEditor* editor = open(true);
  RelationEditorState* state = editor->state();
  const int before = state->employees().size();
  server.script("GET", QStringLiteral("/api/v1/hr/warnings/employees"),
                Reply::json(QJsonObject{{QStringLiteral("options"),
                                         QJsonArray{QJsonObject{{QStringLiteral("value"), 12}, {QStringLiteral("label"), QStringLiteral("Ben Builder (site)")}},
                                                    QJsonObject{{QStringLiteral("value"), 77}, {QStringLiteral("label"), QStringLiteral("Zed New")}}}}}));
  QWidget* search = input(editor, QStringLiteral("employee-search"))->focus();
  QTest::keyClicks(search, QStringLiteral("b & z"));
  QTest::keyClick(search, Qt::Key_Return);
  ASSERT_TRUE(test::spinUntil([&] { return state->employees().size() == before + 1; }));
  EXPECT_EQ(server.journal("GET", QStringLiteral("/api/v1/hr/warnings/employees")).last().query(QStringLiteral("q")),
            QStringLiteral("b & z"));
  EXPECT_EQ(state->employees().label(QStringLiteral("12")), QStringLiteral("Ben Builder (site)"));
  EXPECT_EQ(state->employees().entries().at(0).first, QStringLiteral("1")) << "existing choices keep their order";
  choose(editor, QStringLiteral("user_id"), QStringLiteral("Zed New"));

  ASSERT_TRUE(test::spinUntil([&] { return !state->loading() && editor->form(); }));
  server.script("GET", QStringLiteral("/api/v1/hr/warnings/employees"), Reply::error(500, QStringLiteral("Search is down.")));
  state->lookup(QStringLiteral("x"));
  ASSERT_TRUE(test::spinUntil([&] { return !state->error().isEmpty(); }));
  EXPECT_EQ(state->employees().size(), before + 1);
  EXPECT_FALSE(state->blocked());
  auto* feedback = editor->findChild<HrFeedback*>();
  ASSERT_NE(feedback->errorRow(), nullptr);
  EXPECT_EQ(feedback->errorRow()->objectName(), QStringLiteral("hr-error"));
  EXPECT_EQ(chosenLabel(editor, QStringLiteral("user_id")), QStringLiteral("Zed New"));
}

TEST_F(RelationEditorTest, AFailedLoadShowsItsErrorAndARetryThatLoadsAgain) {
  server.script("GET", QStringLiteral("/api/v1/hr/warnings/references"), Reply::error(500, QStringLiteral("Down.")));
  RelationEditor* editor = open(true);
  EXPECT_TRUE(editor->state()->failed());
  EXPECT_EQ(editor->form(), nullptr);
  auto* feedback = editor->findChild<HrFeedback*>();
  ASSERT_NE(feedback->loadRetry(), nullptr);
  QTest::mouseClick(feedback->loadRetry(), Qt::LeftButton);
  ASSERT_TRUE(test::spinUntil([editor] { return editor->form() != nullptr; }));
  EXPECT_FALSE(editor->state()->failed());
  EXPECT_EQ(feedback->loadRetry(), nullptr);
}

class RelationReportTest : public RelationEditorTest {};

TEST_F(RelationReportTest, AGeneralConcernSendsNoSubjectAndTheReporterSeesTheirReport) {
  RelationEditor* editor = open(false);
  EXPECT_EQ(find<ui::Label>(editor, QStringLiteral("relations-editor-loaded"))->fullText(),
            english(QStringLiteral("whistleblowing.report.title")));
  EXPECT_EQ(chosenLabel(editor, QStringLiteral("subject_kind")), english(QStringLiteral("whistleblowing.subject_kind.general")));
  EXPECT_EQ(chosenLabel(editor, QStringLiteral("severity")), english(QStringLiteral("whistleblowing.severity.medium")));
  EXPECT_EQ(input(editor, QStringLiteral("subject_description")), nullptr);
  ASSERT_NE(find(editor, QStringLiteral("relations-is_anonymous")), nullptr);

  choose(editor, QStringLiteral("subject_kind"), english(QStringLiteral("whistleblowing.subject_kind.person")));
  ASSERT_NE(input(editor, QStringLiteral("subject_description")), nullptr);
  EXPECT_TRUE(input(editor, QStringLiteral("subject_description"))->params().label.endsWith(QStringLiteral(" *")));
  type(editor, QStringLiteral("subject_description"), QStringLiteral("My manager"));
  choose(editor, QStringLiteral("subject_kind"), english(QStringLiteral("whistleblowing.subject_kind.general")));
  EXPECT_EQ(input(editor, QStringLiteral("subject_description")), nullptr);
  // The text typed for "A person" waits for that choice to come back.
  choose(editor, QStringLiteral("subject_kind"), english(QStringLiteral("whistleblowing.subject_kind.person")));
  EXPECT_EQ(input(editor, QStringLiteral("subject_description"))->params().controller->text(), QStringLiteral("My manager"));
  choose(editor, QStringLiteral("subject_kind"), english(QStringLiteral("whistleblowing.subject_kind.general")));

  type(editor, QStringLiteral("title"), QStringLiteral("Expense fraud"));
  type(editor, QStringLiteral("description"), QStringLiteral("Receipts are being reused."));
  QTest::mouseClick(find<ui::KitListTile>(editor, QStringLiteral("relations-is_anonymous")), Qt::LeftButton);
  save(editor);
  ASSERT_TRUE(test::spinUntil([this] { return navigator->current()->name() == QLatin1String("ReportDetail"); }));
  const QCborMap body = lastBody("POST", QStringLiteral("/api/v1/me/whistleblowing"));
  EXPECT_TRUE(body.value(QStringLiteral("subject_description")).isNull());
  EXPECT_EQ(body.value(QStringLiteral("subject_kind")), QCborValue(QStringLiteral("general")));
  EXPECT_EQ(body.value(QStringLiteral("severity")), QCborValue(QStringLiteral("medium")));
  EXPECT_TRUE(body.value(QStringLiteral("category_id")).isNull());
  EXPECT_EQ(body.value(QStringLiteral("is_anonymous")), QCborValue(true));
  auto* detail = qobject_cast<ui::ModulePlaceholder*>(navigator->current()->content());
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->context().id, std::optional<qint64>(901));
  EXPECT_EQ(detail->context().area, QStringLiteral("reporting")) << "the reporter's own view";

}

TEST_F(RelationReportTest, WithoutAnonymousReportingThereIsNoSwitchAndNoMember) {
  session = std::make_unique<Session>(
      std::make_unique<ApiClient>(server.baseUrl().toString(), server.issueToken(4), nullptr, &clock),
      test::cborObject(server.meRecord(4)), store, std::nullopt, SessionContext{}, &clock);
  RelationEditor* editor = open(false);
  EXPECT_EQ(find(editor, QStringLiteral("relations-is_anonymous")), nullptr);
  EXPECT_FALSE(editor->state()->body().contains(QStringLiteral("is_anonymous")));
}

TEST_F(RelationReportTest, AFailedWriteKeepsTheFormWithTheServersFieldErrors) {
  RelationEditor* editor = open(false);
  type(editor, QStringLiteral("title"), QStringLiteral("Unsafe ladder"));
  type(editor, QStringLiteral("description"), QStringLiteral("The ladder in store B is broken."));
  server.script("POST", QStringLiteral("/api/v1/me/whistleblowing"),
                Reply::error(422, QStringLiteral("The given data was invalid."), {},
                             QJsonObject{{QStringLiteral("title"), QJsonArray{QStringLiteral("Too short."), QStringLiteral("Be specific.")}},
                                         {QStringLiteral("severity.level"), QJsonArray{QStringLiteral("Pick a level.")}}}));
  save(editor);
  ASSERT_TRUE(test::spinUntil([editor] { return !editor->state()->saving() && !editor->state()->error().isEmpty(); }));
  EXPECT_EQ(errorOf(editor, QStringLiteral("title")), QStringLiteral("Too short.\nBe specific."));
  EXPECT_EQ(errorOf(editor, QStringLiteral("severity")), QStringLiteral("Pick a level."));
  EXPECT_EQ(input(editor, QStringLiteral("title"))->params().controller->text(), QStringLiteral("Unsafe ladder"));
  EXPECT_EQ(editor->findChild<HrFeedback*>()->errorRow()->shownText(), QStringLiteral("The given data was invalid."));
  EXPECT_EQ(navigator->current()->name(), QStringLiteral("editor"));
  EXPECT_TRUE(find<ui::KitButton>(editor, QStringLiteral("relations-save"))->isEnabled()) << "a refused write is certain";
}

TEST_F(RelationReportTest, AnUncertainWriteBlocksTheFormUntilItsRetryGoesOutUnderTheSameKey) {
  RelationEditor* editor = open(false);
  type(editor, QStringLiteral("title"), QStringLiteral("Bullying"));
  type(editor, QStringLiteral("description"), QStringLiteral("Repeated shouting in meetings."));
  server.script("POST", QStringLiteral("/api/v1/me/whistleblowing"), Reply::error(502, QStringLiteral("Bad gateway.")));
  save(editor);
  ASSERT_TRUE(test::spinUntil([editor] { return editor->state()->uncertain() && !editor->state()->saving(); }));
  auto* feedback = editor->findChild<HrFeedback*>();
  ASSERT_NE(feedback->uncertainRow(), nullptr);
  EXPECT_EQ(feedback->uncertainRow()->shownText(), english(QStringLiteral("businessWidgets.uncertain")));
  EXPECT_FALSE(find<ui::KitButton>(editor, QStringLiteral("relations-save"))->isEnabled());
  EXPECT_FALSE(input(editor, QStringLiteral("title"))->isEnabled() && input(editor, QStringLiteral("title"))->params().enabled);
  ASSERT_NE(feedback->writeRetry(), nullptr);
  QTest::mouseClick(feedback->writeRetry(), Qt::LeftButton);
  ASSERT_TRUE(test::spinUntil([this] { return navigator->current()->name() == QLatin1String("ReportDetail"); }));
  const QList<workspace::Request> posts = server.journal("POST", QStringLiteral("/api/v1/me/whistleblowing"));
  ASSERT_EQ(posts.size(), 2);
  EXPECT_EQ(posts[0].header("Idempotency-Key"), posts[1].header("Idempotency-Key"));
  EXPECT_EQ(posts[0].body, posts[1].body);
  EXPECT_EQ(DemoRelations::of(server)->reports.size(), 1);
}

}  // namespace
}  // namespace kivo::features
