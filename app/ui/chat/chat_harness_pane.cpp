#include "ui/chat/chat_harness_pane.h"

#include <QApplication>
#include <QCborArray>
#include <QClipboard>
#include <QDateTime>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QUuid>
#include <QVBoxLayout>
#include <exception>
#include <utility>

#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/chat_attention/chat_attention.h"
#include "core/chat_display/message_blocks.h"
#include "core/chat_drafts/chat_draft.h"
#include "core/chat_drafts/draft_store.h"
#include "core/composer_editing/composer_editing.h"
#include "core/i18n/text.h"
#include "core/message_mentions/message_mentions.h"
#include "core/outbox/outbox.h"
#include "core/session/session.h"
#include "kivo/clock.h"
#include "ui/chat/chat_typing.h"
#include "ui/chat/desktop_message_hover.h"
#include "ui/chat/emoji_picker_view.h"
#include "ui/chat/mention_editing_controller.h"
#include "ui/chat/mention_field.h"
#include "ui/chat/message_actions.h"
#include "ui/chat/message_quote.h"
#include "ui/chat/stable_message_list.h"
#include "ui/chat/sticky_avatar.h"
#include "ui/kit/input.h"
#include "ui/kit/label.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/text_field.h"
#include "ui/media/avatar.h"
#include "ui/text/markdown_view.h"
#include "ui/theme/theme.h"

namespace kivo::ui {

namespace chat_harness_detail {

constexpr int kHarnessAvatarSize = 26;
constexpr int kSideInset = 16;
constexpr int kBubbleRadius = 12;
constexpr double kBubbleWidth = 0.72;  // of the row

QString harnessText(const QCborMap& map, const char* key) { return JsonValues::text(map, QString::fromLatin1(key)); }

qint64 authorId(const QCborMap& message) {
  return JsonValues::number(JsonValues::obj(message, QStringLiteral("author")), QStringLiteral("id"));
}

QString timeOf(const QCborMap& message) {
  const QString at = harnessText(message, "created_at");
  QDateTime when = QDateTime::fromString(at, Qt::ISODateWithMs);
  if (!when.isValid()) when = QDateTime::fromString(at, Qt::ISODate);
  return when.isValid() ? when.toLocalTime().toString(QStringLiteral("HH:mm")) : QString();
}

// "👍 2   ❤️ 1": the message's reactions, the user's own marked by the
// primary colour of the whole line when any is the user's.
QString reactionLine(const QList<QCborMap>& reactions) {
  QStringList parts;
  for (const QCborMap& r : reactions) {
    const qint64 count = JsonValues::number(r, QStringLiteral("count"));
    if (count < 1) continue;
    parts << harnessText(r, "emoji") + QStringLiteral(" ") + QString::number(count);
  }
  return parts.join(QStringLiteral("   "));
}

bool reactedByMe(const QList<QCborMap>& reactions) {
  for (const QCborMap& r : reactions)
    if (JsonValues::flag(r, QStringLiteral("mine"))) return true;
  return false;
}

// What the composer's quote keeps of a message.
QCborMap quotedRecord(const QCborMap& message) {
  QCborMap quoted;
  for (const char* key : {"id", "author", "body", "created_at", "type", "attachments"}) {
    const QString k = QString::fromLatin1(key);
    if (message.contains(k)) quoted.insert(k, message.value(k));
  }
  return quoted;
}

// The rounded fill behind an expanded message.
class HarnessBubble : public KitWidget {
 public:
  HarnessBubble(bool mine, QWidget* parent = nullptr) : KitWidget(parent), mine_(mine) { refreshEnvironment(true); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& s = theme().scheme;
    p.setPen(Qt::NoPen);
    p.setBrush(mine_ ? s.primaryContainer : s.surfaceContainerHigh);
    p.drawRoundedRect(QRectF(rect()), kBubbleRadius, kBubbleRadius);
  }

 private:
  bool mine_;
};

// One row of the list: the message's tile, replaced in place when what it
// shows changes (never while an event of the old tile is being handled).
class HarnessRow : public QWidget {
 public:
  explicit HarnessRow(QWidget* parent = nullptr) : QWidget(parent) {
    box_ = new QVBoxLayout(this);
    box_->setContentsMargins(0, 0, 0, 0);
  }
  void setTile(QWidget* tile, QCborMap shownAs) {
    if (tile_) {
      tile_->hide();
      box_->removeWidget(tile_);
      tile_->deleteLater();
    }
    tile_ = tile;
    shownAs_ = std::move(shownAs);
    box_->addWidget(tile_);
  }
  const QCborMap& shownAs() const { return shownAs_; }
  QWidget* tile() const { return tile_; }
  // An expanded message's bubble: as wide as its text's longest line
  // (`natural`), at most kBubbleWidth of the room beside the avatar.
  void setBubble(QWidget* bubble, int natural) {
    bubble_ = bubble;
    natural_ = natural;
  }
  QWidget* bubble() const { return bubble_; }
  int natural() const { return natural_; }
  int heightForWidth(int width) const override {
    fitBubble(width);
    return QWidget::heightForWidth(width);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    fitBubble(width());
    QWidget::resizeEvent(event);
  }

 private:
  void fitBubble(int width) const {
    if (!bubble_) return;
    const int widest = std::max(120, int((width - 2 * kSideInset - kHarnessAvatarSize - 8) * kBubbleWidth));
    if (bubble_->maximumWidth() == widest) return;
    bubble_->setMaximumWidth(widest);
    bubble_->setMinimumWidth(std::min(widest, natural_));
  }

 private:
  QVBoxLayout* box_;
  QPointer<QWidget> tile_;
  QCborMap shownAs_;
  QPointer<QWidget> bubble_;
  int natural_ = 0;
};

Label* harnessSmallLabel(const QString& text, const QColor& color) {
  auto* label = new Label(text);
  label->setFont(Theme::font(11));
  label->setTextColor(color);
  return label;
}

QCoro::Task<> harnessNothing() { co_return; }

}  // namespace chat_harness_detail

using namespace chat_harness_detail;

ChatHarnessPane::ChatHarnessPane(Params params, QWidget* parent, Clock* clock)
    : KitWidget(parent), params_(std::move(params)), clock_(clock ? clock : Clock::instance()),
      session_(params_.session) {
  setObjectName(QStringLiteral("chat-harness"));
  if (session_) draft_ = session_->drafts()->forChat(params_.conversationId, params_.parentId);
  text_ = new TextController({}, this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  list_ = new StableMessageList(this);
  list_->setObjectName(QStringLiteral("chat-messages"));
  list_->setEndSpacing(12);
  list_->setItemBuilder([this](int index, int width) { return buildRow(index, width); });
  column->addWidget(list_, 1);

  typing_ = new ChatTypingIndicator(this);
  typing_->setContentsMargins(kSideInset, 0, kSideInset, 4);
  column->addWidget(typing_);

  quoteSlot_ = new QWidget(this);
  auto* quoteBox = new QVBoxLayout(quoteSlot_);
  quoteBox->setContentsMargins(kSideInset, 4, kSideInset, 0);
  column->addWidget(quoteSlot_);

  MentionField::Params field;
  field.controller = text_;
  field.hintText = i18n::text(QStringLiteral("chat.harness.composerHint"));
  field.minLines = 1;
  field.maxLines = 6;
  field.people = params_.people;
  field.key = QStringLiteral("chat-composer");
  field.mentionNames = [this] { return pickedNames(); };
  field.onChanged = [this](const QString& now) {
    if (!draft_) return;
    // A deletion inside a picked mention is widened to the whole mention by
    // the editor right after this report: only the widened text is kept.
    const EditingValue current = MentionEditingController::valueOf(composer_->editor());
    const EditingValue previous = std::exchange(editing_, current);
    if (composer::atomicMentionDeletion(previous, current, pickedNames()) != current) return;
    const bool writing = std::exchange(writing_, true);
    draft_->setText(now);
    writing_ = writing;
  };
  field.onPicked = [this](const QCborMap& person) {
    const qint64 id = JsonValues::number(person, QStringLiteral("user_id"));
    if (!draft_ || id <= 0) return;
    QList<qint64> picked = draft_->picked();
    picked.append(id);
    const bool writing = std::exchange(writing_, true);
    draft_->setPicked(picked);
    writing_ = writing;
  };
  composer_ = new MentionField(field, this, clock_);
  composer_->highlighter()->setAtomicDeletion(true);
  // The value before each edit: caret moves without an edit are noted too.
  auto noteCaret = [this] {
    const EditingValue now = MentionEditingController::valueOf(composer_->editor());
    if (now.text == editing_.text) editing_ = now;
  };
  connect(composer_->editor(), &QPlainTextEdit::cursorPositionChanged, this, noteCaret);
  connect(composer_->editor(), &QPlainTextEdit::selectionChanged, this, noteCaret);
  // After the field's own filter, so this one sees Enter first and leaves it
  // to the suggestions while they show.
  composer_->editor()->installEventFilter(this);
  auto* composerBox = new QWidget(this);
  auto* composerLayout = new QVBoxLayout(composerBox);
  composerLayout->setContentsMargins(kSideInset, 6, kSideInset, 12);
  composerLayout->addWidget(composer_);
  column->addWidget(composerBox);

  typing_->setLive(params_.live);

  if (draft_) {
    connect(draft_, &ChatDraft::changed, this, [this] {
      // Changes the composer makes itself are in the editor already.
      if (!writing_) syncDraft();
      syncQuote();
    });
    async::runDetached(restoreDraft(this));
  }
  if (session_) {
    if (Outbox* outbox = session_->outbox()) {
      connect(outbox, &Outbox::changes, this, [this] { async::runDetached(loadPending(this)); });
      connect(outbox, &Outbox::deliveries, this, [this](const QCborMap& delivered) {
        if (JsonValues::number(delivered, QStringLiteral("conversation_id")) != params_.conversationId) return;
        params_.messages.append(delivered);
        rebuildShown();
      });
      async::runDetached(loadPending(this));
    }
    if (!params_.mode) connect(session_->chatDisplay(), &ChatDisplayPreference::changed, this, [this] { rebuildShown(); });
  }
  rebuildShown();
  syncQuote();
  refreshEnvironment(true);
}

ChatHarnessPane::~ChatHarnessPane() {
  ++pendingGeneration_;
  if (composer_ && composer_->editor()) composer_->editor()->removeEventFilter(this);
}

ChatDisplayMode ChatHarnessPane::mode() const {
  if (params_.mode) return *params_.mode;
  if (session_) return session_->chatDisplay()->on(desktopLayout());
  return ChatDisplayMode::compact;
}

MessageQuote* ChatHarnessPane::draftQuote() const { return quote_ && !quote_->isHidden() ? quote_.data() : nullptr; }

QString ChatHarnessPane::keyOf(const QCborMap& message) {
  const QString ref = JsonValues::text(message, QStringLiteral("client_ref"));
  if (!ref.isEmpty()) return QStringLiteral("client:") + ref;
  return QString::number(JsonValues::number(message, QStringLiteral("id")));
}

DesktopMessageHover* ChatHarnessPane::hoverOf(const QString& key) const {
  const qsizetype index = list_->keys().indexOf(key);
  if (index < 0) return nullptr;
  auto* row = static_cast<HarnessRow*>(list_->rowWidget(int(index)));
  return row ? qobject_cast<DesktopMessageHover*>(row->tile()) : nullptr;
}

qint64 ChatHarnessPane::myUserId() const { return session_ ? session_->userId() : 0; }

QStringList ChatHarnessPane::pickedNames() const {
  QStringList names;
  if (!draft_) return names;
  for (qint64 id : draft_->picked())
    for (const QCborMap& person : params_.people)
      if (JsonValues::number(person, QStringLiteral("user_id")) == id) names << harnessText(person, "name");
  return names;
}

void ChatHarnessPane::setLive(const QCborMap& live) {
  params_.live = live;
  typing_->setLive(live);
}

void ChatHarnessPane::environmentChanged() {
  if (shownMode_ && *shownMode_ != mode()) rebuildShown();
  update();
}

void ChatHarnessPane::rebuildShown() {
  const QCborMap me = session_ ? session_->me() : QCborMap();
  shown_ = optimisticMessages(params_.messages, pending_, me);
  QStringList keys;
  keys.reserve(shown_.size());
  for (const QCborMap& message : std::as_const(shown_)) keys << keyOf(message);
  const bool modeChanged = shownMode_ && *shownMode_ != mode();
  shownMode_ = mode();
  if (modeChanged) list_->setKeys({});  // every tile is drawn anew
  list_->setKeys(keys);
  // Tiles kept under the same identity show what their message is now (a
  // queued stand-in replaced by the delivered message, a new neighbour).
  for (int index : list_->liveIndexes()) {
    auto* row = static_cast<HarnessRow*>(list_->rowWidget(index));
    if (!row) continue;
    const QCborMap& message = shown_[index];
    const bool start = startsMessageBlock(message, index > 0 ? std::optional(shown_[index - 1]) : std::nullopt);
    QCborMap shownAs = message;
    shownAs.insert(QStringLiteral("_start"), start);
    if (row->shownAs() != shownAs) {
      QWidget* fresh = buildRow(index, row->width());
      auto* freshRow = static_cast<HarnessRow*>(fresh);
      row->setTile(freshRow->tile(), shownAs);
      row->setBubble(freshRow->bubble(), freshRow->natural());
      delete freshRow;
    }
  }
}

QWidget* ChatHarnessPane::buildRow(int index, int width) {
  if (index < 0 || index >= shown_.size()) return nullptr;
  const QCborMap& message = shown_[index];
  const std::optional<QCborMap> previous = index > 0 ? std::optional(shown_[index - 1]) : std::nullopt;
  const bool start = startsMessageBlock(message, previous);
  const qint64 me = myUserId();
  const bool mine = me > 0 && authorId(message) == me;
  const bool deleted = JsonValues::flag(message, QStringLiteral("deleted"));
  const bool pending = JsonValues::flag(message, QStringLiteral("_pending"));
  const ChatDisplayMode shownMode = mode();
  const bool compact = shownMode == ChatDisplayMode::compact;
  const QString key = keyOf(message);
  const ColorScheme& scheme = theme().scheme;
  const QList<QCborMap> reactions = reactions_.contains(key) ? reactions_.value(key)
                                                             : JsonValues::list(message, QStringLiteral("reactions"));
  const QCborMap author = JsonValues::obj(message, QStringLiteral("author"));
  const QString authorName = harnessText(author, "name");

  // The author's avatar beside the first message of a block, else its room.
  auto avatarColumn = [&]() -> QWidget* {
    if (!start) {
      auto* room = new QWidget;
      room->setFixedWidth(kHarnessAvatarSize);
      return room;
    }
    AvatarLook look;
    look.name = authorName;
    look.avatarUrl = harnessText(author, "avatar_url");
    look.size = kHarnessAvatarSize;
    return new StickyAvatar(kHarnessAvatarSize, new KivoAvatar(look));
  };

  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("message-") + key);
  auto* line = new QHBoxLayout(content);
  line->setContentsMargins(kSideInset, start ? 6 : 1, kSideInset, 1);
  line->setSpacing(compact ? 10 : 8);

  QWidget* bubbleWidget = nullptr;
  int natural = 0;
  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(3);
  if (compact) {
    line->addWidget(avatarColumn());
    line->addLayout(texts, 1);
  } else {
    auto* bubble = new HarnessBubble(mine);
    bubble->setObjectName(QStringLiteral("message-bubble"));
    // The text's own hint is only what its wrapped lines need: the row
    // gives the bubble the width of the longest line, within bounds.
    const QFontMetrics metrics(Theme::font(theme().text.bodyMedium));
    for (const QString& paragraph : harnessText(message, "body").split(QLatin1Char('\n')))
      natural = std::max(natural, metrics.horizontalAdvance(paragraph) + 24 + 12);
    bubbleWidget = bubble;
    bubble->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    texts->setContentsMargins(12, 7, 12, 7);
    bubble->setLayout(texts);
    if (mine) {
      line->addStretch(1);
      line->addWidget(bubble);
    } else {
      line->addWidget(avatarColumn());
      line->addWidget(bubble);
      line->addStretch(1);
    }
  }

  const QString time = timeOf(message);
  if (start && (compact || !mine)) {
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* name = new Label(mine && compact ? i18n::text(QStringLiteral("chat.you")) : authorName);
    name->setObjectName(QStringLiteral("message-author"));
    name->setFont(Theme::font(13, 600));
    header->addWidget(name, 0, Qt::AlignBottom);
    if (compact && !time.isEmpty()) header->addWidget(harnessSmallLabel(time, scheme.onSurfaceVariant), 0, Qt::AlignBottom);
    header->addStretch(1);
    texts->addLayout(header);
  }

  const QCborMap quoted = JsonValues::obj(message, QStringLiteral("quoted"));
  if (!quoted.isEmpty()) {
    MessageQuote::Params q;
    q.quoted = quoted;
    q.myUserId = me;
    QPointer<ChatHarnessPane> self(this);
    q.onTap = [self, message] {
      if (self) async::runDetached(self->runAction(QStringLiteral("jump-quote"), message));
    };
    texts->addWidget(new MessageQuote(q), 0, Qt::AlignLeft);
  }

  if (deleted) {
    auto* gone = new Label(i18n::text(QStringLiteral("chat.deleted")));
    QFont italic = Theme::font(13);
    italic.setItalic(true);
    gone->setFont(italic);
    gone->setTextColor(scheme.onSurfaceVariant);
    texts->addWidget(gone);
  } else {
    const QString markdown =
        messageWithMentions(harnessText(message, "body"), JsonValues::list(message, QStringLiteral("mention_people")));
    auto* body = new MarkdownView({markdown, {}});
    body->setObjectName(QStringLiteral("message-body"));
    texts->addWidget(body);
  }

  auto* footer = new QHBoxLayout;
  footer->setSpacing(8);
  auto* reactionLabel = harnessSmallLabel(reactionLine(reactions), reactedByMe(reactions) ? scheme.primary : scheme.onSurfaceVariant);
  reactionLabel->setObjectName(QStringLiteral("message-reactions"));
  reactionLabel->setFont(Theme::font(13));
  reactionLabel->setVisible(!reactionLabel->text().isEmpty());
  footer->addWidget(reactionLabel);
  footer->addStretch(1);
  if (pending) {
    auto* sending = harnessSmallLabel(i18n::text(QStringLiteral("chat.harness.sending")), scheme.onSurfaceVariant);
    sending->setObjectName(QStringLiteral("message-sending"));
    footer->addWidget(sending);
  }
  if (!compact && !time.isEmpty()) footer->addWidget(harnessSmallLabel(time, scheme.onSurfaceVariant));
  // Kept while hidden, so a first reaction shows in place.
  texts->addLayout(footer);

  QWidget* tile = content;
  if (!deleted && !pending) {
    DesktopMessageHover::Params hover;
    hover.inputs.message = message;
    hover.inputs.message.insert(QStringLiteral("reactions"), [&] {
      QCborArray list;
      for (const QCborMap& r : reactions) list.append(r);
      return list;
    }());
    hover.inputs.mine = mine;
    hover.inputs.canManage = params_.canManage;
    hover.inputs.canPost = params_.canPost;
    hover.inputs.isMember = true;
    hover.inputs.inMainTimeline = !params_.parentId;
    hover.inputs.compact = compact;
    QPointer<ChatHarnessPane> self(this);
    hover.onAction = [self, key](QString action) -> QCoro::Task<> {
      // The tile's message as shown now (its reactions may have changed).
      QCborMap now;
      if (self)
        for (const QCborMap& m : std::as_const(self->shown_))
          if (keyOf(m) == key) now = m;
      if (!self) return harnessNothing();
      return self->runAction(std::move(action), now);
    };
    tile = new DesktopMessageHover(hover, content, nullptr, clock_);
    tile->setObjectName(QStringLiteral("message-hover-") + key);
  }

  auto* row = new HarnessRow;
  if (bubbleWidget) row->setBubble(bubbleWidget, natural);
  QCborMap shownAs = message;
  shownAs.insert(QStringLiteral("_start"), start);
  row->setTile(tile, shownAs);
  return row;
}

QCoro::Task<> ChatHarnessPane::runAction(QString action, QCborMap message) {
  QPointer<ChatHarnessPane> self(this);
  if (action == QStringLiteral("copy")) {
    QGuiApplication::clipboard()->setText(JsonValues::text(message, QStringLiteral("body")));
  } else if (action == QStringLiteral("quote")) {
    if (draft_) draft_->setQuote(quotedRecord(message));
    composer_->editor()->setFocus(Qt::OtherFocusReason);
  } else if (action.startsWith(QLatin1String(message_actions::kReactPrefix))) {
    toggleReaction(message, action.mid(int(qstrlen(message_actions::kReactPrefix))));
  } else if (action == QStringLiteral("react-picker")) {
    auto picking = emoji::pickEmoji(this, session_);
    const std::optional<QString> chosen = co_await std::move(picking);
    if (self && chosen) self->toggleReaction(message, *chosen);
  } else if (action == QStringLiteral("jump-quote")) {
    const QCborMap quoted = JsonValues::obj(message, QStringLiteral("quoted"));
    const QString target = QString::number(JsonValues::number(quoted, QStringLiteral("id")));
    const qsizetype index = list_->keys().indexOf(target);
    if (index >= 0) {
      // The quoted message near the top edge, below the list's band.
      const double top = double(list_->rowTop(int(index))) - 48;
      list_->jumpTo(list_->offset() + list_->viewTop() - top);
    }
  }
  co_return;
}

void ChatHarnessPane::toggleReaction(const QCborMap& message, const QString& emoji) {
  if (emoji.isEmpty()) return;
  const QString key = keyOf(message);
  QList<QCborMap> reactions = reactions_.contains(key) ? reactions_.value(key)
                                                       : JsonValues::list(message, QStringLiteral("reactions"));
  bool found = false;
  for (qsizetype i = 0; i < reactions.size(); ++i) {
    QCborMap& r = reactions[i];
    if (JsonValues::text(r, QStringLiteral("emoji")) != emoji) continue;
    found = true;
    const bool mine = JsonValues::flag(r, QStringLiteral("mine"));
    const qint64 count = JsonValues::number(r, QStringLiteral("count")) + (mine ? -1 : 1);
    if (count <= 0) {
      reactions.removeAt(i);
    } else {
      r.insert(QStringLiteral("count"), count);
      r.insert(QStringLiteral("mine"), !mine);
    }
    break;
  }
  if (!found)
    reactions.append(QCborMap{{QStringLiteral("emoji"), emoji}, {QStringLiteral("count"), 1}, {QStringLiteral("mine"), true}});
  reactions_.insert(key, reactions);
  // Shown at once, in place: the tile (and its toolbar, which may be the
  // one that asked) stays.
  const qsizetype index = list_->keys().indexOf(key);
  auto* row = index >= 0 ? static_cast<HarnessRow*>(list_->rowWidget(int(index))) : nullptr;
  if (!row) return;
  if (auto* label = row->findChild<Label*>(QStringLiteral("message-reactions"))) {
    label->setText(reactionLine(reactions));
    label->setTextColor(reactedByMe(reactions) ? theme().scheme.primary : theme().scheme.onSurfaceVariant);
    label->setVisible(!label->text().isEmpty());
  }
  if (auto* hover = qobject_cast<DesktopMessageHover*>(row->tile())) {
    DesktopMessageHover::Params p = hover->params();
    QCborArray list;
    for (const QCborMap& r : reactions) list.append(r);
    p.inputs.message.insert(QStringLiteral("reactions"), list);
    hover->setParams(p);
  }
}

QCoro::Task<> ChatHarnessPane::restoreDraft(QPointer<ChatHarnessPane> self) {
  QPointer<ChatDraft> draft = self->draft_;
  auto restoring = draft->restored();
  co_await std::move(restoring);
  if (!self || !draft) co_return;
  self->restored_ = true;
  if (!draft->error().isEmpty()) MessageBar::post(self, i18n::text(draft->error()), self->clock_);
  self->syncDraft();
  self->syncQuote();
}

void ChatHarnessPane::syncDraft() {
  if (!draft_ || !restored_) return;
  // The draft changed under the editor (restored, or emptied after a send).
  if (draft_->text() != text_->text()) {
    EditingValue value;
    value.text = draft_->text();
    value.selection = TextSelection::collapsed(value.text.size());
    MentionEditingController::apply(composer_->editor(), value);
    editing_ = MentionEditingController::valueOf(composer_->editor());
  }
  if (composer_->highlighter()) composer_->highlighter()->refresh();
}

void ChatHarnessPane::syncQuote() {
  const std::optional<QCborMap> quoted = draft_ ? draft_->quote() : std::nullopt;
  if (!quoted) {
    if (quote_) quote_->hide();
    quoteSlot_->setVisible(false);
    return;
  }
  MessageQuote::Params q;
  q.quoted = *quoted;
  q.myUserId = myUserId();
  QPointer<ChatHarnessPane> self(this);
  q.onCancel = [self] {
    if (self && self->draft_) self->draft_->setQuote(std::nullopt);
  };
  if (!quote_) {
    quote_ = new MessageQuote(q, quoteSlot_);
    quote_->setObjectName(QStringLiteral("composer-quote"));
    quoteSlot_->layout()->addWidget(quote_);
  } else {
    quote_->setParams(q);
  }
  quote_->show();
  quoteSlot_->setVisible(true);
}

bool ChatHarnessPane::eventFilter(QObject* watched, QEvent* event) {
  if (composer_ && watched == composer_->editor() && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool plain = !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // Enter chooses a suggestion while they show, and sends otherwise;
    // Shift+Enter starts a new line.
    if (enter && plain && !composer_->suggestions() && !composer_->highlighter()->composing()) {
      async::runDetached(send());
      return true;
    }
  }
  return KitWidget::eventFilter(watched, event);
}

QCoro::Task<> ChatHarnessPane::send() { return queue(this); }

QCoro::Task<> ChatHarnessPane::queue(QPointer<ChatHarnessPane> self) {
  if (!self || !self->draft_ || !self->session_ || self->sending_) co_return;
  QPointer<ChatDraft> draft = self->draft_;
  QPointer<Session> session = self->session_;
  self->sending_ = true;
  auto restoring = draft->restored();
  co_await std::move(restoring);
  if (!self || !draft || !session) co_return;
  const int revision = draft->revision();
  const QString body = draft->text().trimmed();
  if (body.isEmpty() && draft->attachments().isEmpty()) {
    self->sending_ = false;
    co_return;
  }
  QCborMap record;
  record.insert(QStringLiteral("ref"), draft->ref().isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces)
                                                              : draft->ref());
  record.insert(QStringLiteral("conversation_id"), self->params_.conversationId);
  if (self->params_.parentId) record.insert(QStringLiteral("parent_id"), *self->params_.parentId);
  record.insert(QStringLiteral("body"), body);
  record.insert(QStringLiteral("created_at"), self->clock_->now().toUTC().toString(Qt::ISODateWithMs));
  record.insert(QStringLiteral("urgent"), draft->urgent());
  record.insert(QStringLiteral("broadcast"), draft->broadcast());
  QCborArray picked;
  for (qint64 id : composer::presentMentions(body, draft->picked(), self->params_.people)) picked.append(id);
  record.insert(QStringLiteral("picked"), picked);
  if (draft->quote()) record.insert(QStringLiteral("quoted_id"), draft->quote()->value(QStringLiteral("id")));
  QCborArray attachments;
  for (const QCborMap& a : draft->attachments()) attachments.append(a);
  record.insert(QStringLiteral("attachments"), attachments);

  Outbox* outbox = session->outbox();
  std::exception_ptr failure;
  try {
    auto queued = outbox->enqueue(record);
    co_await std::move(queued);
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) self->sending_ = false;
  if (failure) {
    // Nothing was queued: the draft keeps the message.
    if (self) MessageBar::post(self, api::errorText(failure, i18n::text), self->clock_);
    co_return;
  }
  if (draft) draft->clearIfUnchanged(revision);
  if (self) self->syncDraft();
  try {
    auto flushing = outbox->flush();
    co_await std::move(flushing);
  } catch (...) {
    // Left queued for the session's next flush.
  }
}

QCoro::Task<> ChatHarnessPane::loadPending(QPointer<ChatHarnessPane> self) {
  if (!self || !self->session_) co_return;
  const quint64 generation = ++self->pendingGeneration_;
  Outbox* outbox = self->session_->outbox();
  QList<QCborMap> records;
  try {
    auto listing = outbox->list();
    records = co_await std::move(listing);
  } catch (...) {
    co_return;  // an unreadable queue shows no stand-ins
  }
  if (!self || self->pendingGeneration_ != generation) co_return;
  QList<QCborMap> mine;
  for (const QCborMap& record : records) {
    if (JsonValues::number(record, QStringLiteral("conversation_id")) != self->params_.conversationId) continue;
    const qint64 parent = JsonValues::number(record, QStringLiteral("parent_id"));
    if (parent != self->params_.parentId.value_or(0)) continue;
    mine.append(record);
  }
  if (mine == self->pending_) co_return;
  self->pending_ = mine;
  self->rebuildShown();
}

}  // namespace kivo::ui
