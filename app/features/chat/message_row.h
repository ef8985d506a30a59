#pragma once
// One row of the conversation's message list: the day separator when the
// message opens a new local day, the "new messages" rule above the first
// unread message, the check box of selection mode and the message tile,
// stacked and wrapped in a `DayRow` so the pane can tell the day at the top
// of the list. The pane hands in what it knows (`PaneRows`); the row keeps
// nothing and is built again with the pane.
#include "app_export.h"
#include "core/chat/message_translation_store.h"
#include "features/chat/day_rows.h"
#include "features/chat/message_tile.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

namespace kivo {
class Session;
}

namespace kivo::features {

namespace chat_rows {

// What the message list knows of the conversation around its rows.
struct KIVO_APP_EXPORT ListContext {
  QCborMap conversation;     // the current conversation record
  bool member = false;       // the viewer may take part (posts, has a role, or is listed)
  QList<QCborMap> readers;   // the read-state rows
};

// What the pane gives every row.
struct KIVO_APP_EXPORT PaneRows {
  Session* session = nullptr;
  qint64 conversationId = 0;
  std::optional<qint64> threadParentId;  // set in a thread pane
  std::optional<qint64> anchorId;        // the message opened at
  bool compact = true;                   // the display mode
  bool mayManage = false;
  // The translations the pane holds, by message id
  // (`MessageTranslationStore::entries`).
  MessageTranslationStore::Entries translations;
  bool selecting = false;
  QSet<qint64> selectedIds;
  // The rows built now, for the floating day label (may be null).
  DayRowRegistry* dayRows = nullptr;
  // The message actions, by name.
  std::function<QCoro::Task<>(QString action, QCborMap message)> onAction;
  // Quote the message in the composer.
  std::function<void(QCborMap message)> onQuote;
  std::function<void(QCborMap message, qint64 optionId)> onVote;
  // Add the id to the selection, or take it out; the pane rebuilds.
  std::function<void(qint64 id)> onToggleSelected;
  // A jump chosen in a day rule's menu ("recent", "week", "month",
  // "beginning", "date").
  DayRule::JumpHandler onJump;
  // The row of a send still in the outbox (none: drawn as a tile).
  std::function<QWidget*(const QCborMap& message, const std::optional<QCborMap>& previous)> pendingRow;
  // The message body (none: the plain body).
  MessageBodyFactory body;
};

// The message at `index` opens a block: by the block rule, or it is the
// thread's parent, or it follows the parent.
KIVO_APP_EXPORT bool startsBlock(const QList<QCborMap>& messages, int index, std::optional<qint64> threadParentId);
// The local time whose day a separator above the message at `index` names;
// none when no separator goes there.
KIVO_APP_EXPORT std::optional<QDateTime> separatorDay(const QList<QCborMap>& messages, int index);
// The inputs of the message's tile.
KIVO_APP_EXPORT MessageTileInputs tileInputs(const PaneRows& pane, const QList<QCborMap>& messages, int index,
                                             const QList<QCborMap>& gallery, int lastOwnIndex,
                                             const ListContext& context);

// The row of the message at `index`.
KIVO_APP_EXPORT QWidget* messageRow(const PaneRows& pane, const QList<QCborMap>& messages, int index,
                                    const QList<QCborMap>& gallery, int lastOwnIndex,
                                    std::optional<qint64> newMessagesId, const ListContext& context);

}  // namespace chat_rows

// The "new messages" rule: an accent line ending in a small tag.
class KIVO_APP_EXPORT NewMessagesRule : public ui::KitWidget {
  Q_OBJECT
 public:
  explicit NewMessagesRule(QWidget* parent = nullptr);
  QString tag() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;
};

// A selection mode check box.
class KIVO_APP_EXPORT SelectionCheck : public ui::KitControl {
  Q_OBJECT
 public:
  explicit SelectionCheck(bool checked, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {36, 28}; }

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The row in selection mode: the check box, then the tile, which gets no
// pointer input; a press anywhere on the row toggles the selection.
class KIVO_APP_EXPORT SelectionRow : public QWidget {
  Q_OBJECT
 public:
  SelectionRow(bool selected, QWidget* tile, std::function<void()> onToggle, QWidget* parent = nullptr);
  SelectionCheck* check() const { return check_; }
  QWidget* tile() const { return tile_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  SelectionCheck* check_;
  QWidget* tile_;
  std::function<void()> onToggle_;
  bool pressed_ = false;
};

}  // namespace kivo::features
