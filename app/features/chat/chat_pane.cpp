#include "features/chat/chat_pane.h"

#include <QApplication>
#include <QCborArray>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "core/api/api_client.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/chat/chat_day_label.h"
#include "core/chat/chat_pane_layout.h"
#include "core/chat/composer_attachments.h"
#include "core/chat/composer_state.h"
#include "core/chat/voice_clip.h"
#include "core/chat/message_translation.h"
#include "core/chat/message_translation_store.h"
#include "features/chat/message_action_runner.h"
#include "features/chat/reactions_view.h"
#include "features/chat/read_receipts_view.h"
#include "features/chat/sticker_picker.h"
#include "features/chat/upload_strip.h"
#include "features/chat/upload_strip_media.h"
#include "features/chat/voice_recorder.h"
#include "core/chat_display/chat_display_preference.h"
#include "core/chat_presence/chat_presence.h"
#include "core/chat_drafts/chat_draft.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/refresh/resource.h"
#include "core/refresh/resource_update.h"
#include "core/session/session.h"
#include "features/chat/chat_icon_button.h"
#include "features/chat/chat_pane_header.h"
#include "features/chat/chat_pane_overlays.h"
#include "features/chat/composer_view.h"
#include "features/chat/day_rows.h"
#include "features/chat/message_body.h"
#include "features/chat/message_row.h"
#include "features/chat/pending_row.h"
#include "kivo/clock.h"
#include "ui/chat/chat_typing.h"
#include "ui/chat/context_message_list.h"
#include "ui/chat/message_quote.h"
#include "ui/chat/stable_message_list.h"
#include "ui/kit/app_navigation.h"
#include "ui/kit/controls.h"
#include "ui/kit/date_time_pickers.h"
#include "ui/kit/divider.h"
#include "ui/kit/loading.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/navigator.h"
#include "ui/kit/notices.h"
#include "ui/kit/page_actions.h"
#include "ui/kit/text_field.h"
#include "ui/media/conversation_avatar.h"
#include "ui/media/person_card.h"
#include "ui/shell/breadcrumbs.h"
#include "ui/shell/module_registry.h"

namespace kivo::features {

namespace chat_pane_detail {

constexpr int kHeaderHeight = 52;
constexpr int kListSpacing = 12;
constexpr int kJumpMargin = 16;
constexpr int kShadowWidth = 12;

// The side panel: its left border, on the surface colour.
class SidePanelFrame : public ui::KitWidget {
 public:
  explicit SidePanelFrame(QWidget* parent) : ui::KitWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), theme().scheme.surface);
    p.fillRect(QRect(0, 0, 1, height()), theme().scheme.outlineVariant);
  }
};

// The shadow a raised side panel casts on the conversation.
class PanelShadow : public ui::KitWidget {
 public:
  explicit PanelShadow(QWidget* parent) : ui::KitWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient fade(width(), 0, 0, 0);
    QColor dark = theme().scheme.shadow;
    dark.setAlphaF(0.16);
    fade.setColorAt(0, dark);
    dark.setAlphaF(0);
    fade.setColorAt(1, dark);
    p.fillRect(rect(), fade);
  }
};

bool isDirect(const QCborMap& conversation) {
  const QString type = JsonValues::text(conversation, QStringLiteral("type"));
  return type == QLatin1String("direct") || type == QLatin1String("dm");
}

bool isChannel(const QCborMap& conversation) {
  return JsonValues::text(conversation, QStringLiteral("type")) == QLatin1String("channel");
}

// A thin indeterminate line along the bottom edge while newer messages load.
class NewerProgress : public ui::KitWidget {
 public:
  explicit NewerProgress(QWidget* parent) : ui::KitWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("chat-loading-newer"));
    sweep_ = new QVariantAnimation(this);
    sweep_->setStartValue(0.0);
    sweep_->setEndValue(1.0);
    sweep_->setDuration(1200);
    sweep_->setLoopCount(-1);
    connect(sweep_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  }
  void setRunning(bool running) {
    setVisible(running);
    if (running && !reducedMotion()) sweep_->start();
    else sweep_->stop();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QColor track = theme().scheme.primary;
    track.setAlphaF(0.2);
    p.fillRect(rect(), track);
    const double phase = sweep_->currentValue().toDouble();
    const int w = std::max(24, width() / 3);
    p.fillRect(QRect(int(phase * (width() + w)) - w, 0, w, height()), theme().scheme.primary);
  }

 private:
  QVariantAnimation* sweep_;
};

QCoro::Task<> translateIn(QPointer<MessageTranslationStore> store, ApiClient* client, QCborMap message) {
  if (store && client) co_await store->translate(client, std::move(message));
}

QCoro::Task<std::optional<ComposerClip>> recordComposerClip(QPointer<QWidget> context, bool dictation) {
  if (!context) co_return std::nullopt;
  const std::optional<RecordedClip> clip = co_await composer_media::recordClip(context, dictation);
  if (!clip) co_return std::nullopt;
  co_return ComposerClip{clip->file, clip->durationMs};
}

QCoro::Task<> composerMedia(QPointer<ComposerState> composer, QString action) {
  if (composer) co_await composer->mediaAction(std::move(action));
}

QCoro::Task<> dropFiles(QPointer<ChatPaneState> state, QList<QUrl> files) {
  if (!state || !state->session()) co_return;
  try {
    co_await chat::addDroppedUrls(state->session(), std::move(files), state->id(), state->inputs().parentId);
  } catch (const std::exception& error) {
    if (state) state->setErrorText(api::errorText(error));
  }
}

QCoro::Task<> jumpToMessage(QPointer<ChatPaneState> state, qint64 id) {
  if (state) co_await state->jumpTo(id);
}

QCoro::Task<std::optional<QDate>> pickJumpDate(QPointer<QWidget> context, QDate first, QDate last, QDate initial) {
  if (!context) co_return std::nullopt;
  co_return co_await ui::DateTimePickers::instance()->pickDate(context, initial, first, last);
}

}  // namespace chat_pane_detail

// ---- ChatPaneBody ---------------------------------------------------------------------

ChatPaneBody::ChatPaneBody(Session* session, ChatPaneInputs inputs, ChatPaneCommands commands, QWidget* parent)
    : ui::KitWidget(parent),
      session_(session),
      commands_(std::move(commands)),
      state_(new ChatPaneState(session, std::move(inputs), this)),
      dayRows_(new DayRowRegistry(this)),
      translations_(new MessageTranslationStore(this)) {
  setObjectName(mainPane() ? QStringLiteral("chat-pane-main")
                           : QStringLiteral("chat-pane-thread-") + QString::number(*state_->inputs().parentId));
  setAcceptDrops(true);
  QPointer<ChatPaneBody> self(this);
  state_->setPageVisibleTest([self] { return self && ui::app_navigation::appPageVisible(self); });
  state_->setDatePicker([self](QDate first, QDate last, QDate initial) {
    return chat_pane_detail::pickJumpDate(QPointer<QWidget>(self.data()), first, last, initial);
  });
  build();
  connect(state_, &ChatPaneState::changed, this, &ChatPaneBody::scheduleRefresh);
  connect(translations_, &MessageTranslationStore::changed, this, &ChatPaneBody::scheduleRefresh);
  makeActions();
  connect(state_, &ChatPaneState::animateToNewest, this, &ChatPaneBody::animateToNewest);
  connect(state_, &ChatPaneState::jumpToEnd, this, [this] {
    if (list_) list_->jumpTo(list_->maxExtent());
  });
  connect(state_, &ChatPaneState::shortMessage, this,
          [this](const QString& key) { ui::MessageBar::post(this, i18n::text(key), session_ ? session_->clock() : nullptr); });
  connect(state_, &ChatPaneState::floatingDayChanged, this, [this] {
    const std::optional<QString> shown = state_->floatingDayShown();
    floatingDay_->setState(state_->floatingDay(), shown.has_value());
    placeAreaOverlays();
  });
  if (session_) {
    if (ChatDisplayPreference* display = session_->chatDisplay())
      connect(display, &ChatDisplayPreference::changed, this, &ChatPaneBody::scheduleRefresh);
  }
  state_->start();
  started_ = true;
  refresh();
  // A pane opens ready to type.
  if (composer_ && composer_->editor()) setFocusProxy(composer_->editor());
}

void ChatPaneBody::makeActions() {
  MessageActionHooks hooks = MessageActionHooks::fromPane(state_);
  QPointer<ChatPaneBody> self(this);
  hooks.select = [self](qint64 id) {
    if (!self) return;
    self->state_->setSelecting(true);
    if (!self->state_->selectedIds().contains(id)) self->state_->toggleSelected(id);
  };
  hooks.openThread = [self](qint64 id, QPointer<QWidget> focusBefore) {
    if (!self || !self->mainPane()) return;
    self->focusBeforeThread_ = focusBefore;
    self->state_->openThread(id);
  };
  hooks.composerBusy = [self] { return self && self->composerState_ && self->composerState_->busy(); };
  hooks.startEditing = [self](QCborMap message) {
    if (self) self->state_->setEditing(std::move(message));
  };
  hooks.focusComposer = [self] {
    if (self) self->state_->focusComposer();
  };
  hooks.translate = [self](QCborMap message) -> QCoro::Task<> {
    return chat_pane_detail::translateIn(self ? QPointer<MessageTranslationStore>(self->translations_) : nullptr,
                                         self && self->session_ ? self->session_->client() : nullptr,
                                         std::move(message));
  };
  hooks.showReactions = [self](qint64 messageId) -> QCoro::Task<> {
    return message_reactions::showMessageReactions(self, self ? self->session_.data() : nullptr, messageId);
  };
  hooks.showReadStatus = [self](qint64 conversationId, qint64 messageId, std::optional<qint64> threadParentId,
                                qint64 senderId) -> QCoro::Task<> {
    return read_receipts::showReadStatus(self, self ? self->session_.data() : nullptr, conversationId, messageId,
                                         threadParentId, senderId);
  };
  runner_ = new MessageActionRunner(session_, state_->id(), state_->inputs().parentId, std::move(hooks), this);
  runner_->setContext(this);
  connect(runner_, &MessageActionRunner::changed, this, &ChatPaneBody::scheduleRefresh);
}

void ChatPaneBody::connectComposerMedia() {
  // The platform side of the composer's files, paste, stickers and voice.
  ComposerMediaHooks media = composerMediaHooks(composer_);
  QPointer<ChatPaneBody> self(this);
  media.pickSticker = [self]() -> QCoro::Task<std::optional<QCborMap>> {
    return composer_media::pickSticker(self, self ? self->session_.data() : nullptr);
  };
  media.recordClip = [self](bool dictation) {
    return chat_pane_detail::recordComposerClip(QPointer<QWidget>(self.data()), dictation);
  };
  composerState_->setMediaHooks(std::move(media));
  ComposerTools tools;
  QPointer<ComposerState> composer(composerState_);
  tools.attach = [composer] {
    if (composer) async::runDetached(composer->attach());
  };
  tools.paste = [composer] {
    if (composer) async::runDetached(composer->paste());
  };
  tools.stage = [composer](QList<NamedFile> files) {
    if (composer) async::runDetached(composer->stage(std::move(files)));
  };
  tools.mediaAction = [composer](QString action) -> QCoro::Task<> {
    return chat_pane_detail::composerMedia(composer, std::move(action));
  };
  tools.transcriptionStatus = [composer]() -> QString {
    if (!composer || !composer->uploadProgress()) return {};
    return i18n::text(chat::kTranscribing);
  };
  composerState_->setTools(std::move(tools));
  uploadStrip_ = new UploadStrip(UploadStrip::paramsOf(*composerState_));
  composer_->setUploadStrip(uploadStrip_);
  connect(composerState_, &ComposerState::changed, this, [this] {
    if (!uploadStrip_ || !composerState_) return;
    uploadStrip_->setParams(UploadStrip::paramsOf(*composerState_));
    uploadStrip_->setVisible(!composerState_->isEditing());
  });
}

ChatPaneBody::~ChatPaneBody() {
  for (const QMetaObject::Connection& c : std::as_const(visibilityWatch_)) disconnect(c);
  if (composerState_) composerState_->end();
  translations_->clear();
  state_->end();
}

void ChatPaneBody::build() {
  using namespace chat_pane_detail;
  const ChatPaneInputs& in = state_->inputs();
  column_ = new QWidget(this);
  column_->setObjectName(QStringLiteral("chat-pane-column"));
  columnLayout_ = new QVBoxLayout(column_);
  columnLayout_->setContentsMargins(0, 0, 0, 0);
  columnLayout_->setSpacing(0);

  if (in.onBack) {
    ui::KivoBreadcrumbs::Params crumbs;
    // The crumb goes back through the pane's own back action; its route
    // test matches the current route, so the navigator pops nothing itself.
    crumbs.ancestors = {ui::KivoCrumb{mainPane() ? i18n::text(QStringLiteral("chat.messages"))
                                                 : JsonValues::text(in.conversation, QStringLiteral("title")),
                                      [](ui::Route*) { return true; }}};
    crumbs.title = mainPane() ? JsonValues::text(in.conversation, QStringLiteral("title"))
                              : i18n::text(QStringLiteral("chat.thread"));
    crumbs_ = new ui::KivoBreadcrumbs(crumbs, column_);
    crumbs_->setObjectName(QStringLiteral("chat-breadcrumbs"));
    for (QAbstractButton* button : crumbs_->crumbButtons())
      connect(button, &QAbstractButton::clicked, this, [this] {
        if (state_->inputs().onBack) state_->inputs().onBack();
      });
    auto* crumbRow = new QHBoxLayout();
    crumbRow->setContentsMargins(16, 8, 16, 0);
    crumbRow->addWidget(crumbs_);
    columnLayout_->addLayout(crumbRow);
  }

  headerRow_ = new QWidget(column_);
  headerRow_->setObjectName(QStringLiteral("chat-header"));
  headerRow_->setMinimumHeight(kHeaderHeight);
  auto* header = new QHBoxLayout(headerRow_);
  header->setContentsMargins(12, 6, 8, 6);
  header->setSpacing(4);
  dockButton_ = chatIconButton(QStringLiteral("picture_in_picture_alt"), QStringLiteral("dockedWindows.minimizeChat"),
                             QStringLiteral("chat-minimize-dock"), headerRow_);
  connect(dockButton_, &QAbstractButton::clicked, this, [this] {
    if (commands_.minimizeToDock) commands_.minimizeToDock(state_);
    else if (state_->inputs().onDocked) state_->inputs().onDocked();
  });
  header->addWidget(dockButton_);
  avatarSlot_ = new QWidget(headerRow_);
  avatarLayout_ = new QHBoxLayout(avatarSlot_);
  avatarLayout_->setContentsMargins(0, 0, 8, 0);  // with the title block's own inset, a 12 gap
  header->addWidget(avatarSlot_);
  ChatHeaderTitle::Params titleParams;
  if (mainPane())
    titleParams.onTap = [this] { state_->openInfo(); };
  title_ = new ChatHeaderTitle(titleParams, headerRow_);
  header->addWidget(title_, 1);
  facepile_ = new MemberFacepile({}, [this] { state_->openInfo(); }, headerRow_);
  header->addWidget(facepile_);
  header->addSpacing(4);
  closeThread_ = chatIconButton(QStringLiteral("close"), QStringLiteral("chat.closeThread"),
                              QStringLiteral("chat-close-thread"), headerRow_);
  connect(closeThread_, &QAbstractButton::clicked, this, [this] {
    if (state_->inputs().onCloseThread) state_->inputs().onCloseThread();
  });
  search_ = chatIconButton(QStringLiteral("search"), QStringLiteral("chat.searchPlaceholder"), QStringLiteral("chat-search"),
                         headerRow_);
  connect(search_, &QAbstractButton::clicked, this, [this] {
    if (commands_.searchHere) commands_.searchHere(state_);
  });
  voice_ = chatIconButton(QStringLiteral("call"), QStringLiteral("chat.startVoice"), QStringLiteral("chat-call-menu"),
                        headerRow_);
  connect(voice_, &QAbstractButton::clicked, this, [this] {
    if (commands_.startCall) commands_.startCall(state_, false);
  });
  video_ = chatIconButton(QStringLiteral("videocam"), QStringLiteral("chat.startVideo"), QStringLiteral("chat-call-video"),
                        headerRow_);
  connect(video_, &QAbstractButton::clicked, this, [this] {
    if (commands_.startCall) commands_.startCall(state_, true);
  });
  actions_ = chatIconButton(QStringLiteral("more_vert"), QStringLiteral("chat.conversationActions"),
                          QStringLiteral("chat-conversation-actions"), headerRow_);
  connect(actions_, &QAbstractButton::clicked, this, [this] {
    if (commands_.conversationActions) commands_.conversationActions(state_, actions_);
  });
  for (QWidget* w : {static_cast<QWidget*>(closeThread_), static_cast<QWidget*>(search_), static_cast<QWidget*>(voice_),
                     static_cast<QWidget*>(video_), static_cast<QWidget*>(actions_)})
    header->addWidget(w);
  columnLayout_->addWidget(headerRow_);

  if (mainPane() && !in.hideHeader) {
    tabs_ = new ChatHeaderTabs(
        [this](const QString& tab) {
          if (commands_.openTab) commands_.openTab(state_, tab);
        },
        column_);
    columnLayout_->addWidget(tabs_);
  }
  divider_ = new ui::KitDivider(0, 1.0, column_);
  columnLayout_->addWidget(divider_);

  ui::Notice::Params error;
  error.tone = ui::NoticeTone::warning;
  error.onRetry = [this] {
    if (state_->detail()) async::runDetached(state_->detail()->reload());
    if (state_->messages()) async::runDetached(state_->messages()->reload());
  };
  error.margin = QMargins(12, 8, 12, 0);
  errorNotice_ = new ui::Notice(error, column_);
  errorNotice_->setObjectName(QStringLiteral("chat-error"));
  columnLayout_->addWidget(errorNotice_);
  ui::Notice::Params offline;
  offline.margin = QMargins(12, 8, 12, 0);
  offlineNotice_ = new ui::Notice(offline, column_);
  offlineNotice_->setObjectName(QStringLiteral("chat-offline-cached"));
  columnLayout_->addWidget(offlineNotice_);
  busyBar_ = new ui::KivoBusyBar(column_, session_ ? session_->clock() : nullptr);
  busyBar_->setObjectName(QStringLiteral("chat-busy"));
  columnLayout_->addWidget(busyBar_);
  ui::Notice::Params gone;
  gone.margin = QMargins(12, 8, 12, 0);
  goneNotice_ = new ui::Notice(gone, column_);
  goneNotice_->setObjectName(QStringLiteral("chat-message-gone"));
  columnLayout_->addWidget(goneNotice_);
  if (mainPane()) {
    banner_ = new NewSinceBanner(
        [this] {
          if (const std::optional<qint64> first = state_->attention().firstUnread(displayed_))
            async::runDetached(chat_pane_detail::jumpToMessage(state_, *first));
        },
        [this] {
          if (commands_.markAsRead) commands_.markAsRead(state_);
          else state_->setNewSinceDismissed(true);
        },
        column_);
    columnLayout_->addWidget(banner_);
  }

  area_ = new QWidget(column_);
  area_->setObjectName(QStringLiteral("message-viewport-") +
                       (mainPane() ? QStringLiteral("main") : QString::number(*in.parentId)));
  area_->installEventFilter(this);
  columnLayout_->addWidget(area_, 1);
  ui::EmptyState::Params empty;
  empty.title = i18n::text(QStringLiteral("chat.empty"));
  empty.message = i18n::text(QStringLiteral("chat.emptyHint"));
  empty.icon = QStringLiteral("forum");
  empty_ = new ui::EmptyState(empty, area_);
  empty_->hide();
  floatingDay_ = new FloatingDayLabel(area_);
  newerProgress_ = new chat_pane_detail::NewerProgress(area_);
  newerProgress_->hide();
  jumpBox_ = new QWidget(area_);
  auto* jumps = new QVBoxLayout(jumpBox_);
  jumps->setContentsMargins(0, 0, 0, 0);
  jumps->setSpacing(8);
  mentionPill_ = new MentionJumpPill(jumpBox_);
  connect(mentionPill_, &QAbstractButton::clicked, this, [this] {
    if (commands_.nextMention) commands_.nextMention(state_);
  });
  latestButton_ = new LatestJumpButton(jumpBox_);
  latestButton_->setObjectName(QStringLiteral("back-to-latest-") +
                               (mainPane() ? QStringLiteral("main") : QString::number(*in.parentId)));
  connect(latestButton_, &QAbstractButton::clicked, this, [this] { state_->latestMessages(); });
  jumps->addWidget(mentionPill_, 0, Qt::AlignRight);
  jumps->addWidget(latestButton_, 0, Qt::AlignRight);
  jumpBox_->hide();

  typing_ = new ui::ChatTypingIndicator(column_);
  columnLayout_->addWidget(typing_);
  quoteSlot_ = new QWidget(column_);
  auto* quoteBox = new QVBoxLayout(quoteSlot_);
  quoteBox->setContentsMargins(12, 4, 12, 0);
  quoteSlot_->hide();
  columnLayout_->addWidget(quoteSlot_);
  composerSlot_ = new QWidget(column_);
  auto* composerBox = new QVBoxLayout(composerSlot_);
  composerBox->setContentsMargins(12, 6, 12, 10);
  columnLayout_->addWidget(composerSlot_);

  const QCborMap conversation = state_->currentConversation();
  ComposerCallbacks callbacks;
  QPointer<ChatPaneBody> self(this);
  callbacks.onSent = [self] {
    if (!self || !self->session_) return;
    ResourceUpdate update;
    update.conversationId = self->state_->id();
    update.chat = true;
    Q_EMIT self->session_->resourceUpdates(update);
  };
  callbacks.onQueued = [self] {
    if (self) self->state_->latestMessages();
  };
  callbacks.onCancelEdit = [self] {
    if (self) self->state_->setEditing(std::nullopt);
  };
  callbacks.onEdited = [self](const QCborMap& message) {
    if (!self) return;
    const qint64 id = JsonValues::number(message, QStringLiteral("id"));
    if (id > 0) self->state_->setLocalOverride(id, message);
    self->state_->setEditing(std::nullopt);
  };
  callbacks.onEditLast = [self] {
    if (!self) return;
    const int own = self->state_->lastOwnIndex(self->displayed_);
    if (own < 0) return;
    const QCborMap& message = self->displayed_.at(own);
    if (JsonValues::flag(message, QStringLiteral("_pending")) || JsonValues::flag(message, QStringLiteral("is_deleted")))
      return;
    self->state_->setEditing(message);
  };
  callbacks.onReloadConversation = [self] {
    if (self && self->state_->detail()) async::runDetached(self->state_->detail()->reload());
  };
  composerState_ = new ComposerState(session_, composerInputs(conversation), callbacks, this);
  composer_ = new ComposerView(composerState_, composerSlot_);
  composerBox->addWidget(composer_);
  connectComposerMedia();

  dropOverlay_ = new DropOverlay(mainPane() ? QStringLiteral("chat.dropConversation") : QStringLiteral("chat.dropThread"),
                                 column_);
  dropOverlay_->hide();
  panelShadow_ = new chat_pane_detail::PanelShadow(this);
  panelShadow_->hide();
}

QSize ChatPaneBody::minimumSizeHint() const { return {0, 0}; }

ui::MessageQuote* ChatPaneBody::quotePreview() const { return quote_.data(); }

ChatPaneBody* ChatPaneBody::threadPane() const { return panel_ ? threadBody_.data() : nullptr; }

void ChatPaneBody::setInputs(ChatPaneInputs inputs) {
  state_->setInputs(std::move(inputs));
  scheduleRefresh();
}

ComposerInputs ChatPaneBody::composerInputs(const QCborMap& conversation) const {
  ComposerInputs in;
  in.conversationId = state_->id();
  in.parentId = state_->inputs().parentId;
  if (const std::optional<QCborMap> quoted = state_->quote())
    if (const qint64 id = JsonValues::number(*quoted, QStringLiteral("id")); id > 0) in.quotedId = id;
  in.members = JsonValues::list(conversation, QStringLiteral("members"));
  in.editing = state_->editing();
  in.canPost = state_->editing() ? true : JsonValues::flag(conversation, QStringLiteral("can_post"));
  in.isGroup = !chat_pane_detail::isDirect(conversation);
  if (mainPane()) {
    const QString title = JsonValues::text(conversation, QStringLiteral("title"));
    in.title = chat_pane_detail::isChannel(conversation) ? QStringLiteral("#") + title : title;
  }
  in.canManageMembers = JsonValues::text(conversation, QStringLiteral("type")) == QLatin1String("direct")
                            ? false
                            : JsonValues::flag(conversation, QStringLiteral("can_manage_members"));
  return in;
}

void ChatPaneBody::scheduleRefresh() {
  if (refreshQueued_) return;
  refreshQueued_ = true;
  QPointer<ChatPaneBody> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (self && self->refreshQueued_) self->refresh();
      },
      Qt::QueuedConnection);
}

void ChatPaneBody::refresh() {
  refreshQueued_ = false;
  if (state_->ended()) return;
  const QCborMap conversation = state_->currentConversation();
  refreshHeader(conversation);
  refreshNotices();
  refreshList();
  refreshOverlays();
  refreshQuote();
  refreshPanel();
  refreshComposer(conversation);
  Resource* live = state_->live();
  const bool fresh = live && live->data() && live->error().isEmpty() && !live->stale();
  typing_->setLive(fresh ? *live->data() : QCborMap());
}

void ChatPaneBody::refreshHeader(const QCborMap& conversation) {
  const ChatPaneInputs& in = state_->inputs();
  const bool channel = chat_pane_detail::isChannel(conversation);
  const bool direct = chat_pane_detail::isDirect(conversation);
  const std::optional<QString> presence = state_->peerPresence();
  // In a narrow shell its bar carries the title and the actions: no
  // breadcrumb, header row or divider of our own.
  ui::ShellTitleScope* scope = ui::ShellTitleScope::maybeOf(this);
  const bool shellTitle = scope && scope->controller() && !desktopShellLayout();
  headerRow_->setVisible(!in.hideHeader && !shellTitle);
  divider_->setVisible(!shellTitle);
  if (crumbs_) crumbs_->setVisible(!shellTitle);
  dockButton_->setVisible(mainPane() && !in.docked && (commands_.minimizeToDock || in.onDocked));

  // The avatar: none for a channel outside a docked window.
  const bool showAvatar = !(channel && !in.docked);
  avatarSlot_->setVisible(showAvatar);
  if (!showAvatar && avatarLink_) {
    avatarLink_->deleteLater();
    avatarLink_ = nullptr;
    avatar_ = nullptr;
    avatarPeer_ = -1;
  }
  if (showAvatar) {
    ui::ConversationAvatarLook look;
    look.conversation = conversation;
    look.size = 28;
    look.presence = presence.value_or(QString());
    const qint64 peer = ChatPresence::peer(conversation).value_or(0);
    if (!avatar_ || avatarPeer_ != peer) {
      if (avatarLink_) avatarLink_->deleteLater();
      avatar_ = new ui::ConversationAvatar(look);
      avatar_->setObjectName(QStringLiteral("chat-header-avatar-") + QString::number(state_->id()));
      ui::ModuleContext link;
      link.session = session_;
      link.id = peer;
      link.child = avatar_;
      QWidget* wrapped = ui::ModuleRegistry::instance().create(QStringLiteral("PersonLink"), link, avatarSlot_);
      avatarLink_ = wrapped ? wrapped : avatar_.data();
      if (!wrapped) avatar_->setParent(avatarSlot_);
      avatarLayout_->addWidget(avatarLink_);
      avatarPeer_ = peer;
    } else {
      avatar_->setParams(look);
    }
  }

  ChatHeaderTitle::Params title = title_->params();
  const QString name = JsonValues::text(conversation, QStringLiteral("title"));
  if (mainPane()) {
    title.title = channel ? QStringLiteral("# ") + name : name;
    title.titleIcon = true;
    if (direct)
      title.subtitle = presence ? ui::person_card::chatPresenceLabel(*presence) : QString();
    else
      title.subtitle = Translations::current()(
          QStringLiteral("chat.memberCount"),
          QCborMap{{QStringLiteral("count"), int(JsonValues::list(conversation, QStringLiteral("members")).size())}});
  } else {
    title.title = i18n::text(QStringLiteral("chat.thread"));
    title.subtitle = name;
    title.titleIcon = false;
  }
  title_->setParams(title);

  const QList<QCborMap> members = JsonValues::list(conversation, QStringLiteral("members"));
  facepile_->setVisible(channel && mainPane() && !members.isEmpty());
  if (facepile_->isVisible() || facepile_->members() != members) facepile_->setMembers(members);

  closeThread_->setVisible(bool(in.onCloseThread));
  search_->setVisible(mainPane());
  const bool calls = mainPane() && session_ && session_->callsAvailable() && bool(commands_.startCall);
  voice_->setVisible(calls);
  video_->setVisible(calls);
  actions_->setVisible(mainPane());
  if (tabs_) tabs_->setVisible(!in.hideHeader);
  if (crumbs_) {
    ui::KivoBreadcrumbs::Params crumbs = crumbs_->params();
    crumbs.title = mainPane() ? name : i18n::text(QStringLiteral("chat.thread"));
    if (!mainPane() && !crumbs.ancestors.isEmpty()) crumbs.ancestors.first().label = name;
    crumbs_->setParams(crumbs);
  }
  refreshShellTitle(shellTitle, conversation);
}

void ChatPaneBody::refreshShellTitle(bool shown, const QCborMap& conversation) {
  if (!shown) {
    if (shellTitle_) {
      shellTitle_->hide();
      shellTitle_->deleteLater();
      shellTitle_ = nullptr;
    }
    return;
  }
  ui::ShellTitle title;
  const QString name = JsonValues::text(conversation, QStringLiteral("title"));
  title.text = !mainPane() ? i18n::text(QStringLiteral("chat.thread"))
                           : (chat_pane_detail::isChannel(conversation) ? QStringLiteral("# ") + name : name);
  QPointer<ChatPaneBody> self(this);
  const auto action = [](const QString& icon, const QString& tooltipKey, const QString& key, std::function<void()> run) {
    ui::ShellAction a;
    a.kind = ui::ShellAction::Kind::Icon;
    a.icon = icon;
    a.label = i18n::text(tooltipKey);
    a.key = key;
    a.onPressed = std::move(run);
    return a;
  };
  for (ui::KitIconButton* button : {closeThread_, search_, voice_, video_, actions_}) {
    if (button->isHidden()) continue;
    QPointer<ui::KitIconButton> target(button);
    title.actions.append(action(button->params().icon, button->params().tooltipKey, button->objectName(), [target] {
      if (target) target->click();
    }));
  }
  if (!shellTitle_) {
    shellTitle_ = new ui::ShellPageTitle(title, column_);
    columnLayout_->insertWidget(0, shellTitle_);
    shellTitle_->show();
  } else {
    shellTitle_->setTitle(title);
  }
}

void ChatPaneBody::refreshNotices() {
  Resource* messages = state_->messages();
  Resource* detail = state_->detail();
  QString error = state_->errorText();
  if (error.isEmpty() && messages && !messages->error().isEmpty() && !state_->focusRefused()) error = messages->error();
  if (error.isEmpty() && detail) error = detail->error();
  ui::Notice::Params p = errorNotice_->params();
  if (p.message != error) {
    p.message = error;
    errorNotice_->setParams(p);
  }
  errorNotice_->setVisible(!error.isEmpty());

  const bool offline = messages && messages->offline();
  offlineNotice_->setVisible(offline);
  if (offline && offlineNotice_->params().message.isEmpty()) {
    ui::Notice::Params o = offlineNotice_->params();
    o.message = QStringLiteral("chat.offlineCached");
    offlineNotice_->setParams(o);
  }
  const bool loading = messages && messages->loading();
  busyBar_->setVisible(loading || state_->busy());

  bool gone = state_->requestedGone();
  if (!gone && state_->anchorId() && messages && !messages->loading() && messages->error().isEmpty())
    gone = state_->anchorIndex(state_->displayedMessages()) < 0 && messages->data().has_value();
  goneNotice_->setVisible(gone);
  if (gone && goneNotice_->params().message.isEmpty()) {
    ui::Notice::Params g = goneNotice_->params();
    g.message = QStringLiteral("chat.msgGone");
    goneNotice_->setParams(g);
  }
}

void ChatPaneBody::refreshList() {
  displayed_ = state_->displayedMessages();
  const bool compactNow = !session_ || !session_->chatDisplay() ||
                          session_->chatDisplay()->on(desktopLayout()) == ChatDisplayMode::compact;
  const QString key = state_->listKey(displayed_);
  const bool rebuildAll = compactNow != compact_;
  compact_ = compactNow;
  keys_.clear();
  keys_.reserve(displayed_.size());
  for (const QCborMap& message : std::as_const(displayed_)) keys_.append(chat::rowKey(message));
  gallery_ = ChatPaneState::attachmentsOf(displayed_);
  lastOwn_ = state_->lastOwnIndex(displayed_);
  newMessagesId_ = state_->attention().firstUnread(displayed_);
  context_ = state_->listContext();

  Resource* messages = state_->messages();
  const bool loading = messages && messages->loading();
  const bool emptyNow = displayed_.isEmpty() && !loading;
  empty_->setVisible(emptyNow);

  if (!list_ || key != listKey_) {
    if (list_) {
      list_->hide();
      list_->deleteLater();
    }
    if (scrollAnimation_) scrollAnimation_->stop();
    listKey_ = key;
    const int anchor = state_->anchorIndex(displayed_);
    if (anchor >= 0) {
      auto* context = new ui::ContextMessageList(area_);
      context->setBottomSpacing(chat_pane_detail::kListSpacing);
      list_ = context;
    } else {
      auto* stable = new ui::StableMessageList(area_);
      stable->setEndSpacing(chat_pane_detail::kListSpacing);
      list_ = stable;
    }
    list_->setObjectName(QStringLiteral("chat-message-list"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setItemBuilder([this](int index, int width) { return buildRow(index, width); });
    list_->viewport()->installEventFilter(this);
    connect(list_, &ui::MessageColumn::scrollMetricsChanged, this, &ChatPaneBody::reportScroll);
    connect(list_, &ui::MessageColumn::userScrollStarted, this, [this] { state_->stopFollowing(); });
    list_->lower();
    list_->show();
    rowsBuiltWith_.clear();
  } else if (rebuildAll) {
    rowsBuiltWith_.clear();
  }
  if (auto* stable = qobject_cast<ui::StableMessageList*>(list_)) {
    if (rebuildAll) stable->setKeys({});
    stable->setKeys(keys_);
  } else if (auto* context = qobject_cast<ui::ContextMessageList*>(list_)) {
    context->setKeys(keys_, std::max(0, state_->anchorIndex(displayed_)));
  }
  // Rows kept under the same key show what their message is now.
  QList<int> stale;
  for (int index : list_->liveIndexes()) {
    const QString& rowKey = keys_.at(index);
    if (rowsBuiltWith_.value(rowKey) != rowSignature(index)) stale.append(index);
  }
  if (!stale.isEmpty()) list_->rebuildRows(stale);
  list_->setVisible(!emptyNow);
  placeAreaOverlays();
}

QCborMap ChatPaneBody::rowSignature(int index) const {
  QCborMap signature = displayed_.at(index);
  const QCborMap* previous = index > 0 ? &displayed_.at(index - 1) : nullptr;
  signature.insert(QStringLiteral("_previous"), previous ? *previous : QCborMap());
  signature.insert(QStringLiteral("_own"), index == lastOwn_);
  if (index == lastOwn_) {
    QCborArray readers;
    for (const QCborMap& reader : context_.readers) readers.append(reader);
    signature.insert(QStringLiteral("_readers"), readers);
  }
  const qint64 id = JsonValues::number(displayed_.at(index), QStringLiteral("id"));
  signature.insert(QStringLiteral("_new"), newMessagesId_ && *newMessagesId_ == id);
  signature.insert(QStringLiteral("_selecting"), state_->selecting());
  signature.insert(QStringLiteral("_selected"), state_->selectedIds().contains(id));
  signature.insert(QStringLiteral("_member"), context_.member);
  // A translation asked for (or dropped) builds the row with its view.
  signature.insert(QStringLiteral("_translation"), qint64(reinterpret_cast<quintptr>(translations_->find(id))));
  return signature;
}

QWidget* ChatPaneBody::buildRow(int index, int) {
  if (index < 0 || index >= displayed_.size()) return nullptr;
  chat_rows::PaneRows pane;
  pane.session = session_;
  pane.conversationId = state_->id();
  pane.threadParentId = state_->inputs().parentId;
  pane.anchorId = state_->anchorId();
  pane.compact = compact_;
  pane.mayManage = JsonValues::flag(context_.conversation, QStringLiteral("can_manage_members"));
  pane.selecting = state_->selecting();
  pane.selectedIds = state_->selectedIds();
  pane.dayRows = dayRows_;
  pane.translations = translations_->entries();
  QPointer<ChatPaneBody> self(this);
  pane.onAction = [self](QString action, QCborMap message) -> QCoro::Task<> {
    return ChatPaneBody::runAction(self, std::move(action), std::move(message));
  };
  pane.onQuote = [self](QCborMap message) {
    if (self) self->runner_->quote(message);
  };
  pane.onVote = [self](QCborMap message, qint64 option) {
    if (self) async::runDetached(self->runner_->vote(std::move(message), option));
  };
  pane.onToggleSelected = [self](qint64 id) {
    if (self) self->state_->toggleSelected(id);
  };
  pane.onJump = [self](const QString& value) {
    if (self) async::runDetached(self->state_->jumpFromMenu(value));
  };
  pane.pendingRow = [self](const QCborMap& message, const std::optional<QCborMap>& previous) -> QWidget* {
    return self ? self->pendingRow(message, previous) : nullptr;
  };
  pane.body = [](const MessageTileInputs& inputs) -> QWidget* { return new MessageBody(inputs); };
  chat_rows::ListContext context;
  context.conversation = context_.conversation;
  context.member = context_.member;
  context.readers = context_.readers;
  rowsBuiltWith_.insert(keys_.at(index), rowSignature(index));
  return chat_rows::messageRow(pane, displayed_, index, gallery_, lastOwn_, newMessagesId_, context);
}

QWidget* ChatPaneBody::pendingRow(const QCborMap& message, const std::optional<QCborMap>& previous) {
  PendingRow::Params p;
  p.message = message;
  p.previous = previous;
  p.compact = compact_;
  QPointer<ChatPaneBody> self(this);
  const QString ref = JsonValues::text(message, QStringLiteral("client_ref"));
  p.onRetry = [self, ref] {
    if (self) async::runDetached(self->state_->retryPending(ref));
  };
  p.onRemove = [self, ref] {
    if (self) async::runDetached(self->state_->removePending(ref));
  };
  return new PendingRow(p);
}

QCoro::Task<> ChatPaneBody::runAction(QPointer<ChatPaneBody> self, QString action, QCborMap message) {
  if (!self) co_return;
  if (self->commands_.messageAction) {
    self->commands_.messageAction(self->state_, action, message);
    co_return;
  }
  QPointer<MessageActionRunner> runner(self->runner_);
  co_await runner->action(std::move(action), std::move(message));
}

void ChatPaneBody::refreshOverlays() {
  // The new-since banner.
  if (banner_) {
    const std::optional<qint64> first = state_->attention().firstUnread(displayed_);
    int count = 0;
    QString time;
    if (first && !state_->newSinceDismissed()) {
      count = chat::newSinceCount(displayed_, *first, state_->userId(),
                                  JsonValues::number(state_->inputs().conversation, QStringLiteral("unread")));
      for (const QCborMap& message : std::as_const(displayed_))
        if (JsonValues::number(message, QStringLiteral("id")) == *first) {
          time = chat::newSinceTime(JsonValues::text(message, QStringLiteral("created_at")),
                                    session_ ? session_->clock()->now() : QDateTime::currentDateTime());
          break;
        }
    }
    banner_->setVisible(count > 0);
    if (count > 0) banner_->setContent(count, time);
  }
  // The jump controls.
  const int mentions = state_->unseenMentions();
  const bool away = state_->awayFromLatest();
  mentionPill_->setVisible(mentions > 0);
  mentionPill_->setCount(mentions);
  latestButton_->setVisible(away);
  const int arrived = int(state_->attention().arrivals().size());
  latestButton_->setCount(arrived);
  const QString tip = arrived > 0
                          ? Translations::current()(QStringLiteral("chat.newMessages"),
                                                    QCborMap{{QStringLiteral("count"), arrived}})
                          : i18n::text(mainPane() ? QStringLiteral("chat.backToLatest") : QStringLiteral("chat.latestReplies"));
  latestButton_->setToolTip(tip);
  latestButton_->setAccessibleName(tip);
  jumpBox_->setVisible(away || mentions > 0);
  static_cast<chat_pane_detail::NewerProgress*>(newerProgress_)->setRunning(state_->loadingNewer());
  // The drop overlay.
  dropOverlay_->setVisible(state_->dragOver());
  if (state_->dragOver()) {
    dropOverlay_->setGeometry(column_->rect());
    dropOverlay_->raise();
  }
  placeAreaOverlays();
}

void ChatPaneBody::refreshQuote() {
  const std::optional<QCborMap> quoted = state_->quote();
  const bool show = quoted.has_value() && !state_->editing();
  quoteSlot_->setVisible(show);
  if (!show) {
    if (quote_) quote_->deleteLater();
    return;
  }
  ui::MessageQuote::Params p;
  p.quoted = *quoted;
  p.myUserId = state_->userId();
  const qint64 id = JsonValues::number(*quoted, QStringLiteral("id"));
  QPointer<ChatPaneBody> self(this);
  p.onTap = [self, id] {
    if (self && id > 0) async::runDetached(chat_pane_detail::jumpToMessage(self->state_, id));
  };
  p.onCancel = [self] {
    if (self && self->state_->draft()) self->state_->draft()->setQuote(std::nullopt);
  };
  if (quote_) {
    quote_->setParams(p);
  } else {
    quote_ = new ui::MessageQuote(p, quoteSlot_);
    quote_->setObjectName(QStringLiteral("chat-quote-preview"));
    quoteSlot_->layout()->addWidget(quote_);
  }
}

void ChatPaneBody::refreshComposer(const QCborMap& conversation) {
  if (!composerState_) return;
  composerState_->setInputs(composerInputs(conversation));
  if (state_->composerKey() != composerKey_) {
    composerKey_ = state_->composerKey();
    if (state_->composerFocus() && composer_ && composer_->editor()) composer_->editor()->setFocus(Qt::OtherFocusReason);
  }
}

// ---- The side panel -------------------------------------------------------------------

bool ChatPaneBody::panelOpen() const { return mainPane() && (state_->drawerThreadId() || state_->infoOpen()); }

bool ChatPaneBody::wide() const { return chat::wideArrangement(width()); }

int ChatPaneBody::panelWidth() const { return chat::sidePanelWidth(width()); }

bool ChatPaneBody::dropsAllowed() const {
  const bool panel = panelOpen();
  const bool allowed = !panel || wide();
  const bool canPost = JsonValues::flag(state_->currentConversation(), QStringLiteral("can_post"));
  return allowed && !state_->editing() && canPost && ui::app_navigation::appPageVisible(this);
}

void ChatPaneBody::refreshPanel() {
  if (!mainPane()) return;
  QString kind;
  if (state_->infoOpen())
    kind = QStringLiteral("info");
  else if (state_->drawerThreadId())
    kind = QStringLiteral("thread:") + QString::number(*state_->drawerThreadId());
  if (kind == panelKind_ && (panel_ || kind.isEmpty())) {
    if (ChatPaneBody* thread = threadPane()) {
      ChatPaneInputs in = thread->state()->inputs();
      if (in.openRequest != state_->inputs().openRequest) {
        in.openRequest = state_->inputs().openRequest;
        in.focusMessageId = state_->drawerFocusId();
        thread->setInputs(in);
      }
    }
    placeSidePanel();
    return;
  }
  const bool hadThread = panelKind_.startsWith(QLatin1String("thread:"));
  panelKind_ = kind;
  if (panel_) {
    panel_->hide();
    panel_->deleteLater();
    panel_ = nullptr;
  }
  if (kind.isEmpty()) {
    placeSidePanel();
    // Keyboard focus goes back to where it was when the thread opened.
    if (hadThread && focusBeforeThread_) focusBeforeThread_->setFocus(Qt::OtherFocusReason);
    return;
  }
  QWidget* content = nullptr;
  if (kind == QLatin1String("info")) {
    if (commands_.conversationInfo) content = commands_.conversationInfo(state_);
    if (!content) {
      ui::ModuleContext info;
      info.session = session_;
      info.record = state_->currentConversation();
      QPointer<ChatPaneBody> self(this);
      info.onClose = [self] {
        if (self) self->state_->setInfoOpen(false);
      };
      content = ui::ModuleRegistry::instance().create(QStringLiteral("ConversationInfoPanel"), info);
    }
  } else {
    if (!hadThread) focusBeforeThread_ = QApplication::focusWidget();
    ChatPaneInputs in;
    in.conversation = state_->inputs().conversation;
    in.parentId = state_->drawerThreadId();
    in.focusMessageId = state_->drawerFocusId();
    in.openRequest = state_->inputs().openRequest;
    QPointer<ChatPaneState> owner(state_);
    in.onCloseThread = [owner] {
      if (owner) owner->closeDrawer();
    };
    ChatPaneCommands threadCommands = commands_;
    threadCommands.conversationInfo = nullptr;
    content = new ChatPaneBody(session_, in, threadCommands);
  }
  // The panel's frame draws its left border; the content sits beside it.
  auto* frame = new chat_pane_detail::SidePanelFrame(this);
  auto* box = new QVBoxLayout(frame);
  box->setContentsMargins(1, 0, 0, 0);
  if (content) box->addWidget(content);
  threadBody_ = qobject_cast<ChatPaneBody*>(content);
  panel_ = frame;
  panel_->setObjectName(kind == QLatin1String("info") ? QStringLiteral("chat-details-panel")
                                                      : QStringLiteral("reply-thread-drawer"));
  panel_->setAccessibleName(i18n::text(kind == QLatin1String("info") ? QStringLiteral("chat.details")
                                                                     : QStringLiteral("chat.replyThread")));
  if (threadBody_) threadBody_->setAccessibleName(panel_->accessibleName());
  placeSidePanel();
  panel_->show();
  if (auto* thread = threadPane())
    if (thread->composer() && thread->composer()->editor()) thread->composer()->editor()->setFocus(Qt::OtherFocusReason);
}

void ChatPaneBody::placeSidePanel() {
  const int w = width();
  const int h = height();
  if (!panel_ || !panelOpen()) {
    column_->setGeometry(0, 0, w, h);
    panelShadow_->hide();
    return;
  }
  const int panelW = panelWidth();
  const bool sideBySide = wide();
  column_->setGeometry(0, 0, sideBySide ? std::max(0, w - panelW) : w, h);
  panel_->setGeometry(w - panelW, 0, panelW, h);
  panel_->setProperty("raised", !sideBySide);
  // Raised over the conversation: a soft shadow falls on it to the left.
  panelShadow_->setVisible(!sideBySide);
  if (!sideBySide) {
    panelShadow_->setGeometry(w - panelW - chat_pane_detail::kShadowWidth, 0, chat_pane_detail::kShadowWidth, h);
    panelShadow_->raise();
  }
  panel_->raise();
  panel_->update();
}

void ChatPaneBody::closeSidePanel() {
  if (state_->infoOpen()) state_->setInfoOpen(false);
  else state_->closeDrawer();
}

// ---- The message area ------------------------------------------------------------------

void ChatPaneBody::placeAreaOverlays() {
  const QRect r = area_->rect();
  if (list_) list_->setGeometry(r);
  empty_->setGeometry(r);
  const QSize day = floatingDay_->sizeHint();
  floatingDay_->setGeometry((r.width() - day.width()) / 2, 8, day.width(), day.height());
  floatingDay_->raise();
  newerProgress_->setGeometry(0, r.height() - 2, r.width(), 2);
  newerProgress_->raise();
  const QSize jumps = jumpBox_->sizeHint();
  jumpBox_->setGeometry(r.width() - jumps.width() - chat_pane_detail::kJumpMargin,
                        r.height() - jumps.height() - chat_pane_detail::kJumpMargin, jumps.width(), jumps.height());
  jumpBox_->raise();
}

void ChatPaneBody::reportScroll() {
  if (!list_) return;
  ChatScrollMetrics metrics;
  metrics.hasPosition = true;
  metrics.offset = list_->offset();
  metrics.minExtent = list_->minExtent();
  metrics.maxExtent = list_->maxExtent();
  auto* stable = qobject_cast<ui::StableMessageList*>(list_);
  metrics.userScrolling = stable && stable->userDragging();
  metrics.scrolling = metrics.userScrolling || (scrollAnimation_ && scrollAnimation_->state() == QAbstractAnimation::Running);
  state_->scrolled(metrics);
  showFloatingDay();
}

void ChatPaneBody::showFloatingDay() {
  if (!list_ || !list_->isVisible()) return;
  const QPoint top = list_->viewport()->mapToGlobal(QPoint(0, 0));
  const int probe = top.y() + chat::kFloatingDayProbe;
  for (DayRow* row : dayRows_->rows()) {
    if (!row->isVisible() || !row->day()) continue;
    const int rowTop = row->mapToGlobal(QPoint(0, 0)).y();
    const int rowBottom = rowTop + row->height();
    if (rowTop <= probe && rowBottom > probe) {
      state_->showFloatingDay(chat::chatDayLabel(Translations::current(), *row->day(),
                                                 session_ ? session_->clock()->now() : QDateTime::currentDateTime()));
      return;
    }
  }
}

void ChatPaneBody::animateToNewest() {
  auto* stable = qobject_cast<ui::StableMessageList*>(list_);
  if (!stable) return;
  if (!scrollAnimation_) {
    scrollAnimation_ = new QVariantAnimation(this);
    scrollAnimation_->setDuration(180);
    scrollAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(scrollAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      if (list_) list_->jumpTo(value.toDouble());
    });
  }
  scrollAnimation_->stop();
  if (reducedMotion()) {
    stable->jumpTo(stable->minExtent());
    return;
  }
  scrollAnimation_->setStartValue(stable->offset());
  scrollAnimation_->setEndValue(stable->minExtent());
  scrollAnimation_->start();
}

// ---- Events -------------------------------------------------------------------------------

void ChatPaneBody::resizeEvent(QResizeEvent* event) {
  ui::KitWidget::resizeEvent(event);
  placeSidePanel();
  if (state_->dragOver()) dropOverlay_->setGeometry(column_->rect());
}

void ChatPaneBody::environmentChanged() {
  scheduleRefresh();
  update();
}

void ChatPaneBody::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && panelOpen() && ui::app_navigation::appPageVisible(this)) {
    closeSidePanel();
    event->accept();
    return;
  }
  ui::KitWidget::keyPressEvent(event);
}

void ChatPaneBody::showEvent(QShowEvent* event) {
  ui::KitWidget::showEvent(event);
  for (const QMetaObject::Connection& c : std::as_const(visibilityWatch_)) disconnect(c);
  QPointer<ChatPaneBody> self(this);
  visibilityWatch_ = ui::app_navigation::watchPageVisibility(this, this, [self] {
    if (self) self->state_->surroundingsChanged();
  });
  state_->surroundingsChanged();
  placeSidePanel();
}

void ChatPaneBody::hideEvent(QHideEvent* event) {
  ui::KitWidget::hideEvent(event);
  state_->surroundingsChanged();
}

void ChatPaneBody::dragEnterEvent(QDragEnterEvent* event) {
  if (!event->mimeData()->hasUrls() || !dropsAllowed() ||
      (panelOpen() && panel_ && panel_->geometry().contains(event->position().toPoint()))) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  state_->setDragOver(true);
}

void ChatPaneBody::dragMoveEvent(QDragMoveEvent* event) {
  if (panelOpen() && panel_ && panel_->geometry().contains(event->position().toPoint())) {
    state_->setDragOver(false);
    event->ignore();
    return;
  }
  if (dropsAllowed() && event->mimeData()->hasUrls()) {
    state_->setDragOver(true);
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void ChatPaneBody::dragLeaveEvent(QDragLeaveEvent* event) {
  state_->setDragOver(false);
  event->accept();
}

void ChatPaneBody::dropEvent(QDropEvent* event) {
  state_->setDragOver(false);
  if (!dropsAllowed()) {
    event->ignore();
    return;
  }
  QList<QUrl> files;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) files.append(url);
  event->acceptProposedAction();
  if (files.isEmpty()) return;
  if (commands_.drop) {
    commands_.drop(state_, files);
    return;
  }
  // The files go to this conversation's (or thread's) uploads; a refusal
  // shows in the pane's notice.
  async::runDetached(chat_pane_detail::dropFiles(state_, files));
}

bool ChatPaneBody::eventFilter(QObject* watched, QEvent* event) {
  if (watched == area_ && event->type() == QEvent::Resize) placeAreaOverlays();
  if (list_ && watched == list_->viewport() && event->type() == QEvent::MouseButtonPress) {
    // A press no row took: nothing in the pane keeps keyboard focus.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  }
  return ui::KitWidget::eventFilter(watched, event);
}

// ---- ChatPane: the docked chat gate ------------------------------------------------------------

ChatPane::ChatPane(Session* session, ChatPaneInputs inputs, ChatPaneCommands commands, QWidget* parent)
    : ui::KitWidget(parent), session_(session), inputs_(std::move(inputs)), commands_(std::move(commands)) {
  setObjectName(QStringLiteral("chat-pane"));
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  // Without a place yet, whether a docked window holds the conversation is
  // known once the pane is shown.
  if (parent) gate();
}

ChatPane::~ChatPane() {
  for (const QMetaObject::Connection& c : std::as_const(watches_)) disconnect(c);
}

QSize ChatPane::minimumSizeHint() const { return {0, 0}; }

QWidget* ChatPane::dockedButton() const { return dockedButton_.data(); }

void ChatPane::setInputs(ChatPaneInputs inputs) {
  const auto id = [](const QCborMap& c) { return JsonValues::number(c, QStringLiteral("id")); };
  const bool same = id(inputs.conversation) == id(inputs_.conversation) && inputs.parentId == inputs_.parentId;
  inputs_ = std::move(inputs);
  if (same && body_) {
    body_->setInputs(inputs_);
    return;
  }
  if (body_) {
    body_->hide();
    body_->deleteLater();
    body_ = nullptr;
  }
  gate();
}

void ChatPane::showEvent(QShowEvent* event) {
  ui::KitWidget::showEvent(event);
  // What the gate watches is known once the pane stands in its page.
  for (const QMetaObject::Connection& c : std::as_const(watches_)) disconnect(c);
  QPointer<ChatPane> self(this);
  watches_ = ui::app_navigation::watchPageVisibility(this, this, [self] {
    if (self) self->scheduleGate();
  });
  if (ui::DockedWindowsController* controller = ui::DockedWindowsScope::maybeOf(this))
    watches_ << connect(controller, &ui::DockedWindowsController::changed, this, &ChatPane::scheduleGate);
  if (!builtBefore_) gate();
  else scheduleGate();
}

void ChatPane::scheduleGate() {
  if (gateQueued_) return;
  gateQueued_ = true;
  QPointer<ChatPane> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (!self) return;
        self->gateQueued_ = false;
        self->gate();
      },
      Qt::QueuedConnection);
}

ui::DockedWindowRef ChatPane::dockedWindow() const {
  if (inputs_.docked || inputs_.parentId) return nullptr;
  ui::DockedWindowsController* controller = ui::DockedWindowsScope::maybeOf(this);
  if (!controller || !session_) return nullptr;
  return controller->find(session_, ui::DockedKind::chat, JsonValues::number(inputs_.conversation, QStringLiteral("id")));
}

void ChatPane::maximizeDocked() {
  ui::DockedWindowsController* controller = ui::DockedWindowsScope::maybeOf(this);
  if (const ui::DockedWindowRef window = dockedWindow(); window && controller) controller->maximize(session_, window);
}

void ChatPane::gate() {
  const ui::DockedWindowRef window = dockedWindow();
  const bool visible = ui::app_navigation::routedVisible(this);
  if (window && visible && (!builtBefore_ || !visibleAtLastBuild_)) {
    // Brought forward on the way into view only, and only if still in view
    // once the frame is done.
    QPointer<ChatPane> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
          if (self && ui::app_navigation::routedVisible(self)) self->maximizeDocked();
        },
        Qt::QueuedConnection);
  }
  builtBefore_ = true;
  visibleAtLastBuild_ = visible;
  if (!window) {
    if (dockedButton_) {
      dockedButton_->hide();
      dockedButton_->deleteLater();
      dockedButton_ = nullptr;
    }
    if (!body_) {
      body_ = new ChatPaneBody(session_, inputs_, commands_, this);
      layout()->addWidget(body_);
    }
    return;
  }
  if (body_) {
    body_->hide();
    body_->deleteLater();
    body_ = nullptr;
  }
  if (!dockedButton_) {
    ui::KitButton::Params p;
    p.variant = ui::KitButton::Variant::Text;
    p.labelKey = QStringLiteral("dockedWindows.focusChat");
    auto* button = new ui::KitButton(p, this);
    button->setObjectName(QStringLiteral("chat-focus-docked"));
    connect(button, &QAbstractButton::clicked, this, &ChatPane::maximizeDocked);
    static_cast<QVBoxLayout*>(layout())->addWidget(button, 1, Qt::AlignCenter);
    dockedButton_ = button;
  }
}

// ---- ChatScreen -----------------------------------------------------------------------------------

ChatScreen::ChatScreen(Session* session, QCborMap conversation, std::optional<qint64> threadParentId,
                       std::optional<qint64> messageId, QWidget* parent)
    : ui::KitWidget(parent) {
  setObjectName(QStringLiteral("chat-screen"));
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  ChatPaneInputs in;
  in.conversation = std::move(conversation);
  in.parentId = threadParentId;
  in.focusMessageId = messageId;
  in.openRequest = 0;
  QPointer<ChatScreen> self(this);
  in.onBack = [self] {
    if (!self) return;
    if (ui::Navigator* nav = ui::Navigator::of(self)) nav->maybePop();
  };
  pane_ = new ChatPane(session, std::move(in), {}, this);
  box->addWidget(pane_);
  setAutoFillBackground(true);
}

}  // namespace kivo::features
