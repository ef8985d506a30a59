#pragma once
// The chat search of a session: one query searched in three categories
// (messages, people, groups), one category at a time, or only the messages
// of one conversation. The home shell keeps one for its inbox search field,
// the conversation search dialog makes a scoped one; the results views draw
// its state and get the conversation of the result the user opens.
//
// A typed query is searched after a 300 ms pause on the clock. Results of
// each category loaded for the current query are kept, so switching back
// and forth sends nothing again. Every new query and `dispose` raise the
// generation: answers of an older one change nothing.
#include "app_export.h"

#include <QCborMap>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

namespace kivo {

class Clock;
class Session;
class Timer;

enum class ChatSearchCategory { messages, people, groups };

namespace chat_search {
// The categories in the order they are offered.
KIVO_APP_EXPORT const QList<ChatSearchCategory>& categories();
// "messages", "people", "groups".
KIVO_APP_EXPORT QString categoryName(ChatSearchCategory category);
// The number of results at which a category's list reads as partial. No
// category has one: the requests ask for no limit, so no count the server
// gives says the list was cut.
KIVO_APP_EXPORT std::optional<int> limit(ChatSearchCategory category);
// The group results for `query` from the user's conversations and the open
// channels: every open channel (a copy with "title" from "name", "type"
// "channel", "visibility" "open"), each of the user's channels laid over
// the open entry of its id with "is_member" true; those whose title or
// topic contains the query (lower case), exact titles first, then title
// prefixes, titles containing it, topics only; ties by title.
KIVO_APP_EXPORT QList<QCborMap> searchGroups(const QList<QCborMap>& conversations,
                                             const QList<QCborMap>& openChannels, const QString& query);
}  // namespace chat_search

// What opening a result gives: the conversation to open and, for a
// message, the message and its thread parent (when a reply).
struct KIVO_APP_EXPORT ChatSearchDestination {
  QCborMap conversation;
  std::optional<qint64> messageId;
  std::optional<qint64> parentMessageId;
};

class KIVO_APP_EXPORT ChatSearchController : public QObject {
  Q_OBJECT
 public:
  // Longer queries (in code points) are refused with kTooLong.
  static constexpr int kMaxQuery = 255;
  static inline const QString kTooLong = QStringLiteral("Use 255 characters or fewer.");
  static constexpr int kPauseMs = 300;

  // `clock` defaults to the session's (the process clock without one).
  explicit ChatSearchController(Session* session, std::optional<qint64> conversationId = std::nullopt,
                                QObject* parent = nullptr, Clock* clock = nullptr);
  ~ChatSearchController() override;

  Session* session() const;
  std::optional<qint64> conversationId() const { return conversationId_; }
  // The trimmed query.
  const QString& query() const { return query_; }
  ChatSearchCategory category() const { return category_; }
  bool active() const { return !query_.isEmpty(); }
  // The current category's results; an empty list when none.
  QList<QCborMap> results() const { return results_.value(category_); }
  // Whether the current category has results for this query.
  bool loaded() const { return results_.contains(category_); }
  // The current category's failure text ("" when none).
  QString error() const { return errors_.value(category_); }
  // The query waits for its pause, or the current category is being fetched.
  bool loading() const { return waiting_ || loadingCategories_.contains(category_); }
  bool waiting() const { return waiting_; }
  bool categoryLoading(ChatSearchCategory category) const { return loadingCategories_.contains(category); }
  // The category has a limit and its results reached it.
  bool limited() const;
  const QString& openingKey() const { return openingKey_; }
  const QString& openedKey() const { return openedKey_; }
  const QString& openError() const { return openError_; }
  qint64 generation() const { return generation_; }
  bool disposed() const { return disposed_; }

  // The current category's name, ":" and the record's "id".
  QString resultKey(const QCborMap& record) const;

  // Takes the trimmed text as the query (an unchanged one is ignored),
  // forgetting results, failures and the opened key; searches the current
  // category after the pause. A query over 255 code points fails the
  // category at once and is never sent.
  void setQuery(const QString& text);
  // Shows another category (inside a conversation only messages), loading
  // it unless its results for this query are already there.
  void selectCategory(ChatSearchCategory category);
  // Forgets the current category's results and loads it again.
  void retry();
  // The conversation of `record`; none while another open runs, when it
  // fails (then `openError`) or when the query or category changed meanwhile.
  QCoro::Task<std::optional<ChatSearchDestination>> open(QCborMap record);
  // Final: cancels the pause and drops every reply still to come.
  void dispose();

 Q_SIGNALS:
  void changed();

 private:
  QCoro::Task<> load(ChatSearchCategory category);
  QCoro::Task<QList<QCborMap>> fetch(ChatSearchCategory category, QString query);
  QCoro::Task<QCborMap> fetchConversation(ChatSearchCategory category, QCborMap record);
  bool tooLong() const;
  void cancelPause();
  void notify();

  QPointer<Session> session_;
  Clock* clock_;
  std::optional<qint64> conversationId_;
  QString query_;
  ChatSearchCategory category_ = ChatSearchCategory::messages;
  QHash<ChatSearchCategory, QList<QCborMap>> results_;
  QHash<ChatSearchCategory, QString> errors_;
  QSet<ChatSearchCategory> loadingCategories_;
  QPointer<Timer> pause_;
  bool waiting_ = false;
  QString openingKey_;
  QString openedKey_;
  QString openError_;
  qint64 generation_ = 0;
  bool disposed_ = false;
};

}  // namespace kivo

Q_DECLARE_METATYPE(kivo::ChatSearchDestination)
