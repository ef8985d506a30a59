#pragma once
// The small floating panel over every screen that lists the downloads of
// the app (DownloadsController::shared()): each file with its account, its
// progress or outcome, a folder download's failures, and the buttons to
// cancel, retry and reveal. It keeps no state of its own: every change of
// the controller rebuilds it from the entries. It sits in the bottom-right
// corner of the widget it is placed in, takes only the panel's area and
// hides when there is nothing to list.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

namespace kivo {
class DownloadsController;
class ManagedDownload;
struct DownloadProgress;
namespace channel {
class Messenger;
}
}  // namespace kivo

namespace kivo::ui {

class KitIconButton;
class Label;

// The 3-unit bar of a running download: a fraction, or a sweeping segment
// when the size is unknown.
class KIVO_APP_EXPORT DownloadsTrayBar : public KitWidget {
  Q_OBJECT
 public:
  explicit DownloadsTrayBar(QWidget* parent = nullptr);
  // None: indeterminate.
  void setFraction(std::optional<double> fraction);
  std::optional<double> fraction() const { return fraction_; }
  QSize sizeHint() const override { return {100, 3}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::optional<double> fraction_ = 0.0;
  double phase_ = 0;
  QVariantAnimation* sweep_ = nullptr;
};

class KIVO_APP_EXPORT DownloadsTray : public KitWidget {
  Q_OBJECT
 public:
  static constexpr int kMargin = 12;
  static constexpr int kMaxWidth = 320;
  static constexpr int kMaxHeight = 360;

  // Shows a saved file in the file manager; fails when it cannot.
  using Reveal = std::function<QCoro::Task<void>(QString path)>;

  // Lists `controller` (DownloadsController::shared() when null) in the
  // bottom-right corner of `parent`. Reveals go to the host through
  // `messenger` unless `reveal` is given.
  explicit DownloadsTray(DownloadsController* controller, channel::Messenger* messenger, QWidget* parent,
                         Reveal reveal = {});
  ~DownloadsTray() override;

  DownloadsController* controller() const { return controller_; }
  // The entry rows shown ("downloads-tray-entry"), in the controller's order.
  QList<QWidget*> rows() const { return rows_; }
  QScrollArea* list() const { return scroll_; }

  // The status line of an entry, as the tray shows it.
  static QString statusText(const ManagedDownload& entry);

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void environmentChanged() override;

 private:
  void rebuild();
  void place();
  QWidget* buildRow(ManagedDownload* entry);
  QCoro::Task<> revealPath(QString path);

  QPointer<DownloadsController> controller_;
  channel::Messenger* messenger_;
  Reveal reveal_;
  QWidget* header_;
  Label* title_;
  KitIconButton* clear_;
  QWidget* divider_;
  QScrollArea* scroll_;
  QWidget* rowsHost_;
  QVBoxLayout* rowsLayout_;
  QList<QWidget*> rows_;
};

}  // namespace kivo::ui
