#pragma once
// The rows of the home chat inbox as a list model, and the delegate that
// paints them: one expanded row per visible conversation, or the compact
// inbox's sections (a header row each, then its conversations unless the
// section is collapsed). Every field a row paints is read once when the
// rows are set only as far as ordering and identity need (id, key,
// section); the painted fields are read the first time a row is asked for
// (the rows in view), and dates are formatted for those rows and kept.
#include "app_export.h"
#include "ui/shell/chat_inbox_rules.h"

#include <QAbstractListModel>
#include <QCborMap>
#include <QDate>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <optional>

class QListView;

namespace kivo::ui {

class SizedImageLoader;

struct KIVO_APP_EXPORT ChatInboxRow {
  enum class Kind { conversation, section };
  Kind kind = Kind::conversation;
  // Section headers.
  chat_inbox::Section section = chat_inbox::Section::favourites;
  bool collapsed = false;
  // Conversations.
  QCborMap conversation;
  qint64 id = 0;
  QString title;
  QString preview;  // "preview", else "topic"
  std::optional<QDate> day;  // local day of "last_message_at"
  bool filled = false;       // the painted fields below `key` have been read
  qint64 unread = 0;
  qint64 mentions = 0;
  bool markedUnread = false;
  bool muted = false;
  bool channel = false;
  bool selfNote = false;
  bool open = false;  // the conversation shown in the right pane
  bool busy = false;  // a row action is running
  std::optional<qint64> peer;
  QString presence;
  QString avatarUrl;
  std::optional<int> hue;
  bool group = false;  // more than one member picture
  // The row's element key: "compact-inbox-" or "chat-inbox-" + id, "compact-section-" + key.
  QString key;
  bool unreadByRule() const { return unread >= 1 || markedUnread; }
};

class KIVO_APP_EXPORT ChatInboxModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { ConversationRole = Qt::UserRole + 1, KeyRole, KindRole };

  struct Params {
    QList<QCborMap> conversations;  // visible, in display order
    bool compact = false;
    QSet<QString> collapsed;  // section keys
    std::optional<qint64> openId;
    QSet<qint64> busy;
    QHash<qint64, QString> presence;  // by peer id
  };

  explicit ChatInboxModel(QObject* parent = nullptr);
  // Replaces the rows: a list of the same length changes its rows in place
  // (the view keeps its scroll position), another length resets the model.
  void setParams(Params params);
  const Params& params() const { return params_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  // The row with its painted fields read.
  const ChatInboxRow& row(int index) const;
  // The row with that element key; -1 when none.
  int rowOf(const QString& key) const;
  // The day text of a row ("MMMd" in the formatting locale), kept per day.
  QString dayText(const QDate& day) const;
  // Forgets the day texts (the language changed).
  void clearDayTexts() { dayTexts_.clear(); }

 private:
  ChatInboxRow conversationRow(const QCborMap& conversation) const;
  void fill(ChatInboxRow& row) const;
  Params params_;
  mutable QList<ChatInboxRow> rows_;
  mutable QHash<QDate, QString> dayTexts_;
};

// Paints the inbox's rows; the geometry functions say where the parts of a
// row stand, for hit tests and element lookups.
class KIVO_APP_EXPORT ChatInboxDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kExpandedHeight = 64;
  static constexpr int kCompactHeight = 30;
  static constexpr int kSectionHeight = 30;
  static constexpr int kAvatarSize = 46;
  static constexpr int kCompactAvatarSize = 20;

  ChatInboxDelegate(QListView* view, ChatInboxModel* model);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // Where a row's avatar (or leading item), unread badge and mention badge
  // are drawn inside `rowRect`; empty when the row has none.
  QRectF avatarRect(const ChatInboxRow& row, const QRect& rowRect) const;
  QRectF badgeRect(const ChatInboxRow& row, const QRect& rowRect) const;
  QRectF mentionsRect(const ChatInboxRow& row, const QRect& rowRect) const;
  SizedImageLoader* pictures() const { return pictures_; }

 private:
  qreal scale() const;
  void paintSection(QPainter* p, const QRect& r, const ChatInboxRow& row) const;
  void paintCompact(QPainter* p, const QRect& r, const ChatInboxRow& row, bool hovered) const;
  void paintExpanded(QPainter* p, const QRect& r, const ChatInboxRow& row, bool hovered) const;
  QPointer<QListView> view_;
  ChatInboxModel* model_;
  SizedImageLoader* pictures_;
};

}  // namespace kivo::ui
