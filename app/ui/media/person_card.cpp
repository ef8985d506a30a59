#include "ui/media/person_card.h"

#include "core/api/api_client.h"
#include "core/api/error_text.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/chat_presence/chat_presence.h"
#include "core/i18n/text.h"
#include "core/people/person_cards.h"
#include "ui/kit/app_navigation.h"
#include "ui/media/avatar.h"
#include "ui/kit/controls.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/label.h"
#include "ui/kit/loading.h"
#include "ui/kit/overlay_layer.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <kivo/clock.h>

namespace kivo::ui {

namespace person_card {

QString chatPresenceLabel(const QString& presence) {
  if (presence.isEmpty()) return {};
  const QString key = QStringLiteral("chat.presence.") + presence;
  const QString translated = i18n::text(key);
  if (translated != key) return translated;
  return chat_presence::presenceLabel(presence);
}

}  // namespace person_card

namespace {

// A translation key with its arguments, translated when shown.
QString personCardKeyed(const QString& key, const QCborMap& arguments) {
  return key + QChar(0x1F) + QString::fromUtf8(json::encode(arguments));
}

QString personCardJoin(const QCborMap& record, const char* a, const char* b) {
  QStringList parts;
  for (const char* k : {a, b}) {
    const QString v = JsonValues::text(record, QString::fromLatin1(k));
    if (!v.isEmpty()) parts << v;
  }
  return parts.join(QStringLiteral(" · "));
}

// A skill: its text on a fully rounded fill.
class PersonCardSkillChip final : public QWidget {
 public:
  PersonCardSkillChip(const QString& text, const QColor& fill, const QColor& ink)
      : text_(text), fill_(fill), ink_(ink) {
    setObjectName(QStringLiteral("person-card-skill"));
    setFont(Theme::font(11));
    setAccessibleName(text);
  }
  QString text() const { return text_; }
  QSize sizeHint() const override {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text_) + 16, fm.height() + 8};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill_);
    const qreal r = std::min<qreal>(20, height() / 2.0);
    p.drawRoundedRect(QRectF(rect()), r, r);
    p.setPen(ink_);
    p.drawText(rect().adjusted(8, 4, -8, -4), Qt::AlignCenter, text_);
  }

 private:
  QString text_;
  QColor fill_, ink_;
};

}  // namespace

// ---- PersonCardAnchor -------------------------------------------------------

// (No QStringLiteral inside coroutines: GCC 12 cannot compile it.)
QCoro::Task<void> PersonCardAnchor::loadCard(QPointer<PersonCardAnchor> self, PersonCards* cards, qint64 userId,
                                             int generation) {
  const std::optional<QCborMap> record = co_await cards->load(userId);
  if (!self || self->generation_ != generation || !self->card_) co_return;
  self->person_ = record;
  self->loading_ = false;
  self->rebuildCard();
}

QCoro::Task<void> PersonCardAnchor::openConversation(QPointer<PersonCardAnchor> self, ApiClient* client, qint64 userId,
                                                     int generation) {
  const QString path = QString::fromLatin1("/api/v1/chat/conversations/direct");
  QCborMap body;
  body.insert(QString::fromLatin1("user_id"), userId);
  QCborMap reply;
  std::exception_ptr failure;
  try {
    reply = co_await client->request(path, QString::fromLatin1("POST"), body);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || self->generation_ != generation) co_return;
  if (!failure) {
    self->opening_ = false;
    self->closeCard();
    if (self->params_.onChat) self->params_.onChat(JsonValues::obj(reply, QString::fromLatin1("conversation")));
    co_return;
  }
  self->error_ = api::errorText(failure);
  self->opening_ = false;
  self->rebuildCard();
}

PersonCardAnchor::PersonCardAnchor(Params params, QWidget* parent, Clock* clock)
    : KitWidget(parent), clock_(clock ? clock : Clock::instance()) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  showTimer_ = clock_->createTimer(this);
  closeTimer_ = clock_->createTimer(this);
  connect(showTimer_, &Timer::timeout, this, &PersonCardAnchor::showCard);
  connect(closeTimer_, &Timer::timeout, this, [this] { closeCard(); });
  setParams(params);
  refreshEnvironment(true);
}

PersonCardAnchor::~PersonCardAnchor() {
  ++generation_;
  setEscapeHandler(false);
  for (const auto& c : scrollConnections_) disconnect(c);
  for (const auto& c : scopeConnections_) disconnect(c);
  if (card_) {
    if (auto* layer = OverlayLayer::of(card_)) layer->remove(card_);
    delete card_.data();
  }
}

void PersonCardAnchor::setParams(const Params& params) {
  const bool retarget = params.userId != params_.userId || params.session != params_.session;
  if (retarget && (open_ || card_)) {
    closeCard(true);
  }
  if (retarget) person_.reset();
  if (params_.child && params_.child != params.child) delete params_.child;
  params_ = params;
  applyChild();
  setCursor(active() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void PersonCardAnchor::applyChild() {
  if (child_ == params_.child) return;
  child_ = params_.child;
  if (child_) layout()->addWidget(child_);
}

void PersonCardAnchor::environmentChanged() {
  watchSurroundings();
  checkPageVisible();
}

void PersonCardAnchor::watchSurroundings() {
  // Listen to the nearest scrollable above: any scroll closes the card.
  QAbstractScrollArea* area = nullptr;
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if ((area = qobject_cast<QAbstractScrollArea*>(w))) break;
  if (area != scrollArea_) {
    for (const auto& c : scrollConnections_) disconnect(c);
    scrollConnections_.clear();
    scrollArea_ = area;
    if (area) {
      for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
        scrollConnections_ << connect(bar, &QScrollBar::valueChanged, this, [this] { closeCard(); });
    }
  }
  watchScopes();
}

void PersonCardAnchor::watchScopes() {
  for (const auto& c : scopeConnections_) disconnect(c);
  scopeConnections_ = app_navigation::watchPageVisibility(this, this, [this] { checkPageVisible(); });
}

void PersonCardAnchor::checkPageVisible() {
  if ((open_ || card_) && !app_navigation::appPageVisible(this)) closeCard(true);
}

void PersonCardAnchor::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  if (active() && desktopLayout()) peek();
  KitWidget::enterEvent(event);
}

void PersonCardAnchor::leaveEvent(QEvent* event) {
  hovered_ = false;
  if (active()) leave();
  KitWidget::leaveEvent(event);
}

void PersonCardAnchor::mousePressEvent(QMouseEvent* event) {
  if (!active() || event->button() != Qt::LeftButton) return KitWidget::mousePressEvent(event);
  pressed_ = true;
  event->accept();
}

void PersonCardAnchor::mouseReleaseEvent(QMouseEvent* event) {
  if (!active() || !pressed_ || event->button() != Qt::LeftButton) return KitWidget::mouseReleaseEvent(event);
  pressed_ = false;
  event->accept();
  if (!rect().contains(event->position().toPoint())) return;
  closeCard();
  const auto action = params_.onTap ? params_.onTap : params_.onProfile;
  if (action) action();
}

void PersonCardAnchor::moveEvent(QMoveEvent* event) {
  KitWidget::moveEvent(event);
  placeCard();
}

void PersonCardAnchor::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  placeCard();
}

void PersonCardAnchor::hideEvent(QHideEvent* event) {
  KitWidget::hideEvent(event);
  checkPageVisible();
}

void PersonCardAnchor::peek() {
  closeTimer_->stop();
  if (!card_ && !showTimer_->isActive()) showTimer_->start(kShowDelay);
}

void PersonCardAnchor::leave() {
  showTimer_->stop();
  closeTimer_->stop();
  closeTimer_->start(kCloseDelay);
}

void PersonCardAnchor::showCard() {
  if (!app_navigation::appPageVisible(this) || !active() || !params_.session || params_.session->isClosed()) return;
  // The anchor may have moved since it was made: look around again.
  watchSurroundings();
  const int generation = ++generation_;
  PersonCards& cards = params_.session->personCards();
  person_ = cards.peek(params_.userId);
  loading_ = !person_;
  error_.clear();
  open_ = true;
  showOverlay();
  setEscapeHandler(false);
  setEscapeHandler(true);
  rebuildCard();
  loadCard(QPointer<PersonCardAnchor>(this), &cards, params_.userId, generation);
}

void PersonCardAnchor::closeCard(bool force) {
  if (opening_ && !force) return;
  if (force) opening_ = false;
  open_ = false;
  ++generation_;
  showTimer_->stop();
  closeTimer_->stop();
  setEscapeHandler(false);
  hideOverlay();
}

void PersonCardAnchor::message() {
  if (opening_ || !params_.session) return;
  const int generation = generation_;
  opening_ = true;
  error_.clear();
  rebuildCard();
  openConversation(QPointer<PersonCardAnchor>(this), &params_.session->client(), params_.userId, generation);
}

void PersonCardAnchor::profile() {
  closeCard();
  if (params_.onProfile) params_.onProfile();
}

PersonCardView* PersonCardAnchor::card() const { return card_ && card_->isVisible() ? card_.data() : nullptr; }

void PersonCardAnchor::showOverlay() {
  if (card_) return;
  card_ = new PersonCardView(this);
  OverlayLayer* layer = OverlayLayer::of(this);
  OverlayLayer::EntryOptions options;
  options.opener = this;
  options.tapGroup = {this};
  options.onTapOutside = [self = QPointer<PersonCardAnchor>(this)] {
    if (self) self->closeCard();
  };
  layer->insert(card_, options);
  connect(layer, &OverlayLayer::windowResized, card_, [this] { placeCard(); });
}

void PersonCardAnchor::hideOverlay() {
  if (!card_) return;
  PersonCardView* card = card_;
  card_ = nullptr;
  if (auto* layer = OverlayLayer::of(this)) layer->remove(card);
  // The close may come from one of the card's own buttons.
  card->deleteLater();
}

void PersonCardAnchor::rebuildCard() {
  if (!card_) return;
  card_->rebuild();
  placeCard();
}

void PersonCardAnchor::placeCard() {
  if (!card_) return;
  QWidget* overlay = window();
  const int W = overlay->width();
  const int H = overlay->height();
  const QRect anchor(mapTo(overlay, QPoint(0, 0)), size());
  const int width = std::min(W - 16, 320);
  const int below = H - (anchor.y() + anchor.height()) - 14;
  const int above = anchor.y() - 14;
  const bool placeAbove = below < 300 && below < above;
  const int maxHeight = std::min(placeAbove ? above : below, 420);
  if (!open_ || maxHeight < 48 || anchor.y() + anchor.height() < 0 || anchor.y() > H || width <= 0) {
    card_->hide();
    return;
  }
  const int left = std::clamp(anchor.x(), 8, std::max(8, W - width - 8));
  const int height = std::min(card_->contentHeight(width), maxHeight);
  const int top = placeAbove ? anchor.y() - 6 - height : anchor.y() + anchor.height() + 6;
  card_->setGeometry(left, top, width, height);
  card_->show();
  card_->raise();
}

void PersonCardAnchor::setEscapeHandler(bool on) {
  if (on == escapeInstalled_) return;
  escapeInstalled_ = on;
  if (on)
    qApp->installEventFilter(this);
  else
    qApp->removeEventFilter(this);
}

bool PersonCardAnchor::escapeConcernsCard() const {
  // Escape belongs to the card only while the user deals with it: the
  // keyboard focus is in the card or on the anchor, or the pointer rests on
  // one of them. Elsewhere the key goes where it was going.
  if (QWidget* focus = QApplication::focusWidget()) {
    if (focus == this || isAncestorOf(focus)) return true;
    if (card_ && (focus == card_ || card_->isAncestorOf(focus))) return true;
  }
  return hovered_ || (card_ && card_->isHovered());
}

bool PersonCardAnchor::eventFilter(QObject* watched, QEvent* event) {
  if (escapeInstalled_ && card_ && card_->isVisible() &&
      (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && escapeConcernsCard()) {
      event->accept();
      if (event->type() == QEvent::KeyPress) closeCard();
      return true;
    }
  }
  return KitWidget::eventFilter(watched, event);
}

// ---- PersonCardView ---------------------------------------------------------

PersonCardView::PersonCardView(PersonCardAnchor* anchor) : anchor_(anchor) {
  setObjectName(QStringLiteral("person-hover-card-") + QString::number(anchor->params().userId));
  setAttribute(Qt::WA_Hover);
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setColor(QColor(0, 0, 0, int(0.18 * 255)));
  shadow->setBlurRadius(16);
  shadow->setOffset(0, 4);
  setGraphicsEffect(shadow);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(1, 1, 1, 1);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  outer->addWidget(scroll);
  scroll_ = scroll;
  refreshEnvironment(true);
}

void PersonCardView::environmentChanged() { update(); }

void PersonCardView::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  anchor_->closeTimer_->stop();
  KitWidget::enterEvent(event);
}

void PersonCardView::leaveEvent(QEvent* event) {
  hovered_ = false;
  anchor_->leave();
  KitWidget::leaveEvent(event);
}

void PersonCardView::paintEvent(QPaintEvent*) {
  const ColorScheme& scheme = theme().scheme;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor border = scheme.outlineVariant.isValid() ? scheme.outlineVariant : scheme.onBackground;
  p.setPen(QPen(border, 1));
  p.setBrush(scheme.surface);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

int PersonCardView::contentHeight(int width) const {
  if (!body_) return 48;
  QLayout* l = body_->layout();
  const int inner = width - 2;
  const int h = l->hasHeightForWidth() ? l->totalHeightForWidth(inner) : l->totalSizeHint().height();
  return h + 2;
}

QStringList PersonCardView::texts() const {
  QStringList out;
  if (!body_) return out;
  for (auto* label : body_->findChildren<Label*>()) out << label->fullText();
  return out;
}

QStringList PersonCardView::skills() const {
  QStringList out;
  if (!body_) return out;
  for (QWidget* chip : body_->findChildren<QWidget*>(QStringLiteral("person-card-skill")))
    out << static_cast<PersonCardSkillChip*>(chip)->text();
  return out;
}

void PersonCardView::rebuild() {
  auto* scroll = static_cast<QScrollArea*>(scroll_);
  if (QWidget* old = scroll->takeWidget()) old->deleteLater();
  message_ = profile_ = retry_ = nullptr;
  busy_ = nullptr;
  body_ = new QWidget;
  body_->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(0);
  const Theme& t = theme();
  const ColorScheme& scheme = t.scheme;
  const QColor secondary = scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface;
  auto text = [&](const QString& s, qreal size, int weight, const QColor& colour) {
    auto* l = new Label(s);
    l->setWordWrap(true);
    l->setTextStyle(TextStyle{size, weight, 0, {}}, colour);
    return l;
  };

  if (anchor_->loading_) {
    busy_ = new KivoBusyBar(nullptr, anchor_->clock_);
    column->addWidget(busy_);
  } else if (!anchor_->person_) {
    column->addWidget(text(i18n::text(QStringLiteral("personCard.unavailable")), 14, 400, scheme.onSurface));
    column->addSpacing(8);
    retry_ = new KitButton(QStringLiteral("chat.people.tryAgain"), KitButton::Variant::Text);
    connect(retry_, &QAbstractButton::clicked, anchor_, &PersonCardAnchor::showCard);
    column->addWidget(retry_, 0, Qt::AlignLeft);
  } else {
    const QCborMap& person = *anchor_->person_;
    const QString title = personCardJoin(person, "position", "rank");
    const QString unit = personCardJoin(person, "reporting_unit", "business_unit");
    const QString headline = JsonValues::text(person, QStringLiteral("headline"));
    const QString presence = JsonValues::text(person, QStringLiteral("presence"));

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    AvatarLook avatarLook;
    avatarLook.name = JsonValues::text(person, QStringLiteral("name"));
    avatarLook.avatarUrl = JsonValues::text(JsonValues::obj(person, QStringLiteral("avatar")), QStringLiteral("avatar_url"));
    avatarLook.presence = presence;
    avatarLook.birthday = JsonValues::flag(person, QStringLiteral("is_birthday"));
    avatarLook.size = 44;
    auto* avatar = new KivoAvatar(avatarLook);
    row->addWidget(avatar, 0, Qt::AlignTop);
    auto* facts = new QVBoxLayout;
    facts->setSpacing(2);
    facts->addWidget(text(avatarLook.name, 15, 600, scheme.onSurface));
    if (!headline.isEmpty())
      facts->addWidget(text(headline, 12, 400, secondary));
    else if (!title.isEmpty())
      facts->addWidget(text(title, 12, 400, secondary));
    if (!unit.isEmpty()) facts->addWidget(text(unit, 12, 400, secondary));
    if (!presence.isEmpty()) facts->addWidget(text(person_card::chatPresenceLabel(presence), 11, 400, secondary));
    row->addLayout(facts, 1);
    column->addLayout(row);

    if (!headline.isEmpty() && !title.isEmpty()) {
      column->addSpacing(8);
      column->addWidget(text(title, 12, 400, secondary));
    }
    const QCborMap manager = JsonValues::obj(person, QStringLiteral("manager"));
    if (!manager.isEmpty()) {
      column->addSpacing(8);
      column->addWidget(text(i18n::text(personCardKeyed(QStringLiteral("personCard.reportsTo"),
                                                        {{QStringLiteral("name"), JsonValues::text(manager, QStringLiteral("name"))}})),
                             12, 400, secondary));
    }
    const QCborValue skills = person.value(QStringLiteral("skills"));
    if (skills.isArray() && !skills.toArray().isEmpty()) {
      column->addSpacing(12);
      auto* chips = new QWidget;
      auto* flow = new FlowLayout(chips, 6, 6);
      const QColor fill = scheme.surfaceContainerHighest.isValid() ? scheme.surfaceContainerHighest : scheme.surface;
      const QCborArray list = skills.toArray();
      for (qsizetype i = 0; i < list.size() && i < 6; ++i)
        flow->addWidget(new PersonCardSkillChip(JsonValues::textOf(list.at(i)), fill, scheme.onSurface));
      column->addWidget(chips);
    }
    if (!anchor_->error_.isEmpty()) {
      column->addSpacing(8);
      column->addWidget(text(i18n::text(anchor_->error_), 12, 400, scheme.error));
    }
    column->addSpacing(12);
    auto* actions = new QWidget;
    auto* actionFlow = new FlowLayout(actions, 8, 8);
    const PersonCardSession* session = anchor_->params_.session;
    const bool self = JsonValues::flag(person, QStringLiteral("is_self")) ||
                      (session && session->signedInUserId() == anchor_->params_.userId);
    if (!self) {
      message_ = new KitButton({KitButton::Variant::Filled,
                                anchor_->opening_ ? QStringLiteral("personCard.opening") : QStringLiteral("chat.message"),
                                {}, QStringLiteral("chat"), false});
      message_->setEnabled(!anchor_->opening_);
      connect(message_, &QAbstractButton::clicked, anchor_, &PersonCardAnchor::message);
      actionFlow->addWidget(message_);
    }
    profile_ = new KitButton(QStringLiteral("personCard.viewProfile"), KitButton::Variant::Text);
    profile_->setEnabled(!anchor_->opening_);
    connect(profile_, &QAbstractButton::clicked, anchor_, &PersonCardAnchor::profile);
    actionFlow->addWidget(profile_);
    column->addWidget(actions);
  }
  column->addStretch();
  scroll->setWidget(body_);
  body_->setAutoFillBackground(false);  // the card paints its own surface
  body_->show();
}

}  // namespace kivo::ui
