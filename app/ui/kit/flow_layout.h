#pragma once
// A wrap layout: items flow left to right at their own widths, `spacing`
// apart, and wrap onto new runs `runSpacing` apart. Height follows width.
#include "app_export.h"

#include <QLayout>
#include <functional>

namespace kivo::ui {

class KIVO_APP_EXPORT FlowLayout : public QLayout {
  Q_OBJECT
 public:
  enum class RunAlignment { Start, Center, End };
  // Width for item `index` of `count` when the layout is `available` wide;
  // a negative result keeps the item's own width.
  using ItemWidth = std::function<int(int index, int count, int available)>;

  explicit FlowLayout(QWidget* parent = nullptr, int spacing = 0, int runSpacing = 0);
  ~FlowLayout() override;

  void setSpacing(int spacing) override;
  int spacing() const override { return spacing_; }
  void setRunSpacing(int runSpacing);
  int runSpacing() const { return runSpacing_; }
  void setRunAlignment(RunAlignment alignment);
  RunAlignment runAlignment() const { return alignment_; }
  // Placement of items across their run (top, centre or bottom of the run).
  void setCrossAlignment(RunAlignment alignment);
  RunAlignment crossAlignment() const { return cross_; }
  // Inserts `widget` before item `index` (appends when out of range).
  void insertWidget(int index, QWidget* widget);
  void setItemWidth(ItemWidth fn);

  void addItem(QLayoutItem* item) override;
  int count() const override { return int(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  int doLayout(const QRect& rect, bool apply) const;
  QList<QLayoutItem*> items_;
  int spacing_;
  int runSpacing_;
  RunAlignment alignment_ = RunAlignment::Start;
  RunAlignment cross_ = RunAlignment::Start;
  ItemWidth itemWidth_;
};

}  // namespace kivo::ui
