// The office editor page of the media viewer on Qt WebEngine; App reaches it
// through its one entry (features/library/media_stack_surfaces.h).
#include "features/library/media_stack_surfaces.h"

#include <QBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <type_traits>

namespace kivo::ui {

namespace {

// Keeps the editor in its own origin: links elsewhere, other schemes and
// addressless navigations are refused.
class EditorPage final : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;
  QUrl editor;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    return officeNavigationAllowed(url, isMainFrame, editor);
  }
};

class WebSurface final : public MediaWebSurface {
 public:
  explicit WebSurface(QWidget* parent) : MediaWebSurface(parent) {
    setObjectName(QStringLiteral("media-web-surface"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    view_ = new QWebEngineView(this);
    view_->setObjectName(QStringLiteral("media-web-view"));
    // An off-the-record profile of its own: the editor's cookies and cache
    // stay with this page and leave with it.
    profile_ = new QWebEngineProfile(this);
    page_ = new EditorPage(profile_, view_);
    view_->setPage(page_);
    column->addWidget(view_);
    connect(page_, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
      if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
        // A navigation this page refused, or one that turned into a refused
        // download, ends as aborted: the page shown stays as it was.
        constexpr int kAborted = -3;
        if (info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain && info.errorCode() == kAborted)
          return;
        Q_EMIT loadFailed();
      } else if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
        // An error page the server answered with is a failure too.
        if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain && info.errorCode() >= 400)
          Q_EMIT loadFailed();
        else
          Q_EMIT loadSucceeded();
      }
    });
    connect(profile_, &QWebEngineProfile::downloadRequested, this,
            [this](QWebEngineDownloadRequest* download) {
              download->cancel();
              Q_EMIT downloadRefused();
            });
  }
  ~WebSurface() override {
    // The page must go before its profile.
    delete page_;
  }

  void open(const QUrl& address) override {
    page_->editor = address;
    view_->load(address);
  }
  QUrl address() const override { return page_->editor; }

 private:
  QWebEngineView* view_;
  QWebEngineProfile* profile_;
  EditorPage* page_;
};

}  // namespace

}  // namespace kivo::ui

extern "C" Q_DECL_EXPORT kivo::ui::MediaWebSurface* kivo_webview_create_surface(QWidget* parent) {
  return new kivo::ui::WebSurface(parent);
}

static_assert(std::is_same_v<decltype(&kivo_webview_create_surface), kivo::ui::media_stack_entries::WebEntry>,
              "kivo_webview_create_surface must match the entry App resolves");
