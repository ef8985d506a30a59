#include "features/chat/chat_hover_card.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEnterEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <QResizeEvent>

#include "ui/kit/app_navigation.h"
#include "ui/kit/controls.h"
#include "ui/kit/divider.h"
#include "ui/kit/table_lazy.h"
#include "ui/kit/label.h"
#include "ui/media/avatar.h"
#include "ui/shell/module_registry.h"
#include "ui/theme/icons.h"
#include "ui/kit/overlay_layer.h"
#include "ui/theme/theme.h"
#include "core/i18n/text.h"

namespace kivo::features {

namespace chat_hover_card_detail {
// The outline's width around the content.
constexpr int kInset = 1;

int askedHeight(const QWidget* widget, int width) { return widget ? ui::lazyItemHeight(widget, width) : 0; }
}  // namespace chat_hover_card_detail

// ---- ChatHoverCard

ChatHoverCard::ChatHoverCard(const QString& key, QWidget* content, QWidget* parent)
    : KitWidget(parent), content_(content) {
  setObjectName(key);
  setAttribute(Qt::WA_Hover);
  auto* shadow = new QGraphicsDropShadowEffect(this);
  // Elevation 8: a soft shadow a little below the card.
  shadow->setColor(QColor(0, 0, 0, 56));
  shadow->setBlurRadius(24);
  shadow->setOffset(0, 6);
  setGraphicsEffect(shadow);
  auto* layout = new QVBoxLayout(this);
  const int inset = chat_hover_card_detail::kInset;
  layout->setContentsMargins(inset, inset, inset, inset);
  layout->setSpacing(0);
  if (content_) layout->addWidget(content_);
  refreshEnvironment(true);
}

int ChatHoverCard::contentHeight(int width) const {
  const int inset = chat_hover_card_detail::kInset;
  return chat_hover_card_detail::askedHeight(content_, width - 2 * inset) + 2 * inset;
}

void ChatHoverCard::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  KitWidget::enterEvent(event);
  Q_EMIT entered();
}

void ChatHoverCard::leaveEvent(QEvent* event) {
  hovered_ = false;
  KitWidget::leaveEvent(event);
  Q_EMIT left();
}

void ChatHoverCard::paintEvent(QPaintEvent*) {
  const ui::Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(t.scheme.outlineVariant, 1));
  p.setBrush(t.scheme.surface);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

// ---- ChatHoverCardHost

ChatHoverCardHost::ChatHoverCardHost(QWidget* anchor, Params params, Clock* clock)
    : QObject(anchor), anchor_(anchor), params_(std::move(params)) {
  chat::HoverCardTimers::Hooks hooks;
  hooks.mayOpen = [this] { return mayOpen(); };
  hooks.opened = [this] {
    watchSurroundings();
    showOverlay();
    // Registered once, however often the card opens.
    setEscapeHandler(false);
    setEscapeHandler(true);
  };
  hooks.closed = [this] {
    setEscapeHandler(false);
    hideOverlay();
  };
  timers_ = new chat::HoverCardTimers(std::move(hooks), clock, this);
  if (anchor_) {
    anchor_->setAttribute(Qt::WA_Hover);
    anchor_->installEventFilter(this);
  }
  watchSurroundings();
}

ChatHoverCardHost::~ChatHoverCardHost() {
  setEscapeHandler(false);
  for (const auto& c : scrollConnections_) disconnect(c);
  for (const auto& c : pageConnections_) disconnect(c);
  if (card_) {
    if (auto* layer = ui::OverlayLayer::of(card_)) layer->remove(card_);
    delete card_.data();
  }
}

void ChatHoverCardHost::enter() { timers_->enter(); }
void ChatHoverCardHost::leave() { timers_->leave(); }
void ChatHoverCardHost::open() { timers_->open(); }
void ChatHoverCardHost::close() { timers_->close(); }

bool ChatHoverCardHost::cardDrawn() const { return card_ && card_->isVisible(); }

bool ChatHoverCardHost::mayOpen() const {
  if (!anchor_ || !anchor_->isVisible() || !ui::app_navigation::appPageVisible(anchor_)) return false;
  return !params_.mayOpen || params_.mayOpen();
}

void ChatHoverCardHost::rebuild() {
  if (!card_) return;
  hideOverlay();
  showOverlay();
}

void ChatHoverCardHost::showOverlay() {
  if (card_ || !anchor_ || !params_.build) return;
  card_ = new ChatHoverCard(params_.key, params_.build());
  ui::OverlayLayer* layer = ui::OverlayLayer::of(anchor_);
  ui::OverlayLayer::EntryOptions options;
  options.opener = anchor_;
  options.tapGroup = {anchor_};
  options.onTapOutside = [self = QPointer<ChatHoverCardHost>(this)] {
    if (self) self->close();
  };
  layer->insert(card_, options);
  connect(layer, &ui::OverlayLayer::windowResized, card_, [this] { place(); });
  connect(card_, &ChatHoverCard::entered, this, [this] { timers_->keep(); });
  connect(card_, &ChatHoverCard::left, this, [this] { timers_->leave(); });
  // The content changes its height as it loads: place the card again.
  card_->installEventFilter(this);
  place();
}

void ChatHoverCardHost::hideOverlay() {
  if (!card_) return;
  ChatHoverCard* card = card_;
  card_ = nullptr;
  if (auto* layer = ui::OverlayLayer::of(card)) layer->remove(card);
  card->hide();
  // The close may come from a control inside the card.
  card->deleteLater();
}

void ChatHoverCardHost::place() {
  if (!card_ || !anchor_) return;
  QWidget* overlay = anchor_->window();
  const QRect anchorRect(anchor_->mapTo(overlay, QPoint(0, 0)), anchor_->size());
  const chat::HoverCardPlacement at =
      chat::placeHoverCard(anchorRect, overlay->size(), params_.align, params_.minHeight);
  if (!at.drawn) {
    // Stays open (Escape, a tap outside or leaving still close it) but
    // takes no room until there is some.
    card_->hide();
    return;
  }
  card_->setGeometry(at.rect(card_->contentHeight(at.width)));
  card_->show();
  card_->raise();
}

void ChatHoverCardHost::setEscapeHandler(bool on) {
  if (on == escapeInstalled_) return;
  escapeInstalled_ = on;
  if (on)
    qApp->installEventFilter(this);
  else
    qApp->removeEventFilter(this);
}

void ChatHoverCardHost::watchSurroundings() {
  QAbstractScrollArea* area = nullptr;
  for (QWidget* w = anchor_ ? anchor_->parentWidget() : nullptr; w; w = w->parentWidget())
    if ((area = qobject_cast<QAbstractScrollArea*>(w))) break;
  if (area != scrollArea_) {
    for (const auto& c : scrollConnections_) disconnect(c);
    scrollConnections_.clear();
    scrollArea_ = area;
    if (area)
      for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
        scrollConnections_ << connect(bar, &QScrollBar::valueChanged, this, [this] {
          if (isOpen()) close();
        });
  }
  for (const auto& c : pageConnections_) disconnect(c);
  pageConnections_.clear();
  if (anchor_) pageConnections_ = ui::app_navigation::watchPageVisibility(anchor_, this, [this] { checkPageVisible(); });
}

void ChatHoverCardHost::checkPageVisible() {
  if ((isOpen() || card_) && (!anchor_ || !ui::app_navigation::appPageVisible(anchor_))) close();
}

bool ChatHoverCardHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == card_) {
    if (event->type() == QEvent::LayoutRequest)
      QMetaObject::invokeMethod(this, [self = QPointer<ChatHoverCardHost>(this)] {
        if (self) self->place();
      }, Qt::QueuedConnection);
    return false;
  }
  if (watched == anchor_) {
    switch (event->type()) {
      case QEvent::Enter:
        enter();
        break;
      case QEvent::Leave:
        leave();
        break;
      case QEvent::Move:
      case QEvent::Resize:
        place();
        break;
      case QEvent::Hide:
        checkPageVisible();
        if (isOpen()) close();
        break;
      case QEvent::ParentChange:
        watchSurroundings();
        break;
      default:
        break;
    }
    return false;
  }
  if (escapeInstalled_ && isOpen() &&
      (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      event->accept();
      if (event->type() == QEvent::KeyPress) close();
      return true;
    }
  }
  return false;
}

// ---- ChatDialogFrame

ChatDialogFrame::ChatDialogFrame(QWidget* content, int width, int maxHeight, QWidget* parent)
    : KitWidget(parent), content_(content), width_(width), maxHeight_(maxHeight) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (content_) layout->addWidget(content_);
  refreshEnvironment(true);
}

int ChatDialogFrame::maxHeight() const {
  const QWidget* w = window();
  const int room = w && w != this ? w->height() - 80 : maxHeight_;
  return std::max(0, std::min(room, maxHeight_));
}

int ChatDialogFrame::heightForWidth(int width) const {
  return std::min(chat_hover_card_detail::askedHeight(content_, width), maxHeight());
}

QSize ChatDialogFrame::sizeHint() const { return {width_, heightForWidth(width_)}; }

void ChatDialogFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(theme().scheme.surface);
  p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}

void ChatDialogFrame::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
  setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

// ---- Shared parts of the cards and dialogs

namespace chat_cards {

QWidget* header(const QString& titleKey, const QString& summaryText, const QString& closeTooltipKey,
                const QString& closeName, std::function<void()> onClose, ui::Label** summary,
                ui::KitIconButton** close) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* top = new QWidget;
  auto* row = new QHBoxLayout(top);
  row->setContentsMargins(16, 12, 8, 10);
  row->setSpacing(8);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  const ui::Theme& t = ui::Theme::of(box);
  auto* title = new ui::Label(i18n::text(titleKey));
  title->setObjectName(QStringLiteral("card-title"));
  ui::TextStyle titleStyle = t.text.titleMedium;
  titleStyle.weight = 600;
  title->setTextStyle(titleStyle);
  title->setWordWrap(true);
  texts->addWidget(title);
  if (!summaryText.isNull()) {
    auto* line = new ui::Label(summaryText);
    line->setObjectName(QStringLiteral("card-summary"));
    line->setTextStyle(t.text.bodySmall, t.scheme.onSurfaceVariant);
    line->setWordWrap(true);
    texts->addWidget(line);
    if (summary) *summary = line;
  }
  row->addLayout(texts, 1);
  ui::KitIconButton::Params closeParams;
  closeParams.icon = QStringLiteral("close");
  closeParams.tooltipKey = closeTooltipKey;
  auto* button = new ui::KitIconButton(closeParams);
  button->setObjectName(closeName);
  QObject::connect(button, &QAbstractButton::clicked, button, [onClose] {
    if (onClose) onClose();
  });
  row->addWidget(button, 0, Qt::AlignTop);
  if (close) *close = button;
  column->addWidget(top);
  column->addWidget(new ui::KitDivider);
  return box;
}

namespace {
// One person of a list, laid out by hand: the lists size and measure rows
// themselves (often before showing them), and the row must hold its parts
// inside whatever width it gets.
class PersonRowWidget final : public QWidget {
 public:
  static constexpr int kSide = 16;
  static constexpr int kGap = 12;
  static constexpr int kAvatar = 32;
  static constexpr int kPad = 6;

  PersonRowWidget(QWidget* lead, ui::Label* name, QWidget* trailing)
      : lead_(lead), name_(name), trailing_(trailing) {
    for (QWidget* w : {lead_, static_cast<QWidget*>(name_), trailing_})
      if (w) w->setParent(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    const int nameH = name_->heightForWidth(nameWidth(width));
    const int trailH = trailing_ ? trailing_->sizeHint().height() : 0;
    return std::max({kAvatar, nameH, trailH}) + 2 * kPad;
  }
  QSize sizeHint() const override { return {320, heightForWidth(320)}; }
  QSize minimumSizeHint() const override { return {2 * kSide + kAvatar, kAvatar + 2 * kPad}; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    const int h = height();
    if (lead_) lead_->setGeometry(kSide, (h - kAvatar) / 2, kAvatar, kAvatar);
    const int nameW = nameWidth(width());
    const int nameH = std::min(name_->heightForWidth(nameW), h);
    name_->setGeometry(kSide + kAvatar + kGap, (h - nameH) / 2, nameW, nameH);
    if (trailing_) {
      const QSize hint(trailing_->minimumWidth() > 0 ? trailing_->minimumWidth() : trailing_->sizeHint().width(),
                       trailing_->sizeHint().height());
      trailing_->setGeometry(width() - kSide - hint.width(), (h - hint.height()) / 2, hint.width(), hint.height());
    }
  }

 private:
  int trailingWidth() const {
    if (!trailing_) return 0;
    return (trailing_->minimumWidth() > 0 ? trailing_->minimumWidth() : trailing_->sizeHint().width()) + kGap;
  }
  int nameWidth(int width) const { return std::max(1, width - 2 * kSide - kAvatar - kGap - trailingWidth()); }

  QWidget* lead_;
  ui::Label* name_;
  QWidget* trailing_;
};
}  // namespace

QWidget* personRow(Session* session, qint64 userId, const QString& name, const QString& avatarUrl, QWidget* trailing) {
  ui::AvatarLook look;
  look.name = name;
  look.avatarUrl = avatarUrl;
  look.size = 32;
  auto* avatar = new ui::KivoAvatar(look);
  ui::ModuleContext link;
  link.session = session;
  if (userId >= 1) link.id = userId;
  link.child = avatar;
  QWidget* lead = ui::ModuleRegistry::instance().create(QStringLiteral("PersonLink"), link);
  auto* label = new ui::Label(name);
  label->setObjectName(QStringLiteral("person-name"));
  label->setWordWrap(true);
  label->setMaxLines(2);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  auto* row = new PersonRowWidget(lead, label, trailing);
  label->setTextStyle(ui::Theme::of(row).text.bodyMedium);
  row->setObjectName(QStringLiteral("person-row-") + QString::number(userId));
  return row;
}

QWidget* listHeading(const QString& text) {
  auto* label = new ui::Label(text);
  label->setObjectName(QStringLiteral("list-heading"));
  const ui::Theme& t = ui::Theme::of(label);
  ui::TextStyle style = t.text.labelSmall;
  style.weight = 600;
  label->setTextStyle(style, t.scheme.onSurfaceVariant);
  label->setContentsMargins(16, 10, 16, 4);
  return label;
}

int heightAt(const QWidget* widget, int width) { return chat_hover_card_detail::askedHeight(widget, width); }

ui::Label* centredText(const QString& text) {
  auto* label = new ui::Label(text);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  const ui::Theme& t = ui::Theme::of(label);
  label->setTextStyle(t.text.bodyMedium, t.scheme.onSurfaceVariant);
  label->setContentsMargins(16, 20, 16, 20);
  return label;
}

}  // namespace chat_cards

}  // namespace kivo::features
