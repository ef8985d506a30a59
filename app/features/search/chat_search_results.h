#pragma once
// The chat search results pane over a ChatSearchController: the category
// tabs (outside a conversation), progress, the open failure, a category's
// failure with "Try again", the count line, and the results with the query
// marked. It holds no search state of its own and rebuilds from the
// controller's `changed()`. Rows are built only in view (KivoLazyColumn);
// the list starts at the top again when the category or the query changes.
//
// The home shell's chat inbox shows it while its search query is not empty;
// the conversation search dialog shows it over a scoped controller.
#include "app_export.h"
#include "core/chat_search/chat_search_controller.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <functional>

class QVariantAnimation;
class QVBoxLayout;

namespace kivo::ui {

class EmptyState;
class KitButton;
class KivoBusyBar;
class KivoLazyColumn;
class Label;
class Notice;
class SearchCategoryTabs;

namespace chat_search_results {
// The count line: "search.limited" when the results reached the category's
// limit, else "search.results.one" for exactly one and "search.results.other".
KIVO_APP_EXPORT QString countLine(int count, bool limited);
// The details line of a row (parts joined by " · ").
KIVO_APP_EXPORT QString details(ChatSearchCategory category, const QCborMap& record, bool inConversation,
                                qint64 userId);
// The title of a row.
KIVO_APP_EXPORT QString title(ChatSearchCategory category, const QCborMap& record, bool inConversation);
}  // namespace chat_search_results

// One result: avatar, marked title (2 lines), marked snippet (3 lines),
// details; a faint accent background when it was opened last, a spinner
// while it opens. Pressable as a button.
class KIVO_APP_EXPORT ChatSearchResultRow : public KitWidget {
  Q_OBJECT
 public:
  static constexpr double kOpenedOpacity = 0.07;
  struct Params {
    ChatSearchCategory category = ChatSearchCategory::messages;
    QCborMap record;
    QString query;
    bool inConversation = false;
    qint64 userId = 0;
    bool opened = false;
    bool opening = false;
    bool enabled = true;
    std::function<void()> onTap;
  };
  explicit ChatSearchResultRow(Params params, QWidget* parent = nullptr);
  const Params& params() const { return params_; }
  // The opened tint, 0..1; animates over 200 ms.
  qreal tint() const { return tint_; }
  QWidget* spinner() const { return spinner_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  Params params_;
  QWidget* spinner_ = nullptr;
  QVariantAnimation* tintAnimation_ = nullptr;
  qreal tint_ = 0;
  bool hovered_ = false;
};

class KIVO_APP_EXPORT ChatSearchResults : public KitWidget {
  Q_OBJECT
 public:
  using OnOpen = std::function<void(const ChatSearchDestination&)>;
  ChatSearchResults(ChatSearchController* controller, OnOpen onOpen, QWidget* parent = nullptr);
  ~ChatSearchResults() override;

  ChatSearchController* controller() const { return controller_; }
  // The row of one result, for a list `parent`.
  QWidget* result(const QCborMap& record, QWidget* parent);

  SearchCategoryTabs* tabs() const { return tabs_; }
  KivoBusyBar* busyBar() const { return busy_; }
  Notice* openNotice() const { return openNotice_; }
  QWidget* failure() const { return failure_; }
  Label* failureTitle() const { return failureTitle_; }
  Label* failureText() const { return failureText_; }
  KitButton* retryButton() const { return retry_; }
  Label* countLabel() const { return count_; }
  Label* searchingLabel() const { return searching_; }
  EmptyState* emptyState() const { return empty_; }
  KivoLazyColumn* list() const { return list_; }

 protected:
  void environmentChanged() override;

 private:
  void rebuild();
  QCoro::Task<> openRecord(QCborMap record);
  QPointer<ChatSearchController> controller_;
  OnOpen onOpen_;
  QList<QCborMap> shown_;
  QString listKey_;
  QVBoxLayout* column_;
  SearchCategoryTabs* tabs_ = nullptr;
  KivoBusyBar* busy_;
  Notice* openNotice_;
  QWidget* failure_;
  Label* failureTitle_;
  Label* failureText_;
  KitButton* retry_;
  QWidget* countStrip_;
  Label* count_;
  Label* searching_;
  EmptyState* empty_;
  KivoLazyColumn* list_;
};

}  // namespace kivo::ui
