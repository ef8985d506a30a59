#pragma once
// One docked window: a raised card (corner radius 10, square when
// maximised) with a header over the window's content.
//
// A chat window (`mini`) has a 36-high header on the surface colour: the
// conversation's avatar, the title, the unread badge (from the session's
// inbox, while not maximised), collapse/expand ("mini-chat-minimize-" +
// id), open in chat ("mini-chat-expand-" + id) and close ("docked-close-" +
// id). A document window has a 32-high header in one fixed accent colour
// with white title and icons: maximise/minimise ("docked-maximize-" + id)
// and close. A double click on the title collapses a chat or maximises a
// document; a click on a collapsed chat's title expands it. Escape inside a
// maximised window minimises it.
//
// The content is built once and kept: offstage (hidden) while collapsed,
// and a document's while it is not maximised, laid out meanwhile at the
// maximised content size. Maximising takes the keyboard focus (after the
// frame) and minimising gives it back to where it was.
#include "app_export.h"
#include "ui/docked/docked_windows_controller.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>

class QHBoxLayout;

namespace kivo::ui {

class AppNavigationScope;
class ConversationAvatar;
class KitIconButton;
class Label;

class KIVO_APP_EXPORT DockedPanel : public KitWidget {
  Q_OBJECT
 public:
  static constexpr QColor kDocumentHeader = QColor(0x2B, 0x57, 0x9A);
  static constexpr int kChatHeaderHeight = 36;
  static constexpr int kDocumentHeaderHeight = 32;

  DockedPanel(DockedWindowsController* controller, Session* session, DockedWindowRef window,
              QWidget* parent = nullptr);
  ~DockedPanel() override;

  const DockedWindowRef& window() const { return window_; }
  // Applies the window's flags (after every change of the controller).
  // `pageVisible`: the layer's entry for this account is shown; `active`:
  // the window's navigation scope is active; `contentSize`: the maximised
  // content size.
  void sync(bool pageVisible, bool active, QSize contentSize);
  int unreadCount() const;
  QWidget* header() const { return header_; }
  Label* titleLabel() const { return title_; }
  Label* badge() const { return badge_; }
  Label* noticeLabel() const { return notice_; }
  QWidget* content() const { return content_; }
  AppNavigationScope* scope() const { return scope_; }
  ConversationAvatar* avatar() const { return avatar_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void environmentChanged() override;

 private:
  void buildHeader();
  void refreshHeader();
  void placeContent();
  void updateFocus();
  void openInChat();
  QCborMap conversation() const;
  QPointer<DockedWindowsController> controller_;
  QPointer<Session> session_;
  DockedWindowRef window_;
  QWidget* header_ = nullptr;
  QHBoxLayout* headerRow_ = nullptr;
  ConversationAvatar* avatar_ = nullptr;
  Label* title_ = nullptr;
  Label* badge_ = nullptr;
  KitIconButton* collapse_ = nullptr;
  KitIconButton* openChat_ = nullptr;
  KitIconButton* maximize_ = nullptr;
  KitIconButton* close_ = nullptr;
  Label* notice_ = nullptr;
  AppNavigationScope* scope_ = nullptr;
  QWidget* content_ = nullptr;
  QSize contentSize_;
  // Focus around maximising.
  int seenFocusCount_ = -1;
  bool wasMaximized_ = false;
  bool wasVisible_ = false;
  bool pageVisible_ = false;
  QPointer<QWidget> remembered_;
};

}  // namespace kivo::ui
