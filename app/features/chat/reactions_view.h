#pragma once
// Reactions under a message and who reacted: the row of pills
// (`MessageReactions`), one pill per emoji (`ReactionPill`: pressing it
// toggles the viewer's reaction, resting on it, a long press, a right click,
// the context-menu key or Shift+F10 open the who-reacted card), the panel of
// who reacted with a chip per emoji (`ReactionPanel`) and its dialog
// (`message_reactions::showMessageReactions`). The detail is loaded through
// the session's `ReactionDetailCache`, shared by every pill of a message.
#include "app_export.h"
#include "core/chat/message_reactions.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <QList>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace kivo {
class Clock;
class Session;
class Timer;
}  // namespace kivo

namespace kivo::ui {
class FlowLayout;
class KitChip;
class KivoLazyColumn;
}  // namespace kivo::ui

namespace kivo::features {

class ChatHoverCardHost;

// Who reacted: a header, a chip for all and one per emoji, and one row per
// person (avatar, name, the person's emojis).
class KIVO_APP_EXPORT ReactionPanel : public ui::KitWidget {
  Q_OBJECT
 public:
  struct Params {
    Session* session = nullptr;
    std::optional<QString> initialEmoji;  // none: "all"
    QString revision;                     // another one loads again
    ReactionDetailLoader load;
    std::function<void()> onClose;
  };
  explicit ReactionPanel(Params params, QWidget* parent = nullptr);

  void setRevision(const QString& revision);
  // Chooses a chip (none: all) without loading again.
  void select(std::optional<QString> emoji);
  std::optional<QString> selected() const { return selected_; }
  const std::shared_ptr<ReactionDetailLoad>& future() const { return future_; }
  QList<ui::KitChip*> chips() const { return chips_; }
  ui::KivoLazyColumn* list() const { return list_; }
  // The people listed now, in order.
  const QList<chat::message_reactions::Reactor>& people() const { return people_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 private:
  void startLoad();
  void redraw();
  QWidget* buildRow(int index) const;
  Params params_;
  std::shared_ptr<ReactionDetailLoad> future_;
  std::optional<QString> selected_;
  QWidget* header_ = nullptr;
  QVBoxLayout* layout_ = nullptr;
  QPointer<QWidget> body_;
  QList<ui::KitChip*> chips_;
  ui::KivoLazyColumn* list_ = nullptr;
  QList<chat::message_reactions::Reactor> people_;
  mutable int rowWidth_ = -1;
  mutable int rowHeight_ = 0;
};

// One emoji of one message: "<emoji> <count>", selected in the primary
// colour when the viewer is among those who reacted.
class KIVO_APP_EXPORT ReactionPill : public ui::KitControl {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kLongPress{500};
  struct Params {
    Session* session = nullptr;
    qint64 messageId = 0;
    QCborMap reaction;
    QString revision;
    ReactionDetailLoader load;
    std::function<void()> toggle;  // none: the viewer may not react
  };
  explicit ReactionPill(Params params, QWidget* parent = nullptr, Clock* clock = nullptr);
  ~ReactionPill() override;

  const Params& params() const { return params_; }
  // New data of the same emoji: an open card's panel loads again when the
  // revision changed.
  void setParams(Params params);
  QString emoji() const;
  bool mine() const;
  QString label() const { return text(); }
  ChatHoverCardHost* host() const { return host_; }
  // Opens the who-reacted card (not while the session is closed or the page
  // is out of view).
  void inspect();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* buildCard();
  void applyLabel();
  Params params_;
  ChatHoverCardHost* host_;
  QPointer<Timer> longPress_;
  bool longPressed_ = false;
  QPointer<ReactionPanel> panel_;
};

// The pills of one message, wrapped with 4 between pills and lines.
class KIVO_APP_EXPORT MessageReactions : public ui::KitWidget {
  Q_OBJECT
 public:
  struct Params {
    Session* session = nullptr;
    qint64 messageId = 0;
    QList<QCborMap> reactions;
    std::function<void(const QString& emoji)> onReact;  // none: pills cannot be pressed
  };
  explicit MessageReactions(Params params, QWidget* parent = nullptr, Clock* clock = nullptr);

  // New data: pills of the same emojis are kept (an open card stays).
  void setParams(Params params);
  const Params& params() const { return params_; }
  const QString& revision() const { return revision_; }
  QList<ReactionPill*> pills() const { return pills_; }
  // The message's reactions detail, shared by its pills for 30 s.
  std::shared_ptr<ReactionDetailLoad> load();

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 private:
  ReactionPill::Params pillParams(const QCborMap& reaction) const;
  void build();
  Params params_;
  QString revision_;
  Clock* clock_;
  ui::FlowLayout* flow_ = nullptr;
  QList<ReactionPill*> pills_;
};

namespace message_reactions {

inline constexpr int kDialogWidth = 360;
inline constexpr int kDialogMaxHeight = 480;

// Opens who reacted to the message in a dialog and completes when it closes:
// on `emoji`'s chip (none: all), with `load` (none: a fresh GET).
KIVO_APP_EXPORT QCoro::Task<> showMessageReactions(QWidget* context, Session* session, qint64 messageId,
                                                   std::optional<QString> emoji = std::nullopt,
                                                   ReactionDetailLoader load = {});
// The message action "reactors": who reacted to `message`, on "all".
KIVO_APP_EXPORT QCoro::Task<> showWhoReacted(Session* session, qint64 conversationId, QCborMap message,
                                             QWidget* parent);

}  // namespace message_reactions

}  // namespace kivo::features
