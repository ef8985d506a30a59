#include "core/chat/composer_state.h"

#include <QCborArray>
#include <QMetaObject>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QUrl>
#include <exception>

#include "core/api/api_client.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/chat_drafts/chat_draft.h"
#include "core/chat_drafts/draft_store.h"
#include "core/session/session.h"
#include "core/transfers/upload_queue.h"
#include "kivo/clock.h"

namespace kivo {

namespace composer_state_detail {

const QString kUserId = QStringLiteral("user_id");
const QString kName = QStringLiteral("name");

QString conversationPath(qint64 conversationId, const QString& tail) {
  return QStringLiteral("/api/v1/chat/conversations/") + QString::number(conversationId) + tail;
}

std::optional<qint64> editedId(const ComposerInputs& inputs) {
  if (!inputs.editing) return std::nullopt;
  return JsonValues::number(*inputs.editing, QStringLiteral("id"));
}

// Counted as the kit's text input counts: user-perceived characters.
int graphemes(const QString& text) {
  if (text.isEmpty()) return 0;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int n = 0;
  while (finder.toNextBoundary() > 0) ++n;
  return n;
}

EditingValue caretAtEnd(const QString& text) { return {text, TextSelection::collapsed(text.size()), {}}; }

}  // namespace composer_state_detail

ComposerState::ComposerState(Session* session, ComposerInputs inputs, ComposerCallbacks callbacks, QObject* parent)
    : QObject(parent), session_(session), inputs_(std::move(inputs)), callbacks_(std::move(callbacks)) {
  // Bound once: a later conversation or thread does not rebind them.
  if (DraftStore* store = session_->drafts()) draft_ = store->forChat(inputs_.conversationId, inputs_.parentId);
  uploads_ = UploadQueue::of(session_);
  value_ = composer_state_detail::caretAtEnd(draft_ ? draft_->text() : QString());
  lastValue_ = value_;
  if (draft_) connections_.append(connect(draft_, &ChatDraft::changed, this, &ComposerState::draftChanged));
  if (uploads_) connections_.append(connect(uploads_, &UploadQueue::changed, this, &ComposerState::rebuild));
  if (inputs_.editing) startEdit();
}

ComposerState::~ComposerState() { end(); }

void ComposerState::end() {
  if (ended_) return;
  ended_ = true;
  for (const QMetaObject::Connection& c : connections_) disconnect(c);
  connections_.clear();
}

void ComposerState::setInputs(ComposerInputs inputs) {
  const std::optional<qint64> before = composer_state_detail::editedId(inputs_);
  const std::optional<qint64> after = composer_state_detail::editedId(inputs);
  inputs_ = std::move(inputs);
  if (ended_) return;
  if (before != after) {
    if (inputs_.editing) startEdit();
    else endEdit();
  }
  rebuild();
}

// ---- The text field ---------------------------------------------------------

void ComposerState::applyValue(const EditingValue& value) {
  applyingValue_ = true;
  value_ = value;
  Q_EMIT valueSet(value_);
  applyingValue_ = false;
}

void ComposerState::putValue(const EditingValue& value) {
  value_ = value;
  Q_EMIT valueSet(value_);
  // The field reports nothing for the composer's own writes: take it as the
  // text listener would.
  fieldChanged(value_);
}

void ComposerState::fieldChanged(const EditingValue& current) {
  if (applyingValue_ || ended_) return;
  value_ = current;
  QStringList names;
  const QList<qint64> ids = picked();
  for (const QCborMap& person : mentionPeople())
    if (ids.contains(JsonValues::number(person, composer_state_detail::kUserId)))
      names.append(JsonValues::text(person, composer_state_detail::kName));
  const EditingValue next = composer::atomicMentionDeletion(lastValue_, current, names);
  if (next == current) {
    lastValue_ = current;
    if (!isEditing() && draft_) draft_->setText(current.text);
    rebuild();
    return;
  }
  lastValue_ = next;
  putValue(next);
}

void ComposerState::draftChanged() {
  if (ended_ || !draft_) return;
  if (!isEditing() && draft_->text() != value_.text) {
    applyValue(composer_state_detail::caretAtEnd(draft_->text()));
    lastValue_ = value_;
  }
  rebuild();
}

void ComposerState::typed() {
  if (ended_) return;
  highlighted_ = 0;
  mentionsDismissed_ = false;
  rebuild();
  lookupOutsiders();
  if (isEditing()) return;
  Clock* clock = session_->clock();
  const qint64 nowMs = clock->monotonicMs();
  // Whole seconds: a notice 3.9 s ago still counts as 3.
  if (lastTypingMs_ && (nowMs - *lastTypingMs_) / 1000 < kTypingNoticeSeconds) return;
  lastTypingMs_ = nowMs;
  lastTypingNotice_ = clock->now();
  async::runDetached(
      sendTypingNotice(this, composer_state_detail::conversationPath(inputs_.conversationId, QStringLiteral("/typing"))));
}

QCoro::Task<> ComposerState::sendTypingNotice(QPointer<ComposerState> self, QString path) {
  if (!self) co_return;
  ApiClient* client = self->session_->client();
  try {
    co_await client->request(path, QStringLiteral("POST"));
  } catch (...) {
    // A lost typing notice only delays the indicator.
  }
}

void ComposerState::mention() {
  if (ended_) return;
  putValue(composer::insertAtSelection(value_, QStringLiteral("@")));
  mentionsDismissed_ = false;
  highlighted_ = 0;
  rebuild();
  Q_EMIT focusRequested();
}

// ---- Suggestions ------------------------------------------------------------

QList<QCborMap> ComposerState::mentionMatches() const {
  const std::optional<MentionQuery> mention = composer::mentionAt(value_);
  if (!mention || mentionsDismissed_) return {};
  QList<QCborMap> candidates;
  if (inputs_.isGroup) {
    QCborMap everyone;
    everyone[composer_state_detail::kName] = QStringLiteral("everyone");
    everyone[composer_state_detail::kUserId] = 0;
    candidates.append(everyone);
  }
  candidates.append(inputs_.members);
  QList<QCborMap> found;
  for (const QCborMap& person : candidates) {
    if (found.size() == kMaxMemberMatches) break;
    if (JsonValues::text(person, composer_state_detail::kName).toLower().contains(mention->query)) found.append(person);
  }
  QSet<qint64> memberIds;
  for (const QCborMap& member : inputs_.members)
    memberIds.insert(JsonValues::number(member, composer_state_detail::kUserId));
  int outsiders = 0;
  for (const QCborMap& person : outsiderMatches_) {
    if (outsiders == kMaxOutsiderMatches) break;
    if (memberIds.contains(JsonValues::number(person, composer_state_detail::kUserId))) continue;
    found.append(person);
    ++outsiders;
  }
  return found;
}

void ComposerState::setHighlighted(int index) {
  if (highlighted_ == index) return;
  highlighted_ = index;
  rebuild();
}

void ComposerState::dismissMentions() {
  mentionsDismissed_ = true;
  rebuild();
}

void ComposerState::chooseMention(const QCborMap& person) {
  if (ended_) return;
  const std::optional<MentionQuery> mention = composer::mentionAt(value_);
  static const QRegularExpression separated(QStringLiteral("^[\\s.,!?;:)\\]}]"));
  const qsizetype after =
      mention ? mention->end : (value_.selection.valid() ? value_.selection.end() : value_.text.size());
  const bool bare = separated.match(QStringView(value_.text).mid(after)).hasMatch();
  const QString written = QLatin1Char('@') + JsonValues::text(person, composer_state_detail::kName) +
                          (bare ? QString() : QStringLiteral(" "));
  const qint64 id = JsonValues::number(person, composer_state_detail::kUserId);
  if (JsonValues::flag(person, QStringLiteral("outsider"))) {
    if (!outsiders_.contains(id)) outsiderOrder_.append(id);
    outsiders_.insert(id, person);
    invitee_ = person;
  }
  if (id > 0) {
    if (isEditing()) {
      if (!editPicked_.contains(id)) editPicked_.append(id);
      if (!editPeople_.contains(id)) editPeopleOrder_.append(id);
      editPeople_.insert(id, person);
    } else if (draft_) {
      QList<qint64> ids = draft_->picked();
      ids.append(id);
      draft_->setPicked(ids);
    }
  }
  // The name is picked before the text holds it, so the listener already
  // counts the new mention as picked.
  putValue(mention ? composer::insertAtSelection(value_, written, mention->start, mention->end)
                   : composer::insertAtSelection(value_, written));
  highlighted_ = 0;
  mentionsDismissed_ = true;
  rebuild();
  Q_EMIT focusRequested();
}

QList<qint64> ComposerState::picked() const {
  if (isEditing()) return editPicked_;
  return draft_ ? draft_->picked() : QList<qint64>();
}

QList<QCborMap> ComposerState::mentionPeople() const {
  QList<QCborMap> people;
  if (isEditing())
    for (qint64 id : editPeopleOrder_) people.append(editPeople_.value(id));
  people.append(inputs_.members);
  for (qint64 id : outsiderOrder_) people.append(outsiders_.value(id));
  return people;
}

QStringList ComposerState::highlightNames() const {
  QStringList names;
  if (inputs_.isGroup && value_.text.contains(QStringLiteral("@everyone"), Qt::CaseInsensitive))
    names.append(QStringLiteral("everyone"));
  const QList<qint64> ids = picked();
  for (const QCborMap& person : mentionPeople())
    if (ids.contains(JsonValues::number(person, composer_state_detail::kUserId)))
      names.append(JsonValues::text(person, composer_state_detail::kName));
  return names;
}

void ComposerState::lookupOutsiders() {
  if (ended_) return;
  const std::optional<MentionQuery> mention = composer::mentionAt(value_);
  const QString query = mention ? mention->query : QString();
  if (inputs_.canManageMembers && query.size() >= 2) {
    // A repeated query asks nothing again.
    if (query == outsiderQuery_) return;
    outsiderQuery_ = query;
    const QString path = composer_state_detail::conversationPath(inputs_.conversationId, QStringLiteral("/member-candidates?q=")) +
                         QString::fromLatin1(QUrl::toPercentEncoding(query));
    async::runDetached(fetchOutsiders(this, path, query));
    return;
  }
  outsiderQuery_.clear();
  if (!outsiderMatches_.isEmpty()) {
    outsiderMatches_.clear();
    rebuild();
  }
}

QCoro::Task<> ComposerState::fetchOutsiders(QPointer<ComposerState> self, QString path, QString query) {
  if (!self) co_return;
  ApiClient* client = self->session_->client();
  QCborMap reply;
  try {
    reply = co_await client->request(path);
  } catch (...) {
    // The list stays as it was; the next query asks again.
    co_return;
  }
  // Only the answer to the newest query counts.
  if (!self || self->ended_ || self->outsiderQuery_ != query) co_return;
  QList<QCborMap> found;
  for (const QCborMap& user : JsonValues::list(reply, QStringLiteral("users"))) {
    QCborMap person;
    person[composer_state_detail::kName] = JsonValues::text(user, composer_state_detail::kName, QString());
    person[composer_state_detail::kUserId] = JsonValues::number(user, QStringLiteral("id"));
    person[QStringLiteral("avatar_url")] = user.value(QStringLiteral("avatar_url"));
    person[QStringLiteral("outsider")] = true;
    found.append(person);
  }
  self->outsiderMatches_ = std::move(found);
  self->rebuild();
}

// ---- Invite prompt ----------------------------------------------------------

void ComposerState::dismissInvite() {
  if (!invitee_) return;
  invitee_.reset();
  rebuild();
}

namespace composer_state_detail {

QCoro::Task<> runAddInvite(QPointer<ComposerState> self, ApiClient* client, QString path, QCborMap body,
                           std::function<void(QPointer<ComposerState>, std::exception_ptr)> done) {
  std::exception_ptr failure;
  try {
    co_await client->request(path, QStringLiteral("POST"), body);
  } catch (...) {
    failure = std::current_exception();
  }
  done(self, failure);
}

}  // namespace composer_state_detail

QCoro::Task<> ComposerState::addInvite() {
  if (!invitee_ || inviting_ || ended_) return []() -> QCoro::Task<> { co_return; }();
  inviting_ = true;
  rebuild();
  QCborMap body;
  body[composer_state_detail::kUserId] = JsonValues::number(*invitee_, composer_state_detail::kUserId);
  body[QStringLiteral("history_scope")] = QStringLiteral("all");
  auto done = [](QPointer<ComposerState> self, std::exception_ptr failure) {
    if (!self || self->ended_) return;
    if (failure) {
      // The prompt stays, so the user can try again.
      self->error_ = api::errorText(failure);
    } else {
      self->invitee_.reset();
      self->rebuild();
      if (self->callbacks_.onReloadConversation) self->callbacks_.onReloadConversation();
      if (!self || self->ended_) return;
    }
    self->inviting_ = false;
    self->rebuild();
  };
  return composer_state_detail::runAddInvite(this, session_->client(),
                                             composer_state_detail::conversationPath(inputs_.conversationId, QStringLiteral("/members")),
                                             body, done);
}

// ---- Editing ----------------------------------------------------------------

void ComposerState::startEdit() {
  // Going straight from one edited message to another keeps the first
  // saved value: it is the unsent text to come back to.
  if (!savedValue_) savedValue_ = value_;
  editPeople_.clear();
  editPeopleOrder_.clear();
  editPicked_.clear();
  const QCborMap& message = *inputs_.editing;
  for (const QCborMap& element : JsonValues::list(message, QStringLiteral("mention_people"))) {
    const qint64 id = JsonValues::number(element, QStringLiteral("id"));
    QCborMap person = element;
    person[composer_state_detail::kUserId] = id;
    if (!editPeople_.contains(id)) editPeopleOrder_.append(id);
    editPeople_.insert(id, person);
    if (id > 0 && !editPicked_.contains(id)) editPicked_.append(id);
  }
  applyValue(composer_state_detail::caretAtEnd(JsonValues::text(message, QStringLiteral("body"))));
  lastValue_ = value_;
  mentionsDismissed_ = true;
  highlighted_ = 0;
  error_.clear();
  rebuild();
  // After the next frame: the view has shown the edited text by then.
  QPointer<ComposerState> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (self && !self->ended_ && self->isEditing()) Q_EMIT self->focusRequested();
      },
      Qt::QueuedConnection);
}

void ComposerState::endEdit() {
  const QString draftText = draft_ ? draft_->text() : QString();
  // The unsent text comes back as it was, selection included, unless the
  // draft moved on meanwhile.
  if (savedValue_ && savedValue_->text == draftText) applyValue(*savedValue_);
  else applyValue(composer_state_detail::caretAtEnd(draftText));
  lastValue_ = value_;
  savedValue_.reset();
  editPicked_.clear();
  editPeople_.clear();
  editPeopleOrder_.clear();
  error_.clear();
  mentionsDismissed_ = true;
}

namespace composer_state_detail {

QCoro::Task<> runSaveEdit(QPointer<ComposerState> self, ApiClient* client, QString path, QCborMap body,
                          std::function<void(QPointer<ComposerState>, QCborMap, std::exception_ptr)> done) {
  std::exception_ptr failure;
  QCborMap reply;
  try {
    reply = co_await client->request(path, QStringLiteral("PATCH"), body);
  } catch (...) {
    failure = std::current_exception();
  }
  done(self, reply, failure);
}

}  // namespace composer_state_detail

QCoro::Task<> ComposerState::saveEdit() {
  auto nothing = []() -> QCoro::Task<> { co_return; };
  const QString text = trimmedText();
  if (ended_ || !isEditing() || !inputs_.canPost || busy_ || text.isEmpty()) return nothing();
  if (composer_state_detail::graphemes(text) > kMaxEditLength) {
    error_ = kTooLong;
    rebuild();
    return nothing();
  }
  Q_EMIT focusRequested();
  busy_ = true;
  error_.clear();
  rebuild();
  const QCborMap message = *inputs_.editing;
  QCborMap body;
  body[QStringLiteral("body")] = text;
  QCborArray present;
  for (qint64 id : composer::presentMentions(text, picked(), mentionPeople())) present.append(id);
  body[QStringLiteral("picked")] = present;
  const QDateTime editedAt = session_->clock()->now().toUTC();
  auto done = [message, text, editedAt](QPointer<ComposerState> self, QCborMap reply, std::exception_ptr failure) {
    if (!self || self->ended_) return;
    if (failure) {
      self->error_ = api::errorText(failure);
    } else {
      QCborMap edited = message;
      edited[QStringLiteral("body")] = text;
      edited[QStringLiteral("edited_at")] = editedAt.toString(Qt::ISODateWithMs);
      // The server's record is the truth: its fields win.
      const QCborMap server = JsonValues::obj(reply, QStringLiteral("message"));
      for (auto it = server.cbegin(); it != server.cend(); ++it) edited[it.key()] = it.value();
      if (self->callbacks_.onEdited) self->callbacks_.onEdited(edited);
      if (!self || self->ended_) return;
    }
    self->busy_ = false;
    self->rebuild();
  };
  const QString path = QStringLiteral("/api/v1/chat/messages/") +
                       QString::number(JsonValues::number(message, QStringLiteral("id")));
  return composer_state_detail::runSaveEdit(this, session_->client(), path, body, done);
}

void ComposerState::cancelEdit() {
  if (busy_ || ended_) return;
  Q_EMIT focusRequested();
  if (callbacks_.onCancelEdit) callbacks_.onCancelEdit();
}

// ---- State ------------------------------------------------------------------

QString ComposerState::notice() const {
  if (!error_.isEmpty()) return error_;
  if (!isEditing() && draft_) return draft_->error();
  return {};
}

QString ComposerState::trimmedText() const { return value_.text.trimmed(); }

void ComposerState::rebuild() {
  if (!ended_) Q_EMIT changed();
}

}  // namespace kivo
