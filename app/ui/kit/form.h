#pragma once
// Forms: a `KitForm` scope validates and resets the form fields inside it.
// A `KitFormField` wraps one control with a validator and shows the error
// under it. A field whose value the user changed tells the form
// (`didChange`), so a form can follow its fields without listening to each
// control; nothing validates on a change.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QVariant>
#include <functional>

namespace kivo::ui {

class Label;

class KIVO_APP_EXPORT KitFormField : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QWidget* control = nullptr;                      // owned by the field
    std::function<QVariant()> value;                 // reads the control
    std::function<void(const QVariant&)> setValue;   // writes the control
    QVariant initialValue;                           // what reset() restores
    // Returns an error key or text; empty when the value is valid.
    std::function<QString(const QVariant&)> validator;
    // When set, the control shows the error itself (it gets the translated
    // text, empty when valid) and the field's own error line stays hidden.
    std::function<void(const QString& errorText)> showError;
  };
  explicit KitFormField(Params params, QWidget* parent = nullptr);

  QWidget* control() const { return params_.control; }
  QVariant value() const { return params_.value ? params_.value() : QVariant(); }
  // Runs the validator and shows its error; true when valid.
  bool validate();
  // Restores the initial value and clears the error.
  void reset();
  // The value reset() restores from now on.
  void setInitialValue(const QVariant& value) { params_.initialValue = value; }
  QString errorText() const { return error_; }
  // The user changed the value: emits `changed()` here and on the enclosing
  // form. Not called by `reset()` or by programmatic writes.
  void didChange();

 Q_SIGNALS:
  void changed();

 protected:
  void environmentChanged() override;

 private:
  Params params_;
  QString error_;
  Label* errorLabel_;
};

class KIVO_APP_EXPORT KitForm : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  static KitForm* of(const QWidget* widget);
  // Validates every field inside; focuses the first invalid one.
  bool validate();
  void reset();
  QList<KitFormField*> fields() const;

 Q_SIGNALS:
  // A field inside changed its value through the user.
  void changed(KitFormField* field);
};

}  // namespace kivo::ui
