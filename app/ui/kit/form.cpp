#include "ui/kit/form.h"

#include "core/i18n/text.h"
#include "ui/kit/label.h"
#include "ui/kit/scope.h"

#include <QPointer>
#include <QVBoxLayout>

namespace kivo::ui {

KitFormField::KitFormField(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  if (params_.control) layout->addWidget(params_.control);
  errorLabel_ = new Label({}, this);
  errorLabel_->setWordWrap(true);
  errorLabel_->hide();
  layout->addWidget(errorLabel_);
  refreshEnvironment(true);
}

bool KitFormField::validate() {
  error_ = params_.validator ? params_.validator(value()) : QString();
  const QString shown = error_.isEmpty() ? QString() : i18n::text(error_);
  if (params_.showError) {
    params_.showError(shown);
    return error_.isEmpty();
  }
  errorLabel_->setText(shown);
  errorLabel_->setVisible(!error_.isEmpty());
  return error_.isEmpty();
}

void KitFormField::reset() {
  if (params_.setValue) params_.setValue(params_.initialValue);
  error_.clear();
  errorLabel_->clear();
  errorLabel_->hide();
  if (params_.showError) params_.showError(QString());
}

void KitFormField::didChange() {
  QPointer<KitFormField> self(this);
  QPointer<KitForm> form = KitForm::of(this);
  Q_EMIT changed();
  if (self && form) Q_EMIT form->changed(self);
}

void KitFormField::environmentChanged() {
  errorLabel_->setFont(Theme::font(12));
  errorLabel_->setTextColor(tokens().error);
}

KitForm* KitForm::of(const QWidget* widget) { return findScope<KitForm>(widget); }

QList<KitFormField*> KitForm::fields() const { return findChildren<KitFormField*>(); }

bool KitForm::validate() {
  bool ok = true;
  KitFormField* firstInvalid = nullptr;
  for (KitFormField* f : fields()) {
    if (!f->validate()) {
      ok = false;
      if (!firstInvalid) firstInvalid = f;
    }
  }
  if (firstInvalid && firstInvalid->control()) firstInvalid->control()->setFocus(Qt::OtherFocusReason);
  return ok;
}

void KitForm::reset() {
  for (KitFormField* f : fields()) f->reset();
}

}  // namespace kivo::ui
