#include "ui/root/system_file_chooser.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>
#include <QCoro/QCoroSignal>

namespace kivo::ui {

namespace system_file_chooser_detail {

// Shows `dialog` window-modal over the active window and waits for its answer.
QCoro::Task<std::optional<QString>> ask(QFileDialog* dialog) {
  const QPointer<QFileDialog> guard(dialog);
  dialog->open();
  const int result = co_await qCoro(dialog, &QDialog::finished);
  std::optional<QString> chosen;
  if (guard && result == QDialog::Accepted && !guard->selectedFiles().isEmpty())
    chosen = guard->selectedFiles().constFirst();
  if (guard) guard->deleteLater();
  co_return chosen;
}

}  // namespace system_file_chooser_detail

QCoro::Task<std::optional<QString>> SystemFileChooser::saveFile(QString suggestedName) {
  auto* dialog = new QFileDialog(QApplication::activeWindow());
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  dialog->setDirectory(downloads.isEmpty() ? QDir::homePath() : downloads);
  dialog->selectFile(suggestedName);
  QCoro::Task<std::optional<QString>> asking = system_file_chooser_detail::ask(dialog);
  co_return co_await std::move(asking);
}

QCoro::Task<std::optional<QString>> SystemFileChooser::pickDirectory() {
  auto* dialog = new QFileDialog(QApplication::activeWindow());
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly, true);
  QCoro::Task<std::optional<QString>> asking = system_file_chooser_detail::ask(dialog);
  co_return co_await std::move(asking);
}

void SystemFileChooser::install() {
  static SystemFileChooser chooser;
  FileChooser::setCurrent(&chooser);
}

}  // namespace kivo::ui
