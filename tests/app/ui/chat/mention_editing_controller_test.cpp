#include "../kit_test_support.h"
#include "ui/chat/mention_editing_controller.h"

#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

namespace kivo::ui::test {
namespace {

// The stretches of the first line drawn as mentions (weight 600).
QStringList highlighted(QPlainTextEdit& editor) {
  QStringList out;
  const QTextBlock block = editor.document()->firstBlock();
  for (const QTextLayout::FormatRange& range : block.layout()->formats())
    if (range.format.fontWeight() == QFont::DemiBold) out << block.text().mid(range.start, range.length);
  return out;
}

class MentionEditingControllerTest : public KitTest {};

TEST_F(MentionEditingControllerTest, HighlightsPickedMentionsOnly) {
  QPlainTextEdit editor;
  QStringList picked{QStringLiteral("Bo"), QString(), QStringLiteral("Bo")};
  MentionEditingController controller(&editor, [&picked] { return picked; });
  editor.setPlainText(QStringLiteral("@Bo, @bo @Bob x@Bo"));
  EXPECT_EQ(highlighted(editor), (QStringList{QStringLiteral("@Bo"), QStringLiteral("@bo")}));
  const QTextBlock block = editor.document()->firstBlock();
  EXPECT_EQ(block.layout()->formats().first().format.foreground().color(), Theme::of(&editor).scheme.primary);

  picked.clear();
  controller.refresh();
  EXPECT_TRUE(highlighted(editor).isEmpty());
}

TEST_F(MentionEditingControllerTest, NoHighlightWhileComposing) {
  QPlainTextEdit editor;
  MentionEditingController controller(&editor, [] { return QStringList{QStringLiteral("Bo")}; });
  editor.setPlainText(QStringLiteral("@Bo "));
  editor.moveCursor(QTextCursor::End);
  ASSERT_EQ(highlighted(editor).size(), 1);

  QInputMethodEvent preedit(QStringLiteral("ka"), {});
  QApplication::sendEvent(&editor, &preedit);
  QApplication::processEvents();
  EXPECT_TRUE(controller.composing());
  EXPECT_FALSE(MentionEditingController::valueOf(&editor).composing.isEmpty());
  EXPECT_TRUE(highlighted(editor).isEmpty());

  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("か"));
  QApplication::sendEvent(&editor, &commit);
  QApplication::processEvents();
  EXPECT_FALSE(controller.composing());
  EXPECT_EQ(editor.toPlainText(), QStringLiteral("@Bo か"));
  EXPECT_EQ(highlighted(editor), QStringList{QStringLiteral("@Bo")});
}

TEST_F(MentionEditingControllerTest, BackspaceInsideAMentionDeletesItWhole) {
  QPlainTextEdit editor;
  MentionEditingController controller(&editor, [] { return QStringList{QStringLiteral("Ann Lee")}; });
  controller.setAtomicDeletion(true);
  editor.show();
  editor.setFocus();
  QTest::keyClicks(&editor, QStringLiteral("hi @Ann Lee!"));
  QTest::keyClick(&editor, Qt::Key_Left);
  QTest::keyClick(&editor, Qt::Key_Backspace);
  EXPECT_EQ(editor.toPlainText(), QStringLiteral("hi !"));
  EXPECT_EQ(editor.textCursor().position(), 3);

  // Delete at the "@" takes the mention too; deleting just after one is an
  // ordinary edit.
  QTest::keyClicks(&editor, QStringLiteral("@Ann Lee"));
  for (int i = 0; i < 8; ++i) QTest::keyClick(&editor, Qt::Key_Left);
  QTest::keyClick(&editor, Qt::Key_Delete);
  EXPECT_EQ(editor.toPlainText(), QStringLiteral("hi !"));
  QTest::keyClicks(&editor, QStringLiteral("@Ann Lee"));
  QTest::keyClick(&editor, Qt::Key_Delete);
  EXPECT_EQ(editor.toPlainText(), QStringLiteral("hi @Ann Lee"));
}

}  // namespace
}  // namespace kivo::ui::test
