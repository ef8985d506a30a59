#pragma once
// The state of the relation editor: one form for an HR disciplinary warning
// (new or edited) and for the signed-in user's own whistleblowing report
// (always new). Choices, permissions, the default issue date, the chosen
// employee's live warnings and the suggested next warning type all come
// from the server's references reply.
//
// References replies may overlap (an employee chosen while the previous
// choice's reply is still on its way): a reply is applied only when it
// answers the current choice, so the live warnings and the suggested type
// shown are always the selected employee's. Employee search results
// accumulate.
#include "app_export.h"
#include "core/hr/hr_shared.h"
#include "core/hr/hr_state.h"

#include <QCborMap>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

namespace kivo::ui {
class TextController;
}

namespace kivo::features {

class KIVO_APP_EXPORT RelationEditorState : public HrState {
  Q_OBJECT
 public:
  // `warning`: an HR warning (else the user's own report); `warningId`: the
  // warning to edit (none: a new warning or a report). Starts `load`.
  RelationEditorState(Session* session, bool warning, std::optional<qint64> warningId, QObject* screen);
  ~RelationEditorState() override;

  bool warning() const { return warning_; }
  std::optional<qint64> warningId() const { return warningId_; }
  // "/api/v1/hr/warnings" or "/api/v1/me/whistleblowing".
  QString path() const;

  // References, the warning being edited and the employees.
  QCoro::Task<> load() override;
  // A new record opens its detail page (onOpened with its id); an edited
  // warning closes the editor (onClosed).
  QCoro::Task<> written(QCborMap reply) override;

  // The current field list, in order.
  QList<HrField> fields() const;
  // The title key and its arguments ({"no": the warning's number, else its
  // id, else empty}).
  QString titleKey() const;
  QCborMap titleArguments() const;

  const QCborMap& references() const { return references_; }
  const QCborMap& values() const { return values_; }
  const QCborMap& can() const { return can_; }
  const HrOptions& employees() const { return employees_; }
  // The value of a choice as its text, none when absent or null.
  std::optional<QString> choice(const QString& id) const;
  // Stores a choice or switch value (none: null) and redraws.
  void setValue(const QString& id, const QCborValue& value);
  // The controller of a text, multi-line or date field, made on first use
  // with the text form of the field's value; kept while the screen lives.
  ui::TextController* controller(const QString& id);
  ui::TextController* employeeSearch() const { return search_; }

  // Applies a chosen employee (none: the choice emptied) and reloads the
  // references for it.
  QCoro::Task<> selectEmployee(std::optional<QString> value);
  // Adds the employees matching `text` to the choices.
  QCoro::Task<> lookup(QString text);
  // Sets "warning_type_id" to the references' suggested type.
  void useSuggested();

  // Checks every field of the current list (required, date format); the
  // errors are kept until the next check. True when all pass.
  bool validate();
  // The error key of a field's last check; empty when it passed.
  QString validationError(const QString& id) const { return validation_.value(id); }
  // The body of a save, from the current fields.
  QCborMap body();
  // Validates, builds the body and writes it (POST new, PUT edit).
  QCoro::Task<> save();

  // What the screen does after a successful write.
  std::function<void(qint64 id)> onOpened;
  std::function<void()> onClosed;

 private:
  QCoro::Task<> loadAll();
  QCoro::Task<QCborMap> get(QString path);
  QCborMap defaults(const QCborMap& references) const;

  bool warning_;
  std::optional<qint64> warningId_;
  QCborMap references_;
  QCborMap values_;
  QCborMap can_;
  HrOptions employees_;
  QHash<QString, ui::TextController*> controllers_;
  ui::TextController* search_;
  QHash<QString, QString> validation_;
  // Raised by every load and employee choice: a references reply is applied
  // only under the generation it was asked under.
  quint64 choice_ = 0;
};

}  // namespace kivo::features
