#pragma once
// A conversation pane against the test workspace server on loopback: the
// server's message routes are replaced by a small timeline of this test
// (messages with around/before/after/limit, the detail, read status, live,
// mentions, read, mentions/seen, thread documents and first-on), so each
// test states exactly the conversation it reads.
#include <QCborArray>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

#include "app/core/session/session_test_support.h"
#include "core/api/json_values.h"
#include "core/chat/chat_pane_state.h"
#include "core/refresh/resource.h"

namespace kivo::test::chat_pane_test {

using workspace::Reply;
using workspace::Request;

struct Timeline {
  QList<QJsonObject> messages;  // ids ascending
  QJsonObject conversation;     // the detail's "conversation"
  QJsonArray mentionIds;
  QHash<qint64, QJsonObject> threads;  // message id -> thread document
  QJsonValue firstOn;                  // "message_id" of first-on
  QString refuseAroundCode;            // answer "?around=" with this code (404)

  static QJsonObject message(qint64 id, qint64 author) {
    return QJsonObject{{"id", id},
                       {"author", QJsonObject{{"id", author}, {"name", QStringLiteral("User %1").arg(author)}}},
                       {"body", QStringLiteral("Message %1").arg(id)},
                       {"created_at", "2026-01-05T09:00:00Z"}};
  }
  void add(qint64 from, qint64 to, qint64 author = 2) {
    for (qint64 id = from; id <= to; ++id) messages.append(message(id, author));
  }

  Reply page(const Request& request) const {
    QList<QJsonObject> out;
    bool hasMore = false;
    const int limit = request.hasQuery("limit") ? request.query("limit").toInt() : 50;
    auto idOf = [](const QJsonObject& m) { return m.value("id").toInteger(); };
    if (request.hasQuery("around")) {
      if (!refuseAroundCode.isEmpty()) return Reply::error(404, QStringLiteral("Gone."), refuseAroundCode);
      const qint64 around = request.query("around").toLongLong();
      for (const QJsonObject& m : messages)
        if (std::abs(idOf(m) - around) <= 10) out.append(m);
      hasMore = !messages.isEmpty() && !out.isEmpty() && idOf(messages.first()) < idOf(out.first());
    } else if (request.hasQuery("before")) {
      const qint64 before = request.query("before").toLongLong();
      for (const QJsonObject& m : messages)
        if (idOf(m) < before) out.append(m);
      hasMore = out.size() > limit;
      if (hasMore) out = out.mid(out.size() - limit);
    } else if (request.hasQuery("after")) {
      const qint64 after = request.query("after").toLongLong();
      for (const QJsonObject& m : messages)
        if (idOf(m) > after && out.size() < limit) out.append(m);
    } else {
      out = messages.mid(std::max<qsizetype>(0, messages.size() - limit));
      hasMore = messages.size() > limit;
    }
    QJsonArray list;
    for (const QJsonObject& m : out) list.append(m);
    return Reply::json(QJsonObject{{"messages", list}, {"has_more", hasMore}});
  }
};

class ChatPaneFixture : public SessionFixture {
 protected:
  static constexpr qint64 kConversation = 16;

  void SetUp() override {
    SessionFixture::SetUp();
    timeline.conversation = QJsonObject{{"id", kConversation}, {"title", "Product"}, {"unread", 0},
                                        {"members", QJsonArray{QJsonObject{{"user_id", 1}}, QJsonObject{{"user_id", 2}}}}};
    server.route("GET", "/api/v1/chat/conversations/{id}/messages", [this](const Request& r) { return timeline.page(r); });
    server.route("GET", "/api/v1/chat/conversations/{id}/changes",
                 [](const Request&) { return Reply::error(404, QStringLiteral("Not found.")); });
    server.route("GET", "/api/v1/chat/conversations/{id}",
                 [this](const Request&) { return Reply::json(QJsonObject{{"conversation", timeline.conversation}}); });
    server.route("GET", "/api/v1/chat/conversations/{id}/read-status",
                 [](const Request&) { return Reply::json(QJsonObject{{"members", QJsonArray()}}); });
    server.route("GET", "/api/v1/chat/conversations/{id}/live",
                 [](const Request&) { return Reply::json(QJsonObject{}); });
    server.route("GET", "/api/v1/chat/conversations/{id}/mentions",
                 [this](const Request&) { return Reply::json(QJsonObject{{"message_ids", timeline.mentionIds}}); });
    server.route("POST", "/api/v1/chat/conversations/{id}/read",
                 [](const Request&) { return Reply::json(QJsonObject{}); });
    server.route("POST", "/api/v1/chat/conversations/{id}/mentions/seen",
                 [](const Request&) { return Reply::json(QJsonObject{}); });
    server.route("GET", "/api/v1/chat/conversations/{id}/messages/first-on",
                 [this](const Request&) { return Reply::json(QJsonObject{{"message_id", timeline.firstOn}}); });
    server.route("GET", "/api/v1/chat/messages/{id}/thread", [this](const Request& r) {
      const qint64 id = r.paramInt("id");
      if (!timeline.threads.contains(id)) return Reply::error(404, QStringLiteral("Not found."));
      return Reply::json(timeline.threads.value(id));
    });
    session = makeSession();
  }

  void TearDown() override {
    if (pane) pane->end();
    pane.reset();
    test::await(session->close());
  }

  QCborMap record(int unread = 0, qint64 firstUnread = 0) const {
    QCborMap r{{QStringLiteral("id"), kConversation}, {QStringLiteral("unread"), unread}};
    if (firstUnread) r.insert(QStringLiteral("first_unread_id"), firstUnread);
    return r;
  }

  ChatPaneState* open(ChatPaneInputs inputs) {
    pane = std::make_unique<ChatPaneState>(session.get(), std::move(inputs));
    pane->setPageVisibleTest([this] { return pageVisible; });
    pane->setAppActiveTest([this] { return appActive; });
    pane->start();
    return pane.get();
  }
  ChatPaneState* openMain(QCborMap conversation = {}) {
    ChatPaneInputs inputs;
    inputs.conversation = conversation.isEmpty() ? record() : conversation;
    return open(std::move(inputs));
  }

  // Waits until the window and the detail have loaded and every pass ran.
  void settle() {
    ASSERT_TRUE(spinUntil([&] {
      return pane->messages() && !pane->messages()->loading() && pane->detail() && !pane->detail()->loading() &&
             (!pane->latestFeed() || !pane->latestFeed()->loading()) && !pane->openingUnread();
    }));
    frame();
  }
  // Runs what waits for the end of the frame (the attention pass, and what
  // it starts on loopback).
  static void frame() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  QList<qint64> ids(const QList<QCborMap>& messages) const {
    QList<qint64> out;
    for (const QCborMap& m : messages) out.append(JsonValues::number(m, QStringLiteral("id")));
    return out;
  }
  int count(const QByteArray& method, const QString& path) const { return int(server.journal(method, path).size()); }
  QStringList queries(const QString& path) const {
    QStringList out;
    for (const auto& r : server.journal("GET", path)) out.append(QString::fromLatin1(r.rawQuery));
    return out;
  }
  // At the newest end of the newest-first (reversed) list.
  static ChatScrollMetrics atNewest(double max = 2000) { return {true, 0, 0, max, false, false}; }

  QString messagesPath() const { return QStringLiteral("/api/v1/chat/conversations/16/messages"); }

  Timeline timeline;
  std::unique_ptr<Session> session;
  std::unique_ptr<ChatPaneState> pane;
  bool pageVisible = true;
  bool appActive = true;
};

}  // namespace kivo::test::chat_pane_test
