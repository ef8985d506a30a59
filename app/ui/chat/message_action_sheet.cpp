#include "ui/chat/message_action_sheet.h"

#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "ui/kit/divider.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/modal.h"
#include "ui/kit/navigator.h"
#include "ui/theme/icons.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>

namespace kivo::ui {

namespace action_sheet_detail {

const QString kThread = QStringLiteral("thread");
const QString kQuote = QStringLiteral("quote");
const QString kDelete = QStringLiteral("delete");
const QString kReadersId = QStringLiteral("readers");
const QString kReactPicker = QStringLiteral("react-picker");

// The reactions offered after the conversation's default one.
QStringList standardReactions() {
  return {QStringLiteral("👍"), QStringLiteral("\u2764\uFE0F"), QStringLiteral("😂"), QStringLiteral("🎉"),
          QStringLiteral("👀"), QStringLiteral("🙏")};
}

constexpr int kSidePadding = 16;
constexpr int kTopPadding = 24;  // room for the drag handle
constexpr int kBottomPadding = 16;
constexpr int kGap = 8;
constexpr int kSectionGap = 12;

// A pressable part of the sheet: tinted while hovered or pressed.
class SheetButton : public KitControl {
 public:
  using KitControl::KitControl;

 protected:
  void paintStateLayer(QPainter* p, const QRectF& box, qreal radius) const {
    if (!hovered_ && !isDown()) return;
    QColor over = theme().scheme.onSurface;
    over.setAlphaF(isDown() ? 0.12 : 0.08);
    p->setPen(Qt::NoPen);
    p->setBrush(over);
    p->drawRoundedRect(box, radius, radius);
  }
};

// A large tile: the action's icon above its label. A disabled entry's tile
// looks the same but does not react.
class SheetTile final : public SheetButton {
 public:
  static constexpr int kMinHeight = 88;
  static constexpr qreal kIconSize = 24;
  static constexpr qreal kLabelSize = 13;

  SheetTile(const MessageActionEntry& entry, QWidget* parent) : SheetButton(parent), entry_(entry) {
    setObjectName(QStringLiteral("message-sheet-") + entry.id);
    setText(i18n::text(entry.label));
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFocusPolicy(entry.enabled ? Qt::StrongFocus : Qt::NoFocus);
  }
  const MessageActionEntry& entry() const { return entry_; }
  QSize sizeHint() const override {
    const QFontMetricsF metrics(Theme::font(kLabelSize, 600));
    const int content = int(std::ceil(16 + kIconSize + 8 + metrics.height() + 16));
    return {kMinHeight, std::max(kMinHeight, content)};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme& scheme = theme().scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(scheme.surfaceContainerHigh);
    p.drawRoundedRect(box, 12, 12);
    if (entry_.enabled) paintStateLayer(&p, box, 12);
    const QFont font = Theme::font(kLabelSize, 600);
    const QFontMetricsF metrics(font);
    const qreal total = kIconSize + 8 + metrics.height();
    const qreal top = (height() - total) / 2;
    icons::paint(&p, QRectF((width() - kIconSize) / 2, top, kIconSize, kIconSize),
                 message_actions::actionIcon(entry_.id), kIconSize, scheme.onSurface);
    p.setFont(font);
    p.setPen(scheme.onSurface);
    const QRectF labelBox(6, top + kIconSize + 8, width() - 12, metrics.height());
    p.drawText(labelBox, Qt::AlignHCenter | Qt::AlignTop, metrics.elidedText(text(), Qt::ElideRight, labelBox.width()));
    paintFocusRing(&p, box, 12);
  }

 private:
  MessageActionEntry entry_;
};

// One row: the action's icon and its label; the delete row in the error
// colour; a disabled entry's row drawn disabled.
class SheetRow final : public SheetButton {
 public:
  static constexpr int kMinHeight = 52;
  static constexpr qreal kIconSize = 22;
  static constexpr qreal kLabelSize = 15;

  SheetRow(const MessageActionEntry& entry, bool destructive, QWidget* parent)
      : SheetButton(parent), entry_(entry), destructive_(destructive) {
    setObjectName(QStringLiteral("message-sheet-") + entry.id);
    setText(i18n::text(entry.label));
    setEnabled(entry.enabled);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override {
    const QFontMetricsF metrics(Theme::font(kLabelSize));
    return {int(std::ceil(16 + kIconSize + 16 + metrics.horizontalAdvance(text()) + 16)),
            std::max(kMinHeight, int(std::ceil(metrics.height() + 16)))};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme& scheme = theme().scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isEnabled()) paintStateLayer(&p, box, 8);
    QColor colour = destructive_ ? scheme.error : scheme.onSurface;
    if (!isEnabled()) colour.setAlphaF(0.38);
    icons::paint(&p, QRectF(16, (height() - kIconSize) / 2, kIconSize, kIconSize),
                 message_actions::actionIcon(entry_.id), kIconSize, colour);
    const QFont font = Theme::font(kLabelSize);
    const QFontMetricsF metrics(font);
    p.setFont(font);
    p.setPen(colour);
    const qreal left = 16 + kIconSize + 16;
    const QRectF labelBox(left, 0, width() - left - 16, height());
    p.drawText(labelBox, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(text(), Qt::ElideRight, labelBox.width()));
    paintFocusRing(&p, box, 8);
  }

 private:
  MessageActionEntry entry_;
  bool destructive_;
};

QString reactionTooltip(const QString& emoji, bool selected) {
  const QString key = selected ? QStringLiteral("chat.messageActions.removeReaction")
                               : QStringLiteral("chat.messageActions.reactWith");
  return i18n::text(Translations::keyed(key, {{QStringLiteral("emoji"), emoji}}));
}

}  // namespace action_sheet_detail

QuickReaction::QuickReaction(QString emoji, bool selected, QWidget* parent)
    : KitControl(parent), emoji_(std::move(emoji)), selected_(selected) {
  setObjectName(QStringLiteral("message-sheet-react:") + emoji_);
  setText(emoji_);
  setToolTip(action_sheet_detail::reactionTooltip(emoji_, selected_));
  setAccessibleName(toolTip());
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void QuickReaction::paintEvent(QPaintEvent*) {
  const ColorScheme& scheme = theme().scheme;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  if (selected_) {
    p.setPen(QPen(scheme.primary, 1.5));
    p.setBrush(scheme.primaryContainer);
  } else {
    QColor faint = scheme.onSurface;
    faint.setAlphaF(hovered_ || isDown() ? 0.1 : 0.05);
    p.setPen(Qt::NoPen);
    p.setBrush(faint);
  }
  p.drawEllipse(box);
  // The emoji keeps its size whatever the user's text scale.
  QFont font = Theme::font(kEmojiSize);
  font.setPixelSize(int(kEmojiSize));
  p.setFont(font);
  p.setPen(scheme.onSurface);
  p.drawText(rect(), Qt::AlignCenter, emoji_);
  paintFocusRing(&p, box, kSize / 2.0);
}

MessageActionSheet::Contents MessageActionSheet::contents(const QList<MessageActionEntry>& entries,
                                                          const QString& defaultReaction,
                                                          const QList<QCborMap>& reactions) {
  using namespace action_sheet_detail;
  QSet<QString> ids;
  for (const MessageActionEntry& entry : entries)
    if (!entry.separator) ids.insert(entry.id);

  Contents out;
  if (ids.contains(kThread)) {
    out.primary << kThread;
  } else if (ids.contains(kQuote)) {
    out.primary << kQuote;
  }
  for (const QString& id : {QStringLiteral("forward"), QStringLiteral("save")})
    if (ids.contains(id)) out.primary << id;

  if (ids.contains(kReactPicker)) {
    QStringList offered;
    if (!defaultReaction.isEmpty()) offered << defaultReaction;
    offered << standardReactions();
    offered.removeDuplicates();
    out.reactions = offered.mid(0, kQuickReactionCount);
    for (const QCborMap& reaction : reactions)
      if (JsonValues::flag(reaction, QStringLiteral("mine")))
        out.mine.insert(JsonValues::text(reaction, QStringLiteral("emoji")));
  }

  QSet<QString> listed;
  for (const MessageActionEntry& entry : entries) {
    if (entry.separator || out.primary.contains(entry.id) || entry.id == kDelete || entry.id == kReadersId ||
        entry.id == kReactPicker || entry.id.startsWith(QLatin1String(message_actions::kReactPrefix)))
      continue;
    if (listed.contains(entry.id)) continue;
    listed.insert(entry.id);
    out.rows << entry.id;
  }
  out.hasDelete = ids.contains(kDelete);
  return out;
}

MessageActionSheet::MessageActionSheet(QList<MessageActionEntry> entries, QString defaultReaction,
                                       QList<QCborMap> reactions, QWidget* parent)
    : KitWidget(parent), entries_(std::move(entries)), contents_(contents(entries_, defaultReaction, reactions)) {
  using namespace action_sheet_detail;
  setObjectName(QStringLiteral("message-action-sheet"));
  setAccessibleName(i18n::text(QStringLiteral("chat.messageActions.title")));
  setAttribute(Qt::WA_NoMousePropagation);

  QHash<QString, MessageActionEntry> byId;
  for (const MessageActionEntry& entry : std::as_const(entries_))
    if (!entry.separator && !byId.contains(entry.id)) byId.insert(entry.id, entry);

  body_ = new QWidget;
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(kSidePadding, 0, kSidePadding, kBottomPadding);
  column->setSpacing(kSectionGap);
  if (!contents_.reactions.isEmpty()) column->addWidget(buildReactionRow());
  if (!contents_.primary.isEmpty()) column->addWidget(buildTiles(byId));
  if (!contents_.rows.isEmpty()) {
    auto* rows = new QWidget;
    auto* list = new QVBoxLayout(rows);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    for (const QString& id : std::as_const(contents_.rows)) {
      auto* row = new SheetRow(byId.value(id), false, rows);
      connect(row, &QAbstractButton::clicked, this, [this, id] { choose(id); });
      list->addWidget(row);
    }
    column->addWidget(rows);
  }
  if (contents_.hasDelete) {
    column->addWidget(new KitDivider);
    auto* remove = new SheetRow(byId.value(kDelete), true, body_);
    connect(remove, &QAbstractButton::clicked, this, [this] { choose(action_sheet_detail::kDelete); });
    column->addWidget(remove);
  }
  column->addStretch(1);

  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->setAutoFillBackground(false);
  scroll_->setWidget(body_);
  // The sheet paints its own background (QScrollArea::setWidget turns the
  // content's on).
  body_->setAutoFillBackground(false);
  // The scroll area keeps its content's changes to itself: the navigator
  // places the sheet again when the body's height changes.
  body_->installEventFilter(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, kTopPadding, 0, 0);
  outer->addWidget(scroll_);
  refreshEnvironment(true);
}

QWidget* MessageActionSheet::buildReactionRow() {
  auto* strip = new QWidget;
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(action_sheet_detail::kGap);
  for (const QString& emoji : std::as_const(contents_.reactions)) {
    auto* button = new QuickReaction(emoji, contents_.mine.contains(emoji), strip);
    connect(button, &QAbstractButton::clicked, this,
            [this, emoji] { choose(QLatin1String(message_actions::kReactPrefix) + emoji); });
    row->addWidget(button);
  }
  auto* more = new KitIconButton({QString::fromLatin1(message_actions::kReactionIcon), QStringLiteral("chat.moreEmoji"), {}},
                                 strip);
  more->setObjectName(QStringLiteral("message-sheet-react-picker"));
  connect(more, &QAbstractButton::clicked, this, [this] { choose(action_sheet_detail::kReactPicker); });
  row->addWidget(more);
  row->addStretch(1);

  // The row scrolls sideways when the sheet is narrower than the reactions.
  auto* scroller = new QScrollArea;
  scroller->setObjectName(QStringLiteral("message-sheet-reactions"));
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setWidgetResizable(true);
  scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller->setAutoFillBackground(false);
  scroller->viewport()->setAutoFillBackground(false);
  strip->setMinimumWidth(strip->sizeHint().width());
  scroller->setWidget(strip);
  strip->setAutoFillBackground(false);
  scroller->setFixedHeight(QuickReaction::kSize);
  return scroller;
}

QWidget* MessageActionSheet::buildTiles(const QHash<QString, MessageActionEntry>& byId) {
  auto* tiles = new QWidget;
  auto* row = new QHBoxLayout(tiles);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(action_sheet_detail::kGap);
  for (const QString& id : std::as_const(contents_.primary)) {
    const MessageActionEntry entry = byId.value(id);
    auto* tile = new action_sheet_detail::SheetTile(entry, tiles);
    if (entry.enabled) connect(tile, &QAbstractButton::clicked, this, [this, id] { choose(id); });
    row->addWidget(tile, 1);
  }
  return tiles;
}

void MessageActionSheet::choose(const QString& id) { modal::closeDialog(this, id); }

bool MessageActionSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == body_ && event->type() == QEvent::LayoutRequest)
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
  return KitWidget::eventFilter(watched, event);
}

int MessageActionSheet::heightForWidth(int) const {
  return action_sheet_detail::kTopPadding + body_->sizeHint().height();
}

QSize MessageActionSheet::sizeHint() const {
  return {kMaxWidth, heightForWidth(kMaxWidth)};
}

QRect MessageActionSheet::placementIn(const QRect& area) const {
  const int w = std::min(kMaxWidth, area.width());
  const int h = std::min(heightForWidth(w), int(std::floor(area.height() * kMaxHeightFraction)));
  return {area.x() + (area.width() - w) / 2, area.y() + area.height() - h, w, h};
}

void MessageActionSheet::paintEvent(QPaintEvent*) {
  const ColorScheme& scheme = theme().scheme;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Rounded top corners only: the rounded box runs on below the sheet.
  QPainterPath shape;
  shape.addRoundedRect(QRectF(0, 0, width(), height() + kRadius), kRadius, kRadius);
  p.setClipRect(rect());
  p.setPen(Qt::NoPen);
  p.setBrush(scheme.surfaceContainerLow);
  p.drawPath(shape);
  // The drag handle.
  QColor handle = scheme.onSurfaceVariant;
  handle.setAlphaF(0.4);
  p.setBrush(handle);
  p.drawRoundedRect(QRectF((width() - 32) / 2.0, 10, 32, 4), 2, 2);
}

void MessageActionSheet::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return KitWidget::mousePressEvent(event);
  dragFrom_ = event->globalPosition().y();
  restingGeometry_ = geometry();
  event->accept();
}

void MessageActionSheet::mouseMoveEvent(QMouseEvent* event) {
  if (!dragFrom_) return KitWidget::mouseMoveEvent(event);
  const int down = std::max(0, qRound(event->globalPosition().y() - *dragFrom_));
  move(restingGeometry_.x(), restingGeometry_.y() + down);
  event->accept();
}

void MessageActionSheet::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragFrom_ || event->button() != Qt::LeftButton) return KitWidget::mouseReleaseEvent(event);
  const qreal down = event->globalPosition().y() - *dragFrom_;
  dragFrom_.reset();
  event->accept();
  // Dragged down by a third of its height: dismissed; otherwise it settles back.
  if (down > restingGeometry_.height() / 3.0) {
    modal::closeDialog(this);
    return;
  }
  setGeometry(restingGeometry_);
}

QCoro::Task<std::optional<QString>> showMessageActionSheet(QWidget* context, QList<MessageActionEntry> entries,
                                                           QString defaultReaction, QList<QCborMap> reactions) {
  Navigator* nav = Navigator::outermost(context);
  if (!nav) co_return std::nullopt;
  auto* sheet = new MessageActionSheet(std::move(entries), std::move(defaultReaction), std::move(reactions));
  auto* route = new Route(Route::Kind::Dialog, sheet, QStringLiteral("message-action-sheet"));
  QPointer<MessageActionSheet> placed(sheet);
  route->placement = [placed](const QRect& area) { return placed ? placed->placementIn(area) : QRect(); };
  QCoro::Task<QVariant> shown = nav->pushForResult(route);
  const QVariant result = co_await std::move(shown);
  if (result.typeId() != QMetaType::QString) co_return std::nullopt;
  co_return result.toString();
}

QCoro::Task<void> runMessageActionSheet(QWidget* tile, QList<MessageActionEntry> entries, QString defaultReaction,
                                        QList<QCborMap> reactions, MessageActionHandler onAction, Clock* clock) {
  QPointer<QWidget> guard(tile);
  QCoro::Task<std::optional<QString>> sheet =
      showMessageActionSheet(tile, std::move(entries), std::move(defaultReaction), std::move(reactions));
  const std::optional<QString> id = co_await std::move(sheet);
  if (!id || !guard || !guard->isVisible() || !onAction) co_return;
  std::exception_ptr failure;
  try {
    QCoro::Task<void> acting = onAction(*id);
    co_await std::move(acting);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure && guard) MessageBar::post(guard, api::errorText(failure, i18n::text), clock);
}

}  // namespace kivo::ui
