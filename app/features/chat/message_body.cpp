#include "features/chat/message_body.h"

#include "core/api/api_client.h"
#include "core/api/api_transfers.h"
#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/i18n/translations.h"
#include "core/message_mentions/message_mentions.h"
#include "core/session/session.h"
#include "features/chat/message_translation_view.h"
#include "features/library/attachment_tile.h"
#include "features/chat/reactions_view.h"
#include "features/library/link_preview_card.h"
#include "features/record_links/record_links.h"
#include "ui/chat/message_quote.h"
#include "ui/kit/controls.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/label.h"
#include "ui/kit/navigator.h"
#include "ui/kit/tokens.h"
#include "ui/media/sized_image.h"
#include "ui/shell/module_registry.h"
#include "ui/text/code_block_builder.h"
#include "ui/text/markdown_view.h"
#include "ui/theme/icons.h"

#include <QAbstractScrollArea>
#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <memory>

namespace kivo::features {

namespace message_body_detail {

const QColor kAccent = QColor::fromRgba(0xFFC15B47);
const QColor kHighlight = QColor::fromRgba(0xFFB58028);
constexpr int kBubbleRadius = 4;
const QString kPersonScheme = QStringLiteral("kivo-person://");

QString tr(const QString& key, const QCborMap& arguments = {}) { return Translations::current()(key, arguments); }

QColor mutedColour(const ui::Theme& theme) {
  return theme.scheme.onSurfaceVariant.isValid() ? theme.scheme.onSurfaceVariant : theme.scheme.onSurface;
}

// Pictures of a message text become attachment tiles: the picture's address,
// its alternative text (else its title, else "chat.image") as its name, and
// a video player when the address names a video. No gallery, no posting.
class MessageImageBuilder final : public MarkdownElementBuilder {
 public:
  explicit MessageImageBuilder(Session* session) : session_(session) {}

  QWidget* visitElementAfter(const MarkdownElement& img) const override {
    const QString src = img.attributes.value(QStringLiteral("src")).trimmed();
    if (src.isEmpty()) return nullptr;  // nothing to show: its description stays in the text
    QString name = img.attributes.value(QStringLiteral("alt"));
    if (name.isEmpty()) name = img.attributes.value(QStringLiteral("title"));
    ui::AttachmentTile::Params params;
    params.file = ui::AttachmentTile::embeddedPicture(src, name);
    auto* tile = new ui::AttachmentTile(session_.data(), params);
    tile->setProperty("markdownImage", QVariant::fromValue(img.attributes));
    return tile;
  }

  bool update(QWidget* existing, const MarkdownElement& img) const override {
    return existing->property("markdownImage").value<QMap<QString, QString>>() == img.attributes;
  }

 private:
  QPointer<Session> session_;
};

// Any text view of the message text (the runs between code blocks and
// pictures).
bool isTextViewport(QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  return widget && qobject_cast<MarkdownTextView*>(widget->parentWidget());
}

}  // namespace message_body_detail

namespace mbd = message_body_detail;

ui::TextStyle messageBodyStyle(bool compact) {
  ui::TextStyle style;
  style.size = compact ? 14 : 13;
  style.lineHeight = compact ? 1.47 : 1.4;
  return style;
}

MessageBody::MessageBody(const MessageTileInputs& inputs, QWidget* parent) : KitWidget(parent), inputs_(inputs) {
  const QCborMap& message = inputs_.message;
  setObjectName(QStringLiteral("message-content-") + QString::number(messageId()));
  viewerId_ = inputs_.session ? inputs_.session->userId() : 0;
  const qint64 author = JsonValues::number(JsonValues::obj(message, QStringLiteral("author")), QStringLiteral("id"));
  own_ = viewerId_ > 0 && author == viewerId_;
  const bool deleted = JsonValues::flag(message, QStringLiteral("deleted"));
  const bool sticker = !deleted && !JsonValues::obj(message, QStringLiteral("sticker")).isEmpty();
  bubble_ = !inputs_.compact && !sticker;
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);

  content_ = new QWidget(this);
  content_->setObjectName(QStringLiteral("message-column"));
  column_ = new QVBoxLayout(content_);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(kSpacing);
  // The body places the column itself; the layout must not pin its size.
  column_->setSizeConstraint(QLayout::SetNoConstraint);
  content_->installEventFilter(this);
  build();
  refreshEnvironment(true);
}

qint64 MessageBody::messageId() const { return JsonValues::number(inputs_.message, QStringLiteral("id")); }

void MessageBody::build() {
  const QCborMap& message = inputs_.message;
  const bool deleted = JsonValues::flag(message, QStringLiteral("deleted"));
  QPointer<MessageBody> self(this);

  const QCborMap quoted = JsonValues::obj(message, QStringLiteral("quoted"));
  if (!deleted && !quoted.isEmpty()) {
    ui::MessageQuote::Params params;
    params.quoted = quoted;
    params.myUserId = viewerId_;
    params.onTap = [self] { if (self) self->runAction(QStringLiteral("jump-quote")); };
    quote_ = new ui::MessageQuote(params, content_);
    quote_->setObjectName(QStringLiteral("message-quote"));
    column_->addWidget(quote_);
  }

  if (deleted) {
    deleted_ = new ui::Label(mbd::tr(QStringLiteral("chat.deleted")), content_);
    deleted_->setObjectName(QStringLiteral("message-deleted"));
    column_->addWidget(deleted_);
    return;  // a deleted message shows nothing else, not even its reactions
  }

  if (JsonValues::flag(message, QStringLiteral("is_urgent"))) {
    QString line = mbd::tr(QStringLiteral("chat.mustRead"));
    if (own_) {
      line += QStringLiteral(" · ") +
              mbd::tr(QStringLiteral("chat.ackCount"),
                      {{QStringLiteral("count"), JsonValues::number(message, QStringLiteral("ack_count"))}});
    } else if (JsonValues::flag(message, QStringLiteral("acknowledged"))) {
      line += QStringLiteral(" · ") + mbd::tr(QStringLiteral("chat.acknowledged"));
    }
    mustRead_ = new ui::Label(line, content_);
    mustRead_->setObjectName(QStringLiteral("message-must-read"));
    mustRead_->setWordWrap(true);
    column_->addWidget(mustRead_);
  }

  const QCborMap forwarded = JsonValues::obj(message, QStringLiteral("forwarded_from"));
  if (!forwarded.isEmpty()) {
    forwarded_ = new ui::Label(mbd::tr(QStringLiteral("chat.forwardedFrom"),
                                       {{QStringLiteral("name"), JsonValues::text(forwarded, QStringLiteral("name"))}}),
                               content_);
    forwarded_->setObjectName(QStringLiteral("message-forwarded"));
    forwarded_->setWordWrap(true);
    column_->addWidget(forwarded_);
  }

  const QString body = JsonValues::text(message, QStringLiteral("body"));
  if (!body.isEmpty()) addText(body);

  // The pane's translation, only while it was made for this very text: an
  // edited message drops the translation of its old words.
  if (MessageTranslation* t = inputs_.translation.data();
      t && !t->disposed() && !body.isEmpty() && t->sourceText() == body) {
    translation_ = new InlineMessageTranslation(t, inputs_.compact, content_);
    column_->addWidget(translation_);
  }

  const QCborMap sticker = JsonValues::obj(message, QStringLiteral("sticker"));
  if (!sticker.isEmpty()) addSticker(sticker);

  for (const QCborMap& attachment : JsonValues::list(message, QStringLiteral("attachments"))) {
    ui::AttachmentTile::Params params;
    params.file = attachment;
    params.gallery = inputs_.gallery;
    params.conversation = JsonValues::number(message, QStringLiteral("conversation_id"));
    params.parent = inputs_.threadParentId;
    params.mayPost = inputs_.mayPost;
    auto* tile = new ui::AttachmentTile(inputs_.session, params, content_);
    const QString id = JsonValues::text(attachment, QStringLiteral("id"));
    tile->setProperty("attachmentKey", id.isEmpty() ? JsonValues::text(attachment, QStringLiteral("url")) : id);
    column_->addWidget(tile);
    attachments_.append(tile);
  }

  const QCborMap preview = JsonValues::obj(message, QStringLiteral("link_preview"));
  if (!preview.isEmpty()) {
    linkPreview_ = new library::LinkPreviewCard(inputs_.session, preview, content_);
    linkPreview_->setObjectName(QStringLiteral("message-link-preview"));
    column_->addWidget(linkPreview_);
  }

  const QCborMap poll = JsonValues::obj(message, QStringLiteral("poll"));
  if (!poll.isEmpty()) addPoll(poll);

  if (JsonValues::flag(message, QStringLiteral("is_urgent")) && !own_ &&
      !JsonValues::flag(message, QStringLiteral("acknowledged"))) {
    ui::KitButton::Params params;
    params.labelKey = QStringLiteral("chat.acknowledge");
    params.link = true;  // in line with the text above it
    acknowledge_ = new ui::KitButton(params, content_);
    acknowledge_->setObjectName(QStringLiteral("message-ack"));
    connect(acknowledge_, &QAbstractButton::clicked, this, [this] { runAction(QStringLiteral("ack")); });
    column_->addWidget(acknowledge_, 0, Qt::AlignLeft);
  }

  const QList<QCborMap> reactions = JsonValues::list(message, QStringLiteral("reactions"));
  if (!reactions.isEmpty()) addReactions(reactions);
}

void MessageBody::addText(const QString& body) {
  MarkdownView::Params params;
  params.data = messageWithMentions(body, JsonValues::list(inputs_.message, QStringLiteral("mention_people")));
  params.builders.insert(QStringLiteral("pre"), std::make_shared<CodeBlockBuilder>());
  params.builders.insert(QStringLiteral("img"), std::make_shared<mbd::MessageImageBuilder>(inputs_.session));
  params.text.style = messageBodyStyle(inputs_.compact);
  params.text.keepLineBreaks = true;
  params.literalMarkup = true;
  text_ = new MarkdownView(std::move(params), content_);
  text_->setObjectName(QStringLiteral("message-text"));
  connect(text_, &MarkdownView::linkTargetActivated, this, &MessageBody::openLink);
  // A double click on the text reacts with the conversation's default
  // reaction (the click still selects the word under it).
  for (QWidget* part : text_->parts())
    if (auto* run = qobject_cast<MarkdownTextView*>(part)) run->viewport()->installEventFilter(this);
  column_->addWidget(text_);
}

void MessageBody::addSticker(const QCborMap& sticker) {
  const QString workspace = inputs_.session ? inputs_.session->client()->workspace() : QString();
  const std::optional<QUrl> address =
      api::attachmentUri(JsonValues::text(sticker, QStringLiteral("url")), workspace);
  if (!address) {
    auto* label = new ui::Label(mbd::tr(QStringLiteral("chat.sticker")), content_);
    label->setObjectName(QStringLiteral("message-sticker-missing"));
    sticker_ = label;
    column_->addWidget(label);
    return;
  }
  ui::SizedNetworkImage::Params params;
  params.url = address->toString();
  params.width = kStickerSize;
  params.height = kStickerSize;
  params.fit = ui::BoxFit::contain;
  params.maxPixels = kStickerMaxPixels;
  params.semanticLabel = mbd::tr(QStringLiteral("chat.sticker"));
  params.errorBuilder = [] {
    auto* gone = new ui::Label(mbd::tr(QStringLiteral("chat.stickerGone")));
    gone->setObjectName(QStringLiteral("message-sticker-gone"));
    gone->setWordWrap(true);
    return gone;
  };
  auto* image = new ui::SizedNetworkImage(params, content_);
  image->setObjectName(QStringLiteral("message-sticker"));
  image->setFixedSize(kStickerSize, kStickerSize);
  sticker_ = image;
  column_->addWidget(image, 0, Qt::AlignLeft);
}

void MessageBody::addPoll(const QCborMap& poll) {
  poll_ = new QWidget(content_);
  poll_->setObjectName(QStringLiteral("message-poll"));
  auto* layout = new QVBoxLayout(poll_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  pollQuestion_ = new ui::Label(JsonValues::text(poll, QStringLiteral("question")), poll_);
  pollQuestion_->setObjectName(QStringLiteral("poll-question"));
  pollQuestion_->setWordWrap(true);
  layout->addWidget(pollQuestion_);
  const bool closed = JsonValues::flag(poll, QStringLiteral("closed"));
  QPointer<MessageBody> self(this);
  for (const QCborMap& option : JsonValues::list(poll, QStringLiteral("options"))) {
    const qint64 id = JsonValues::number(option, QStringLiteral("id"));
    QString label = JsonValues::flag(option, QStringLiteral("voted")) ? QStringLiteral("✓ ") : QString();
    label += JsonValues::text(option, QStringLiteral("body")) + QStringLiteral(" · ") +
             QString::number(JsonValues::number(option, QStringLiteral("vote_count")));
    ui::KitButton::Params params;
    params.variant = ui::KitButton::Variant::Outlined;
    params.label = label;
    auto* button = new ui::KitButton(params, poll_);
    button->setObjectName(QStringLiteral("poll-option-") + QString::number(id));
    button->setEnabled(!closed);
    connect(button, &QAbstractButton::clicked, this, [self, id] {
      if (!self) return;
      if (auto vote = self->inputs_.onVote) vote(id);
    });
    layout->addWidget(button, 0, Qt::AlignLeft);
    pollOptions_.append(button);
  }
  column_->addWidget(poll_);
}

void MessageBody::addReactions(const QList<QCborMap>& reactions) {
  MessageReactions::Params params;
  params.session = inputs_.session;
  params.messageId = messageId();
  params.reactions = reactions;
  if (inputs_.mayPost) {
    QPointer<MessageBody> self(this);
    params.onReact = [self](const QString& emoji) {
      if (self) self->runAction(QStringLiteral("react:") + emoji);
    };
  }
  reactions_ = new MessageReactions(params, content_);
  column_->addWidget(reactions_);
}

void MessageBody::runAction(const QString& action) {
  if (auto act = inputs_.onAction) async::runDetached(act(action));
}

void MessageBody::openLink(const QString& target) {
  if (target.trimmed().isEmpty()) return;
  if (target.startsWith(mbd::kPersonScheme)) {
    bool ok = false;
    const qint64 userId = target.mid(mbd::kPersonScheme.size()).toLongLong(&ok);
    if (!ok || !inputs_.session) return;
    ui::ModuleContext context;
    context.session = inputs_.session;
    context.id = userId;
    QPointer<MessageBody> self(this);
    QPointer<Session> session(inputs_.session);
    context.onOpenChat = [self, session](const QCborMap& conversation, std::optional<qint64>, std::optional<qint64>) {
      if (!self || !session) return;
      ui::Navigator* navigator = ui::Navigator::of(self);
      if (!navigator) return;
      ui::ModuleContext chat;
      chat.session = session.data();
      chat.record = conversation;
      chat.id = JsonValues::number(conversation, QStringLiteral("id"));
      navigator->push(new ui::Route(ui::Route::Kind::Page,
                                    ui::ModuleRegistry::instance().create(QStringLiteral("ChatScreen"), chat)));
    };
    async::runDetached([](QPointer<MessageBody> body, ui::ModuleContext arguments) -> QCoro::Task<> {
      if (!body) co_return;
      auto shown = ui::ModuleRegistry::instance().showDialog(body.data(), QStringLiteral("chat_people.showPerson"),
                                                             std::move(arguments));
      co_await std::move(shown);
    }(self, std::move(context)));
    return;
  }
  const QString workspace = inputs_.session ? inputs_.session->client()->workspace() : QString();
  const std::optional<QUrl> address = api::attachmentUri(target, workspace);
  if (!address) return;
  if (auto open = record_links::externalOpener()) open(*address);
}

void MessageBody::restyle() {
  const ui::Theme& t = theme();
  const QColor muted = mbd::mutedColour(t);
  if (deleted_) {
    ui::TextStyle style = messageBodyStyle(inputs_.compact);
    deleted_->setTextStyle(style, muted);
    QFont font = deleted_->font();
    font.setItalic(true);
    deleted_->setFont(font);
  }
  if (mustRead_) {
    ui::TextStyle style = t.text.bodyMedium;
    style.weight = 600;
    mustRead_->setTextStyle(style, mbd::kAccent);
  }
  if (forwarded_) forwarded_->setTextStyle(t.text.bodySmall, muted);
  if (pollQuestion_) {
    ui::TextStyle style = messageBodyStyle(inputs_.compact);
    style.weight = 600;
    pollQuestion_->setTextStyle(style, t.scheme.onSurface);
  }
  if (auto* label = qobject_cast<ui::Label*>(sticker_)) label->setTextStyle(t.text.bodyMedium, muted);
}

void MessageBody::environmentChanged() {
  restyle();
  forgetMeasures();
  updateGeometry();
  update();
}

void MessageBody::forgetMeasures() {
  measured_.fill({-1, 0});
  nextMeasured_ = 0;
  naturalWidth_.reset();
}

int MessageBody::naturalWidth() const {
  // Asked for at every placing and painting of the bubble; the parts'
  // hints lay their text out.
  if (naturalWidth_) return *naturalWidth_;
  // Word-wrapped labels hint a guess at a pleasing shape; the bubble hugs
  // their text unwrapped instead.
  int widest = 0;
  for (int i = 0; i < column_->count(); ++i) {
    QWidget* part = column_->itemAt(i)->widget();
    if (!part || part->isHidden()) continue;
    if (auto* label = qobject_cast<ui::Label*>(part)) {
      const QFontMetrics metrics(label->font());
      widest = std::max(widest, metrics.horizontalAdvance(label->fullText()) + 1);
    } else {
      widest = std::max(widest, part->sizeHint().width());
    }
  }
  naturalWidth_ = widest;
  return widest;
}

int MessageBody::contentWidth(int width) const {
  if (!bubble_) return std::max(0, width);
  const int available = std::max(0, width - 2 * kPadX);
  return std::min(available, naturalWidth());
}

int MessageBody::heightForWidth(int width) const {
  for (const auto& [w, h] : measured_)
    if (w == width) return h;
  const int inner = contentWidth(width);
  int height = column_->totalHeightForWidth(inner);
  if (height < 0) height = column_->totalSizeHint().height();
  if (bubble_) height += 2 * kPadY;
  measured_[size_t(nextMeasured_)] = {width, height};
  nextMeasured_ = (nextMeasured_ + 1) % int(measured_.size());
  return height;
}

QSize MessageBody::sizeHint() const {
  const int natural = naturalWidth() + (bubble_ ? 2 * kPadX : 0);
  return {natural, heightForWidth(testAttribute(Qt::WA_Resized) ? width() : natural)};
}

QSize MessageBody::minimumSizeHint() const { return {0, 0}; }

QRect MessageBody::bubbleRect() const {
  if (!bubble_) return rect();
  return {0, 0, contentWidth(width()) + 2 * kPadX, height()};
}

void MessageBody::placeContent() {
  const int inner = contentWidth(width());
  if (bubble_) content_->setGeometry(kPadX, kPadY, inner, std::max(0, height() - 2 * kPadY));
  else content_->setGeometry(0, 0, inner, height());
}

void MessageBody::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  placeContent();
}

bool MessageBody::eventFilter(QObject* watched, QEvent* event) {
  if (watched == content_ && event->type() == QEvent::LayoutRequest) {
    // A part changed size (a picture learnt its shape, a card appeared):
    // the row measures again and the column is placed again.
    forgetMeasures();
    updateGeometry();
    placeContent();
  } else if (event->type() == QEvent::MouseButtonDblClick && mbd::isTextViewport(watched)) {
    if (inputs_.mayPost && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
      runAction(QStringLiteral("react:") + inputs_.defaultReaction);
  }
  return KitWidget::eventFilter(watched, event);
}

void MessageBody::paintEvent(QPaintEvent*) {
  if (!bubble_) return;
  const ui::Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(bubbleRect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const QColor fill = own_ ? ui::withOpacity(mbd::kAccent, 0.08) : t.scheme.surface;
  QColor border;
  if (inputs_.highlighted) border = mbd::kHighlight;
  else if (own_) border = Qt::transparent;
  else border = t.scheme.outlineVariant.isValid() ? t.scheme.outlineVariant : t.scheme.onBackground;
  p.setPen(border.alpha() > 0 ? QPen(border, 1) : Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(box, mbd::kBubbleRadius, mbd::kBubbleRadius);
}

}  // namespace kivo::features
