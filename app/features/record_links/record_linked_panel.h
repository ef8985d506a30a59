#pragma once
// The linked-messages panel a record page places under its content: the
// chat messages, conversations and mail messages linked to one record
// (GET "/api/v1/links/timeline"), opened with a tap and unlinked after a
// confirmation. A record the user may not see the timeline of (403, 404)
// shows no panel at all, for good; other failures show a notice with retry.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <optional>

namespace kivo {
class Clock;
class OfficeWrites;
class Session;
}  // namespace kivo

namespace kivo::ui {
class KitButton;
}

namespace kivo::record_links {

class KIVO_APP_EXPORT RecordLinkedPanel : public ui::KitWidget {
  Q_OBJECT
 public:
  RecordLinkedPanel(Session* session, QString targetType, qint64 targetId, Clock* clock = nullptr,
                    QWidget* parent = nullptr);
  ~RecordLinkedPanel() override;

  // Loads the timeline (at creation, from the notice's retry, after an unlink).
  QCoro::Task<> load();
  // Opens an entry: a mail message, a conversation (at a message) or its address.
  QCoro::Task<> open(QCborMap entry);
  // Asks, then removes the entry's link.
  QCoro::Task<> unlink(QCborMap entry);

  // An entry may be opened: visible, and a "url" or a mail message or
  // conversation with an id.
  static bool openable(const QCborMap& entry);
  // The conversation a chat message's address names ("conversation",
  // "conversationId" or "c" in its query); 0 when none.
  static qint64 conversationOf(const QString& url);

  bool hidden() const { return hidden_; }
  bool loading() const { return loading_; }
  bool expanded() const { return expanded_; }
  void setExpanded(bool expanded);
  QString loadError() const { return loadError_; }
  const QCborMap& timeline() const { return timeline_; }
  OfficeWrites* writes() const { return writes_; }

 private:
  QCoro::Task<> openConversation(qint64 conversationId, std::optional<qint64> messageId);
  void rebuild();
  QString timelineQuery() const;
  QPointer<Session> session_;
  QString targetType_;
  qint64 targetId_;
  Clock* clock_;
  OfficeWrites* writes_;
  QWidget* card_ = nullptr;
  QWidget* content_ = nullptr;
  QCborMap timeline_;
  bool expanded_ = false;
  bool loading_ = true;
  bool hidden_ = false;
  QString loadError_;
};

}  // namespace kivo::record_links
