#pragma once
// A FileChooser whose answers a test scripts: each save dialog or folder
// picker takes the next answer of its list (none: dismissed), and every
// question is recorded. Installed as the app's chooser while it lives.
#include <QList>
#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

#include "core/session/shared_completion.h"
#include "core/transfers/file_chooser.h"

#include <functional>
#include <memory>

namespace kivo::test {

class ScriptedFileChooser final : public FileChooser {
 public:
  ScriptedFileChooser() { FileChooser::setCurrent(this); }
  ~ScriptedFileChooser() override { FileChooser::setCurrent(nullptr); }
  ScriptedFileChooser(const ScriptedFileChooser&) = delete;
  ScriptedFileChooser& operator=(const ScriptedFileChooser&) = delete;

  QCoro::Task<std::optional<QString>> saveFile(QString suggestedName) override {
    suggested.append(suggestedName);
    // Held open until the gate finishes (a dialog the user has not answered).
    if (gate) co_await SharedCompletion::wait(gate, false);
    if (onAnswer) onAnswer();
    co_return saves.isEmpty() ? std::nullopt : saves.takeFirst();
  }
  QCoro::Task<std::optional<QString>> pickDirectory() override {
    ++directoryQuestions;
    co_return directories.isEmpty() ? std::nullopt : directories.takeFirst();
  }

  QList<std::optional<QString>> saves;        // answers of the save dialog
  QList<std::optional<QString>> directories;  // answers of the folder picker
  QStringList suggested;                      // the names the save dialog offered
  std::shared_ptr<SharedCompletion> gate;     // when set, dialogs wait for it
  std::function<void()> onAnswer;             // runs as each save dialog answers
  int directoryQuestions = 0;
};

}  // namespace kivo::test
