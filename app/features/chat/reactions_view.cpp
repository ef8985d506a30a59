#include "features/chat/reactions_view.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <kivo/clock.h>

#include "core/api/json_values.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/session/session.h"
#include "features/chat/chat_hover_card.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/label.h"
#include "ui/kit/loading.h"
#include "ui/kit/modal.h"
#include "ui/kit/table_lazy.h"
#include "ui/kit/tokens.h"
#include "ui/theme/theme.h"

namespace kivo::features {

namespace mr = chat::message_reactions;

namespace reactions_view_detail {

QString tr(const QString& key, const QCborMap& arguments = {}) { return Translations::current()(key, arguments); }

const QString kEmoji = QStringLiteral("emoji");

ReactionDetailLoader freshLoader(Session* session, qint64 messageId) {
  QPointer<Session> guard(session);
  return [guard, messageId] { return ReactionDetailLoad::start(guard, messageId); };
}

}  // namespace reactions_view_detail

namespace rvd = reactions_view_detail;

// ---- ReactionPanel

ReactionPanel::ReactionPanel(Params params, QWidget* parent)
    : KitWidget(parent), params_(std::move(params)), selected_(params_.initialEmoji) {
  setObjectName(QStringLiteral("reaction-panel"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  auto onClose = params_.onClose;
  header_ = chat_cards::header(QStringLiteral("chat.reactions.title"), QString(), QStringLiteral("chat.reactions.close"),
                               QStringLiteral("reaction-panel-close"), [onClose] {
                                 if (onClose) onClose();
                               });
  layout_->addWidget(header_);
  startLoad();
  refreshEnvironment(true);
}

void ReactionPanel::startLoad() {
  if (future_) disconnect(future_.get(), nullptr, this, nullptr);
  future_ = params_.load ? params_.load() : ReactionDetailLoad::finished({}, QStringLiteral("error"));
  if (!future_) future_ = ReactionDetailLoad::finished({}, QStringLiteral("error"));
  connect(future_.get(), &ReactionDetailLoad::settled, this, &ReactionPanel::redraw);
  redraw();
}

void ReactionPanel::setRevision(const QString& revision) {
  if (revision == params_.revision) return;
  params_.revision = revision;
  startLoad();
}

void ReactionPanel::select(std::optional<QString> emoji) {
  selected_ = std::move(emoji);
  redraw();
}

void ReactionPanel::redraw() {
  if (body_) {
    body_->hide();
    body_->deleteLater();
  }
  chips_.clear();
  list_ = nullptr;
  people_.clear();
  rowWidth_ = -1;
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (!future_->isFinished()) {
    body->setObjectName(QStringLiteral("reaction-panel-loading"));
    body->setFixedHeight(120);
    column->setContentsMargins(48, 0, 48, 0);
    column->addWidget(new ui::KivoBusyBar(body, params_.session ? params_.session->clock() : nullptr));
  } else if (future_->failed()) {
    body->setObjectName(QStringLiteral("reaction-panel-failed"));
    column->setContentsMargins(0, 0, 0, 12);
    column->addWidget(chat_cards::centredText(rvd::tr(QStringLiteral("chat.reactions.loadFailed"))));
    auto* retry = new ui::KitButton(QStringLiteral("chat.reactions.tryAgain"), ui::KitButton::Variant::Text);
    retry->setObjectName(QStringLiteral("reaction-panel-retry"));
    connect(retry, &QAbstractButton::clicked, this, [this] { startLoad(); });
    column->addWidget(retry, 0, Qt::AlignHCenter);
  } else {
    body->setObjectName(QStringLiteral("reaction-panel-body"));
    const QList<QCborMap> reactions = JsonValues::list(future_->detail(), QStringLiteral("reactions"));
    people_ = mr::reactors(reactions, selected_);
    // The chips, in one row that scrolls sideways.
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 10, 16, 6);
    row->setSpacing(6);
    const auto addChip = [this, row](const QString& label, std::optional<QString> value, const QString& name) {
      ui::KitChip::Params chip;
      chip.label = label;
      chip.selected = value == selected_;
      auto* button = new ui::KitChip(chip);
      button->setObjectName(name);
      connect(button, &QAbstractButton::clicked, this, [this, value] { select(value); });
      row->addWidget(button);
      chips_.append(button);
    };
    addChip(rvd::tr(QStringLiteral("chat.reactions.allCount"), QCborMap{{QStringLiteral("count"), mr::total(reactions)}}),
            std::nullopt, QStringLiteral("reaction-chip-all"));
    for (const QCborMap& reaction : reactions) {
      const QString emoji = JsonValues::text(reaction, rvd::kEmoji);
      addChip(emoji + u' ' + QString::number(JsonValues::number(reaction, QStringLiteral("count"))), emoji,
              QStringLiteral("reaction-chip-") + emoji);
    }
    row->addStretch(1);
    auto* chipScroll = new QScrollArea;
    chipScroll->setObjectName(QStringLiteral("reaction-chips"));
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidget(strip);
    chipScroll->setWidgetResizable(true);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->viewport()->setAutoFillBackground(false);
    strip->setAutoFillBackground(false);
    chipScroll->setFixedHeight(strip->sizeHint().height());
    column->addWidget(chipScroll);
    if (people_.isEmpty()) {
      ui::Label* empty = chat_cards::centredText(rvd::tr(QStringLiteral("chat.reactions.empty")));
      empty->setObjectName(QStringLiteral("reaction-panel-empty"));
      column->addWidget(empty);
    } else {
      list_ = new ui::KivoLazyColumn;
      list_->setObjectName(QStringLiteral("reaction-panel-list"));
      list_->setFrameShape(QFrame::NoFrame);
      list_->viewport()->setAutoFillBackground(false);
      list_->setContentMargins(QMargins(0, 2, 0, 8));
      list_->setBuilder([this](int index, int) { return buildRow(index); });
      list_->setCount(int(people_.size()));
      column->addWidget(list_, 1);
    }
  }
  body_ = body;
  layout_->addWidget(body, 1);
  updateGeometry();
  // A card or dialog around the panel measures it again.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    w->updateGeometry();
    if (w->isWindow()) break;
  }
}

QWidget* ReactionPanel::buildRow(int index) const {
  if (index < 0 || index >= people_.size()) return nullptr;
  const mr::Reactor& person = people_[index];
  auto* emojis = new ui::Label(person.emojis.join(u' '));
  emojis->setObjectName(QStringLiteral("reaction-person-emojis"));
  ui::TextStyle style = theme().text.bodyLarge;
  style.size = std::max<qreal>(style.size, 16) + 2;
  emojis->setTextStyle(style);
  emojis->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  emojis->setElideMode(Qt::ElideRight);
  // At most 80 wide; the name gives way, never the emojis.
  emojis->setFixedWidth(std::min(80, emojis->sizeHint().width()));
  QWidget* row = chat_cards::personRow(params_.session, JsonValues::number(person.person, QStringLiteral("id")),
                                       JsonValues::text(person.person, QStringLiteral("name")),
                                       JsonValues::text(person.person, QStringLiteral("avatar_url")), emojis);
  row->setObjectName(QStringLiteral("reaction-person-") + person.key);
  return row;
}

int ReactionPanel::heightForWidth(int width) const {
  int h = chat_cards::heightAt(header_, width);
  if (!body_) return h;
  if (!list_) return h + chat_cards::heightAt(body_, width);
  const auto* chipScroll = body_->findChild<QScrollArea*>(QStringLiteral("reaction-chips"));
  // The rows share one height (a long name is measured when the list builds it).
  if (rowWidth_ != width) {
    rowWidth_ = width;
    std::unique_ptr<QWidget> probe(buildRow(0));
    rowHeight_ = chat_cards::heightAt(probe.get(), width);
  }
  return h + (chipScroll ? chipScroll->minimumHeight() : 0) + int(people_.size()) * rowHeight_ + 2 + 8;
}

QSize ReactionPanel::sizeHint() const { return {message_reactions::kDialogWidth, heightForWidth(message_reactions::kDialogWidth)}; }

// ---- ReactionPill

ReactionPill::ReactionPill(Params params, QWidget* parent, Clock* clock)
    : KitControl(parent), params_(std::move(params)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleDescription(i18n::text(QStringLiteral("chat.reactions.hintDesktop")));
  if (!clock && params_.session) clock = params_.session->clock();
  if (!clock) clock = Clock::instance();
  ChatHoverCardHost::Params host;
  host.align = chat::HoverCardAlign::AnchorLeft;
  host.minHeight = 140;
  host.key = QStringLiteral("reaction-hover");
  host.build = [this] { return buildCard(); };
  host.mayOpen = [this] { return params_.session && !params_.session->isClosed(); };
  host_ = new ChatHoverCardHost(this, std::move(host), clock);
  longPress_ = clock->createTimer(this);
  connect(longPress_, &Timer::timeout, this, [this] {
    longPressed_ = true;
    setDown(false);
    inspect();
  });
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (!params_.toggle) return;
    host_->close();
    if (auto toggle = params_.toggle) toggle();
  });
  applyLabel();
}

ReactionPill::~ReactionPill() = default;

QString ReactionPill::emoji() const { return JsonValues::text(params_.reaction, rvd::kEmoji); }
bool ReactionPill::mine() const { return JsonValues::flag(params_.reaction, QStringLiteral("mine")); }

void ReactionPill::applyLabel() {
  const QString label = emoji() + u' ' + QString::number(JsonValues::number(params_.reaction, QStringLiteral("count")));
  setText(label);
  setAccessibleName(label);
  setCursor(params_.toggle ? Qt::PointingHandCursor : Qt::ArrowCursor);
  updateGeometry();
  update();
}

void ReactionPill::setParams(Params params) {
  const bool revised = params.revision != params_.revision;
  params_ = std::move(params);
  applyLabel();
  if (revised && panel_) panel_->setRevision(params_.revision);
}

void ReactionPill::inspect() { host_->open(); }

QWidget* ReactionPill::buildCard() {
  ReactionPanel::Params panel;
  panel.session = params_.session;
  panel.initialEmoji = emoji();
  panel.revision = params_.revision;
  panel.load = params_.load;
  QPointer<ChatHoverCardHost> host = host_;
  panel.onClose = [host] {
    if (host) host->close();
  };
  panel_ = new ReactionPanel(panel);
  return panel_;
}

QSize ReactionPill::sizeHint() const {
  const QFontMetrics metrics(ui::Theme::font(theme().text.bodySmall));
  return {metrics.horizontalAdvance(text()) + 16, std::max(24, metrics.height() + 8)};
}

void ReactionPill::paintEvent(QPaintEvent*) {
  const ui::Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal radius = box.height() / 2;
  const bool pressable = params_.toggle != nullptr;
  if (mine()) {
    p.setPen(QPen(ui::withOpacity(t.scheme.primary, 0.4), 1));
    p.setBrush(ui::withOpacity(t.scheme.primary, 0.09));
  } else {
    p.setPen(QPen(t.scheme.outlineVariant, 1));
    p.setBrush(hovered_ && pressable ? t.tokensOrDefault().subtleFill : QColor(Qt::transparent));
  }
  p.drawRoundedRect(box, radius, radius);
  p.setFont(ui::Theme::font(t.text.bodySmall));
  p.setPen(mine() ? t.scheme.primary : t.scheme.onSurface);
  p.drawText(rect(), Qt::AlignCenter, text());
  if (hasFocus()) paintFocusRing(&p, box, radius);
}

void ReactionPill::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    event->accept();
    inspect();
    return;
  }
  if (event->button() == Qt::LeftButton) {
    longPressed_ = false;
    if (longPress_) longPress_->start(kLongPress);
  }
  KitControl::mousePressEvent(event);
}

void ReactionPill::mouseReleaseEvent(QMouseEvent* event) {
  if (longPress_) longPress_->stop();
  if (event->button() == Qt::LeftButton && longPressed_) {
    // The long press opened the card; the release is no press of the pill.
    longPressed_ = false;
    setDown(false);
    event->accept();
    return;
  }
  KitControl::mouseReleaseEvent(event);
}

void ReactionPill::contextMenuEvent(QContextMenuEvent* event) {
  // The right button already asked on its press; the menu key and Shift+F10 come here.
  if (event->reason() != QContextMenuEvent::Mouse) inspect();
  event->accept();
}

void ReactionPill::keyPressEvent(QKeyEvent* event) {
  const bool menuKey = event->key() == Qt::Key_Menu;
  const bool shiftF10 = event->key() == Qt::Key_F10 && (event->modifiers() & Qt::ShiftModifier);
  if (menuKey || shiftF10) {
    event->accept();
    inspect();
    return;
  }
  KitControl::keyPressEvent(event);
}

// ---- MessageReactions

MessageReactions::MessageReactions(Params params, QWidget* parent, Clock* clock)
    : KitWidget(parent), params_(std::move(params)), clock_(clock) {
  setObjectName(QStringLiteral("message-reactions"));
  flow_ = new ui::FlowLayout(this, 4, 4);
  revision_ = mr::revision(params_.reactions);
  if (auto* cache = ReactionDetailCache::of(params_.session)) cache->given(params_.messageId, revision_);
  build();
  refreshEnvironment(true);
}

std::shared_ptr<ReactionDetailLoad> MessageReactions::load() {
  if (auto* cache = ReactionDetailCache::of(params_.session)) return cache->load(params_.messageId);
  return ReactionDetailLoad::finished({}, QStringLiteral("error"));
}

ReactionPill::Params MessageReactions::pillParams(const QCborMap& reaction) const {
  ReactionPill::Params pill;
  pill.session = params_.session;
  pill.messageId = params_.messageId;
  pill.reaction = reaction;
  pill.revision = revision_;
  QPointer<MessageReactions> self(const_cast<MessageReactions*>(this));
  pill.load = [self]() -> std::shared_ptr<ReactionDetailLoad> {
    if (!self) return ReactionDetailLoad::finished({}, QStringLiteral("error"));
    return self->load();
  };
  if (auto react = params_.onReact) {
    const QString emoji = JsonValues::text(reaction, rvd::kEmoji);
    pill.toggle = [react, emoji] { react(emoji); };
  }
  return pill;
}

void MessageReactions::build() {
  for (ReactionPill* pill : pills_) delete pill;
  pills_.clear();
  for (const QCborMap& reaction : params_.reactions) {
    auto* pill = new ReactionPill(pillParams(reaction), this, clock_);
    pill->setObjectName(QStringLiteral("reaction-") + pill->emoji());
    flow_->addWidget(pill);
    pills_.append(pill);
  }
}

void MessageReactions::setParams(Params params) {
  const QString next = mr::revision(params.reactions);
  const bool sameMessage = params.session == params_.session && params.messageId == params_.messageId;
  if (auto* cache = ReactionDetailCache::of(params.session)) cache->given(params.messageId, next);
  QStringList before, after;
  for (const QCborMap& r : params_.reactions) before << JsonValues::text(r, rvd::kEmoji);
  for (const QCborMap& r : params.reactions) after << JsonValues::text(r, rvd::kEmoji);
  params_ = std::move(params);
  revision_ = next;
  if (sameMessage && before == after && pills_.size() == params_.reactions.size()) {
    for (int i = 0; i < pills_.size(); ++i) pills_[i]->setParams(pillParams(params_.reactions[i]));
  } else {
    build();
  }
  updateGeometry();
}

int MessageReactions::heightForWidth(int width) const { return flow_->heightForWidth(width); }

// ---- The dialog

namespace message_reactions {

namespace {

QWidget* buildReactionDialog(Session* session, std::optional<QString> emoji, ReactionDetailLoader load) {
  auto frameRef = std::make_shared<QPointer<QWidget>>();
  ReactionPanel::Params params;
  params.session = session;
  params.initialEmoji = std::move(emoji);
  params.revision = QString();
  params.load = std::move(load);
  params.onClose = [frameRef] {
    if (*frameRef) ui::modal::closeDialog(*frameRef);
  };
  auto* frame = new ChatDialogFrame(new ReactionPanel(params), kDialogWidth, kDialogMaxHeight);
  frame->setObjectName(QStringLiteral("reaction-dialog"));
  *frameRef = frame;
  return frame;
}

QCoro::Task<> runReactionDialog(QWidget* context, std::function<QWidget*()> build) {
  if (!context || !build) co_return;
  co_await ui::modal::showKivoDialog(context, build);
}

}  // namespace

QCoro::Task<> showMessageReactions(QWidget* context, Session* session, qint64 messageId, std::optional<QString> emoji,
                                   ReactionDetailLoader load) {
  // Not a coroutine itself: the arguments are settled before the dialog's
  // task starts, which takes them by value.
  if (!context || !session) return runReactionDialog(nullptr, {});
  ReactionDetailLoader loader = load ? std::move(load) : rvd::freshLoader(session, messageId);
  return runReactionDialog(context, [session, emoji, loader] { return buildReactionDialog(session, emoji, loader); });
}

QCoro::Task<> showWhoReacted(Session* session, qint64 conversationId, QCborMap message, QWidget* parent) {
  Q_UNUSED(conversationId);
  co_await showMessageReactions(parent, session, JsonValues::number(message, QStringLiteral("id")));
}

}  // namespace message_reactions

}  // namespace kivo::features
