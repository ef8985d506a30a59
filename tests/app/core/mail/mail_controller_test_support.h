#pragma once
// A mail controller over a session of the test workspace server, whose mail
// routes answer from a small model the test sets up: the rail, list replies
// by path and query, message details by id, and write replies by path.
#include <QCborArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <chrono>
#include <memory>

#include "app/core/session/session_test_support.h"
#include "core/api/json_values.h"
#include "core/mail/mail_controller.h"
#include "core/mail/offline_mail_store.h"
#include "core/session/session.h"
#include "support/test_support.h"

namespace kivo::test::mailctl {

using workspace::Reply;
using workspace::Request;

inline QJsonObject mailFolder(qint64 id, const QString& role, const QString& name) {
  return QJsonObject{{"id", id}, {"role", role}, {"display_name", name}};
}

// Two mailboxes: 1 with an inbox (11), an archive (12) and a plain folder
// (13); 2 with an inbox (21). Unified roles inbox, archive and trash.
inline QJsonObject standardRail() {
  return QJsonObject{
      {"mailboxes",
       QJsonArray{QJsonObject{{"id", 1},
                              {"address", "dana@kivo.test"},
                              {"can_send", true},
                              {"folders", QJsonArray{mailFolder(11, "inbox", "Inbox"), mailFolder(12, "archive", "Archive"),
                                                     mailFolder(13, "", "Projects")}}},
                  QJsonObject{{"id", 2},
                              {"address", "team@kivo.test"},
                              {"can_send", false},
                              {"folders", QJsonArray{mailFolder(21, "inbox", "Team inbox")}}}}},
      {"unified", QJsonObject{{"roles", QJsonArray{"inbox", "archive", "trash"}}}},
  };
}

inline QJsonObject mailRow(qint64 id, qint64 folderId, qint64 mailboxId, const QString& subject = "Hello",
                           const QJsonObject& extra = {}) {
  QJsonObject row{{"id", id},          {"folder_id", folderId}, {"mailbox_id", mailboxId},
                  {"subject", subject}, {"is_seen", false},     {"from_email", "sam@kivo.test"}};
  for (auto it = extra.begin(); it != extra.end(); ++it) row.insert(it.key(), it.value());
  return row;
}

inline QJsonObject listReply(const QJsonArray& rows, int page = 1, bool hasMore = false) {
  return QJsonObject{{"messages", rows}, {"page", page}, {"has_more", hasMore}};
}

inline QList<qint64> idsOf(const QList<QCborMap>& rows) {
  QList<qint64> ids;
  for (const QCborMap& row : rows) ids.append(JsonValues::number(row, QStringLiteral("id")));
  return ids;
}

// A task started now and watched to its end.
struct Started {
  bool done = false;
  std::exception_ptr failure;
};

inline std::shared_ptr<Started> startTask(QCoro::Task<> task) {
  auto state = std::make_shared<Started>();
  [](QCoro::Task<> t, std::shared_ptr<Started> s) -> QCoro::Task<> {
    try {
      co_await std::move(t);
    } catch (...) {
      s->failure = std::current_exception();
    }
    s->done = true;
  }(std::move(task), state);
  return state;
}

class MailControllerFixture : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    rail = standardRail();
    installRoutes();
    session = makeSession();
    ASSERT_NE(session->offlineMail(), nullptr);
  }

  void TearDown() override {
    if (controller) controller->dispose();
    controller.reset();
    if (session) await(session->close());
  }

  void installRoutes() {
    server.route("GET", "/api/v1/mail/rail", [this](const Request&) { return Reply::json(rail); });
    const auto list = [this](const Request& r) {
      const QString key = r.path + (r.rawQuery.isEmpty() ? QString() : "?" + QString::fromLatin1(r.rawQuery));
      if (lists.contains(key)) return Reply::json(lists.value(key));
      const int page = r.query("page").isEmpty() ? 1 : r.query("page").toInt();
      if (r.path.endsWith("/drafts")) return Reply::json(QJsonObject{{"drafts", QJsonArray{}}});
      if (r.path.endsWith("/outbox")) return Reply::json(QJsonObject{{"outbox", QJsonArray{}}});
      return Reply::json(listReply({}, page));
    };
    for (const char* pattern : {"/api/v1/mail/unified/{role}/messages", "/api/v1/mail/unified/inbox/messages",
                                "/api/v1/mail/folders/{id}/messages",
                                "/api/v1/mail/mailboxes/{id}/search", "/api/v1/mail/snoozed", "/api/v1/mail/drafts",
                                "/api/v1/mail/outbox"})
      server.route("GET", pattern, list);
    server.route("GET", "/api/v1/mail/messages/{id}", [this](const Request& r) {
      const qint64 id = r.paramInt("id");
      if (!details.contains(id)) return Reply::error(404, "Message not found.");
      return Reply::json(QJsonObject{{"message", details.value(id)}});
    });
    const auto write = [this](const Request& r) { return Reply::json(writes.value(r.path)); };
    for (const char* pattern :
         {"/api/v1/mail/messages/opened", "/api/v1/mail/messages/batch/flags", "/api/v1/mail/messages/batch/move-to-role",
          "/api/v1/mail/messages/snooze", "/api/v1/mail/unified/{role}/sync", "/api/v1/mail/mailboxes/{id}/sync"})
      server.route("POST", pattern, write);
  }

  MailController* makeController() {
    controller = std::make_unique<MailController>(session.get(), [this] { return visible; });
    return controller.get();
  }

  // A controller after its first refresh.
  MailController* refreshed() {
    MailController* c = makeController();
    await(c->refresh());
    return c;
  }

  OfflineMailStore* offline() { return session->offlineMail(); }

  QCborMap cbor(const QJsonObject& object) { return cborObject(object); }

  // Requests of that method whose path (with the query) starts with `prefix`.
  QList<Request> sent(const QByteArray& method, const QString& prefix) const {
    QList<Request> found;
    for (const Request& r : server.journal())
      if (r.method == method && r.path.startsWith(prefix)) found.append(r);
    return found;
  }

  // Waits (in real time, for loopback I/O) until the server has seen
  // `count` requests of that method on paths starting with `prefix`.
  bool reached(const QByteArray& method, const QString& prefix, int count = 1) {
    return spinUntil([&] { return sent(method, prefix).size() >= count; });
  }

  // A connection failure for the next GET of `path`.
  void dropNext(const QString& path) { server.script("GET", path, Reply::drop(), 2); }

  QJsonObject rail;
  QHash<QString, QJsonObject> lists;
  QHash<qint64, QJsonObject> details;
  QHash<QString, QJsonObject> writes;
  bool visible = true;
  std::unique_ptr<Session> session;
  std::unique_ptr<MailController> controller;
};

}  // namespace kivo::test::mailctl
