#include "core/message_permissions/message_permissions.h"

#include <gtest/gtest.h>

namespace kivo {
namespace {

QCborMap message(const QString& type, const QString& body = QStringLiteral("hi"), const QCborValue& deleted = {}) {
  QCborMap m{{QStringLiteral("type"), type}, {QStringLiteral("body"), body}};
  if (!deleted.isUndefined()) m.insert(QStringLiteral("deleted"), deleted);
  return m;
}

// Answers in the order edit, delete, reply, quote, react, copy.
std::string answers(const MessagePermissions& p) {
  std::string out;
  for (bool b : {p.edit(), p.remove(), p.reply(), p.quote(), p.react(), p.copy()}) out += b ? '1' : '0';
  return out;
}

TEST(MessagePermissionsTest, Table) {
  using In = MessagePermissions::Inputs;
  struct Case {
    const char* label;
    In inputs;
    std::string expected;
  };
  const QList<Case> cases{
      {"own text message in the main timeline", In{message(QStringLiteral("text")), true, false, true, true, true},
       "111111"},
      {"empty type is text", In{message(QString()), true, false, true, true, true}, "111111"},
      {"deleted (true) allows nothing", In{message(QStringLiteral("text"), QStringLiteral("x"), true), true, true, true,
                                          true, true},
       "000000"},
      {"deleted (1) allows nothing", In{message(QStringLiteral("text"), QStringLiteral("x"), 1), true, true, true,
                                       true, true},
       "000000"},
      {"a poll even with manage-chat", In{message(QStringLiteral("poll")), true, true, true, true, true}, "001111"},
      {"someone else's without manage-chat", In{message(QStringLiteral("text")), false, false, true, true, true},
       "001111"},
      {"someone else's with manage-chat", In{message(QStringLiteral("text")), false, true, true, true, true},
       "111111"},
      {"manage-chat but not a member", In{message(QStringLiteral("text")), false, true, false, true, true}, "001111"},
      {"inside a thread view", In{message(QStringLiteral("text")), true, false, true, true, false}, "110111"},
      {"may not post", In{message(QStringLiteral("text")), true, false, true, false, true}, "110001"},
      {"body of blanks", In{message(QStringLiteral("text"), QStringLiteral(" \n\t ")), true, false, true, true, true},
       "111110"},
  };
  for (const Case& c : cases) EXPECT_EQ(answers(MessagePermissions(c.inputs)), c.expected) << c.label;
}

}  // namespace
}  // namespace kivo
