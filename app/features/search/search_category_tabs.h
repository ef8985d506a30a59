#pragma once
// The category row of the chat search results: one tab per category
// ("search.category." + its name), each a third of the row but at least 76
// (desktop layout) or 84 wide, scaled by the user's text size, and at least
// 32 (desktop) or 44 high. It is the kit's selection strip in its raised
// look (the chosen tab a raised chip with accent text); a row narrower
// than its tabs scrolls sideways.
#include "app_export.h"
#include "core/chat_search/chat_search_controller.h"
#include "ui/kit/kit_widget.h"

#include <QList>
#include <functional>

namespace kivo::ui {

class SelectionTrack;

class KIVO_APP_EXPORT SearchCategoryTabs : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QList<ChatSearchCategory> categories;
    ChatSearchCategory selected = ChatSearchCategory::messages;
    std::function<void(ChatSearchCategory)> onSelect;
  };
  explicit SearchCategoryTabs(Params params, QWidget* parent = nullptr);
  void setParams(const Params& params);
  const Params& params() const { return params_; }
  SelectionTrack* tabs() const { return tabs_; }
  // The width each tab takes in a row `rowWidth` wide.
  int tabWidth(int rowWidth) const;

 protected:
  void environmentChanged() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void sizeTabs();
  Params params_;
  SelectionTrack* tabs_;
};

}  // namespace kivo::ui
