#include "core/composer_editing/composer_editing.h"

#include <gtest/gtest.h>

namespace kivo {
namespace {

// A value written with "|" for a caret, or "[" and "]" around a selection.
EditingValue at(QString marked) {
  EditingValue value;
  const qsizetype caret = marked.indexOf(QLatin1Char('|'));
  if (caret >= 0) {
    marked.remove(caret, 1);
    value.selection = TextSelection::collapsed(caret);
  } else {
    const qsizetype open = marked.indexOf(QLatin1Char('['));
    const qsizetype close = marked.indexOf(QLatin1Char(']'));
    if (open >= 0 && close > open) {
      marked.remove(close, 1);
      marked.remove(open, 1);
      value.selection = {open, close - 1};
    }
  }
  value.text = marked;
  return value;
}

QString shown(const EditingValue& value) {
  if (!value.selection.valid()) return value.text + QStringLiteral(" (no selection)");
  QString text = value.text;
  if (value.selection.isCollapsed()) return text.insert(value.selection.base, QLatin1Char('|'));
  text.insert(value.selection.end(), QLatin1Char(']'));
  return text.insert(value.selection.start(), QLatin1Char('['));
}

struct FormatCase {
  const char* label;
  QString before;
  QString marker;
  bool block;
  QString after;
};

TEST(ComposerEditingTest, FormatSelection) {
  EditingValue noSelection{QStringLiteral("ab"), {}, {}};
  EXPECT_EQ(shown(composer::formatSelection(noSelection, composer::kBold, false)), QStringLiteral("ab**|**"));

  const QList<FormatCase> cases{
      {"bold around a selection", QStringLiteral("h[ell]o"), composer::kBold, false, QStringLiteral("h**[ell]**o")},
      {"bold at a caret", QStringLiteral("a|b"), composer::kBold, false, QStringLiteral("a**|**b")},
      {"italic", QStringLiteral("[x]"), composer::kItalic, false, QStringLiteral("_[x]_")},
      {"strikethrough", QStringLiteral("[x]"), composer::kStrikethrough, false, QStringLiteral("~~[x]~~")},
      {"inline code", QStringLiteral("[x]"), composer::kInlineCode, false, QStringLiteral("`[x]`")},
      {"quote after a line without a break", QStringLiteral("a\nb|"), composer::kQuote, true,
       QStringLiteral("a\nb\n> |")},
      {"quote at the start of a line", QStringLiteral("a\n|"), composer::kQuote, true, QStringLiteral("a\n> |")},
      {"quote over lines at offset 0", QStringLiteral("[x\ny]"), composer::kQuote, true,
       QStringLiteral("> [x\n>] y")},
      {"code block without the block flag", QStringLiteral("[code]"), composer::kCodeBlock, false,
       QStringLiteral("```\n[code]\n```")},
      {"code block with the block flag after text", QStringLiteral("a [code]"), composer::kCodeBlock, true,
       QStringLiteral("a \n```\n[code]\n```")},
  };
  for (const FormatCase& c : cases)
    EXPECT_EQ(shown(composer::formatSelection(at(c.before), c.marker, c.block)), c.after) << c.label;
}

TEST(ComposerEditingTest, InsertAtSelection) {
  EXPECT_EQ(shown(composer::insertAtSelection(at(QStringLiteral("a[bc]d")), QStringLiteral("X"))),
            QStringLiteral("aX|d"));
  EXPECT_EQ(shown(composer::insertAtSelection(EditingValue{QStringLiteral("ab"), {}, {}}, QStringLiteral("X"))),
            QStringLiteral("abX|"));
  EXPECT_EQ(shown(composer::insertAtSelection(at(QStringLiteral("hi @an|!")), QStringLiteral("@Ann "), 3)),
            QStringLiteral("hi @Ann |!"));
  EditingValue composing = at(QStringLiteral("ab|"));
  composing.composing = {1, 2};
  EXPECT_TRUE(composer::insertAtSelection(composing, QStringLiteral("c")).composing.isEmpty());
}

TEST(ComposerEditingTest, MentionAt) {
  struct Case {
    const char* label;
    QString value;
    std::optional<MentionQuery> expected;
  };
  const QList<Case> cases{
      {"name with a space", QStringLiteral("hi @Ann Le|"), MentionQuery{10, QStringLiteral("ann le"), 3}},
      {"@ alone at the start", QStringLiteral("@|"), MentionQuery{1, QString(), 0}},
      {"after a line break", QStringLiteral("a\n@b|"), MentionQuery{4, QStringLiteral("b"), 2}},
      {"text after the caret does not matter", QStringLiteral("@bo| x"), MentionQuery{3, QStringLiteral("bo"), 0}},
      {"word character before the @", QStringLiteral("mail@an|"), std::nullopt},
      {"line break after the @", QStringLiteral("@an\nx|"), std::nullopt},
      {"line break just before the caret", QStringLiteral("@an\n|"), std::nullopt},
      {"second @", QStringLiteral("@a@b|"), std::nullopt},
      {"50 characters", QStringLiteral("@") + QString(50, QLatin1Char('a')) + QStringLiteral("|"),
       MentionQuery{51, QString(50, QLatin1Char('a')), 0}},
      {"51 characters", QStringLiteral("@") + QString(51, QLatin1Char('a')) + QStringLiteral("|"), std::nullopt},
      {"a selection", QStringLiteral("@[an]"), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(composer::mentionAt(at(c.value)), c.expected) << c.label;

  EditingValue composing = at(QStringLiteral("@an|"));
  composing.composing = {1, 3};
  EXPECT_EQ(composer::mentionAt(composing), std::nullopt);
  EXPECT_EQ(composer::mentionAt(EditingValue{QStringLiteral("@an"), {}, {}}), std::nullopt);
}

TEST(ComposerEditingTest, AtomicMentionDeletion) {
  const QStringList names{QString(), QStringLiteral("Ann Lee")};
  struct Case {
    const char* label;
    QString previous;
    QString current;
    QString expected;
  };
  const QList<Case> cases{
      {"backspace inside the mention", QStringLiteral("hi @Ann| Lee!"), QStringLiteral("hi @An| Lee!"),
       QStringLiteral("hi |!")},
      {"backspace of the last letter", QStringLiteral("hi @Ann Lee|!"), QStringLiteral("hi @Ann Le|!"),
       QStringLiteral("hi |!")},
      {"delete of the @", QStringLiteral("hi |@Ann Lee"), QStringLiteral("hi |Ann Lee"), QStringLiteral("hi |")},
      {"in another case", QStringLiteral("@ann lee|"), QStringLiteral("@ann le|"), QStringLiteral("|")},
      {"just after the mention", QStringLiteral("@Ann Lee!|"), QStringLiteral("@Ann Lee|"),
       QStringLiteral("@Ann Lee|")},
      {"a selected range deleted", QStringLiteral("@Ann [Lee]"), QStringLiteral("@Ann |"), QStringLiteral("@Ann |")},
      {"typing", QStringLiteral("@Ann Lee|"), QStringLiteral("@Ann Leex|"), QStringLiteral("@Ann Leex|")},
      {"two characters removed", QStringLiteral("@Ann Lee|"), QStringLiteral("@Ann L|"), QStringLiteral("@Ann L|")},
      {"not a mention (word before)", QStringLiteral("x@Ann Lee|"), QStringLiteral("x@Ann Le|"),
       QStringLiteral("x@Ann Le|")},
      {"second of two mentions", QStringLiteral("@Ann Lee @Ann Lee|"), QStringLiteral("@Ann Lee @Ann Le|"),
       QStringLiteral("@Ann Lee |")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shown(composer::atomicMentionDeletion(at(c.previous), at(c.current), names)), c.expected) << c.label;

  EditingValue composing = at(QStringLiteral("@Ann Le|"));
  composing.composing = {1, 2};
  EXPECT_EQ(composer::atomicMentionDeletion(at(QStringLiteral("@Ann Lee|")), composing, names), composing);
}

TEST(ComposerEditingTest, PresentMentions) {
  const QList<QCborMap> people{
      {{QStringLiteral("user_id"), 1}, {QStringLiteral("name"), QStringLiteral("Ann")}},
      {{QStringLiteral("user_id"), 2}, {QStringLiteral("name"), QStringLiteral("Bo Li")}},
  };
  EXPECT_EQ(composer::presentMentions(QStringLiteral("hey @Annabel and @BO LI"), {2, 1, 3}, people),
            (QList<qint64>{2, 1}));
  EXPECT_EQ(composer::presentMentions(QStringLiteral("hey Ann, @Bo"), {1, 2}, people), QList<qint64>{});
}

}  // namespace
}  // namespace kivo
