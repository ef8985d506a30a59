#pragma once
// The description of an HR form field, and the option readers of HR references replies.
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QString>
#include <utility>

namespace kivo {

class Translations;

// Options of a choice in the order the server lists them: value (as text)
// and label. A repeated value keeps its first place and takes the later label.
class KIVO_APP_EXPORT HrOptions {
 public:
  void insert(const QString& value, const QString& label);
  bool contains(const QString& value) const { return indexOf(value) >= 0; }
  QString label(const QString& value) const;
  const QList<std::pair<QString, QString>>& entries() const { return entries_; }
  int size() const { return int(entries_.size()); }
  bool isEmpty() const { return entries_.isEmpty(); }
  friend bool operator==(const HrOptions&, const HrOptions&) = default;

 private:
  int indexOf(const QString& value) const;
  QList<std::pair<QString, QString>> entries_;
};

// One field of an HR form. Kinds: "id" (a choice sent as a whole number),
// "select" (a choice sent as held), "text", "multiline", "lines",
// "integer", "date", "bool". The id is also the body member.
struct KIVO_APP_EXPORT HrField {
  QString id;
  QString labelKey;
  QString kind;
  HrOptions options;
  bool required = false;
};

namespace hr_shared {
// The list under `key` as options: each item's "id" (as text; empty when
// absent) → its "name", else its "label", else empty. An absent or
// non-list member gives none.
KIVO_APP_EXPORT HrOptions hrOptions(const QCborMap& json, const QString& key);
// The list of plain values under `key` as options: each value (as text) →
// the text of the key `prefix` + "." + the value with every "-" turned into
// "_"; without a prefix, the value's own text.
KIVO_APP_EXPORT HrOptions hrEnums(const QCborMap& json, const QString& key, const Translations& translations,
                                  const QString& prefix = {});
}  // namespace hr_shared

}  // namespace kivo
