#pragma once
// The state behind one conversation pane (a conversation, or one reply
// thread of it): the pane's polled resources, the window of messages it
// holds and how that window pages, jumps and returns to the newest
// messages, the sends still waiting in the outbox, and the attention pass
// that posts reads and acknowledges mentions. No widgets: the view hands in
// its page visibility and scroll metrics and draws from `changed()`.
#include "app_export.h"

#include <QCborMap>
#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <optional>

#include "core/chat_attention/chat_attention.h"
#include "core/chat_drafts/chat_draft.h"
#include "core/refresh/resource.h"

namespace kivo {

class Session;
class Timer;

// What a pane is opened with (the home shell's open request fills the
// three ids and the serial).
struct KIVO_APP_EXPORT ChatPaneInputs {
  QCborMap conversation;  // the record as the conversation list gave it
  bool docked = false;
  bool hideHeader = false;
  std::function<void()> onBack;
  std::function<void()> onCloseThread;
  std::function<void()> onDocked;
  std::optional<qint64> parentId;        // set for a thread pane
  std::optional<qint64> focusMessageId;  // open around this message
  std::optional<qint64> openThreadId;    // main pane: thread to show in the drawer
  qint64 openRequest = 0;                // a new serial re-applies focus and thread
};

// The list view's scroll position as the view reports it. Offsets follow
// the list's own axis: the newest-first list is reversed (offset 0 is the
// newest end), the anchored list runs from the oldest row down.
struct KIVO_APP_EXPORT ChatScrollMetrics {
  bool hasPosition = false;
  double offset = 0;
  double minExtent = 0;
  double maxExtent = 0;
  bool scrolling = false;      // moving at this moment (user or animation)
  bool userScrolling = false;  // the user drives the movement
};

// Handed to every row of one build of the list.
struct KIVO_APP_EXPORT ChatListContext {
  QCborMap conversation;
  bool member = false;
  QList<QCborMap> readers;
};

class KIVO_APP_EXPORT ChatPaneState : public QObject {
  Q_OBJECT
 public:
  static constexpr double kPageTrigger = 220;  // load the next page this close to the end
  static constexpr double kNearLatest = 80;    // counts as being at the newest end
  static constexpr int kFeedSize = 250;
  static constexpr int kNewerPage = 40;
  static constexpr int kLargeRoster = 50;

  ChatPaneState(Session* session, ChatPaneInputs inputs, QObject* parent = nullptr);
  ~ChatPaneState() override;

  // ---- Surroundings (set by the view before `start`) ----------------------
  // Whether the pane's page is on screen (the app page visibility test);
  // nothing polls, posts or scrolls for a hidden page. Default: visible.
  void setPageVisibleTest(std::function<bool()> test) { pageVisible_ = std::move(test); }
  // Whether the application is active (reads are posted only then).
  void setAppActiveTest(std::function<bool()> test) { appActive_ = std::move(test); }
  // The platform date picker of the "pick a date" jump: (first, last,
  // initial) → the picked date or none when dismissed.
  using DatePicker = std::function<QCoro::Task<std::optional<QDate>>(QDate, QDate, QDate)>;
  void setDatePicker(DatePicker picker) { datePicker_ = std::move(picker); }

  // ---- Lifecycle -----------------------------------------------------------
  void start();
  // The page's visibility or the app's foreground may have changed.
  void surroundingsChanged();
  // The pane was rebuilt with other inputs.
  void setInputs(ChatPaneInputs inputs);
  // Disposes of every resource once (also run by the destructor).
  void end();
  bool ended() const { return ended_; }

  // ---- Inputs and derived values ------------------------------------------
  const ChatPaneInputs& inputs() const { return inputs_; }
  Session* session() const { return session_; }
  qint64 id() const;
  bool mainPane() const { return !inputs_.parentId.has_value(); }
  QString basePath() const;
  bool largeRoster() const;
  bool ownMessageInView() const;
  qint64 userId() const;
  std::optional<QCborMap> quote() const;
  ChatDraft* draft() const { return draft_; }
  ChatListContext listContext() const;
  // The conversation as shown: the detail's record once loaded, else the
  // one the pane was opened with.
  QCborMap currentConversation() const;
  // Mentioned message ids the user has not acknowledged yet.
  int unseenMentions() const;
  // A direct conversation's peer status ("offline" when the live record
  // has none); none without a peer or without fresh live data.
  std::optional<QString> peerPresence() const;

  // ---- Resources -----------------------------------------------------------
  Resource* detail() const { return detail_; }
  Resource* receipts() const { return receipts_; }
  Resource* live() const { return live_; }
  Resource* mentions() const { return mentions_; }
  Resource* messages() const { return messages_; }
  Resource* latestFeed() const { return latestFeed_; }

  // ---- The message window --------------------------------------------------
  // The displayed window, oldest first (memoised).
  const QList<QCborMap>& allMessages() const;
  // The window followed by the queued sends as pending messages.
  QList<QCborMap> displayedMessages() const;
  std::optional<qint64> anchorId() const { return anchorId_; }
  bool anchorFromUnread() const { return anchorFromUnread_; }
  bool requestedGone() const { return requestedGone_; }
  bool loadingEarlier() const { return loadingEarlier_; }
  bool loadingNewer() const { return loadingNewer_; }
  const QList<QCborMap>& overlayMessages() const { return overlay_; }
  // Whether older messages exist before the window.
  bool hasOlder() const;
  // The row of the anchor message in `displayed`, -1 when none.
  int anchorIndex(const QList<QCborMap>& displayed) const;
  // The last row written by the user (its receipt label), -1 when none.
  int lastOwnIndex(const QList<QCborMap>& displayed) const;
  // The attachments of every displayed message, in order: one gallery.
  static QList<QCborMap> attachmentsOf(const QList<QCborMap>& displayed);
  // The key of the list view: a fresh list for each anchor and open request.
  QString listKey(const QList<QCborMap>& displayed) const;
  // Local replacements of messages (a toggled flag shown before the reload).
  const QHash<qint64, QCborMap>& localOverrides() const { return localOverrides_; }
  void setLocalOverride(qint64 messageId, std::optional<QCborMap> message);

  void replaceMessageWindow(std::optional<qint64> anchor);
  // The newest-message feed of an anchored main window: (re)made to match
  // the anchor, and its arrivals joined to a window that touches them.
  void syncLatestFeed();
  void latestReceived();
  QCoro::Task<> history();
  QCoro::Task<> newer();
  void latestMessages();
  // Opens around a message: here, in the drawer or in a new thread view.
  QCoro::Task<bool> jumpTo(qint64 messageId, std::optional<qint64> parent = std::nullopt);
  // "recent", "week", "month", "beginning" or anything else (pick a date).
  QCoro::Task<> jumpFromMenu(QString choice);

  // The view reports every change of its scroll position here.
  void scrolled(const ChatScrollMetrics& metrics);
  const ChatScrollMetrics& scrollMetrics() const { return scroll_; }
  // Metrics changed without a scroll (layout): only the attention pass runs.
  void setScrollMetrics(const ChatScrollMetrics& metrics);

  // ---- Side panel and notices ---------------------------------------------
  std::optional<qint64> drawerThreadId() const { return drawerThreadId_; }
  std::optional<qint64> drawerFocusId() const { return drawerFocusId_; }
  bool infoOpen() const { return infoOpen_; }
  void setInfoOpen(bool open);
  void closeDrawer();
  const QString& errorText() const { return errorText_; }
  void setErrorText(const QString& text);

  // ---- What the view shows beyond the window --------------------------------
  static constexpr std::chrono::milliseconds kFloatingDayHide{1200};
  // The message being edited in the composer ("id", "body", ...), or none.
  const std::optional<QCborMap>& editing() const { return editing_; }
  void setEditing(std::optional<QCborMap> message);
  bool selecting() const { return selecting_; }
  void setSelecting(bool selecting);
  const QSet<qint64>& selectedIds() const { return selectedIds_; }
  void toggleSelected(qint64 messageId);
  bool busy() const { return busy_; }
  void setBusy(bool busy);
  bool dragOver() const { return dragOver_; }
  void setDragOver(bool over);
  // The composer takes focus when it is built again under a new key.
  int composerKey() const { return composerKey_; }
  bool composerFocus() const { return composerFocus_; }
  void focusComposer();
  // The side panel: a reply thread (closes the details) or the details
  // (close the thread).
  void openThread(qint64 parentId, std::optional<qint64> focusMessageId = std::nullopt);
  void openInfo();
  // The floating day label: its text (kept once set) and whether it shows.
  const QString& floatingDay() const { return floatingDay_; }
  std::optional<QString> floatingDayShown() const;
  // A scroll showed a day: publish its label and hide it again 1200 ms
  // after the last call.
  void showFloatingDay(const QString& label);

  // ---- Attention -----------------------------------------------------------
  const ChatAttention& attention() const { return attention_; }
  bool atLatest() const { return atLatest_; }
  bool awayFromLatest() const { return awayFromLatest_; }
  bool followLatest() const { return followLatest_; }
  bool openingUnread() const { return openingUnread_; }
  bool userScrolled() const { return userScrolled_; }
  bool newSinceDismissed() const { return newSinceDismissed_; }
  void setNewSinceDismissed(bool dismissed);
  void stopFollowing() { followLatest_ = false; }
  const QSet<qint64>& acknowledgedMentions() const { return acknowledgedMentions_; }
  bool acknowledging() const { return acknowledging_; }
  qint64 readPosted() const { return readPosted_; }
  // The conversation actions' "unread": no read is posted for this pane again.
  void stopReadPosting();
  bool focusRefused() const;
  // Schedules one attention pass after the current frame.
  void received();
  void updateAttention();
  void detailReceived();
  QCoro::Task<> openUnread();
  QCoro::Task<> acknowledgeMentions(bool all = false);

  // ---- Pending sends -------------------------------------------------------
  const QList<QCborMap>& pendingSends() const { return pendingSends_; }
  QCoro::Task<> loadQueue();
  QCoro::Task<> retryPending(QString ref);
  QCoro::Task<> removePending(QString ref);

 Q_SIGNALS:
  // Rebuild: something the view shows changed.
  void changed();
  // Newest-first list: animate to its newest end (180 ms, ease-out).
  void animateToNewest();
  // Anchored list: jump to the maximum scroll extent (the newest end).
  void jumpToEnd();
  // A thread pane asks for a full-screen view of another thread.
  void openThreadView(qint64 parentId, qint64 focusMessageId);
  // A short message bar (a translation key).
  void shortMessage(const QString& key);
  // The floating day label's text or visibility changed.
  void floatingDayChanged();

 private:
  void rebuild();
  bool exists() const { return !ended_; }
  bool pageVisible() const { return pageVisible_ ? pageVisible_() : true; }
  bool appActive() const;
  std::optional<bool> visibleTest() const;
  void chooseAnchor();
  void createMessages();
  void disposeMessages();
  QList<QCborMap> windowFromData(const QCborMap& data) const;
  void setOverlay(QList<QCborMap> overlay);
  bool anchoredListShown() const;
  void deliveredSendStep();
  QList<QCborMap> deliveredHere() const;
  void draftQuoteChanged();
  QCoro::Task<> postRead(qint64 newest);

  QPointer<Session> session_;
  ChatPaneInputs inputs_;
  bool started_ = false;
  bool ended_ = false;
  std::function<bool()> pageVisible_;
  std::function<bool()> appActive_;
  DatePicker datePicker_;

  QPointer<ChatDraft> draft_;
  std::optional<QCborMap> seenQuote_;
  QMetaObject::Connection draftListener_;
  QMetaObject::Connection queueListener_;

  QPointer<Resource> detail_;
  QPointer<Resource> receipts_;
  QPointer<Resource> live_;
  QPointer<Resource> mentions_;
  QPointer<Resource> messages_;
  QPointer<Resource> latestFeed_;
  quint64 windowGeneration_ = 0;
  // Goes up on every change the message resource announces (its data is
  // only ever replaced with one): the window memo's notion of "same data".
  quint64 messagesVersion_ = 0;

  std::optional<qint64> anchorId_;
  bool anchorFromUnread_ = false;
  QList<QCborMap> overlay_;
  quint64 overlayVersion_ = 0;
  std::optional<bool> hasMoreEarlier_;
  bool loadingEarlier_ = false;
  bool loadingNewer_ = false;
  bool requestedGone_ = false;
  QHash<qint64, QCborMap> localOverrides_;

  // Memo of the displayed window.
  struct WindowMemo {
    quint64 generation = 0;
    std::optional<quint64> dataVersion;
    bool hadError = false;
    quint64 overlayVersion = 0;
    QHash<qint64, QCborMap> overrides;
    QList<QCborMap> result;
    bool valid = false;
  };
  mutable WindowMemo memo_;

  ChatScrollMetrics scroll_;
  std::optional<qint64> drawerThreadId_;
  std::optional<qint64> drawerFocusId_;
  bool infoOpen_ = false;
  QString errorText_;

  ChatAttention attention_;
  bool atLatest_ = false;
  bool awayFromLatest_ = false;
  bool attentionScheduled_ = false;
  bool followLatest_ = false;
  bool openingUnread_ = false;
  bool acknowledging_ = false;
  bool userScrolled_ = false;
  bool newSinceDismissed_ = false;
  QSet<qint64> acknowledgedMentions_;
  qint64 readPosted_ = 0;

  QList<QCborMap> pendingSends_;

  std::optional<QCborMap> editing_;
  bool selecting_ = false;
  QSet<qint64> selectedIds_;
  bool busy_ = false;
  bool dragOver_ = false;
  int composerKey_ = 0;
  bool composerFocus_ = false;
  QString floatingDay_;
  bool floatingDayVisible_ = false;
  QPointer<Timer> floatingDayTimer_;
};

namespace chat {

// "client:" + the message's client reference when it has one, else its id:
// a send keeps its row from pending to delivered.
KIVO_APP_EXPORT QString rowKey(const QCborMap& message);
// The date a jump-menu choice asks for, from today's local date; none for
// "recent" and for a choice that needs the date picker.
KIVO_APP_EXPORT std::optional<QDate> jumpDate(const QString& choice, QDate today);
// Whether a queued send belongs to the pane of `conversationId` and
// `parentId` (none for a main pane, which also shows broadcast replies).
KIVO_APP_EXPORT bool queuedSendBelongs(const QCborMap& item, qint64 conversationId, std::optional<qint64> parentId);
// The text of a pending row's status: its failure, else "chat.sending"
// (a key; the view translates it).
KIVO_APP_EXPORT QString pendingStatus(const QCborMap& message);

}  // namespace chat

}  // namespace kivo
