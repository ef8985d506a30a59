#pragma once
// The media viewer's office content: the workspace's web editor embedded at
// its address. The page (Qt WebEngine) lives in kivo_webview, loaded on
// first use. It stays within the editor's origin, refuses downloads (the
// viewer's own download button saves the file: "media.useDownload" says so)
// and reports a page that fails to load as "media.documentFailed".
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QUrl>

class QStackedLayout;

namespace kivo {
class Clock;
}

namespace kivo::ui {

class Label;
class MediaWebSurface;

class KIVO_APP_EXPORT MediaOfficeView : public KitWidget {
  Q_OBJECT
 public:
  explicit MediaOfficeView(QWidget* parent = nullptr, Clock* clock = nullptr);
  ~MediaOfficeView() override;

  // Opens the editor at `address` (one load: the page is made once and reused).
  void open(const QUrl& address);
  MediaWebSurface* surface() const;
  // A key ("media.documentFailed", "media.viewerUnavailable"); empty when none.
  const QString& error() const { return error_; }

 Q_SIGNALS:
  void loaded();
  void failed(const QString& errorKey);

 private:
  QCoro::Task<> present(quint64 generation, QUrl address);
  void fail(const QString& key);

  Clock* clock_;
  QStackedLayout* stack_;
  QWidget* loading_;
  Label* message_;
  QPointer<MediaWebSurface> surface_;
  QString error_;
  quint64 generation_ = 0;
};

}  // namespace kivo::ui
