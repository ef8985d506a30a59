// money::sumDecimals: amount texts added exactly in hundredths. Amounts of
// up to 18 digits are added as 128-bit integers; longer ones (and the final
// totals) in a plain arbitrary-size decimal integer, so no text of digits
// can overflow the sum.
#include "core/money/decimal_text.h"
#include "core/money/money_format.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kivo::money {

namespace decimal_sum_detail {

constexpr std::uint32_t kLimbBase = 1000000000;  // nine decimal digits per limb
constexpr int kLimbDigits = 9;
// Values with at most this many digits fit a 64-bit integer.
constexpr qsizetype kFastDigits = 18;

// A non-negative integer of any size: base 10^9 limbs, least significant
// first, no leading zero limbs.
class Magnitude {
 public:
  void add(const Magnitude& other) {
    if (other.limbs_.size() > limbs_.size()) limbs_.resize(other.limbs_.size(), 0);
    std::uint64_t carry = 0;
    for (size_t i = 0; i < limbs_.size(); ++i) {
      const std::uint64_t sum = std::uint64_t(limbs_[i]) + (i < other.limbs_.size() ? other.limbs_[i] : 0) + carry;
      limbs_[i] = std::uint32_t(sum % kLimbBase);
      carry = sum / kLimbBase;
    }
    if (carry) limbs_.push_back(std::uint32_t(carry));
  }

  static Magnitude ofDigits(const std::vector<char16_t>& digits) {
    Magnitude m;
    for (qsizetype end = qsizetype(digits.size()); end > 0; end -= kLimbDigits) {
      const qsizetype begin = std::max<qsizetype>(0, end - kLimbDigits);
      std::uint32_t limb = 0;
      for (qsizetype i = begin; i < end; ++i) limb = limb * 10 + std::uint32_t(digits[size_t(i)] - u'0');
      m.limbs_.push_back(limb);
    }
    m.trim();
    return m;
  }

  static Magnitude ofInteger(unsigned __int128 value) {
    Magnitude m;
    while (value > 0) {
      m.limbs_.push_back(std::uint32_t(value % kLimbBase));
      value /= kLimbBase;
    }
    return m;
  }

  friend int compare(const Magnitude& a, const Magnitude& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (size_t i = a.limbs_.size(); i-- > 0;)
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    return 0;
  }

  // This minus `smaller`, which must not be larger.
  Magnitude minus(const Magnitude& smaller) const {
    Magnitude m = *this;
    std::int64_t borrow = 0;
    for (size_t i = 0; i < m.limbs_.size(); ++i) {
      std::int64_t d = std::int64_t(m.limbs_[i]) - (i < smaller.limbs_.size() ? smaller.limbs_[i] : 0) - borrow;
      borrow = d < 0 ? 1 : 0;
      m.limbs_[i] = std::uint32_t(d + borrow * kLimbBase);
    }
    m.trim();
    return m;
  }

  QString decimal() const {
    if (limbs_.empty()) return QStringLiteral("0");
    QString out = QString::number(limbs_.back());
    for (size_t i = limbs_.size() - 1; i-- > 0;) out += QStringLiteral("%1").arg(limbs_[i], kLimbDigits, 10, QLatin1Char('0'));
    return out;
  }

 private:
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<std::uint32_t> limbs_;
};

// The positive and the negative amounts added apart, each a magnitude: the
// common short amounts in 128-bit counters, long ones straight into the
// arbitrary-size ones.
struct HundredthsTotal {
  unsigned __int128 shortPositive = 0;
  unsigned __int128 shortNegative = 0;
  Magnitude longPositive;
  Magnitude longNegative;
  std::vector<char16_t> digits;  // scratch

  void add(const decimal_text::DecimalParts& amount) {
    digits.clear();
    for (QChar d : amount.whole) digits.push_back(d.unicode());
    for (qsizetype i = 0; i < 2; ++i) digits.push_back(i < amount.fraction.size() ? amount.fraction[i].unicode() : u'0');
    if (qsizetype(digits.size()) <= kFastDigits) {
      std::uint64_t value = 0;
      for (char16_t d : digits) value = value * 10 + std::uint64_t(d - u'0');
      (amount.negative ? shortNegative : shortPositive) += value;
    } else {
      (amount.negative ? longNegative : longPositive).add(Magnitude::ofDigits(digits));
    }
  }

  QString text() const {
    Magnitude positive = longPositive;
    positive.add(Magnitude::ofInteger(shortPositive));
    Magnitude negative = longNegative;
    negative.add(Magnitude::ofInteger(shortNegative));
    const bool belowZero = compare(positive, negative) < 0;
    QString magnitude = (belowZero ? negative.minus(positive) : positive.minus(negative)).decimal();
    if (magnitude.size() < 3) magnitude = QString(3 - magnitude.size(), u'0') + magnitude;
    magnitude.insert(magnitude.size() - 2, u'.');
    return belowZero ? u'-' + magnitude : magnitude;
  }
};

}  // namespace decimal_sum_detail

QString sumDecimals(const QStringList& values) {
  decimal_sum_detail::HundredthsTotal total;
  for (const QString& value : values)
    if (const auto parts = decimal_text::readDecimal(QStringView(value).trimmed())) total.add(*parts);
  return total.text();
}

}  // namespace kivo::money
