#pragma once
// The media viewer's PDF content: the document read from bytes and shown in
// a scrolling page view. The view itself lives in kivo_pdf, loaded on first
// use; until it is there a loading indicator shows. Each `setDocument` is one
// load: the page view is made once and given the new document.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

class QStackedLayout;

namespace kivo::ui {

class Label;
class MediaPdfSurface;

class KIVO_APP_EXPORT MediaPdfView : public KitWidget {
  Q_OBJECT
 public:
  explicit MediaPdfView(QWidget* parent = nullptr);
  ~MediaPdfView() override;

  // Shows `bytes` (a whole PDF) titled `title` (its accessible name).
  void setDocument(const QByteArray& bytes, const QString& title);
  // The page view, once loaded; none before or when it failed.
  MediaPdfSurface* surface() const;
  // A key ("media.documentFailed", "media.viewerUnavailable"); empty when none.
  const QString& error() const { return error_; }
  int pageCount() const;

 Q_SIGNALS:
  void firstPagePainted();
  void failed(const QString& errorKey);

 private:
  QCoro::Task<> present(quint64 generation, QByteArray bytes);
  void fail(const QString& key);

  QStackedLayout* stack_;
  QWidget* loading_;
  Label* message_;
  QPointer<MediaPdfSurface> surface_;
  QString error_;
  quint64 generation_ = 0;
};

}  // namespace kivo::ui
