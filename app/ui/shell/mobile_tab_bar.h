#pragma once
// The compact layout's bottom bar (54 high, on the shell's chrome): one tab
// per app of the user's navigation order that is not hidden, then "more".
// Each tab is the bar's width divided by the number of tabs, but at least
// 68; beyond that the row ("mobile-rail-scroll") scrolls sideways. The
// active app's tab is marked (an app without a tab marks the tab it belongs
// to: "contacts" and "saved" mark chat, the personal apps my-work); chat,
// mail and approvals carry their counts. Tab keys: "mobile-tab-" + id.
#include "app_export.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <QStringList>
#include <functional>

class QHBoxLayout;
class QScrollArea;

namespace kivo::ui {

namespace mobile_tab_bar_detail {
class Tab;
}

class KIVO_APP_EXPORT MobileTabBar : public KitWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 54;
  static constexpr int kMinTabWidth = 68;

  struct Params {
    QCborMap me;
    QStringList saved, hidden;  // the sidebar order's saved and hidden ids
    QString activeApp;
    qint64 chatUnread = 0, mailUnread = 0;
    int approvals = 0;
    std::function<void(const QString& id)> onSelect;
    std::function<void()> onMore;
  };
  explicit MobileTabBar(Params params, QWidget* parent = nullptr);
  ~MobileTabBar() override;
  // Keeps the tabs when the ids stay the same; repaints only tabs that changed.
  void setParams(Params params);

  // The app tabs for a me record and sidebar order, before "more".
  static QStringList tabIds(const QCborMap& me, const QStringList& saved, const QStringList& hidden);
  // The tab that stands for `activeApp` among `tabs`; empty when none.
  static QString selectedTab(const QStringList& tabs, const QString& activeApp);
  // The width of each tab in a bar `width` wide with `appTabs` app tabs (and "more").
  static qreal tabWidth(int width, int appTabs);

  // Every tab id shown, "more" last.
  QStringList tabs() const { return ids_; }
  QString selected() const;
  QAbstractButton* tab(const QString& id) const;
  QScrollArea* scrollArea() const { return scroll_; }

  QSize sizeHint() const override;

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void press(const QString& id);
  void placeTabs();
  Params params_;
  QStringList ids_;
  QList<mobile_tab_bar_detail::Tab*> tabs_;
  QScrollArea* scroll_;
  QWidget* strip_;
};

}  // namespace kivo::ui
