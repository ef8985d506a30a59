#include "features/library/media_viewer.h"

#include "core/session/session.h"

#include "core/library/media_sources.h"
#include "features/library/media_viewer_open.h"
#include "ui/kit/navigator.h"
#include "ui/theme/theme.h"

#include <QBoxLayout>
#include <QPointer>
#include <algorithm>

namespace kivo::ui {

namespace media_viewer_dialog_detail {

bool isMediaKind(const QString& kind) {
  return kind == QLatin1String("image") || kind == QLatin1String("video") || kind == QLatin1String("audio");
}

}  // namespace media_viewer_dialog_detail

MediaViewer::MediaViewer(MediaViewerBody::Params params, QWidget* parent) : KitWidget(parent) {
  setObjectName(QStringLiteral("media-viewer"));
  params.docked = false;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  body_ = new MediaViewerBody(std::move(params), this);
  layout->addWidget(body_);
  setFocusProxy(body_);
  connect(body_, &MediaViewerBody::closeRequested, this, &MediaViewer::closeRequested);
  // A copy made here opens in a docked window when the window is wide enough.
  const QPointer<MediaViewer> self(this);
  body_->state()->setDockCopy([self](const QCborMap& copy, const QString& notice) {
    if (!self) return false;
    media_viewer::DockOptions options;
    options.notice = notice;
    return media_viewer::dockMedia(self, self->body_->state()->session(), copy, options);
  });
  refreshEnvironment(true);
}

bool MediaViewer::asDialog(const QString& kind, bool desktopLayout) {
  return desktopLayout || media_viewer_dialog_detail::isMediaKind(kind);
}

QRect MediaViewer::placement(const QRect& area, const QString& kind, bool desktopLayout) {
  const bool media = media_viewer_dialog_detail::isMediaKind(kind);
  const int inset = media && desktopLayout ? 28 : 12;
  QRect inner = area.adjusted(inset, inset, -inset, -inset);
  if (inner.width() < 1 || inner.height() < 1) inner = area;
  if (!media) return inner;
  const int width = std::min(inner.width(), kMaxMediaWidth);
  const int height = std::min(inner.height(), kMaxMediaHeight);
  return QRect(inner.x() + (inner.width() - width) / 2, inner.y() + (inner.height() - height) / 2, width, height);
}

QCoro::Task<> MediaViewer::show(QWidget* context, MediaViewerBody::Params params) {
  Navigator* navigator = Navigator::outermost(context);
  if (!navigator) co_return;
  const QString kind = media_viewer::fileKind(params.file);
  const bool desktop = theme::desktopLayout(context);
  auto* viewer = new MediaViewer(std::move(params));
  Route* route = nullptr;
  if (asDialog(kind, desktop)) {
    route = new Route(Route::Kind::Dialog, viewer, QStringLiteral("media-viewer"));
    route->barrierColor = QColor::fromRgba(0x8A000000);
    route->placement = [kind, desktop](const QRect& area) { return placement(area, kind, desktop); };
  } else {
    // A page of its own, kept while other pages cover it.
    route = new Route(Route::Kind::Page, viewer, QStringLiteral("media-viewer"));
  }
  const QPointer<Route> guarded(route);
  connect(viewer, &MediaViewer::closeRequested, navigator, [navigator, guarded] {
    if (guarded && guarded->isActive()) navigator->removeRoute(guarded.data());
  });
  co_await navigator->pushForResult(route);
}

}  // namespace kivo::ui
