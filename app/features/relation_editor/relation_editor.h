#pragma once
// The relation editor screen: the form of an HR disciplinary warning (new or
// edited) or of the user's own whistleblowing report, over a
// RelationEditorState. Its controls are keyed for tests and assistive
// technology: "relations-editor-loaded" (the heading), "relations-" + field
// id (text inputs and switches; selects "relations-" + id + "-" + value
// inside "relations-field-" + id), "relations-employee-search",
// "relations-suggested", "relations-save". The form validates on save only.
//
// After a save a new record's page replaces the editor ("WarningDetail" or
// "ReportDetail" from the module registry); an edited warning closes it.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>
#include <optional>

namespace kivo {
class Clock;
class Session;
struct HrField;
}  // namespace kivo

namespace kivo::ui {
class KivoAppBar;
class KivoPageList;
}  // namespace kivo::ui

namespace kivo::features {

class HrFeedback;
class RelationEditorState;

class KIVO_APP_EXPORT RelationEditor : public ui::KitWidget {
  Q_OBJECT
 public:
  RelationEditor(Session* session, bool warning, std::optional<qint64> warningId, QWidget* parent = nullptr,
                 Clock* clock = nullptr);
  ~RelationEditor() override;

  RelationEditorState* state() const { return state_; }
  ui::KivoPageList* pageList() const { return list_; }
  // The form below the feedback rows; none while loading or failed.
  QWidget* form() const;

 protected:
  void environmentChanged() override;

 private:
  void redraw();
  QWidget* buildForm();
  QWidget* fieldControl(const HrField& field);
  QString t(const QString& key) const;
  void openDetail(qint64 id);
  void close();

  QPointer<Session> session_;
  RelationEditorState* state_;
  ui::KivoAppBar* bar_;
  ui::KivoPageList* list_;
  HrFeedback* feedback_;
  QWidget* formHost_;
  QPointer<QWidget> form_;
  bool redrawing_ = false;
};

}  // namespace kivo::features
