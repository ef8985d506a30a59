#pragma once
// The wrapper the composers (chat, mail, helpdesk) put around their input so
// that a platform paste hook can hand them pasted files. On the desktop the
// hook is empty: pasting reaches a composer through its own paste shortcut,
// which calls `clipboardAttachments()`.
#include "app_export.h"
#include "core/named_file/named_file.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <exception>
#include <functional>

namespace kivo::ui {

// The files a paste of the application's clipboard brings
// (`attachments::clipboardAttachments` on this platform).
KIVO_APP_EXPORT QCoro::Task<QList<NamedFile>> clipboardAttachments();

class KIVO_APP_EXPORT AttachmentPasteRegion : public QWidget {
  Q_OBJECT
 public:
  using OnFiles = std::function<void(QList<NamedFile> files)>;
  using OnError = std::function<void(std::exception_ptr error)>;
  // Registers `listener` to be called on each platform paste and returns the
  // action that unregisters it.
  using PasteHook = std::function<std::function<void()>(std::function<void()> listener)>;

  struct Params {
    QWidget* child = nullptr;  // owned by the region
    bool enabled = true;
    OnFiles onFiles;
    OnError onError;
  };

  explicit AttachmentPasteRegion(Params params, QWidget* parent = nullptr);
  ~AttachmentPasteRegion() override;
  void setParams(Params params);
  const Params& params() const { return params_; }
  QWidget* child() const { return params_.child; }

  // The platform's paste hook; the desktop's registers nothing and returns
  // an action that does nothing. A process-wide slot (tests put a fake in it).
  static PasteHook pasteHook();
  static void setPasteHook(PasteHook hook);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void pasted();
  QCoro::Task<void> deliverPaste();
  Params params_;
  bool registered_ = false;
  std::function<void()> cancel_;
};

}  // namespace kivo::ui
