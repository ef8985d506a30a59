// The PDF view of the media viewer on Qt Pdf; App reaches it through its one
// entry (features/library/media_stack_surfaces.h).
#include "features/library/media_stack_surfaces.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QEvent>
#include <QPdfDocument>
#include <QPdfPageRenderer>
#include <QPdfView>
#include <type_traits>

namespace kivo::ui {

namespace {

class PdfSurface final : public MediaPdfSurface {
 public:
  explicit PdfSurface(QWidget* parent) : MediaPdfSurface(parent) {
    setObjectName(QStringLiteral("media-pdf-surface"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    view_ = new QPdfView(this);
    view_->setObjectName(QStringLiteral("media-pdf-view"));
    view_->setPageMode(QPdfView::PageMode::MultiPage);
    view_->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    view_->setFrameShape(QFrame::NoFrame);
    column->addWidget(view_);
    view_->viewport()->installEventFilter(this);
    // The view renders pages on threads; the first page drawn after its
    // picture arrived is the one the user sees.
    renderer_ = view_->findChild<QPdfPageRenderer*>();
    if (renderer_)
      connect(renderer_, &QPdfPageRenderer::pageRendered, this, [this](int page) {
        if (page == 0) firstRendered_ = true;
      });
  }

  bool load(const QByteArray& bytes) override {
    // One document per load; the earlier one goes with its buffer.
    auto* document = new QPdfDocument(this);
    auto* buffer = new QBuffer(document);
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    document->load(buffer);
    if (document->status() != QPdfDocument::Status::Ready || document->pageCount() <= 0) {
      delete document;
      return false;
    }
    view_->setDocument(document);
    if (document_) document_->deleteLater();
    document_ = document;
    // Without a renderer of its own to hear, the view paints pages as it goes.
    firstRendered_ = renderer_ == nullptr;
    announced_ = false;
    view_->viewport()->update();
    return true;
  }

  int pageCount() const override { return document_ ? document_->pageCount() : 0; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == view_->viewport() && event->type() == QEvent::Paint && firstRendered_ && !announced_) {
      announced_ = true;
      QMetaObject::invokeMethod(this, &MediaPdfSurface::firstPagePainted, Qt::QueuedConnection);
    }
    return MediaPdfSurface::eventFilter(watched, event);
  }

 private:
  QPdfView* view_;
  QPdfDocument* document_ = nullptr;
  QPdfPageRenderer* renderer_ = nullptr;
  bool firstRendered_ = false;
  bool announced_ = false;
};

}  // namespace

}  // namespace kivo::ui

extern "C" Q_DECL_EXPORT kivo::ui::MediaPdfSurface* kivo_pdf_create_surface(QWidget* parent) {
  return new kivo::ui::PdfSurface(parent);
}

static_assert(std::is_same_v<decltype(&kivo_pdf_create_surface), kivo::ui::media_stack_entries::PdfEntry>,
              "kivo_pdf_create_surface must match the entry App resolves");
