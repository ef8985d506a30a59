#include "features/chat/message_action_runner.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QCoro/QCoroSignal>
#include <chrono>
#include <exception>
#include <stdexcept>

#include "core/api/api_client.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/chat/chat_pane_state.h"
#include "core/chat/message_action_rules.h"
#include "core/chat_drafts/chat_draft.h"
#include "core/i18n/text.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"
#include "features/record_links/record_links.h"
#include "ui/chat/emoji_picker_view.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/modal.h"
#include "ui/theme/theme.h"

namespace kivo::features {

namespace message_action_runner_detail {

namespace name = chat::message_action;

bool is(const QString& action, const char* literal) { return action == QLatin1String(literal); }

QCoro::Task<> nothing() { co_return; }

// A load that began before the change was written would bring the old
// message back once the local copy goes: wait for any load in flight, then
// load once more.
QCoro::Task<> reloadOf(QPointer<Resource> resource) {
  for (int waited = 0; resource && resource->busy() && waited < 4; ++waited)
    co_await qCoro(resource.data(), &Resource::refreshes, std::chrono::seconds(30));
  if (!resource) co_return;
  QCoro::Task<> loading = resource->reload();
  co_await std::move(loading);
}

QCoro::Task<> jumpIn(QPointer<ChatPaneState> state, qint64 id) {
  if (!state) co_return;
  QCoro::Task<bool> jumping = state->jumpTo(id);
  co_await std::move(jumping);
}

constexpr qreal kConfirmWidth = 400;

}  // namespace message_action_runner_detail

MessageActionHooks MessageActionHooks::fromPane(ChatPaneState* state) {
  namespace detail = message_action_runner_detail;
  const QPointer<ChatPaneState> pane(state);
  MessageActionHooks hooks;
  hooks.jumpTo = [pane](qint64 id) { return detail::jumpIn(pane, id); };
  hooks.setQuote = [pane](QCborMap message) {
    if (pane && pane->draft()) pane->draft()->setQuote(std::move(message));
  };
  hooks.hasLocalOverride = [pane](qint64 id) { return pane && pane->localOverrides().contains(id); };
  hooks.setLocalOverride = [pane](qint64 id, std::optional<QCborMap> copy) {
    if (pane) pane->setLocalOverride(id, std::move(copy));
  };
  hooks.setErrorText = [pane](QString text) {
    if (pane) pane->setErrorText(text);
  };
  hooks.reloadMessages = [pane] {
    return detail::reloadOf(pane ? QPointer<Resource>(pane->messages()) : QPointer<Resource>());
  };
  hooks.reloadDetail = [pane] {
    return detail::reloadOf(pane ? QPointer<Resource>(pane->detail()) : QPointer<Resource>());
  };
  return hooks;
}

MessageActionRunner::MessageActionRunner(Session* session, qint64 conversationId,
                                         std::optional<qint64> threadParentId, MessageActionHooks hooks,
                                         QObject* parent)
    : QObject(parent),
      session_(session),
      conversationId_(conversationId),
      threadParentId_(threadParentId),
      hooks_(std::move(hooks)) {}

MessageActionRunner::~MessageActionRunner() = default;

void MessageActionRunner::setErrorText(const QString& text) {
  if (hooks_.setErrorText) hooks_.setErrorText(text);
}

QCoro::Task<> MessageActionRunner::action(QString name, QCborMap message) {
  namespace detail = message_action_runner_detail;
  namespace n = chat::message_action;
  const qint64 id = JsonValues::number(message, QStringLiteral("id"));
  const QString path = chat::messagePath(id);
  if (detail::is(name, n::kSelect)) {
    if (hooks_.select) hooks_.select(id);
  } else if (detail::is(name, n::kJumpQuote)) {
    const qint64 quoted = JsonValues::number(JsonValues::obj(message, QStringLiteral("quoted")), QStringLiteral("id"));
    if (hooks_.jumpTo && quoted > 0) {
      QCoro::Task<> jumping = hooks_.jumpTo(quoted);
      co_await std::move(jumping);
    }
  } else if (detail::is(name, n::kReactPicker)) {
    QCoro::Task<> picking = pickReaction(message);
    co_await std::move(picking);
  } else if (detail::is(name, n::kReactors)) {
    if (hooks_.showReactions) {
      QCoro::Task<> showing = hooks_.showReactions(id);
      co_await std::move(showing);
    }
  } else if (detail::is(name, n::kReaders)) {
    if (hooks_.showReadStatus) {
      const qint64 sender = JsonValues::number(JsonValues::obj(message, QStringLiteral("author")), QStringLiteral("id"));
      QCoro::Task<> showing = hooks_.showReadStatus(conversationId_, id, threadParentId_, sender);
      co_await std::move(showing);
    }
  } else if (detail::is(name, n::kLinkRecord)) {
    if (hooks_.linkRecord) {
      QCoro::Task<> linking = hooks_.linkRecord(id);
      co_await std::move(linking);
    } else if (context_ && session_) {
      QCoro::Task<> linking = record_links::linkChatRecord(context_, session_, id);
      co_await std::move(linking);
    }
  } else if (detail::is(name, n::kForward)) {
    if (hooks_.forward) {
      QCoro::Task<> forwarding = hooks_.forward({id});
      co_await std::move(forwarding);
    }
  } else if (detail::is(name, n::kTranslate)) {
    if (hooks_.translate) {
      QCoro::Task<> translating = hooks_.translate(message);
      co_await std::move(translating);
    }
  } else if (detail::is(name, n::kClosePoll)) {
    QCoro::Task<> closing =
        mutate(chat::pollPath(JsonValues::obj(message, QStringLiteral("poll")), QStringLiteral("close")));
    co_await std::move(closing);
  } else if (detail::is(name, n::kCopy)) {
    // The body as stored: the Markdown the author wrote.
    QGuiApplication::clipboard()->setText(JsonValues::text(message, QStringLiteral("body")));
  } else if (detail::is(name, n::kQuote)) {
    quote(message);
  } else if (detail::is(name, n::kThread)) {
    const QPointer<QWidget> focused(QApplication::focusWidget());
    if (hooks_.openThread) hooks_.openThread(id, focused);
  } else if (detail::is(name, n::kEdit)) {
    const bool composerBusy = hooks_.composerBusy && hooks_.composerBusy();
    if (!composerBusy && hooks_.startEditing) hooks_.startEditing(message);
  } else if (detail::is(name, n::kDelete)) {
    QCoro::Task<> deleting = confirmAndDelete(id);
    co_await std::move(deleting);
  } else if (chat::isToggle(name)) {
    QCoro::Task<> toggling = toggle(name, message);
    co_await std::move(toggling);
  } else {
    QCoro::Task<> changing = mutate(path + QLatin1Char('/') + name);
    co_await std::move(changing);
  }
}

void MessageActionRunner::quote(const QCborMap& message) {
  if (hooks_.setQuote) hooks_.setQuote(message);
  // After the next frame: the composer shows the quote first.
  const QPointer<MessageActionRunner> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (self && self->hooks_.focusComposer) self->hooks_.focusComposer();
      },
      Qt::QueuedConnection);
}

QCoro::Task<> MessageActionRunner::pickReaction(QCborMap message) {
  const QPointer<MessageActionRunner> self(this);
  std::optional<QString> emoji;
  if (hooks_.pickEmoji) {
    QCoro::Task<std::optional<QString>> picking = hooks_.pickEmoji();
    emoji = co_await std::move(picking);
  } else if (context_ && session_) {
    QCoro::Task<std::optional<QString>> picking = ui::emoji::pickEmoji(context_, session_);
    emoji = co_await std::move(picking);
  }
  if (!self || !emoji || emoji->isEmpty()) co_return;
  QCoro::Task<> reacting = self->action(QLatin1String(chat::message_action::kReactPrefix) + *emoji, message);
  co_await std::move(reacting);
}

QCoro::Task<> MessageActionRunner::confirmAndDelete(qint64 id) {
  const QPointer<MessageActionRunner> self(this);
  std::optional<bool> answer;
  if (hooks_.confirmDelete) {
    QCoro::Task<std::optional<bool>> asking = hooks_.confirmDelete();
    answer = co_await std::move(asking);
  } else if (context_) {
    QCoro::Task<std::optional<bool>> asking = confirmMessageDelete(context_);
    answer = co_await std::move(asking);
  }
  if (!self || answer != true) co_return;
  QCoro::Task<> deleting = self->mutate(chat::messagePath(id), std::nullopt, QStringLiteral("DELETE"));
  co_await std::move(deleting);
}

QCoro::Task<> MessageActionRunner::toggle(QString name, QCborMap message) {
  namespace n = chat::message_action;
  const qint64 id = JsonValues::number(message, QStringLiteral("id"));
  // A toggle of this message is under way: its local copy stands until it ends.
  if (hooks_.hasLocalOverride && hooks_.hasLocalOverride(id)) co_return;
  if (hooks_.setLocalOverride) hooks_.setLocalOverride(id, chat::toggledCopy(message, name));
  setErrorText(QString());

  const QPointer<MessageActionRunner> self(this);
  const QPointer<Session> session = session_;
  const QString path = chat::messagePath(id);
  const bool reaction = name.startsWith(QLatin1String(n::kReactPrefix));
  std::optional<QString> failure;
  try {
    if (!session) throw std::runtime_error("system.session.ended");
    QCoro::Task<QCborMap> sending =
        reaction ? session->client()->request(path + QStringLiteral("/reactions"), QStringLiteral("POST"),
                                              QCborMap{{QStringLiteral("emoji"), name.mid(int(qstrlen(n::kReactPrefix)))}})
                 : session->client()->request(path + QLatin1Char('/') + name, QStringLiteral("POST"));
    co_await std::move(sending);
    if (self && self->hooks_.reloadMessages) {
      QCoro::Task<> reloading = self->hooks_.reloadMessages();
      co_await std::move(reloading);
    }
    if (session) session->refresh();
  } catch (const std::exception& e) {
    failure = api::errorText(e);
  } catch (...) {
    failure = api::errorText(std::current_exception());
  }
  if (!self) co_return;
  if (failure) self->setErrorText(*failure);
  if (self->hooks_.setLocalOverride) self->hooks_.setLocalOverride(id, std::nullopt);
}

QCoro::Task<> MessageActionRunner::mutate(QString path, std::optional<QCborMap> body, QString method) {
  if (busy_) co_return;
  busy_ = true;
  setErrorText(QString());
  Q_EMIT changed();

  const QPointer<MessageActionRunner> self(this);
  const QPointer<Session> session = session_;
  std::optional<QString> failure;
  try {
    if (!session) throw std::runtime_error("system.session.ended");
    QCoro::Task<QCborMap> sending =
        session->client()->request(path, method, body ? QCborValue(*body) : QCborValue());
    co_await std::move(sending);
    // Both reloads run side by side.
    QCoro::Task<> messages = self && self->hooks_.reloadMessages ? self->hooks_.reloadMessages()
                                                                  : message_action_runner_detail::nothing();
    QCoro::Task<> detail = self && self->hooks_.reloadDetail ? self->hooks_.reloadDetail()
                                                              : message_action_runner_detail::nothing();
    co_await std::move(messages);
    co_await std::move(detail);
    if (session) session->refresh();
  } catch (const std::exception& e) {
    failure = api::errorText(e);
  } catch (...) {
    failure = api::errorText(std::current_exception());
  }
  if (!self) co_return;
  if (failure) self->setErrorText(*failure);
  self->busy_ = false;
  Q_EMIT self->changed();
}

QCoro::Task<> MessageActionRunner::vote(QCborMap message, qint64 optionId) {
  const QCborMap poll = JsonValues::obj(message, QStringLiteral("poll"));
  QCoro::Task<> voting = mutate(chat::pollPath(poll, QStringLiteral("vote")), chat::pollVoteBody(poll, optionId));
  co_await std::move(voting);
}

QCoro::Task<std::optional<bool>> confirmMessageDelete(QWidget* context) {
  if (!context) co_return std::nullopt;
  // Named first: a capturing lambda inside a co_await expression is destroyed twice by GCC 12.
  const std::function<QWidget*()> build = [] {
    auto* cancel = new ui::KitButton({ui::KitButton::Variant::Text, QStringLiteral("chat.cancel")});
    cancel->setObjectName(QStringLiteral("chat-delete-cancel"));
    ui::KitButton::Params yes{ui::KitButton::Variant::Filled};
    yes.labelKey = QStringLiteral("chat.delete");
    auto* accept = new ui::KitButton(yes);
    accept->setObjectName(QStringLiteral("chat-delete-confirm"));
    QObject::connect(cancel, &QAbstractButton::clicked, cancel, [cancel] { ui::modal::closeDialog(cancel, false); });
    QObject::connect(accept, &QAbstractButton::clicked, accept, [accept] { ui::modal::closeDialog(accept, true); });
    auto* question = new ui::Label(i18n::text(QStringLiteral("chat.deleteOneBody")));
    question->setObjectName(QStringLiteral("chat-delete-body"));
    question->setWordWrap(true);
    question->setFont(ui::Theme::font(14));
    return new ui::KivoModal({i18n::text(QStringLiteral("chat.deleteOneTitle")), question, {cancel, accept},
                              message_action_runner_detail::kConfirmWidth});
  };
  QCoro::Task<QVariant> shown = ui::modal::showKivoDialog(context, build);
  const QVariant answer = co_await std::move(shown);
  if (answer.typeId() != QMetaType::Bool) co_return std::nullopt;
  co_return answer.toBool();
}

}  // namespace kivo::features
