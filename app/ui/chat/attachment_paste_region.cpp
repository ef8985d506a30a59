#include "ui/chat/attachment_paste_region.h"

#include "core/attachment_clipboard/attachment_clipboard.h"
#include "ui/root/desktop_host.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QVBoxLayout>

namespace kivo::ui {

namespace paste_region_detail {

AttachmentPasteRegion::PasteHook& hookSlot() {
  static AttachmentPasteRegion::PasteHook hook;
  return hook;
}

}  // namespace paste_region_detail

QCoro::Task<QList<NamedFile>> clipboardAttachments() {
  const QMimeData* data = QGuiApplication::clipboard() ? QGuiApplication::clipboard()->mimeData() : nullptr;
  return attachments::clipboardAttachments(data, desktop::isDesktop());
}

AttachmentPasteRegion::AttachmentPasteRegion(Params params, QWidget* parent) : QWidget(parent) {
  // The region itself never takes the focus; its child does.
  setFocusPolicy(Qt::NoFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  setParams(std::move(params));
}

AttachmentPasteRegion::~AttachmentPasteRegion() {
  if (auto cancel = std::move(cancel_)) cancel();
}

void AttachmentPasteRegion::setParams(Params params) {
  QWidget* previous = params_.child;
  params_ = std::move(params);
  if (previous == params_.child) return;
  if (previous) delete previous;
  if (params_.child) layout()->addWidget(params_.child);
}

AttachmentPasteRegion::PasteHook AttachmentPasteRegion::pasteHook() { return paste_region_detail::hookSlot(); }

void AttachmentPasteRegion::setPasteHook(PasteHook hook) { paste_region_detail::hookSlot() = std::move(hook); }

void AttachmentPasteRegion::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (registered_) return;
  registered_ = true;
  if (PasteHook hook = pasteHook()) {
    QPointer<AttachmentPasteRegion> self(this);
    cancel_ = hook([self] {
      if (self) self->pasted();
    });
  }
}

void AttachmentPasteRegion::pasted() {
  if (params_.enabled) deliverPaste();
}

QCoro::Task<void> AttachmentPasteRegion::deliverPaste() {
  QPointer<AttachmentPasteRegion> self(this);
  std::exception_ptr failure;
  QList<NamedFile> files;
  try {
    QCoro::Task<QList<NamedFile>> reading = clipboardAttachments();
    files = co_await std::move(reading);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    if (auto onError = self->params_.onError) onError(failure);
  } else if (!files.isEmpty()) {
    if (auto onFiles = self->params_.onFiles) onFiles(std::move(files));
  }
}

}  // namespace kivo::ui
