#pragma once
// The media viewer over the window: the body of one file (MediaViewerBody)
// in a dialog ("media-viewer") inset from the window's edges, at most
// 1100 × 760 for pictures, audio and video and as large as the window
// allows for documents. In the compact layout documents fill a page of
// their own instead. Escape, the close button and a click beside the dialog
// close it.
#include "app_export.h"
#include "features/library/media_viewer_body.h"
#include "ui/kit/kit_widget.h"

#include <QRect>
#include <QVariant>
#include <QCoro/QCoroTask>

namespace kivo::ui {

class KIVO_APP_EXPORT MediaViewer : public KitWidget {
  Q_OBJECT
 public:
  // Pictures, audio and video are at most this large.
  static constexpr int kMaxMediaWidth = 1100;
  static constexpr int kMaxMediaHeight = 760;

  // `params.docked` is ignored: the viewer is never docked.
  explicit MediaViewer(MediaViewerBody::Params params, QWidget* parent = nullptr);
  MediaViewerBody* body() const { return body_; }

  // Where the dialog goes within `area` (the window's content) for a file of
  // `kind`: inset 28 for pictures, audio and video on the desktop layout and
  // 12 otherwise, the media kinds capped and centred.
  static QRect placement(const QRect& area, const QString& kind, bool desktopLayout);
  // Whether a file of `kind` shows as a dialog (else as a page).
  static bool asDialog(const QString& kind, bool desktopLayout);

  // Shows the viewer over `context`'s window; completes when it is closed.
  static QCoro::Task<> show(QWidget* context, MediaViewerBody::Params params);

 Q_SIGNALS:
  void closeRequested();

 private:
  MediaViewerBody* body_;
};

}  // namespace kivo::ui
