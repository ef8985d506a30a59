#pragma once
// The form field with which a record picks another record from the server
// (a customer, an employee, a material...): a lookup with a search
// placeholder and an asynchronous apply step. The picked row goes to the
// owner's `onPick`, which may finish later; the field stays disabled until
// it has finished, so a second pick cannot start before the first is applied.
#include "app_export.h"
#include "ui/kit/combobox.h"

#include <exception>
#include <type_traits>

namespace kivo::ui {

class KIVO_APP_EXPORT KivoPickerField : public KitWidget {
  Q_OBJECT
 public:
  using OnPick = std::function<QCoro::Task<void>(const QVariant& value)>;
  struct Params {
    QString label;
    QString selectedLabel;            // the owner's label of the current record; empty when none
    std::optional<QString> hintText;  // "common.search" when absent
    std::optional<QString> hint;
    std::optional<QString> error;
    bool enabled = true;  // owners pass false while their own form is busy
    KivoLookup::LoadOptions loadOptions;
    OnPick onPick;
  };
  // The lookup's timers and the message bar run on `clock` (the process
  // clock when null).
  explicit KivoPickerField(Params params, QWidget* parent = nullptr, Clock* clock = nullptr);
  void setParams(Params params);
  const Params& params() const { return params_; }

  bool isBusy() const { return busy_; }
  // The lookup's onChanged: hands `value` to onPick; the field is disabled
  // until it has finished. A failure is shown in a message bar and reported.
  void apply(const QVariant& value);

  KivoLookup* lookup() const { return lookup_; }
  KivoCombobox* combobox() const;

 private:
  static QCoro::Task<void> runApply(QPointer<KivoPickerField> self, OnPick onPick, QVariant value, Clock* clock);
  void rebuild();
  Params params_;
  Clock* clock_;
  KivoLookup* lookup_;
  bool busy_ = false;
};

namespace picker_field {

// Options for a lookup from the rows of a search reply: one per row, in
// order, with the row itself as the value, `label` as the label and, when
// given, `meta` as the secondary text and `optionKey` as the key.
template <class Row>
QList<KivoOption> kivoLookupOptions(const QList<Row>& rows,
                                    const std::type_identity_t<std::function<QString(const Row&)>>& label,
                                    const std::type_identity_t<std::function<QString(const Row&)>>& meta = {},
                                    const std::type_identity_t<std::function<QString(const Row&)>>& optionKey = {}) {
  QList<KivoOption> out;
  out.reserve(rows.size());
  for (const Row& row : rows) {
    KivoOption o;
    o.value = QVariant::fromValue(row);
    o.label = label ? label(row) : QString();
    if (meta) o.meta = meta(row);
    if (optionKey) o.key = optionKey(row);
    o.disabled = false;
    out.append(std::move(o));
  }
  return out;
}

// Where failures that no caller can take end up: the failure and the
// context it happened in ("while applying a lookup selection"). Without a
// reporter they are logged.
using ErrorReporter = std::function<void(std::exception_ptr error, const QString& context)>;
KIVO_APP_EXPORT void setErrorReporter(ErrorReporter reporter);
KIVO_APP_EXPORT void reportError(std::exception_ptr error, const QString& context);

}  // namespace picker_field

}  // namespace kivo::ui
