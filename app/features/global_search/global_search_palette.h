#pragma once
// The global search palette: the query field, the hits in sections (pages,
// records, links; with an empty query the pinned and recent pages), the
// status lines and the footer count. It rebuilds from the controller's
// `changed()` and holds no copy of its state. Arrow keys move the
// selection (wrapping around), Enter opens it, Escape closes.
//
// The palette is the content of a dialog route that covers the navigator:
// it places its surface itself (floating: 640 wide at most, 12 % of the
// window's height from the top, at most 70 % of it high; full screen
// otherwise) and a press outside the surface closes it with nothing.
// Only the rows in view have widgets (KivoLazyColumn).
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>
#include <functional>
#include <optional>

#include "core/global_search/global_search.h"
#include "features/global_search/global_search_results.h"

namespace kivo {
class GlobalSearchController;
}

namespace kivo::ui {
class IconView;
class KitIconButton;
class KivoBusyBar;
class KivoInput;
class KivoLazyColumn;
class Label;
class TextController;
}  // namespace kivo::ui

namespace kivo::features {

class KIVO_APP_EXPORT GlobalSearchPalette : public ui::KitWidget {
  Q_OBJECT
 public:
  static constexpr int kFloatingWidth = 640;
  static constexpr int kMaxQuery = 100;

  GlobalSearchPalette(GlobalSearchController* controller, bool floating,
                      std::function<void(std::optional<SearchSelection>)> close, QWidget* parent = nullptr);
  ~GlobalSearchPalette() override;

  bool floating() const { return floating_; }
  const QList<SearchResult>& rows() const { return rows_; }
  int selectedIndex() const { return selected_; }
  bool keyboardSelection() const { return keyboard_; }
  QWidget* surface() const { return surface_; }
  ui::KivoInput* input() const { return input_; }
  ui::KivoLazyColumn* list() const { return list_; }
  // The visible status lines, in order.
  QStringList statusLines() const;
  QString countText() const;

  // Moves the selection by `step`, wrapping around; nothing without rows.
  void move(int step);
  // Opens the selected row (closes with its selection).
  void openSelected();
  void select(int index);
  void open(int index);
  // The height of the sticky section header (the text scale applied to 14, plus 14).
  int headerBand() const;

  QSize sizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void environmentChanged() override;

 private:
  struct Item {
    enum class Kind { Header, Row, Status } kind;
    int row = -1;        // Row: index into rows_
    QString text;        // Header: section; Status: the line
    bool error = false;  // Status
  };
  void rebuild();
  void retranslate();
  QWidget* buildItem(int index, int width);
  QWidget* buildRow(int row, int width);
  QWidget* buildHeader(const QString& section, int width);
  void showSelection();
  void scrollSelectedIntoView();
  void updateSticky();
  void place();
  void finish(std::optional<SearchSelection> selection);

  QPointer<GlobalSearchController> controller_;
  bool floating_;
  std::function<void(std::optional<SearchSelection>)> close_;
  QWidget* surface_ = nullptr;
  QWidget* header_ = nullptr;
  QWidget* footer_ = nullptr;
  ui::TextController* query_ = nullptr;
  ui::KivoInput* input_ = nullptr;
  ui::KitIconButton* closeButton_ = nullptr;
  ui::KivoBusyBar* busy_ = nullptr;
  ui::KivoLazyColumn* list_ = nullptr;
  ui::Label* sticky_ = nullptr;
  ui::Label* hint_ = nullptr;
  QWidget* hintRow_ = nullptr;
  ui::Label* count_ = nullptr;
  QList<SearchResult> rows_;
  QList<Item> items_;
  QString signature_;
  int selected_ = 0;
  bool keyboard_ = false;
  bool finished_ = false;
};

}  // namespace kivo::features
