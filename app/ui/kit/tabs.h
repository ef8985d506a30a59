#pragma once
// The kit's single-choice strips: tabs (an underline under the chosen item)
// and the segmented control (a raised chip in a grey track). Both are a
// `SelectionTrack`; the strip owns no selection: choosing an item only calls
// `onChanged`, and the owner passes the new value back with setParams. The
// strip scrolls sideways when it is wider than its place and keeps the
// chosen item in view. Tabs may instead share the strip's width (`fill`):
// equal items edge to edge, each label centred over its underline, the way
// narrow layouts show a few filters.
#include "app_export.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>
#include <QVariant>
#include <functional>
#include <optional>

class QHBoxLayout;
class QScrollArea;
#include <QVariantAnimation>

namespace kivo::ui {

// One item of a strip. Values are compared by equality.
struct KIVO_APP_EXPORT KivoSegment {
  QVariant value;
  QString label;
  std::optional<int> count;  // shown after the label (0 included)
  bool enabled = true;
  QString key;  // the item's object name
};

class SelectionTrack;

// One item of a strip; it has the keyboard focus of its value and keeps it
// across rebuilds while its value stays among the items.
class KIVO_APP_EXPORT SelectionTrackItem : public KitControl {
  Q_OBJECT
 public:
  SelectionTrackItem(SelectionTrack* track, QWidget* parent);
  const KivoSegment& segment() const { return segment_; }
  bool isSelected() const { return selected_; }
  // 0 (unselected) .. 1 (selected); animates over 200 ms.
  qreal selectedness() const { return selectedness_; }
  QVariantAnimation* animation() const { return animation_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void nextCheckState() override {}

 private:
  friend class SelectionTrack;
  void apply(const KivoSegment& segment, bool selected, bool animate);
  QFont labelFont() const;
  SelectionTrack* track_;
  KivoSegment segment_;
  bool selected_ = false;
  qreal selectedness_ = 0;
  QVariantAnimation* animation_ = nullptr;
};

class KIVO_APP_EXPORT SelectionTrack : public KitWidget {
  Q_OBJECT
 public:
  static constexpr int kRevealMs = 180;
  static constexpr int kFillMs = 200;
  struct Params {
    QList<KivoSegment> segments;
    QVariant value;  // selects the item holding it; none when no item does
    std::function<void(const QVariant&)> onChanged;  // required
    bool tabs = true;                                // false: segmented
    bool fill = false;                               // the items share the width
  };
  explicit SelectionTrack(Params params, QWidget* parent = nullptr);
  ~SelectionTrack() override;
  void setParams(const Params& params);
  const Params& params() const { return params_; }
  bool isTabs() const { return params_.tabs; }
  bool fills() const { return params_.fill; }

  // Calls the owner's onChanged.
  void onChanged(const QVariant& value);
  // After the next frame, glides the selected item to the strip's middle.
  void revealSelection();

  // The items in order, and the item of a value (none when no item holds it).
  QList<SelectionTrackItem*> items() const { return items_; }
  SelectionTrackItem* itemFor(const QVariant& value) const;
  QScrollArea* scroller() const { return scroller_; }
  // The running (or last) reveal animation of the scroller.
  QVariantAnimation* revealAnimation() const { return reveal_; }

  // Sizes of the two looks.
  int itemHeight() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  friend class SelectionTrackItem;
  // Arrow keys: the next (+1) or previous (-1) enabled item after `from`.
  bool move(SelectionTrackItem* from, int direction);
  void tapped(SelectionTrackItem* item);
  void applyLook();
  void doReveal();
  Params params_;
  QScrollArea* scroller_;
  QWidget* row_;
  QHBoxLayout* rowLayout_;
  QList<SelectionTrackItem*> items_;
  QPointer<QVariantAnimation> reveal_;
  bool revealPending_ = false;
  bool built_ = false;
  bool shownOnce_ = false;
};

// Tabs: page sections and status filters.
class KIVO_APP_EXPORT KivoTabs : public SelectionTrack {
  Q_OBJECT
 public:
  struct Params {
    QList<KivoSegment> segments;
    QVariant value;
    std::function<void(const QVariant&)> onChanged;
    bool fill = false;  // share the width instead of scrolling from the start
  };
  explicit KivoTabs(Params params, QWidget* parent = nullptr)
      : SelectionTrack({params.segments, params.value, params.onChanged, true, params.fill}, parent) {}
  void setParams(const Params& params) {
    SelectionTrack::setParams({params.segments, params.value, params.onChanged, true, params.fill});
  }
};

}  // namespace kivo::ui
