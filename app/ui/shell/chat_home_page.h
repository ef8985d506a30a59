#pragma once
// The chat home page until the chat inbox lands: the inbox's conversations
// (filtered by the search field) and, on the wide layout, the open
// conversation's pane beside them, built from the module registry
// ("ChatPane") every time a conversation is opened.
#include "app_export.h"
#include "ui/kit/kit_widget.h"
#include "ui/shell/home_state.h"

#include <QCborMap>
#include <QPointer>
#include <functional>
#include <optional>

class QListView;
class QStandardItemModel;
class QSortFilterProxyModel;

namespace kivo {
class ChatSearchController;
class Session;
}

namespace kivo::ui {

class KivoInput;
class Label;
class TextController;

class KIVO_APP_EXPORT ChatHomePage : public KitWidget {
  Q_OBJECT
 public:
  static constexpr int kListWidth = 320;
  ChatHomePage(Session* session, std::function<void(const QCborMap&)> onOpen, QWidget* parent = nullptr);

  // The conversation to show beside the list (wide layout); a new opening
  // counter rebuilds the pane even for the same conversation.
  void setOpening(const std::optional<HomeState::ChatOpening>& opening, bool wide);
  QListView* list() const { return list_; }
  KivoInput* searchField() const { return search_; }
  QWidget* pane() const { return pane_; }
  void focusSearch();
  // The chat search: while its query is not empty, `results` (the
  // registry's "ChatSearchResults", owned by the page) takes the list's place.
  void setSearch(ChatSearchController* search, QWidget* results);
  QWidget* searchResults() const { return results_; }
  // Kept for the workspace commands; the inbox's own actions arrive with it.
  void markAllRead() {}
  void showShortcuts() {}

 protected:
  void environmentChanged() override;

 private:
  void reload();
  void showSearch();
  QPointer<Session> session_;
  QPointer<ChatSearchController> chatSearch_;
  QPointer<QWidget> results_;
  std::function<void(const QCborMap&)> onOpen_;
  TextController* searchText_;
  KivoInput* search_;
  QListView* list_;
  QStandardItemModel* model_;
  QSortFilterProxyModel* filter_;
  QWidget* side_;
  QWidget* paneSlot_;
  QPointer<QWidget> pane_;
  Label* empty_;
  int shownCounter_ = -1;
  bool wide_ = true;
};

}  // namespace kivo::ui
