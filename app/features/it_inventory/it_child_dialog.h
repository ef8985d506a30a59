#pragma once
// The record dialog of the IT screens: one input per field (text or
// multi-line), each label from the caller's label function with the
// required mark, a hint under a field when the caller gives one, Cancel
// ("it-child-cancel") and Save ("it-child-save"). Save gives a record of
// every field: its trimmed text, or null when empty; a required field left
// empty is marked "business.actions.required" and the dialog stays open.
//
// With a `save` step the dialog sends while it stays open and busy: it
// closes once the step reports success, and a failure keeps every input
// and shows the step's error text above the fields ("it-child-error").
// Without one it closes with the record at once and its opener sends.
#include "app_export.h"
#include "ui/kit/modal.h"

#include <QCborMap>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>

namespace kivo {
class Translations;
}
namespace kivo::ui {
class KivoInput;
class Label;
class Notice;
class KitButton;
class TextController;
}  // namespace kivo::ui

namespace kivo::it_inventory {

// One field of the IT record dialogs.
struct KIVO_APP_EXPORT ItField {
  ItField(QString key, QString type = QStringLiteral("text"), bool required = false)
      : key(std::move(key)), type(std::move(type)), required(required) {}
  QString key;
  QString type;  // "text" (one line) or "area" (up to 8 lines)
  bool required = false;
};

class KIVO_APP_EXPORT ItChildDialog : public ui::KivoModal {
  Q_OBJECT
 public:
  static constexpr int kWidth = 460;
  // The label of a field (without the required mark).
  using LabelFn = std::function<QString(const Translations& translations, const QString& fieldKey)>;
  // Sends the record; completes with an error text to show (the dialog
  // stays open) or an empty text once it is saved (the dialog closes).
  using SaveFn = std::function<QCoro::Task<QString>(QCborMap record)>;

  struct Params {
    QString title;  // a translation key or a text
    QList<ItField> fields;
    QCborMap values;  // the record being edited; empty for a new one
    LabelFn label;    // none: the field key
    QHash<QString, QString> hints;  // field key → hint (key or text) shown under the field
    SaveFn save;
  };

  explicit ItChildDialog(Params params, QWidget* parent = nullptr);
  ~ItChildDialog() override;

  // The record the fields give now.
  QCborMap record() const;
  ui::KivoInput* input(const QString& fieldKey) const;
  ui::Notice* errorNotice() const { return error_; }

  // Shows the dialog over the nearest navigator of `context`; completes
  // with the record it closed with (QCborMap), invalid when cancelled.
  static QCoro::Task<QVariant> show(QWidget* context, Params params);

 private:
  QCoro::Task<> submit();
  void retranslate();
  void refresh();

  Params params_;
  bool tried_ = false;
  bool saving_ = false;
  QString saveError_;
  ui::Notice* error_ = nullptr;
  QHash<QString, ui::TextController*> texts_;
  QHash<QString, ui::KivoInput*> inputs_;
  QHash<QString, ui::Label*> hints_;
  QHash<QString, ui::Label*> required_;
  ui::KitButton* cancel_ = nullptr;
  ui::KitButton* saveButton_ = nullptr;
};

}  // namespace kivo::it_inventory
