#pragma once
// The documents library screen of the home shell's "files" application: the
// scopes, the breadcrumb of the current folder, search here or everywhere,
// sort headers, the listing as rows or tiles (one model and a painting
// delegate, so thousands of items scroll smoothly), paging, the count line,
// empty states and the selection bar. It owns one `FilesController` for its
// life and rebuilds from its `changed()`.
//
// Selection and the keyboard: a plain click opens (selects in the recycle
// bin), Shift-click selects the range from the anchor, Ctrl/Meta-click adds
// or removes one item; the keyboard cursor moves through the listed items
// independently of the selection (`listKey` is the key table), and the
// question-mark key shows the keyboard help. While a write runs, clicks on
// items and list keys do nothing.
//
// What the item menus, the selection actions, new items, uploads and drops
// do belongs to the library's actions: the screen calls the `FilesActions`
// hooks it was given (opening a folder is navigation, done here).
#include "app_export.h"
#include "ui/shell/back_navigation.h"

#include <QCborMap>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

#include "core/library/library_item.h"

class QKeyEvent;
class QLabel;
class QListView;
class QHBoxLayout;
class QVBoxLayout;

namespace kivo {
class Clock;
class FilesController;
class Session;
class Timer;
}  // namespace kivo

namespace kivo::ui {
class EmptyState;
class KitButton;
class KitIconButton;
class KivoBusyBar;
class KivoInput;
class KivoMenuButton;
class KivoPageBar;
class KivoSegmented;
class KivoSelect;
class Label;
class Notice;
class TextController;
class WorkspaceCommandTarget;
namespace keyboard_help {
struct KeyRow;
}
}  // namespace kivo::ui

namespace kivo::library {

class FilesItemDelegate;
class FilesListModel;
class FilesListView;

// What the library's actions do; each hook may be empty (nothing happens).
struct KIVO_APP_EXPORT FilesActions {
  std::function<QCoro::Task<>(LibraryItem item)> openDocument;
  std::function<QCoro::Task<>(LibraryItem item)> rename;
  std::function<QCoro::Task<>(QList<LibraryItem> items)> deleteItems;
  std::function<QCoro::Task<>(QList<LibraryItem> items)> purgeItems;
  std::function<QCoro::Task<>(QList<LibraryItem> items)> restoreItems;
  std::function<QCoro::Task<>(QList<LibraryItem> items)> starItems;
  std::function<QCoro::Task<>(QList<LibraryItem> items)> download;
  std::function<QCoro::Task<>(QList<LibraryItem> items)> move;
  // "upload", "folder", "docx", "xlsx", "pptx".
  std::function<QCoro::Task<>(QString kind)> create;
  std::function<QCoro::Task<>(QStringList paths)> drop;
  // The item's menu at a point of the list's viewport (the more-actions
  // button, or a secondary click).
  std::function<void(LibraryItem item, QPoint at)> itemMenu;
  std::function<void()> cloudImport;
};

class KIVO_APP_EXPORT FilesScreen : public ui::NestedBackHandler {
  Q_OBJECT
 public:
  struct Params {
    Session* session = nullptr;
    FilesActions actions;
    // The ids of the session's library uploads that finished with a
    // document; read on each refresh signal of the session.
    std::function<QStringList()> finishedUploads;
    Clock* clock = nullptr;  // none: the session's
  };
  static constexpr int kScopesWidth = 176;
  static constexpr int kPagingRoom = 800;
  static constexpr int kSearchDebounceMs = 300;
  static constexpr int kCursorPrefetch = 20;

  explicit FilesScreen(Params params, QWidget* parent = nullptr);
  ~FilesScreen() override;

  // ---- State ----------------------------------------------------------------
  FilesController* controller() const { return files_; }
  const std::optional<QString>& cursor() const { return cursor_; }
  const std::optional<QString>& anchor() const { return anchor_; }
  bool searchOpen() const { return searchOpen_; }
  QString searchText() const;
  bool grid() const { return grid_ && desktop(); }
  bool dragging() const { return dragging_; }
  bool desktop() const;
  // The list area has the keyboard focus and `key` is the cursor.
  bool cursorOutlined(const QString& key) const;
  // The selected listed items, in listing order.
  QList<LibraryItem> commandSelection() const;
  // The selection, else the cursor's listed item, else nothing.
  QList<LibraryItem> targets() const;
  // The 15 rows of the keyboard help.
  static QList<ui::keyboard_help::KeyRow> keyRows();

  // ---- Operations ----------------------------------------------------------------
  void navigate(const QString& scope, std::optional<qint64> folder = std::nullopt);
  void goUp();
  void toggleSearch();
  void setSearchText(const QString& text);
  void setGrid(bool grid);
  // Runs `action`; a failure shows as a message bar while the screen is open.
  void guard(std::function<QCoro::Task<>()> action);
  void tapped(const LibraryItem& item, Qt::KeyboardModifiers modifiers);
  bool clickSelects(const LibraryItem& item, Qt::KeyboardModifiers modifiers);
  void selectRange(const QString& key);
  void moveCursor(int step, bool extend = false, bool to = false);
  void revealCursor(bool to);
  bool listKey(QKeyEvent* event);
  void showKeys();
  void open(const LibraryItem& item);

  // ---- Parts (tests, screenshots) ----------------------------------------------
  FilesListView* listView() const { return view_; }
  FilesListModel* listModel() const { return model_; }
  FilesItemDelegate* delegate() const { return delegate_; }
  ui::KivoInput* searchField() const { return searchField_; }
  QWidget* selectionBar() const { return selectionBar_; }
  ui::Notice* notice() const { return notice_; }
  ui::EmptyState* emptyState() const { return empty_; }
  QWidget* header() const { return header_; }
  QWidget* footer() const { return footer_; }
  ui::Label* countLine() const { return count_; }
  // The slot the local edits panel goes into.
  QVBoxLayout* localEditsSlot() const { return localEdits_; }
  QWidget* contentArea() const { return content_; }

  const std::function<void(LibraryItem, QPoint)>& actionsItemMenu() const { return params_.actions.itemMenu; }

  bool canHandleBack() const override;
  bool handleBack() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void buildHeader();
  void rebuild();
  void rebuildScopes();
  void rebuildHeader();
  void rebuildSelectionBar();
  void resetForNavigation();
  void cancelSearch();
  void checkPaging();
  void onRefresh();
  void retranslate();
  void startTask(QCoro::Task<> task);
  QStringList listedKeys() const;
  ui::KitButton* textButton(const QString& label, const QString& key, std::function<void()> onClick,
                            QWidget* parent = nullptr);

  Params params_;
  Session* session_;
  Clock* clock_;
  FilesController* files_ = nullptr;
  ui::WorkspaceCommandTarget* commands_ = nullptr;

  ui::KivoPageBar* bar_ = nullptr;
  ui::KitIconButton* searchToggle_ = nullptr;
  ui::KitIconButton* back_ = nullptr;
  QWidget* scopes_ = nullptr;
  QVBoxLayout* scopeColumn_ = nullptr;
  QWidget* content_ = nullptr;
  QVBoxLayout* localEdits_ = nullptr;
  ui::Notice* notice_ = nullptr;
  QWidget* busyHolder_ = nullptr;
  QPointer<ui::KivoBusyBar> busyBar_;
  QWidget* selectionBar_ = nullptr;
  FilesListView* view_ = nullptr;
  FilesListModel* model_ = nullptr;
  FilesItemDelegate* delegate_ = nullptr;
  ui::Label* count_ = nullptr;
  QWidget* dropLayer_ = nullptr;

  // Header (the list's first row) and the fixed rows after the items.
  QWidget* header_ = nullptr;
  QWidget* headerBody_ = nullptr;
  ui::TextController* searchTextController_ = nullptr;
  ui::KivoInput* searchField_ = nullptr;
  ui::EmptyState* empty_ = nullptr;
  QWidget* footer_ = nullptr;

  bool searchOpen_ = false;
  bool grid_ = false;
  bool dragging_ = false;
  std::optional<QString> cursor_;
  std::optional<QString> anchor_;
  QPointer<Timer> debounce_;
  QSet<QString> seenUploads_;
  bool rebuildQueued_ = false;
};

}  // namespace kivo::library
