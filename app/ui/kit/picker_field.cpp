#include "ui/kit/picker_field.h"

#include "core/api/error_text.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/scope.h"

#include <QLoggingCategory>
#include <QVBoxLayout>

namespace kivo::ui {

namespace {
Q_LOGGING_CATEGORY(lcKivoPickerField, "kivo.ui.picker")

picker_field::ErrorReporter& pickerErrorReporter() {
  static picker_field::ErrorReporter reporter;
  return reporter;
}
}  // namespace

void picker_field::setErrorReporter(ErrorReporter reporter) { pickerErrorReporter() = std::move(reporter); }

void picker_field::reportError(std::exception_ptr error, const QString& context) {
  if (const auto& reporter = pickerErrorReporter()) {
    reporter(error, context);
    return;
  }
  qCWarning(lcKivoPickerField).noquote() << context << api::errorText(error);
}

KivoPickerField::KivoPickerField(Params params, QWidget* parent, Clock* clock)
    : KitWidget(parent), params_(std::move(params)), clock_(clock) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  lookup_ = new KivoLookup({}, this, clock);
  column->addWidget(lookup_);
  setSizePolicy(lookup_->sizePolicy());
  setFocusProxy(lookup_);
  refreshEnvironment(true);
  TranslationsScope::watch(this, [this] { rebuild(); });
}

KivoCombobox* KivoPickerField::combobox() const { return lookup_->combobox(); }

void KivoPickerField::setParams(Params params) {
  params_ = std::move(params);
  rebuild();
}

void KivoPickerField::rebuild() {
  KivoLookup::Params p;
  p.label = params_.label;
  p.selectedLabel = params_.selectedLabel;
  p.hintText = params_.hintText ? params_.hintText : std::optional<QString>(i18n::text(QStringLiteral("common.search")));
  p.hint = params_.hint;
  p.error = params_.error;
  p.loadOptions = params_.loadOptions;
  p.required = false;
  if (params_.enabled && !busy_ && params_.onPick) p.onChanged = [this](const QVariant& v) { apply(v); };
  lookup_->setParams(std::move(p));
}

void KivoPickerField::apply(const QVariant& value) {
  if (busy_ || !params_.enabled || !params_.onPick) return;
  busy_ = true;
  rebuild();
  runApply(this, params_.onPick, value, clock_);
}

QCoro::Task<void> KivoPickerField::runApply(QPointer<KivoPickerField> self, OnPick onPick, QVariant value,
                                            Clock* clock) {
  std::exception_ptr failure;
  try {
    co_await onPick(value);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // The user sees the failure's translated text, never its raw form.
    if (self && findScope<MessageBarHost>(self.data()))
      MessageBar::post(self, api::errorText(failure, i18n::text), clock);
    picker_field::reportError(failure, QStringLiteral("while applying a lookup selection"));
  }
  if (!self) co_return;
  self->busy_ = false;
  self->rebuild();
}

}  // namespace kivo::ui
