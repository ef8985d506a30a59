#pragma once
// Loading states: the skeleton shown in place of content that has not
// arrived (after 150 ms), the thin busy bar for work over visible content
// (after 250 ms), and the wrapper that shows the skeleton only on the first
// load of a page.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>
#include <functional>

class QVariantAnimation;

namespace kivo {
class Clock;
class Timer;
}  // namespace kivo

namespace kivo::ui {

class KivoCard;

// A grey bar of the skeleton.
class KIVO_APP_EXPORT SkeletonBar : public KitWidget {
  Q_OBJECT
 public:
  explicit SkeletonBar(std::optional<qreal> width, qreal height, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::optional<qreal> width_;
  qreal height_;
};

class KIVO_APP_EXPORT KivoLoading : public KitWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kShowDelay{150};
  static constexpr int kShineMs = 1200;
  struct Params {
    int rowCount = 6;
    int columnCount = 1;
    bool card = false;
  };
  explicit KivoLoading(Params params, QWidget* parent = nullptr, Clock* clock = nullptr);
  ~KivoLoading() override;
  // New counts keep the state: a shown skeleton stays shown.
  void setParams(const Params& params);
  const Params& params() const { return params_; }

  bool isShown() const { return visible_; }
  bool isShining() const;
  // The shine's position (0..1 in each cycle).
  qreal shinePhase() const { return phase_; }
  // The bars in the skeleton's own coordinates (title bar first in the card form).
  QList<QRectF> barRects() const;
  QWidget* skeleton() const { return skeleton_; }

 protected:
  void environmentChanged() override;

 private:
  void updateAnimation();
  void rebuild();
  Params params_;
  bool visible_ = false;
  qreal phase_ = 0;
  Clock* clock_;
  QPointer<Timer> showTimer_;
  QVariantAnimation* animation_ = nullptr;
  QWidget* skeleton_ = nullptr;
  QWidget* shown_ = nullptr;  // the skeleton, or the card holding it
};

// The page skeleton: 6 rows, 1 column, 16 around, at the top centre.
class KIVO_APP_EXPORT KivoPageLoading : public QWidget {
  Q_OBJECT
 public:
  explicit KivoPageLoading(QWidget* parent = nullptr, Clock* clock = nullptr);
  KivoLoading* loading() const { return loading_; }

 private:
  KivoLoading* loading_;
};

class KIVO_APP_EXPORT KivoBusyBar : public KitWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kShowDelay{250};
  explicit KivoBusyBar(QWidget* parent = nullptr, Clock* clock = nullptr);
  ~KivoBusyBar() override;
  bool isShown() const { return visible_; }
  qreal opacity() const { return opacity_; }
  QSize sizeHint() const override { return {100, 2}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void environmentChanged() override;

 private:
  bool visible_ = false;
  qreal opacity_ = 0;
  qreal phase_ = 0;
  QPointer<Timer> showTimer_;
  QVariantAnimation* fade_ = nullptr;
  QVariantAnimation* sweep_ = nullptr;
};

class KIVO_APP_EXPORT KivoKeepContent : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    bool loading = false;
    // Builds the content the first time it is shown; the content is kept
    // (with its state) afterwards and updated by its owner.
    std::function<QWidget*()> builder;
  };
  explicit KivoKeepContent(Params params, QWidget* parent = nullptr, Clock* clock = nullptr);
  void setParams(const Params& params);
  const Params& params() const { return params_; }

  bool contentShown() const { return shown_; }
  QWidget* content() const { return content_; }
  KivoPageLoading* pageLoading() const { return pageLoading_; }
  KivoBusyBar* busyBar() const { return busyBar_; }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  Params params_;
  Clock* clock_;
  bool shown_ = false;
  QWidget* content_ = nullptr;
  KivoPageLoading* pageLoading_ = nullptr;
  KivoBusyBar* busyBar_ = nullptr;
};

}  // namespace kivo::ui
