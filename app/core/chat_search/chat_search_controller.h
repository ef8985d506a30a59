#pragma once
// The chat search of a session (messages, people and groups), or of one
// conversation's messages. The home shell keeps one for its inbox search
// field; the results view draws its state.
//
// So far a stand-in: it keeps the query and its limit but sends no search;
// the requests, categories and opening of results come with the chat core.
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

namespace kivo {

class Session;

class KIVO_APP_EXPORT ChatSearchController : public QObject {
  Q_OBJECT
 public:
  // Longer queries (in code points) are refused with kTooLong.
  static constexpr int kMaxQuery = 255;
  static inline const QString kTooLong = QStringLiteral("Use 255 characters or fewer.");

  explicit ChatSearchController(Session* session, std::optional<qint64> conversationId = std::nullopt,
                                QObject* parent = nullptr);
  ~ChatSearchController() override;

  std::optional<qint64> conversationId() const { return conversationId_; }
  // The trimmed query.
  const QString& query() const { return query_; }
  bool active() const { return !query_.isEmpty(); }
  const QList<QCborMap>& results() const { return results_; }
  const QString& error() const { return error_; }
  bool loading() const { return false; }

  // Takes the trimmed text as the query (an unchanged one is ignored),
  // forgetting the results; a query over 255 code points sets the error.
  void setQuery(const QString& text);
  void dispose();
  bool disposed() const { return disposed_; }

 Q_SIGNALS:
  void changed();

 private:
  QPointer<Session> session_;
  std::optional<qint64> conversationId_;
  QString query_;
  QList<QCborMap> results_;
  QString error_;
  bool disposed_ = false;
};

}  // namespace kivo
