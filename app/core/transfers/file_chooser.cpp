#include "core/transfers/file_chooser.h"

namespace kivo {

namespace file_chooser_detail {

class DismissingChooser final : public FileChooser {
 public:
  QCoro::Task<std::optional<QString>> saveFile(QString) override { co_return std::nullopt; }
  QCoro::Task<std::optional<QString>> pickDirectory() override { co_return std::nullopt; }
};

FileChooser*& installed() {
  static FileChooser* chooser = nullptr;
  return chooser;
}

}  // namespace file_chooser_detail

FileChooser::~FileChooser() = default;

FileChooser& FileChooser::current() {
  static file_chooser_detail::DismissingChooser dismissing;
  FileChooser* chooser = file_chooser_detail::installed();
  return chooser ? *chooser : dismissing;
}

void FileChooser::setCurrent(FileChooser* chooser) { file_chooser_detail::installed() = chooser; }

}  // namespace kivo
