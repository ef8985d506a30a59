#include "ui/calls/call_overlay.h"

#include "core/api/json_values.h"
#include "core/calls/call_controller.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/session/session.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/notices.h"
#include "ui/media/avatar.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

namespace kivo::ui {

namespace call_overlay_detail {

// A card of the overlay: a rounded surface with a thin outline.
class CallOverlayCard : public KitWidget {
 public:
  explicit CallOverlayCard(int radius, QWidget* parent = nullptr) : KitWidget(parent), radius_(radius) {
    setAttribute(Qt::WA_StyledBackground, false);
    refreshEnvironment(true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& c = theme().scheme;
    p.setPen(QPen(c.outlineVariant, 1));
    p.setBrush(c.surfaceContainerHigh);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
  }

 private:
  int radius_;
};

// Texts a press on which runs `onPress` (the minimised card's peer and status).
class PressableTexts : public QWidget {
 public:
  std::function<void()> onPress;
  using QWidget::QWidget;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onPress) onPress();
  }
};

Label* textLabel(const QString& text, qreal size, int weight, const QColor& color = {}) {
  auto* label = new Label(text);
  label->setTextStyle(TextStyle{size, weight, 0, {}}, color);
  return label;
}

QString callBrand(const CallController* controller) {
  const Session* session = controller ? controller->session() : nullptr;
  const QString brand = session ? session->brand() : QString();
  return brand.isEmpty() ? QStringLiteral("Kivo") : brand;
}

// The call's other side as the active call names it.
QString peerName(const QCborMap& call) {
  QString peer = JsonValues::text(call, QStringLiteral("peer"));
  if (peer.isEmpty()) peer = CallOverlay::callName(call, QStringLiteral("calls.untitled"));
  return peer;
}

}  // namespace call_overlay_detail

using namespace call_overlay_detail;

CallOverlay::CallOverlay(QWidget* parent) : KitWidget(parent) {
  setObjectName(QStringLiteral("call-overlay"));
  hide();
  if (parentWidget()) {
    parent_ = parentWidget();
    parent_->installEventFilter(this);
  }
  refreshEnvironment(true);
}

CallOverlay::~CallOverlay() = default;

CallController* CallOverlay::controller() const { return controller_.data(); }

QString CallOverlay::callName(const QCborMap& call, const QString& fallbackKey) {
  QString name = JsonValues::text(call, QStringLiteral("title"));
  if (name.isEmpty()) name = JsonValues::text(JsonValues::obj(call, QStringLiteral("from")), QStringLiteral("name"));
  if (name.isEmpty()) name = i18n::text(fallbackKey);
  return name;
}

CallOverlay::Form CallOverlay::formFor(const CallController* c) {
  if (!c) return Form::Nothing;
  if (c->activeCall()) return c->minimized() ? Form::Minimized : Form::CallView;
  if (c->incomingCall() || !c->error().isEmpty()) return Form::Card;
  if (!c->outcome().isEmpty()) return Form::Outcome;
  return Form::Nothing;
}

void CallOverlay::setController(CallController* controller) {
  if (controller_ == controller) return;
  if (controller_) disconnect(controller_, nullptr, this, nullptr);
  controller_ = controller;
  if (controller_) {
    connect(controller_, &CallController::changed, this, &CallOverlay::rebuild);
    connect(controller_, &QObject::destroyed, this, &CallOverlay::rebuild);
  }
  rebuild();
}

void CallOverlay::environmentChanged() {
  // Sizes follow the layout class: build the form again.
  if (content_) rebuild();
  else update();
}

bool CallOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent_ && event->type() == QEvent::Resize) place();
  return KitWidget::eventFilter(watched, event);
}

void CallOverlay::rebuild() {
  form_ = formFor(controller_);
  // The old form may be running the handler of its own button: it goes
  // after that handler returned.
  if (content_) {
    content_->hide();
    content_->deleteLater();
    content_ = nullptr;
  }
  switch (form_) {
    case Form::Nothing:
      break;
    case Form::Outcome:
      content_ = buildOutcome();
      break;
    case Form::Card:
      content_ = buildCard();
      break;
    case Form::CallView:
      content_ = buildCallView();
      break;
    case Form::Minimized:
      content_ = buildMinimized();
      break;
  }
  if (content_) {
    content_->setParent(this);
    content_->show();
  }
  setVisible(form_ != Form::Nothing);
  place();
  update();
}

void CallOverlay::place() {
  if (!parent_ || !content_) return;
  const QRect area = parent_->rect();
  if (form_ == Form::Outcome || form_ == Form::Minimized) {
    // Only the card takes presses; the app around it stays usable.
    const int width = form_ == Form::Minimized ? (desktopLayout() ? 300 : 270) : 0;
    QSize size = content_->sizeHint();
    if (width > 0) size.setWidth(width);
    size.setWidth(std::min(size.width(), std::max(0, area.width() - 32)));
    if (content_->hasHeightForWidth()) size.setHeight(content_->heightForWidth(size.width()));
    const QRect card(area.right() + 1 - 16 - size.width(), area.bottom() + 1 - 88 - size.height(), size.width(),
                     size.height());
    setGeometry(card.intersected(area));
    content_->setGeometry(rect());
    return;
  }
  setGeometry(area);
  if (form_ == Form::Card) {
    const int width = std::min(420, std::max(0, area.width() - 32));
    const int height = content_->hasHeightForWidth() ? content_->heightForWidth(width) : content_->sizeHint().height();
    content_->setGeometry(QRect((area.width() - width) / 2, std::max(16, (area.height() - height) / 2), width,
                                std::min(height, area.height() - 32)));
  } else {
    content_->setGeometry(rect());
  }
}

void CallOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (form_ == Form::Card) p.fillRect(rect(), QColor(0, 0, 0, qRound(0.38 * 255)));
  else if (form_ == Form::CallView) p.fillRect(rect(), theme().scheme.surface);
}

QWidget* CallOverlay::buildOutcome() {
  auto* card = new CallOverlayCard(8);
  card->setObjectName(QStringLiteral("call-outcome"));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(14, 8, 6, 8);
  row->setSpacing(10);
  row->addWidget(new IconView(QStringLiteral("call_end"), 18, QColor::fromRgba(kAccent)));
  auto* text = textLabel(i18n::text(controller_->outcome()), 13, 500);
  text->setObjectName(QStringLiteral("call-outcome-text"));
  row->addWidget(text, 1);
  auto* close = new KitIconButton({QStringLiteral("close"), QStringLiteral("calls.dismiss")});
  close->setObjectName(QStringLiteral("call-outcome-dismiss"));
  const QPointer<CallController> c = controller_;
  connect(close, &KitIconButton::clicked, this, [c] {
    if (c) c->dismissOutcome();
  });
  row->addWidget(close);
  return card;
}

QWidget* CallOverlay::buildCard() {
  const QPointer<CallController> c = controller_;
  auto* card = new CallOverlayCard(12);
  card->setObjectName(QStringLiteral("call-card"));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(14);
  const std::optional<QCborMap> ringing = controller_->incomingCall();
  if (ringing) {
    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    AvatarLook look;
    look.name = callName(*ringing, QStringLiteral("calls.untitled"));
    look.avatarUrl = JsonValues::text(*ringing, QStringLiteral("avatar_url"));
    look.size = 44;
    auto* avatar = new KivoAvatar(look);
    avatar->setObjectName(QStringLiteral("call-card-avatar"));
    head->addWidget(avatar, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = textLabel(callName(*ringing, QStringLiteral("calls.incoming")), 17, 600);
    title->setObjectName(QStringLiteral("call-card-title"));
    title->setMaxLines(2);
    texts->addWidget(title);
    const bool video = JsonValues::text(*ringing, QStringLiteral("kind")) == QLatin1String("video") ||
                       JsonValues::text(*ringing, QStringLiteral("type")) == QLatin1String("video");
    auto* from = textLabel(Translations::current()(video ? QStringLiteral("calls.incomingVideoFrom")
                                                         : QStringLiteral("calls.incomingVoiceFrom"),
                                                   QCborMap{{QStringLiteral("workspace"), callBrand(controller_)}}),
                           13, 400, theme().scheme.onSurfaceVariant);
    from->setObjectName(QStringLiteral("call-card-subtitle"));
    from->setMaxLines(2);
    texts->addWidget(from);
    head->addLayout(texts, 1);
    column->addLayout(head);
  }
  if (!controller_->error().isEmpty()) {
    Notice::Params notice;
    notice.message = i18n::text(controller_->error());
    notice.tone = NoticeTone::warning;
    notice.margin = QMargins();
    auto* error = new Notice(notice);
    error->setObjectName(QStringLiteral("call-card-error"));
    column->addWidget(error);
  }
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  const bool busy = controller_->busy();
  if (ringing) {
    KitButton::Params decline;
    decline.variant = KitButton::Variant::Outlined;
    decline.labelKey = QStringLiteral("calls.decline");
    decline.icon = QStringLiteral("call_end");
    auto* declineButton = new KitButton(decline);
    declineButton->setObjectName(QStringLiteral("call-decline"));
    KitButton::Params accept;
    accept.variant = KitButton::Variant::Filled;
    accept.labelKey = busy ? QStringLiteral("calls.connecting") : QStringLiteral("calls.accept");
    accept.icon = QStringLiteral("call");
    auto* acceptButton = new KitButton(accept);
    acceptButton->setObjectName(QStringLiteral("call-accept"));
    for (KitButton* button : {declineButton, acceptButton}) {
      button->setEnabled(!busy);
      button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      buttons->addWidget(button, 1);
    }
    connect(declineButton, &KitButton::clicked, this, [c] {
      if (c && !c->busy()) c->leave();
    });
    connect(acceptButton, &KitButton::clicked, this, [c] {
      if (c && !c->busy()) c->answer();
    });
  } else {
    auto* ok = new KitButton(QStringLiteral("calls.ok"), KitButton::Variant::Filled);
    ok->setObjectName(QStringLiteral("call-ok"));
    ok->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(ok, &KitButton::clicked, this, [c] {
      if (c) c->dismissError();
    });
    buttons->addWidget(ok, 1);
  }
  column->addLayout(buttons);
  return card;
}

QWidget* CallOverlay::buildCallView() {
  const QPointer<CallController> c = controller_;
  const QCborMap call = controller_->activeCall().value_or(QCborMap());
  const QString peer = peerName(call);
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("call-view"));
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QWidget;
  auto* bar = new QHBoxLayout(header);
  bar->setContentsMargins(16, 10, 10, 10);
  bar->setSpacing(10);
  AvatarLook small;
  small.name = peer;
  small.avatarUrl = JsonValues::text(call, QStringLiteral("peer_avatar"));
  small.size = 32;
  bar->addWidget(new KivoAvatar(small));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  auto* name = textLabel(peer, 15, 600);
  name->setElideMode(Qt::ElideRight);
  name->setObjectName(QStringLiteral("call-view-peer"));
  texts->addWidget(name);
  const Session* session = controller_->session();
  QString status = i18n::text(QStringLiteral("calls.inCall")) + QStringLiteral(" · ") + callBrand(controller_);
  if (session) {
    const QString user = JsonValues::text(session->user(), QStringLiteral("name"));
    if (!user.isEmpty()) status += QStringLiteral(" · ") + user;
  }
  auto* statusLine = textLabel(status, 11, 400, theme().scheme.onSurfaceVariant);
  statusLine->setElideMode(Qt::ElideRight);
  statusLine->setObjectName(QStringLiteral("call-view-status"));
  texts->addWidget(statusLine);
  bar->addLayout(texts, 1);
  auto* minimize = new KitIconButton({QStringLiteral("minimize"), QStringLiteral("calls.minimize")});
  minimize->setObjectName(QStringLiteral("call-minimize"));
  connect(minimize, &KitIconButton::clicked, this, [c] {
    if (c) c->minimize(true);
  });
  bar->addWidget(minimize);
  column->addWidget(header);
  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::HLine);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(theme().scheme.outlineVariant.name()));
  column->addWidget(divider);
  if (!controller_->error().isEmpty()) {
    Notice::Params notice;
    notice.message = i18n::text(controller_->error());
    notice.margin = QMargins(16, 12, 16, 0);
    auto* error = new Notice(notice);
    error->setObjectName(QStringLiteral("call-view-error"));
    column->addWidget(error);
  }

  // The stage: no media here, so the other side's picture and name.
  auto* stage = new QVBoxLayout;
  stage->setSpacing(16);
  stage->addStretch(1);
  AvatarLook big = small;
  big.size = 64;
  auto* avatar = new KivoAvatar(big);
  stage->addWidget(avatar, 0, Qt::AlignHCenter);
  auto* stageName = textLabel(peer, 17, 600);
  stageName->setAlignment(Qt::AlignHCenter);
  stage->addWidget(stageName, 0, Qt::AlignHCenter);
  stage->addStretch(1);
  column->addLayout(stage, 1);

  auto* controls = new QHBoxLayout;
  controls->setContentsMargins(16, 12, 16, 20);
  controls->addStretch(1);
  KitButton::Params leave;
  leave.variant = KitButton::Variant::Filled;
  leave.labelKey = QStringLiteral("calls.leave");
  leave.icon = QStringLiteral("call_end");
  leave.destructive = true;
  auto* leaveButton = new KitButton(leave);
  leaveButton->setObjectName(QStringLiteral("call-leave"));
  leaveButton->setEnabled(!controller_->busy());
  connect(leaveButton, &KitButton::clicked, this, [c] {
    if (c && !c->busy()) c->leave();
  });
  controls->addWidget(leaveButton);
  controls->addStretch(1);
  column->addLayout(controls);
  return view;
}

QWidget* CallOverlay::buildMinimized() {
  const QPointer<CallController> c = controller_;
  const QCborMap call = controller_->activeCall().value_or(QCborMap());
  auto* card = new CallOverlayCard(6);
  card->setObjectName(QStringLiteral("call-minimized"));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(12, 8, 6, 8);
  row->setSpacing(10);
  row->addWidget(new IconView(QStringLiteral("call"), 18, QColor::fromRgba(kAccent)));
  auto* texts = new PressableTexts;
  texts->setObjectName(QStringLiteral("call-minimized-texts"));
  texts->setCursor(Qt::PointingHandCursor);
  texts->onPress = [c] {
    if (c) c->minimize(false);
  };
  auto* column = new QVBoxLayout(texts);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* peer = textLabel(peerName(call), 12, 600);
  peer->setElideMode(Qt::ElideRight);
  peer->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(peer);
  auto* status = textLabel(i18n::text(QStringLiteral("calls.inCall")), 11, 400, theme().scheme.onSurfaceVariant);
  status->setElideMode(Qt::ElideRight);
  status->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(status);
  row->addWidget(texts, 1);
  auto* restore = new KitIconButton({QStringLiteral("open_in_full"), QStringLiteral("calls.restore")});
  restore->setObjectName(QStringLiteral("call-restore"));
  connect(restore, &KitIconButton::clicked, this, [c] {
    if (c) c->minimize(false);
  });
  row->addWidget(restore);
  auto* leave = new KitIconButton({QStringLiteral("call_end"), QStringLiteral("calls.leave"), theme().scheme.error});
  leave->setObjectName(QStringLiteral("call-minimized-leave"));
  leave->setEnabled(!controller_->busy());
  connect(leave, &KitIconButton::clicked, this, [c] {
    if (c && !c->busy()) c->leave();
  });
  row->addWidget(leave);
  return card;
}

}  // namespace kivo::ui
