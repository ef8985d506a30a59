#pragma once
// Record links: chat messages, whole conversations and mail messages tied
// to business records. The link dialog (RecordLinks) lists the records one
// source is linked to, searches records and links or unlinks them; the
// linked-messages panel (record_linked_panel.h) shows the sources linked to
// one record; openSignedFile opens a record's stored file through a signed
// address. The server decides who may see and remove what.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QUrl>
#include <functional>

namespace kivo {
class Clock;
class Resource;
class Session;
class Timer;
}  // namespace kivo

namespace kivo::ui {
class KivoBusyBar;
class KivoInput;
class Notice;
class TextController;
}  // namespace kivo::ui

namespace kivo::record_links {

// The source types of a link.
inline constexpr char kChatMessage[] = "chat_message";
inline constexpr char kChatConversation[] = "chat_conversation";
inline constexpr char kMailMessage[] = "mail_message";

// Opens an address in the system's default application; true when it could.
// A process-wide slot (tests put a recorder in it).
KIVO_APP_EXPORT std::function<bool(const QUrl&)> externalOpener();
KIVO_APP_EXPORT void setExternalOpener(std::function<bool(const QUrl&)> opener);

// "k=v&k=v" with each value form-encoded (spaces as "+").
KIVO_APP_EXPORT QString formQuery(const QList<std::pair<QString, QString>>& items);
// A link's or entry's flag: the JSON true or the number 1.
KIVO_APP_EXPORT bool linkFlag(const QCborMap& record, const QString& key);

// The link dialog's content (520 × 460): the search field, the notice, the
// busy bar and the list of links and search results.
class KIVO_APP_EXPORT RecordLinks : public ui::KitWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kSearchDelay{300};

  RecordLinks(Session* session, QString sourceType, qint64 sourceId, Clock* clock = nullptr,
              QWidget* parent = nullptr);
  ~RecordLinks() override;

  // Links `result` (POST) or removes `link` (DELETE); nothing while a write
  // runs. Completes after the list was reloaded.
  QCoro::Task<> change(QCborMap record, bool remove);

  Resource* linked() const;
  QList<QCborMap> results() const { return results_; }
  QString error() const { return error_; }
  bool searching() const { return searching_; }
  bool busy() const { return busy_; }
  // A result is already linked: some link has its "target_type" and the
  // same text form of "target_id".
  bool isLinked(const QCborMap& result) const;
  ui::KivoInput* searchInput() const { return input_; }
  ui::Notice* notice() const { return notice_; }
  QWidget* list() const { return list_; }

 private:
  void scheduleSearch();
  QCoro::Task<> search();
  void rebuild();
  void openLink(const QCborMap& link);
  QPointer<Session> session_;
  QString sourceType_;
  qint64 sourceId_;
  Clock* clock_;
  ui::TextController* text_;
  ui::KivoInput* input_;
  ui::Notice* notice_;
  QWidget* busyHolder_;
  QPointer<ui::KivoBusyBar> busyBar_;
  QWidget* list_;
  QPointer<Timer> timer_;
  Resource* linked_ = nullptr;
  QList<QCborMap> results_;
  QString error_;
  bool searching_ = false;
  bool busy_ = false;
  quint64 generation_ = 0;
};

// Shows the link dialog for a chat message (or, with `conversation`, a whole
// conversation); completes when it closes.
KIVO_APP_EXPORT QCoro::Task<> linkChatRecord(QWidget* context, Session* session, qint64 id, bool conversation = false);
// The same for a mail message.
KIVO_APP_EXPORT QCoro::Task<> linkMailRecord(QWidget* context, Session* session, qint64 messageId);

// Asks the server for a signed address of `url` ("/api/v1/file-links") and
// opens it (or, on any failure or an empty reply, `url` itself) in the
// media viewer with `name`, when `context` is still there.
KIVO_APP_EXPORT QCoro::Task<> openSignedFile(QWidget* context, Session* session, QString url, QString name);

}  // namespace kivo::record_links
