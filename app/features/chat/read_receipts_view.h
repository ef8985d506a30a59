#pragma once
// Who has seen a message: the list the receipt's card and the read-status
// dialog share (`ReadStatusContent`), the dialog's body over its own polled
// read state (`ReadStatusPanel`), the receipt label's card
// (`ReadReceiptAnchor`) and the dialog itself (`read_receipts::showReadStatus`).
#include "app_export.h"
#include "core/chat/read_receipts.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <QList>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace kivo {
class Clock;
class Resource;
class Session;
}  // namespace kivo

namespace kivo::ui {
class KitIconButton;
class KivoLazyColumn;
class Label;
}  // namespace kivo::ui

namespace kivo::features {

class ChatHoverCardHost;

// A header (title "chat.readStatus", the summary of how many have seen it, a
// close button), then who has seen the message and who has not yet, or
// "chat.readReceipts.empty" when nobody is left after leaving out the
// excluded person. Takes no more height than it needs; the list gives way
// first when the height is limited.
class KIVO_APP_EXPORT ReadStatusContent : public ui::KitWidget {
  Q_OBJECT
 public:
  struct Params {
    Session* session = nullptr;
    QList<QCborMap> rows;
    qint64 messageId = 0;
    qint64 excludedUserId = 0;
    bool inThread = false;
    std::function<void()> onClose;
  };
  explicit ReadStatusContent(Params params, QWidget* parent = nullptr);

  int seenCount() const { return seen_; }
  int total() const { return total_; }
  ui::Label* summary() const { return summary_; }
  ui::KitIconButton* closeButton() const { return close_; }
  ui::KivoLazyColumn* list() const { return list_; }  // null when empty
  ui::Label* emptyText() const { return empty_; }     // null unless empty

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void environmentChanged() override;

 private:
  QWidget* buildItem(int index, int width) const;
  int listHeight(int width) const;
  Params params_;
  mutable int measuredWidth_ = -1;
  mutable int headingHeight_ = 0;
  mutable int rowHeight_ = 0;
  int seen_ = 0;
  int total_ = 0;
  QWidget* header_ = nullptr;
  ui::Label* title_ = nullptr;
  ui::Label* summary_ = nullptr;
  ui::KitIconButton* close_ = nullptr;
  QWidget* divider_ = nullptr;
  ui::KivoLazyColumn* list_ = nullptr;
  ui::Label* empty_ = nullptr;
  QList<chat::read_receipts::ReadItem> items_;
};

// The dialog's body: its own `Resource` of the conversation's read status
// (or the thread's readers), made when first shown and disposed with the
// panel, polling while the page is visible; a progress box until the first
// load ends, "chat.readReceipts.unavailable" with try again and close while
// the resource has an error, else a `ReadStatusContent`.
class KIVO_APP_EXPORT ReadStatusPanel : public ui::KitWidget {
  Q_OBJECT
 public:
  struct Params {
    Session* session = nullptr;
    qint64 conversationId = 0;
    qint64 messageId = 0;
    qint64 excludedUserId = 0;
    std::optional<qint64> threadParentId;
    std::function<void()> onClose;
  };
  explicit ReadStatusPanel(Params params, QWidget* parent = nullptr);
  ~ReadStatusPanel() override;

  Resource* resource() const;
  ReadStatusContent* content() const { return content_; }  // null unless loaded
  bool showsLoading() const { return state_ == State::Loading; }
  bool showsUnavailable() const { return state_ == State::Unavailable; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  enum class State { Loading, Unavailable, Loaded };
  void ensureResource();
  void redraw();
  Params params_;
  QPointer<Resource> resource_;
  State state_ = State::Loading;
  QVBoxLayout* layout_ = nullptr;
  QPointer<QWidget> shown_;
  QPointer<ReadStatusContent> content_;
};

// Makes a receipt label live: resting the pointer on it for 250 ms, or
// pressing it, opens the read-status card ("read-status-hover") with the
// readers the tile was given (the viewer left out); a second press closes
// it. A child of the label.
class KIVO_APP_EXPORT ReadReceiptAnchor : public QObject {
  Q_OBJECT
 public:
  struct Params {
    Session* session = nullptr;
    qint64 conversationId = 0;
    qint64 messageId = 0;
    std::optional<qint64> threadParentId;
    QList<QCborMap> readers;
  };
  ReadReceiptAnchor(QWidget* label, Params params, Clock* clock = nullptr);
  // The anchor of `label`, when it has one.
  static ReadReceiptAnchor* of(const QWidget* label);

  const Params& params() const { return params_; }
  // Another message or conversation closes the card; new readers redraw an
  // open one.
  void setParams(Params params);
  ChatHoverCardHost* host() const { return host_; }
  QWidget* label() const { return label_; }
  // Close when open, else open at once.
  void press();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* buildCard();
  QPointer<QWidget> label_;
  Params params_;
  ChatHoverCardHost* host_;
  bool pressed_ = false;
};

namespace read_receipts {

inline constexpr int kDialogWidth = 380;
inline constexpr int kDialogMaxHeight = 520;

// Opens the read-status dialog over `context` and completes when it closes.
// `senderId` is left out of the list (default: the viewer).
KIVO_APP_EXPORT QCoro::Task<> showReadStatus(QWidget* context, Session* session, qint64 conversationId,
                                             qint64 messageId, std::optional<qint64> threadParentId,
                                             std::optional<qint64> senderId = std::nullopt);
// The message action "readers": the dialog of `message` with its author left out.
KIVO_APP_EXPORT QCoro::Task<> showReadStatusOf(Session* session, qint64 conversationId, QCborMap message,
                                               QWidget* parent, std::optional<qint64> threadParentId = std::nullopt);

}  // namespace read_receipts

}  // namespace kivo::features
