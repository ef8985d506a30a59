#include "features/library/media_pdf_view.h"

#include "core/i18n/text.h"
#include "features/library/media_stack_loader.h"
#include "features/library/media_stack_surfaces.h"
#include "ui/kit/label.h"
#include "ui/kit/loading.h"

#include <QStackedLayout>

namespace kivo::ui {

MediaPdfView::MediaPdfView(QWidget* parent) : KitWidget(parent) {
  setObjectName(QStringLiteral("media-pdf"));
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  loading_ = new KivoPageLoading(this);
  stack_->addWidget(loading_);
  message_ = new Label(QString(), this);
  message_->setObjectName(QStringLiteral("media-pdf-error"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  stack_->addWidget(message_);
  refreshEnvironment(true);
}

MediaPdfView::~MediaPdfView() = default;

MediaPdfSurface* MediaPdfView::surface() const {
  return surface_.data();
}

int MediaPdfView::pageCount() const {
  return surface_ ? surface_->pageCount() : 0;
}

void MediaPdfView::setDocument(const QByteArray& bytes, const QString& title) {
  setAccessibleName(title);
  error_.clear();
  stack_->setCurrentWidget(loading_);
  present(++generation_, bytes);
}

QCoro::Task<> MediaPdfView::present(quint64 generation, QByteArray bytes) {
  const QPointer<MediaPdfView> self(this);
  if (!surface_) {
    void* entry = nullptr;
    try {
      entry = co_await media_stack::entry(QString::fromLatin1(media_stack_entries::kPdfLibrary),
                                          QString::fromLatin1(media_stack_entries::kPdfSymbol));
    } catch (const std::exception&) {
      if (self && self->generation_ == generation) self->fail(QStringLiteral("media.viewerUnavailable"));
      co_return;
    }
    if (!self || self->generation_ != generation) co_return;
    if (!self->surface_) {
      self->surface_ = reinterpret_cast<media_stack_entries::PdfEntry>(entry)(self);
      self->stack_->addWidget(self->surface_);
      connect(self->surface_, &MediaPdfSurface::firstPagePainted, self, &MediaPdfView::firstPagePainted);
    }
  }
  if (!self->surface_->load(bytes)) {
    self->fail(QStringLiteral("media.documentFailed"));
    co_return;
  }
  self->stack_->setCurrentWidget(self->surface_);
}

void MediaPdfView::fail(const QString& key) {
  error_ = key;
  message_->setText(i18n::text(key));
  stack_->setCurrentWidget(message_);
  Q_EMIT failed(key);
}

}  // namespace kivo::ui
