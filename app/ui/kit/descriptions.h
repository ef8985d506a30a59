#pragma once
// A record's facts as a bordered grid of label-value cells; the number of
// columns follows the width it gets and the user's text scale.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

namespace kivo::ui {

struct KIVO_APP_EXPORT KivoDescription {
  QString label;
  QWidget* value = nullptr;  // owned by the grid
  bool fullWidth = false;
};

class KIVO_APP_EXPORT KivoDescriptions : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QList<KivoDescription> items;
    bool mobileGrid = false;
  };
  struct Grid {
    bool mobile = false;
    int columns = 1;
    bool operator==(const Grid&) const = default;
  };
  explicit KivoDescriptions(Params params, QWidget* parent = nullptr);
  void setParams(const Params& params);
  const Params& params() const { return params_; }

  // Columns for a grid `width` wide at text scale `scale`.
  static Grid gridFor(qreal width, double scale, bool mobileGrid);
  // Item indexes per row: a full-width item closes the current row and
  // takes a row of its own.
  static QList<QList<int>> rowsFor(const QList<bool>& fullWidth, int columns);

  Grid grid() const { return grid_; }
  QList<QList<int>> rows() const;
  int labelWidth() const;
  // The cell of item `index` (for tests and accessibility checks).
  QWidget* cellOf(int index) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;

 private:
  void rebuild();
  Params params_;
  Grid grid_;
  int builtLabelWidth_ = 0;
  bool builtDesktop_ = false;
  QList<QWidget*> cells_;
};

}  // namespace kivo::ui
