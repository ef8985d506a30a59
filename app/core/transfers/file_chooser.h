#pragma once
// Where the user says a download goes: the save dialog of a single file and
// the folder picker of a folder download, behind one interface so tests can
// script the user's choice. The desktop installs the system dialogs
// (ui/root/system_file_chooser.h) at start-up; without one every question
// is answered as dismissed.
#include "app_export.h"

#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

namespace kivo {

class KIVO_APP_EXPORT FileChooser {
 public:
  virtual ~FileChooser();
  // The save dialog, suggesting `suggestedName`: the chosen path, or none
  // when the user dismissed it.
  virtual QCoro::Task<std::optional<QString>> saveFile(QString suggestedName) = 0;
  // The folder picker (no initial folder): the chosen directory, or none.
  virtual QCoro::Task<std::optional<QString>> pickDirectory() = 0;

  // The app's chooser (never null).
  static FileChooser& current();
  // Installs `chooser` (not owned; null: dismiss everything).
  static void setCurrent(FileChooser* chooser);
};

}  // namespace kivo
