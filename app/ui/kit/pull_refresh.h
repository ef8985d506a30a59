#pragma once
// Pull to refresh around a page's scrolling content: a press while the list
// shows its start, dragged down by at least `kPullDistance`, runs
// `onRefresh` when released. A round indicator floats over the top of the
// content: it fills with the pull and spins while the refresh runs. The
// gesture works with a mouse as with a finger, also when it starts on a
// card or a button of the list: once the pull has begun, that control's
// press is cancelled, so releasing does not tap it.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <functional>

class QAbstractScrollArea;
class QMouseEvent;
class QVariantAnimation;

namespace kivo::ui {

// The round indicator: an arc that grows with the pull (0 to 1) and turns
// while running (a still arc under reduced motion).
class KIVO_APP_EXPORT KivoRefreshIndicator : public KitWidget {
  Q_OBJECT
 public:
  static constexpr int kSize = 40;
  explicit KivoRefreshIndicator(QWidget* parent = nullptr);
  void setProgress(qreal progress);
  qreal progress() const { return progress_; }
  void setRunning(bool running);
  bool running() const { return running_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void environmentChanged() override;

 private:
  void updateShown();
  qreal progress_ = 0;
  bool running_ = false;
  QVariantAnimation* spin_;
};

class KIVO_APP_EXPORT KivoPullRefresh : public KitWidget {
  Q_OBJECT
 public:
  // How far the content is pulled down before a release refreshes.
  static constexpr int kPullDistance = 64;
  struct Params {
    QWidget* content = nullptr;  // owned; fills the widget
    // The scrolling list inside `content` whose start a pull needs; without
    // one (or while it is hidden, an empty state shown instead) a pull may
    // start anywhere.
    QAbstractScrollArea* list = nullptr;
    std::function<QCoro::Task<>()> onRefresh;
  };
  explicit KivoPullRefresh(Params params, QWidget* parent = nullptr);
  ~KivoPullRefresh() override;

  QWidget* content() const { return params_.content; }
  KivoRefreshIndicator* indicator() const { return indicator_; }
  bool refreshing() const { return refreshing_; }
  // A pull is under way (dragged past the slop, not yet released).
  bool pulling() const { return state_ == State::Pulling; }
  // Runs `onRefresh` as a release would; nothing while one runs or without it.
  void refresh();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  enum class State { Idle, Pressed, Pulling };
  bool atStart() const;
  bool inContent(QObject* watched) const;
  void cancelPress(QMouseEvent* event);
  void placeIndicator();
  void endPull();
  QCoro::Task<> runRefresh();
  Params params_;
  KivoRefreshIndicator* indicator_;
  State state_ = State::Idle;
  qreal startY_ = 0;
  qreal pulled_ = 0;
  QPointer<QWidget> pressed_;  // the control the press landed on
  bool cancelling_ = false;
  bool refreshing_ = false;
  bool filtering_ = false;
};

}  // namespace kivo::ui
