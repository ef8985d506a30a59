#pragma once
// The conversation pane: one conversation, or one reply thread of it.
//
// `ChatPane` is what the shell, a docked window or a screen places; it
// builds a `ChatPaneBody` for its inputs. The body owns the pane's state
// (`ChatPaneState`: resources, window, attention) and its composer, and
// lays out, top to bottom: the breadcrumb bar (with a back action), the
// header row (dock button, avatar, title block, facepile, actions), the
// header tabs, the notices, the new-since banner, the message area (list,
// floating day label, newer-page progress, jump controls), the typing line,
// the quote preview and the composer. A main pane also holds the side
// panel: a reply thread (a nested thread pane) or the conversation details,
// beside the conversation from 760 wide and over it below that.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <QHash>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "core/chat/chat_pane_state.h"
#include "ui/docked/docked_windows_controller.h"

class QVariantAnimation;
class QVBoxLayout;
class QHBoxLayout;

namespace kivo {
class ComposerState;
class MessageTranslationStore;
struct ComposerInputs;
}

namespace kivo::ui {
class ChatTypingIndicator;
class ConversationAvatar;
class EmptyState;
class KitDivider;
class KitIconButton;
class KivoBreadcrumbs;
class KivoBusyBar;
class ShellPageTitle;
class MessageColumn;
class MessageQuote;
class Notice;
}  // namespace kivo::ui

namespace kivo::features {

class ChatHeaderTabs;
class MessageActionRunner;
class ChatHeaderTitle;
class ComposerView;
class DropOverlay;
class FloatingDayLabel;
class LatestJumpButton;
class MemberFacepile;
class MentionJumpPill;
class NewSinceBanner;
class UploadStrip;
class DayRowRegistry;

// What the pane's commands do beyond the pane itself. Every member may be
// empty; a control whose command is absent is not shown (the tabs and the
// actions menu always show and do nothing without one).
struct KIVO_APP_EXPORT ChatPaneCommands {
  std::function<void(ChatPaneState*, const QString& tab)> openTab;  // "files", "pins"
  std::function<void(ChatPaneState*)> searchHere;
  std::function<void(ChatPaneState*)> markAsRead;
  std::function<void(ChatPaneState*)> nextMention;
  std::function<void(ChatPaneState*, QWidget* anchor)> conversationActions;
  std::function<void(ChatPaneState*, const QList<QUrl>& files)> drop;
  std::function<void(ChatPaneState*)> minimizeToDock;
  std::function<void(ChatPaneState*, bool video)> startCall;
  std::function<void(ChatPaneState*, QString action, QCborMap message)> messageAction;
  // The conversation details for the side panel (none: a plain panel).
  std::function<QWidget*(ChatPaneState*)> conversationInfo;
};

class KIVO_APP_EXPORT ChatPaneBody : public ui::KitWidget {
  Q_OBJECT
 public:
  ChatPaneBody(Session* session, ChatPaneInputs inputs, ChatPaneCommands commands = {}, QWidget* parent = nullptr);
  ~ChatPaneBody() override;

  void setInputs(ChatPaneInputs inputs);
  ChatPaneState* state() const { return state_; }
  ComposerState* composerState() const { return composerState_; }
  ComposerView* composer() const { return composer_; }
  bool mainPane() const { return state_->mainPane(); }

  // ---- What the pane shows now (tests and the commands read it) -----------
  ui::MessageColumn* list() const { return list_; }
  const QList<QCborMap>& displayed() const { return displayed_; }
  QWidget* column() const { return column_; }
  QWidget* sidePanel() const { return panel_; }
  ChatPaneBody* threadPane() const;
  bool panelOpen() const;
  bool wide() const;
  int panelWidth() const;
  bool dropsAllowed() const;
  ui::Notice* errorNotice() const { return errorNotice_; }
  NewSinceBanner* newSinceBanner() const { return banner_; }
  FloatingDayLabel* floatingDay() const { return floatingDay_; }
  MentionJumpPill* mentionPill() const { return mentionPill_; }
  LatestJumpButton* latestButton() const { return latestButton_; }
  MemberFacepile* facepile() const { return facepile_; }
  ChatHeaderTitle* headerTitle() const { return title_; }
  ui::ChatTypingIndicator* typing() const { return typing_; }
  ui::MessageQuote* quotePreview() const;
  DayRowRegistry* dayRows() const { return dayRows_; }
  // The translations shown under this pane's messages.
  MessageTranslationStore* translations() const { return translations_; }
  // Carries out the actions of this pane's messages.
  MessageActionRunner* actions() const { return runner_; }
  // The pane lays its column out itself and narrows to any width.
  QSize minimumSizeHint() const override;
  // The floating day label's probe: finds the day row under the line 24
  // below the list's top and publishes its label.
  void showFloatingDay();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void environmentChanged() override;

 private:
  void build();
  void makeActions();
  void connectComposerMedia();
  void scheduleRefresh();
  void refresh();
  void refreshHeader(const QCborMap& conversation);
  void refreshShellTitle(bool shown, const QCborMap& conversation);
  void refreshNotices();
  void refreshList();
  void refreshOverlays();
  void refreshQuote();
  void refreshPanel();
  void refreshComposer(const QCborMap& conversation);
  void placeSidePanel();
  void placeAreaOverlays();
  void reportScroll();
  void animateToNewest();
  QWidget* buildRow(int index, int width);
  QWidget* pendingRow(const QCborMap& message, const std::optional<QCborMap>& previous);
  ComposerInputs composerInputs(const QCborMap& conversation) const;
  static QCoro::Task<> runAction(QPointer<ChatPaneBody> self, QString action, QCborMap message);
  // What a row was built from, to tell when a kept row must be built again.
  QCborMap rowSignature(int index) const;
  void closeSidePanel();

  QPointer<Session> session_;
  ChatPaneCommands commands_;
  ChatPaneState* state_;
  ComposerState* composerState_ = nullptr;
  ComposerView* composer_ = nullptr;
  QPointer<UploadStrip> uploadStrip_;
  DayRowRegistry* dayRows_;
  MessageTranslationStore* translations_;
  MessageActionRunner* runner_ = nullptr;

  QWidget* column_;
  QVBoxLayout* columnLayout_;
  ui::KivoBreadcrumbs* crumbs_ = nullptr;
  QPointer<ui::ShellPageTitle> shellTitle_;
  QWidget* headerRow_;
  ui::KitIconButton* dockButton_;
  QWidget* avatarSlot_;
  QHBoxLayout* avatarLayout_;
  QPointer<ui::ConversationAvatar> avatar_;
  QPointer<QWidget> avatarLink_;
  qint64 avatarPeer_ = -1;
  ChatHeaderTitle* title_;
  MemberFacepile* facepile_;
  ui::KitIconButton* closeThread_;
  ui::KitIconButton* search_;
  ui::KitIconButton* voice_;
  ui::KitIconButton* video_;
  ui::KitIconButton* actions_;
  ChatHeaderTabs* tabs_ = nullptr;
  ui::KitDivider* divider_;
  ui::Notice* errorNotice_;
  ui::Notice* offlineNotice_;
  ui::KivoBusyBar* busyBar_;
  ui::Notice* goneNotice_;
  NewSinceBanner* banner_ = nullptr;
  QWidget* area_;
  ui::MessageColumn* list_ = nullptr;
  QString listKey_;
  ui::EmptyState* empty_;
  FloatingDayLabel* floatingDay_;
  QWidget* newerProgress_;
  QWidget* jumpBox_;
  MentionJumpPill* mentionPill_;
  LatestJumpButton* latestButton_;
  ui::ChatTypingIndicator* typing_;
  QPointer<ui::MessageQuote> quote_;
  QWidget* quoteSlot_;
  QWidget* composerSlot_;
  int composerKey_ = -1;
  DropOverlay* dropOverlay_;

  QPointer<QWidget> panel_;
  QPointer<ChatPaneBody> threadBody_;
  QWidget* panelShadow_ = nullptr;
  QString panelKind_;
  QPointer<QWidget> focusBeforeThread_;

  QList<QCborMap> displayed_;
  QHash<QString, QCborMap> rowsBuiltWith_;
  QStringList keys_;
  QList<QCborMap> gallery_;
  int lastOwn_ = -1;
  std::optional<qint64> newMessagesId_;
  ChatListContext context_;
  bool compact_ = true;
  bool refreshQueued_ = false;
  bool started_ = false;
  QVariantAnimation* scrollAnimation_ = nullptr;
  QList<QMetaObject::Connection> visibilityWatch_;
};

// The pane as the shell, docked windows and screens place it. It is also
// the docked chat gate: a conversation open in a docked window of the
// shell is shown only there. In its place the pane shows a button that
// brings that window forward, and it maximises the window by itself each
// time the page comes into view.
class KIVO_APP_EXPORT ChatPane : public ui::KitWidget {
  Q_OBJECT
 public:
  ChatPane(Session* session, ChatPaneInputs inputs, ChatPaneCommands commands = {}, QWidget* parent = nullptr);
  ~ChatPane() override;
  // New inputs: the same conversation and thread keep their body (a new
  // open request re-applies focus and thread); another one builds anew.
  void setInputs(ChatPaneInputs inputs);
  // The pane in place; null while the conversation is left to its docked window.
  ChatPaneBody* body() const { return body_; }
  // The "show the docked chat" button while the gate is closed, else null.
  QWidget* dockedButton() const;
  QSize minimumSizeHint() const override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void scheduleGate();
  void gate();
  ui::DockedWindowRef dockedWindow() const;
  void maximizeDocked();

  QPointer<Session> session_;
  ChatPaneInputs inputs_;
  ChatPaneCommands commands_;
  ChatPaneBody* body_ = nullptr;
  QPointer<QWidget> dockedButton_;
  bool builtBefore_ = false;
  bool visibleAtLastBuild_ = false;
  bool gateQueued_ = false;
  QList<QMetaObject::Connection> watches_;
};

// A conversation (or one of its threads) as a page of its own; its back
// action closes the page.
class KIVO_APP_EXPORT ChatScreen : public ui::KitWidget {
  Q_OBJECT
 public:
  ChatScreen(Session* session, QCborMap conversation, std::optional<qint64> threadParentId = std::nullopt,
             std::optional<qint64> messageId = std::nullopt, QWidget* parent = nullptr);
  ChatPane* pane() const { return pane_; }

 private:
  ChatPane* pane_;
};

}  // namespace kivo::features
