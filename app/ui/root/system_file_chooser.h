#pragma once
// The system's save dialog and folder picker (QFileDialog) as the app's
// FileChooser; installed at start-up.
#include "app_export.h"
#include "core/transfers/file_chooser.h"

namespace kivo::ui {

class KIVO_APP_EXPORT SystemFileChooser final : public FileChooser {
 public:
  // The save dialog opens in the user's download folder with the name filled in.
  QCoro::Task<std::optional<QString>> saveFile(QString suggestedName) override;
  QCoro::Task<std::optional<QString>> pickDirectory() override;

  // The app's instance, installed as FileChooser::current().
  static void install();
};

}  // namespace kivo::ui
