#pragma once
// Modal pages: editors and detail views open in `navigation::showKivoModal`,
// a dialog over the whole window that only its own page closes (a pop with
// or without a value, or the close button its page bar adds). The page
// stands below a `KivoModalScope`, which is how page bars know they are in a
// modal.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QVariant>
#include <QCoro/QCoroTask>
#include <functional>

namespace kivo::ui {

// The frame of a modal page. On the desktop layout a box `width` wide and
// `height` × the text scale high, at least 24 from each window edge (both
// cut to the window less 48, never below 0), with rounded, clipped corners;
// elsewhere it fills the navigator's area in the surface colour.
class KIVO_APP_EXPORT KivoModalScope : public KitWidget {
  Q_OBJECT
 public:
  static constexpr qreal kDefaultWidth = 800;
  static constexpr qreal kDefaultHeight = 740;
  static constexpr int kWindowMargin = 24;
  static constexpr qreal kRadius = 8;

  struct Params {
    qreal width = kDefaultWidth;
    qreal height = kDefaultHeight;
  };
  // Holds `page` (owned).
  KivoModalScope(Params params, QWidget* page, QWidget* parent = nullptr);
  // Whether a modal scope lies above `widget`.
  static bool contains(const QWidget* widget);
  QWidget* page() const { return page_; }
  const Params& params() const { return params_; }
  // The size the frame asks for where it stands now.
  QSize modalSize() const;
  QSize sizeHint() const override { return modalSize(); }
  // Its size is its own, whatever the page's height for a width.
  bool hasHeightForWidth() const override { return false; }

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  Params params_;
  QWidget* page_;
};

namespace navigation {
// Shows `builder`'s page as a modal over the window (on the outermost
// navigator of `context`) and resumes with the value its page is popped
// with; invalid when it is closed without one, or when `context` stands in
// no navigator. A press outside the modal does nothing.
KIVO_APP_EXPORT QCoro::Task<QVariant> showKivoModal(QWidget* context, std::function<QWidget*()> builder,
                                                    qreal width = KivoModalScope::kDefaultWidth,
                                                    qreal height = KivoModalScope::kDefaultHeight);
}  // namespace navigation

}  // namespace kivo::ui
