#pragma once
// The frame of a business app on a wide shell: its sections listed beside
// the selected one, each visited section kept alive in a navigator of its
// own. At least 900 wide (its own width, not the window's) the list is a
// 232-wide sidebar; narrower it is a menu in a bar across the top.
//
// The selection is chosen once (`initial` when an item has it, else the
// first item); a section is dropped only when its key leaves the items.
// Selecting the shown section again returns it to its first page. Back
// requests go to the shown section's navigator (`NestedBackHandler`), and
// after a switch the enclosing handlers hear at once whether it can pop.
#include "app_export.h"
#include "ui/kit/controls.h"
#include "ui/shell/back_navigation.h"
#include "ui/shell/phone_actions.h"
#include "ui/shell/section_hub.h"

#include <QPointer>
#include <functional>
#include <optional>

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace kivo::ui {

class Label;
class Navigator;

// One entry of the sidebar: the label on at most two lines, the selected
// one semibold in the primary colour on a light primary tint.
class KIVO_APP_EXPORT SectionSidebarEntry : public KitControl {
  Q_OBJECT
 public:
  SectionSidebarEntry(const SectionItem& item, bool selected, QWidget* parent = nullptr);
  bool selected() const { return selected_; }
  Label* label() const { return label_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* event) override;

 private:
  void restyle();
  bool selected_;
  Label* label_;
};

// The section menu of the narrow form: the title, then (when the selected
// item has a label) a chevron and that label, then a caret.
class KIVO_APP_EXPORT SectionMenuButton : public KivoMenuButton {
  Q_OBJECT
 public:
  SectionMenuButton(QString title, Params params, QWidget* parent = nullptr);
  void setSelectedLabel(const QString& label);
  QString shownText() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString title_;
  QString selected_;
};

class KIVO_APP_EXPORT SectionWorkspace : public NestedBackHandler {
  Q_OBJECT
 public:
  static constexpr int kSidebarWidth = 232;
  static constexpr int kSidebarMinWidth = 900;

  struct Params {
    QString id;  // prefix of the parts' keys
    QString title;
    QList<SectionItem> items;
    // The first page of a section.
    std::function<QWidget*(const QString& key)> builder;
    // Shown while nothing is selected.
    std::function<QWidget*()> empty;
    std::optional<QString> initial;
  };
  explicit SectionWorkspace(Params params, QWidget* parent = nullptr);
  ~SectionWorkspace() override;
  // New items (and the rest): sections whose key left the items go.
  void setParams(Params params);
  const Params& params() const { return params_; }

  std::optional<QString> selected() const { return selected_; }
  // Selects a section as a tap on its entry would.
  void select(const QString& key);
  // The keys of the kept sections, in the order they were first shown.
  QStringList keptSections() const;
  Navigator* navigatorOf(const QString& key) const;
  // "section-" + key
  QWidget* layerOf(const QString& key) const;
  // The sidebar (wide form) or the menu bar (narrow form).
  bool sidebarShown() const { return sidebarForm_; }
  QWidget* sidebar() const { return sidebar_; }
  SectionMenuButton* menuButton() const { return menu_; }
  SectionSidebarEntry* entry(const QString& key) const;
  QWidget* emptyView() const { return empty_; }

  bool canHandleBack() const override;
  bool handleBack() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Section {
    QString key;
    QPointer<QWidget> layer;
    QPointer<Navigator> navigator;
  };
  void sync();
  void buildList();
  void showSelected();
  void announceAfterFrame();
  QList<KivoMenuButton::Item> menuItems() const;
  bool hasItem(const QString& key) const;
  Params params_;
  std::optional<QString> selected_;
  std::vector<Section> sections_;
  bool sidebarForm_ = true;
  QWidget* bar_;
  SectionMenuButton* menu_;
  QWidget* sidebar_;
  Label* sidebarTitle_;
  QScrollArea* sidebarScroll_;
  QWidget* entries_ = nullptr;
  QWidget* content_;
  QStackedLayout* stack_;
  QPointer<QWidget> empty_;
};

}  // namespace kivo::ui
