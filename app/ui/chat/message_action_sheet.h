#pragma once
// The action sheet a long press opens on a message outside the desktop
// layout: a row of quick reactions, large tiles for the most used actions,
// one row for each further action and the delete action last, set apart. It
// rises from the bottom of the root navigator and closes with the chosen
// action id (the vocabulary of message_actions.h).
#include "app_export.h"
#include "ui/chat/message_actions.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QScrollArea;

namespace kivo {
class Clock;
}

namespace kivo::ui {

// One quick reaction of the sheet: the emoji at 23 px whatever the text
// scale, filled while the user has reacted with it.
class KIVO_APP_EXPORT QuickReaction : public KitControl {
  Q_OBJECT
 public:
  static constexpr int kSize = 44;
  static constexpr qreal kEmojiSize = 23;
  QuickReaction(QString emoji, bool selected, QWidget* parent = nullptr);
  const QString& emoji() const { return emoji_; }
  bool selected() const { return selected_; }
  QSize sizeHint() const override { return {kSize, kSize}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString emoji_;
  bool selected_;
};

class KIVO_APP_EXPORT MessageActionSheet : public KitWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxWidth = 640;
  static constexpr qreal kMaxHeightFraction = 0.82;
  static constexpr int kRadius = 20;
  static constexpr int kQuickReactionCount = 6;

  // What the sheet shows for a message's action entries.
  struct Contents {
    QStringList reactions;  // empty: no reaction row
    QSet<QString> mine;     // reactions the user has made
    QStringList primary;    // tiles
    QStringList rows;
    bool hasDelete = false;
  };
  static Contents contents(const QList<MessageActionEntry>& entries, const QString& defaultReaction,
                           const QList<QCborMap>& reactions);

  MessageActionSheet(QList<MessageActionEntry> entries, QString defaultReaction, QList<QCborMap> reactions,
                     QWidget* parent = nullptr);
  const Contents& shownContents() const { return contents_; }
  // Where the sheet stands in a navigator's `area`: at its bottom, centred,
  // at most kMaxWidth wide and kMaxHeightFraction of its height high.
  QRect placementIn(const QRect& area) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void choose(const QString& id);
  QWidget* buildReactionRow();
  QWidget* buildTiles(const QHash<QString, MessageActionEntry>& byId);
  QList<MessageActionEntry> entries_;
  Contents contents_;
  QScrollArea* scroll_;
  QWidget* body_;
  // Dragging the sheet down to dismiss it.
  std::optional<qreal> dragFrom_;
  QRect restingGeometry_;
};

// Opens the sheet on the application's root navigator (the outermost one
// above `context`); the chosen action id, or none when it was dismissed.
KIVO_APP_EXPORT QCoro::Task<std::optional<QString>> showMessageActionSheet(QWidget* context,
                                                                           QList<MessageActionEntry> entries,
                                                                           QString defaultReaction,
                                                                           QList<QCborMap> reactions);

// What a tile does on a long press: opens the sheet and, when an id comes
// back and `tile` is still shown, runs `onAction` with it; a failure shows
// its text in a short message bar.
using MessageActionHandler = std::function<QCoro::Task<void>(QString id)>;
KIVO_APP_EXPORT QCoro::Task<void> runMessageActionSheet(QWidget* tile, QList<MessageActionEntry> entries,
                                                        QString defaultReaction, QList<QCborMap> reactions,
                                                        MessageActionHandler onAction, Clock* clock = nullptr);

}  // namespace kivo::ui
