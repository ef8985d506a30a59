#pragma once
// A composer on a session against the test workspace server: people to
// mention, typing as a user does, and the requests the server saw.
#include <QCborArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <memory>

#include "app/core/session/gated_store.h"
#include "app/core/session/session_test_support.h"
#include "core/api/json.h"
#include "core/chat/composer_state.h"
#include "core/chat_drafts/chat_draft.h"
#include "core/outbox/outbox.h"

namespace kivo::test::composer_support {

inline QCborMap person(qint64 id, const QString& name) {
  QCborMap p;
  p[QStringLiteral("user_id")] = id;
  p[QStringLiteral("name")] = name;
  p[QStringLiteral("avatar_url")] = QCborValue(QCborValue::Null);
  return p;
}

inline QStringList namesOf(const QList<QCborMap>& people) {
  QStringList names;
  for (const QCborMap& p : people) names.append(p.value(QStringLiteral("name")).toString());
  return names;
}

// Ten members, in the order the conversation lists them.
inline QList<QCborMap> tenMembers() {
  const QStringList names = {QStringLiteral("Ann Lee"), QStringLiteral("Bob Stone"), QStringLiteral("Carla Diaz"),
                             QStringLiteral("Dan Brown"), QStringLiteral("Eve Adams"), QStringLiteral("Frank Ng"),
                             QStringLiteral("Gina Rossi"), QStringLiteral("Hugo Martin"), QStringLiteral("Ivy Chen"),
                             QStringLiteral("Joanna Kerr")};
  QList<QCborMap> people;
  for (int i = 0; i < names.size(); ++i) people.append(person(2 + i, names[i]));
  return people;
}

inline EditingValue caretAtEnd(const QString& text) { return {text, TextSelection::collapsed(text.size()), {}}; }

class ComposerFixture : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    session = std::make_unique<Session>(newClient(), me(), gated, std::nullopt, SessionContext{}, &clock);
  }
  void TearDown() override {
    composer.reset();
    await(session->close());
  }

  ComposerInputs inputs(qint64 conversation = 12) {
    ComposerInputs in;
    in.conversationId = conversation;
    in.members = tenMembers();
    in.isGroup = true;
    in.title = QStringLiteral("General");
    return in;
  }

  ComposerState* make(ComposerInputs in) {
    ComposerCallbacks cb;
    cb.onQueued = [this] { ++queued; };
    cb.onSent = [this] { ++sent; };
    cb.onCancelEdit = [this] { ++cancelled; };
    cb.onEdited = [this](const QCborMap& message) { edited.append(message); };
    cb.onReloadConversation = [this] { ++reloads; };
    composer = std::make_unique<ComposerState>(session.get(), std::move(in), cb);
    await(composer->draft()->restored());
    return composer.get();
  }

  // The user types: the field's value changes, then the edit callback runs.
  void type(const QString& text) { type(caretAtEnd(text)); }
  void type(const EditingValue& value) {
    composer->fieldChanged(value);
    composer->typed();
  }

  qsizetype requests(const QByteArray& method, const QString& path) const {
    return server.journal(method, path).size();
  }
  QList<QCborMap> queuedRecords() { return await(session->outbox()->list()); }
  // Deliveries of conversation 12 are answered 503, so queued messages stay
  // in the outbox for the test to read.
  void holdDeliveries() {
    server.script("POST", postPath, workspace::Reply::error(503, QStringLiteral("Busy.")), 100);
  }
  // The "client_ref"s of the delivery attempts so far.
  QStringList deliveryRefs() const {
    QStringList refs;
    for (const workspace::Request& r : server.journal("POST", postPath))
      refs.append(r.json().value(QStringLiteral("client_ref")).toString());
    return refs;
  }
  const QString postPath = QStringLiteral("/api/v1/chat/conversations/12/messages");

  std::shared_ptr<GatedStore> gated = std::make_shared<GatedStore>();
  std::unique_ptr<Session> session;
  std::unique_ptr<ComposerState> composer;
  int queued = 0;
  int sent = 0;
  int cancelled = 0;
  int reloads = 0;
  QList<QCborMap> edited;
};

}  // namespace kivo::test::composer_support
