#pragma once
// The customise-sidebar command and its dialog: the user reorders the
// sidebar's entries (buttons or dragging), hides some, picks the start app,
// or resets to the defaults. The dialog saves through the session's
// SidebarOrder while it stays open and busy; a failed save keeps every
// choice and shows its error. A save that may have reached the server can
// only be retried (Retry, "sidebar-retry"): the editor is locked until it
// is confirmed. Opened while an earlier save is uncertain, the dialog offers
// only that retry.
//
// Keys (object names): "sidebar-start-" + start page or "default" (the
// start-app select), "sidebar-row-" + id, "sidebar-hide-" + id,
// "sidebar-up-" + id, "sidebar-down-" + id, "sidebar-retry".
#include "app_export.h"
#include "ui/kit/modal.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <optional>

class QVBoxLayout;

namespace kivo {
class SidebarOrder;
}

namespace kivo::ui {

class KitButton;
class KivoSelectFormField;
class Label;
class Notice;

namespace sidebar_customize_detail {
class Row;
}

class KIVO_APP_EXPORT SidebarCustomizeDialog : public KivoModal {
  Q_OBJECT
 public:
  enum class Mode { Edit, Retry };
  // The editor over `order`'s arrangement, or only the retry when its last
  // save is uncertain.
  explicit SidebarCustomizeDialog(SidebarOrder* order, QWidget* parent = nullptr);
  ~SidebarCustomizeDialog() override;

  Mode mode() const { return m_mode; }
  // The working state.
  const QStringList& entries() const { return m_entries; }
  const QStringList& hiddenIds() const { return m_hidden; }
  std::optional<QString> startPage() const { return m_start; }
  bool resetMarked() const { return m_reset; }
  bool working() const { return m_working; }

  // Moves the entry at `from` to `to` (clamped), as the buttons and drags do.
  void moveEntry(int from, int to);
  // Where a drag of `id` released at `globalPos` puts it: the number of
  // other rows whose middle lies above the pointer.
  int dropIndex(const QString& id, const QPoint& globalPos) const;

  KivoSelectFormField* startSelect() const { return m_startSelect; }
  Notice* notice() const { return m_notice; }
  KitButton* saveButton() const { return m_save; }
  KitButton* retryButton() const { return m_retry; }
  KitButton* resetButton() const { return m_resetButton; }
  KitButton* cancelButton() const { return m_cancel; }

 protected:
  void environmentChanged() override;

 private:
  void toggleHidden(const QString& id);
  void chooseStart(const QVariant& value);
  void reset();
  // Saves the working state, or `again` the pending save, while the modal
  // is busy; closes the dialog once the server confirmed it.
  QCoro::Task<> send(bool again);
  // Shows the working state: row order and controls, the select, the
  // notice and the buttons of the mode.
  void refresh();
  void refreshSelect();
  void retranslate();

  QPointer<SidebarOrder> m_order;
  Mode m_mode = Mode::Edit;
  bool m_editor = true;  // opened as the editor, not only to retry
  QStringList m_entries;
  QStringList m_hidden;
  std::optional<QString> m_start;
  bool m_reset = false;
  bool m_working = false;
  QString m_error;

  QWidget* m_body = nullptr;
  Label* m_rule = nullptr;
  Label* m_uncertainText = nullptr;
  Notice* m_notice = nullptr;
  KivoSelectFormField* m_startSelect = nullptr;
  QWidget* m_rowsBox = nullptr;
  QVBoxLayout* m_rowsLayout = nullptr;
  QHash<QString, sidebar_customize_detail::Row*> m_rows;
  KitButton* m_resetButton = nullptr;
  KitButton* m_cancel = nullptr;
  KitButton* m_save = nullptr;
  KitButton* m_retry = nullptr;
};

}  // namespace kivo::ui

namespace kivo::sidebar_order {

// The sidebar's customise command: waits for the order's restore, then
// (unless `context` is gone or a save is running) shows the dialog on the
// nearest navigator of `context` and completes when it closes. The caller
// shows `order->error()` afterwards when the user left a failure behind.
KIVO_APP_EXPORT QCoro::Task<> customizeSidebar(QWidget* context, SidebarOrder* order);

}  // namespace kivo::sidebar_order
