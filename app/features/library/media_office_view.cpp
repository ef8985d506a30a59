#include "features/library/media_office_view.h"

#include "core/i18n/text.h"
#include "features/library/media_stack_loader.h"
#include "features/library/media_stack_surfaces.h"
#include "ui/kit/label.h"
#include "ui/kit/loading.h"
#include "ui/kit/message_bar.h"

#include <QStackedLayout>

namespace kivo::ui {

bool officeNavigationAllowed(const QUrl& target, bool mainFrame, const QUrl& editor) {
  if (!target.isValid() || target.isEmpty()) return false;
  const QString scheme = target.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
  if (!mainFrame) return true;
  // The origin: scheme, host and port (the scheme's default when none).
  const auto port = [](const QUrl& url) {
    return url.port(url.scheme().toLower() == QLatin1String("https") ? 443 : 80);
  };
  return scheme == editor.scheme().toLower() &&
         target.host().compare(editor.host(), Qt::CaseInsensitive) == 0 && port(target) == port(editor);
}

MediaOfficeView::MediaOfficeView(QWidget* parent, Clock* clock) : KitWidget(parent), clock_(clock) {
  setObjectName(QStringLiteral("media-office"));
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  loading_ = new KivoPageLoading(this, clock);
  stack_->addWidget(loading_);
  message_ = new Label(QString(), this);
  message_->setObjectName(QStringLiteral("media-office-error"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  stack_->addWidget(message_);
  refreshEnvironment(true);
}

MediaOfficeView::~MediaOfficeView() = default;

MediaWebSurface* MediaOfficeView::surface() const {
  return surface_.data();
}

void MediaOfficeView::open(const QUrl& address) {
  error_.clear();
  stack_->setCurrentWidget(loading_);
  present(++generation_, address);
}

QCoro::Task<> MediaOfficeView::present(quint64 generation, QUrl address) {
  const QPointer<MediaOfficeView> self(this);
  if (!surface_) {
    void* entry = nullptr;
    try {
      entry = co_await media_stack::entry(QString::fromLatin1(media_stack_entries::kWebLibrary),
                                          QString::fromLatin1(media_stack_entries::kWebSymbol));
    } catch (const std::exception&) {
      if (self && self->generation_ == generation) self->fail(QStringLiteral("media.viewerUnavailable"));
      co_return;
    }
    if (!self || self->generation_ != generation) co_return;
    if (!self->surface_) {
      MediaWebSurface* surface = reinterpret_cast<media_stack_entries::WebEntry>(entry)(self);
      self->surface_ = surface;
      self->stack_->addWidget(surface);
      connect(surface, &MediaWebSurface::loadFailed, self,
              [view = self.data()] { view->fail(QStringLiteral("media.documentFailed")); });
      connect(surface, &MediaWebSurface::loadSucceeded, self, [view = self.data()] {
        if (!view->error_.isEmpty() || !view->surface_) return;
        view->stack_->setCurrentWidget(view->surface_);
        Q_EMIT view->loaded();
      });
      connect(surface, &MediaWebSurface::downloadRefused, self, [view = self.data()] {
        MessageBar::post(view, i18n::text(QStringLiteral("media.useDownload")), view->clock_);
      });
    }
  }
  // The page shows while it loads: the editor draws its own progress.
  self->stack_->setCurrentWidget(self->surface_);
  self->surface_->open(address);
}

void MediaOfficeView::fail(const QString& key) {
  if (error_ == key) return;
  error_ = key;
  message_->setText(i18n::text(key));
  stack_->setCurrentWidget(message_);
  Q_EMIT failed(key);
}

}  // namespace kivo::ui
