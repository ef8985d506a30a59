#include "ui/kit/choice_fold.h"

#include <array>

namespace kivo::ui::select {

namespace {

// The table as written: base letter, then every character folded to it.
struct ChoiceFoldRow {
  char16_t base;
  const char16_t* characters;
};
constexpr ChoiceFoldRow kChoiceFoldRows[] = {
    {u'a', u"àáâãäåāăąǎǟǡǻȁȃȧḁạảấầẩẫậắằẳẵặ"},
    {u'b', u"ḃḅḇ"},
    {u'c', u"çćĉċčḉ"},
    {u'd', u"ďḋḍḏḑḓ"},
    {u'e', u"èéêëēĕėęěȅȇȩḕḗḙḛḝẹẻẽếềểễệ"},
    {u'f', u"ḟ"},
    {u'g', u"ĝğġģǧǵḡ"},
    {u'h', u"ĥȟḣḥḧḩḫẖ"},
    {u'i', u"ìíîïĩīĭįǐȉȋḭḯỉị"},
    {u'j', u"ĵǰ"},
    {u'k', u"ķǩḱḳḵ"},
    {u'l', u"ĺļľḷḹḻḽ"},
    {u'm', u"ḿṁṃ"},
    {u'n', u"ñńņňǹṅṇṉṋ"},
    {u'o', u"òóôõöōŏőơǒǫǭȍȏȫȭȯȱṍṏṑṓọỏốồổỗộớờởỡợ"},
    {u'p', u"ṕṗ"},
    {u'r', u"ŕŗřȑȓṙṛṝṟ"},
    {u's', u"śŝşšșṡṣṥṧṩ"},
    {u't', u"ţťțṫṭṯṱẗ"},
    {u'u', u"ùúûüũūŭůűųưǔǖǘǚǜȕȗṳṵṷṹṻụủứừửữự"},
    {u'v', u"ṽṿ"},
    {u'w', u"ŵẁẃẅẇẉẘ"},
    {u'x', u"ẋẍ"},
    {u'y', u"ýÿŷȳẏẙỳỵỷỹ"},
    {u'z', u"źżžẑẓẕ"},
};

// Every folded character lies below U+1F00: a flat lookup for the hot path.
constexpr char16_t kChoiceFoldLimit = 0x1F00;
using ChoiceFoldArray = std::array<char16_t, kChoiceFoldLimit>;

const ChoiceFoldArray& choiceFoldArray() {
  static const ChoiceFoldArray table = [] {
    ChoiceFoldArray t{};
    for (const auto& [from, to] : choiceFold().asKeyValueRange()) t[from] = to;
    return t;
  }();
  return table;
}

}  // namespace

const QHash<char16_t, char16_t>& choiceFold() {
  static const QHash<char16_t, char16_t> table = [] {
    QHash<char16_t, char16_t> t;
    for (const ChoiceFoldRow& row : kChoiceFoldRows)
      for (const char16_t* c = row.characters; *c; ++c) {
        Q_ASSERT(*c < kChoiceFoldLimit);
        t.insert(*c, row.base);
      }
    return t;
  }();
  return table;
}

QString kivoFoldChoice(const QString& text) {
  const ChoiceFoldArray& fold = choiceFoldArray();
  const QString lower = text.toLower();
  QString out;
  out.reserve(lower.size());
  for (const QChar ch : lower) {
    const char16_t c = ch.unicode();
    if (c >= 0x0300 && c <= 0x036F) continue;  // combining diacritical marks
    const char16_t base = c < kChoiceFoldLimit ? fold[c] : char16_t(0);
    out.append(QChar(base ? base : c));
  }
  return out;
}

}  // namespace kivo::ui::select
