#include "features/chat/message_tile.h"

#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/i18n/date_patterns.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/session/session.h"
#include "core/chat/message_translation_store.h"
#include "features/chat/day_rows.h"
#include "features/chat/read_receipts_view.h"
#include "features/library/media_viewer_open.h"
#include "kivo/clock.h"
#include "ui/chat/desktop_message_hover.h"
#include "ui/chat/message_actions.h"
#include "ui/chat/sticky_avatar.h"
#include "ui/kit/count_pill.h"
#include "ui/kit/label.h"
#include "ui/media/avatar.h"
#include "ui/media/sized_image.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

#include <QCborArray>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace kivo::features {

namespace message_tile_detail {

const QString kDot = QStringLiteral(" \u00B7 ");

QColor muted(const ui::Theme& theme) {
  return theme.scheme.onSurfaceVariant.isValid() ? theme.scheme.onSurfaceVariant : theme.scheme.onSurface;
}
QFont smallFont(const ui::Theme& theme) { return ui::Theme::font(theme.text.bodySmall); }
QFont nameFont(const ui::Theme& theme) {
  return ui::Theme::font(theme.text.bodyMedium.size > 0 ? theme.text.bodyMedium.size : 14, 700);
}
int lineHeight(const QFont& font) { return int(std::ceil(QFontMetricsF(font).height())); }
int advance(const QFont& font, const QString& text) {
  return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

// The identity of a read-state row: its user id when it is 1 or more, else
// its id.
qint64 readerId(const QCborMap& row) {
  const qint64 user = JsonValues::number(row, QStringLiteral("user_id"));
  return user >= 1 ? user : JsonValues::number(row, QStringLiteral("id"));
}

qint64 authorIdOf(const QCborMap& message) {
  return JsonValues::number(JsonValues::obj(message, QStringLiteral("author")), QStringLiteral("id"));
}

std::optional<int> hueOf(const QCborMap& record) {
  const QCborValue hue = record.value(QStringLiteral("avatar_hue"));
  if (hue.isInteger()) return int(hue.toInteger());
  if (hue.isDouble() && std::isfinite(hue.toDouble())) return int(hue.toDouble());
  return std::nullopt;
}

// The avatar of a message's author; the viewer's own picture stands in
// when the author record carries none.
ui::AvatarLook authorLook(const MessageTileInputs& inputs, qint64 viewerId, qreal size, bool square) {
  const QCborMap author = JsonValues::obj(inputs.message, QStringLiteral("author"));
  ui::AvatarLook look;
  look.name = JsonValues::text(author, QStringLiteral("name"));
  look.avatarUrl = JsonValues::text(author, QStringLiteral("avatar_url"));
  if (look.avatarUrl.isEmpty() && viewerId > 0 && JsonValues::number(author, QStringLiteral("id")) == viewerId &&
      inputs.session)
    look.avatarUrl = JsonValues::text(inputs.session->user(), QStringLiteral("avatar_url"));
  look.hue = hueOf(author);
  look.birthday = JsonValues::flag(author, QStringLiteral("is_birthday"));
  look.size = size;
  look.square = square;
  return look;
}

QString authorName(const QCborMap& message) {
  const QString name = JsonValues::text(JsonValues::obj(message, QStringLiteral("author")), QStringLiteral("name"));
  return name.isEmpty() ? i18n::text(QStringLiteral("chat.unknown")) : name;
}

QCoro::Task<> nothingToDo() { co_return; }

void runAction(const MessageTileInputs::ActionCallback& callback, const QString& action) {
  if (callback) async::runDetached(callback(action));
}

// The plain body: the text as it stands, in a bubble when expanded.
class PlainMessageBody : public ui::KitWidget {
 public:
  PlainMessageBody(const QString& text, bool bubble, bool mine)
      : label_(new ui::Label(text, this)), bubble_(bubble), mine_(mine) {
    setObjectName(QStringLiteral("message-body"));
    label_->setWordWrap(true);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(bubble ? QMargins(12, 7, 12, 7) : QMargins());
    box->addWidget(label_);
    refreshEnvironment(true);
  }
  // Its natural width: the longest line's, plus the bubble's padding.
  QSize sizeHint() const override {
    const QFontMetricsF metrics(label_->font());
    qreal widest = 0;
    for (const QString& line : label_->fullText().split(QLatin1Char('\n')))
      widest = std::max(widest, metrics.horizontalAdvance(line));
    const QMargins m = layout()->contentsMargins();
    const int w = int(std::ceil(widest)) + m.left() + m.right() + 2;
    return {w, heightForWidth(w)};
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    const QMargins m = layout()->contentsMargins();
    return label_->heightForWidth(std::max(1, width - m.left() - m.right())) + m.top() + m.bottom();
  }

 protected:
  void environmentChanged() override {
    const ui::Theme& t = theme();
    label_->setTextStyle(t.text.bodyMedium, bubble_ && mine_ ? QColor(Qt::white) : t.scheme.onSurface);
    updateGeometry();
    update();
  }
  void paintEvent(QPaintEvent*) override {
    if (!bubble_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(mine_ ? QColor::fromRgba(message_tile::kAccent) : theme().scheme.surfaceContainerHigh);
    p.drawRoundedRect(QRectF(rect()), 12, 12);
  }

 private:
  ui::Label* label_;
  bool bubble_;
  bool mine_;
};

// The receipt opens who has seen the message (hover card, press).
void makeReceiptLive(QWidget* label, const MessageTileInputs& inputs, qint64 messageId) {
  new ReadReceiptAnchor(label, {inputs.session, inputs.conversationId, messageId, inputs.threadParentId,
                                inputs.readStates});
}

}  // namespace message_tile_detail

namespace message_tile {

std::optional<QDateTime> localTime(const QCborMap& message) {
  const QString text = JsonValues::text(message, QStringLiteral("created_at")).trimmed();
  if (text.isEmpty()) return std::nullopt;
  std::optional<QDateTime> parsed = date_patterns::parseIso(text);
  if (!parsed || !parsed->isValid()) return std::nullopt;
  return parsed->toLocalTime();
}

QString timestamp(const QCborMap& message) {
  const std::optional<QDateTime> local = localTime(message);
  return local ? date_patterns::formatSkeleton(*local, QStringLiteral("jm")) : QString();
}

bool edited(const QCborMap& message) {
  const QCborValue value = message.value(QStringLiteral("edited_at"));
  return !value.isUndefined() && !value.isNull();
}

bool centredLine(const QCborMap& message) {
  const QString type = JsonValues::text(message, QStringLiteral("type"));
  return type == QStringLiteral("system") || type == QStringLiteral("call");
}

QString centredLineText(const Translations& translations, const QCborMap& message) {
  if (JsonValues::text(message, QStringLiteral("type")) != QStringLiteral("call"))
    return JsonValues::text(message, QStringLiteral("body"));
  const QCborMap call = JsonValues::obj(message, QStringLiteral("call"));
  QString text = translations(JsonValues::flag(call, QStringLiteral("is_video")) ? QStringLiteral("chat.videoCall")
                                                                               : QStringLiteral("chat.voiceCall"));
  text += message_tile_detail::kDot;
  if (JsonValues::flag(call, QStringLiteral("answered"))) {
    const qint64 seconds = std::max<qint64>(0, JsonValues::number(call, QStringLiteral("duration_seconds")));
    text += translations(QStringLiteral("chat.callDuration"),
                         QCborMap{{QStringLiteral("minutes"), seconds / 60}, {QStringLiteral("seconds"), seconds % 60}});
  } else {
    QString status = JsonValues::text(call, QStringLiteral("status"));
    if (status.isEmpty()) status = QStringLiteral("ended");
    const QString key = QStringLiteral("chat.callStatus.") + status;
    // A status this version does not know is shown as the server sent it.
    text += translations.has(key) ? translations(key) : status;
  }
  return text;
}

QString metadata(const Translations& translations, const QCborMap& message) {
  QStringList parts;
  const QString time = timestamp(message);
  if (!time.isEmpty()) parts << time;
  if (edited(message)) parts << translations(QStringLiteral("chat.editedTag"));
  if (JsonValues::flag(message, QStringLiteral("saved"))) parts << translations(QStringLiteral("chat.savedTag"));
  return parts.join(message_tile_detail::kDot);
}

QString tagsLine(const Translations& translations, const QCborMap& message) {
  QStringList parts;
  if (edited(message)) parts << QStringLiteral("(") + translations(QStringLiteral("chat.editedTag")) + QStringLiteral(")");
  if (JsonValues::flag(message, QStringLiteral("saved"))) parts << translations(QStringLiteral("chat.savedTag"));
  return parts.join(message_tile_detail::kDot);
}

bool mentionsViewer(const QCborMap& message, qint64 viewerId) {
  if (viewerId > 0 && message_tile_detail::authorIdOf(message) == viewerId) return false;
  if (JsonValues::flag(message, QStringLiteral("mentions_all"))) return true;
  if (viewerId <= 0) return false;
  for (const QCborMap& person : JsonValues::list(message, QStringLiteral("mention_people")))
    if (JsonValues::number(person, QStringLiteral("id")) == viewerId) return true;
  return false;
}

QString replyCountText(const Translations& translations, qint64 count) {
  return translations(count == 1 ? QStringLiteral("chat.replyCountOne") : QStringLiteral("chat.replyCountOther"),
                      QCborMap{{QStringLiteral("count"), count}});
}

Receipt receipt(const Translations& translations, const MessageTileInputs& inputs, qint64 viewerId) {
  Receipt result;
  if (!inputs.showReceipt || JsonValues::flag(inputs.message, QStringLiteral("deleted"))) return result;
  QList<QCborMap> others;
  for (const QCborMap& row : inputs.readStates)
    if (message_tile_detail::readerId(row) != viewerId) others << row;
  if (others.isEmpty()) return result;
  const qint64 id = JsonValues::number(inputs.message, QStringLiteral("id"));
  const QString field = inputs.threadParentId ? QStringLiteral("last_read_reply_id") : QStringLiteral("last_read_message_id");
  int seen = 0;
  for (const QCborMap& row : others)
    if (JsonValues::number(row, field) >= id) ++seen;
  result.seen = seen;
  result.total = int(others.size());
  if (seen == result.total) {
    result.kind = Receipt::Kind::Seen;
    result.icon = QStringLiteral("done_all");
    result.text = translations(QStringLiteral("chat.seen"));
  } else if (seen > 0) {
    result.kind = Receipt::Kind::SeenBy;
    result.icon = QStringLiteral("done");
    result.text = translations(QStringLiteral("chat.seenByOf"),
                               QCborMap{{QStringLiteral("seen"), seen}, {QStringLiteral("total"), result.total}});
  } else {
    result.kind = Receipt::Kind::Delivered;
    result.icon = QStringLiteral("done");
    result.text = translations(QStringLiteral("chat.delivered"));
  }
  return result;
}

ThreadSummary threadSummary(const QCborMap& message) {
  ThreadSummary summary;
  const QCborMap record = JsonValues::obj(message, QStringLiteral("thread_summary"));
  summary.count = record.isEmpty() ? JsonValues::number(message, QStringLiteral("reply_count"))
                                   : JsonValues::number(record, QStringLiteral("reply_count"));
  summary.unread = JsonValues::number(record, QStringLiteral("unread"));
  const QString last = JsonValues::text(record, QStringLiteral("last_reply_at")).trimmed();
  if (!last.isEmpty())
    if (std::optional<QDateTime> parsed = date_patterns::parseIso(last); parsed && parsed->isValid())
      summary.lastReply = parsed->toLocalTime();
  const QList<QCborMap> people = JsonValues::list(record, QStringLiteral("participants"));
  summary.participants = people.mid(0, kThreadAvatars);
  return summary;
}

QString threadTimeText(const Translations& translations, const ThreadSummary& summary, bool hovered,
                       const QDateTime& now) {
  if (!summary.lastReply) return {};
  if (hovered) return translations(QStringLiteral("chat.viewThread"));
  const QDateTime& at = *summary.lastReply;
  const bool today = at.date() == now.toLocalTime().date();
  return translations(QStringLiteral("chat.lastReply"),
                      QCborMap{{QStringLiteral("time"), date_patterns::formatSkeleton(
                                                            at, today ? QStringLiteral("jm") : QStringLiteral("MMMd"))}});
}

MessageBodyFactory plainBody() {
  return [](const MessageTileInputs& inputs) -> QWidget* {
    const qint64 viewer = inputs.session ? inputs.session->userId() : 0;
    const bool mine = viewer > 0 && message_tile_detail::authorIdOf(inputs.message) == viewer;
    const QString text = JsonValues::flag(inputs.message, QStringLiteral("deleted"))
                             ? i18n::text(QStringLiteral("chat.deleted"))
                             : JsonValues::text(inputs.message, QStringLiteral("body"));
    return new message_tile_detail::PlainMessageBody(text, !inputs.compact, mine);
  };
}

}  // namespace message_tile

// ---- ReceiptLabel

ReceiptLabel::ReceiptLabel(message_tile::Receipt receipt, QWidget* parent)
    : KitWidget(parent), receipt_(std::move(receipt)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(receipt_.text);
  refreshEnvironment(true);
}

QSize ReceiptLabel::sizeHint() const {
  const QFont font = message_tile_detail::smallFont(theme());
  const int h = message_tile_detail::lineHeight(font);
  return {h + 3 + message_tile_detail::advance(font, receipt_.text), h};
}

void ReceiptLabel::environmentChanged() {
  updateGeometry();
  update();
}

void ReceiptLabel::paintEvent(QPaintEvent*) {
  const ui::Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QFont font = message_tile_detail::smallFont(t);
  const int h = message_tile_detail::lineHeight(font);
  const QColor colour = receipt_.kind == message_tile::Receipt::Kind::Seen ? t.scheme.primary : message_tile_detail::muted(t);
  ui::icons::paint(&p, QRectF(0, (height() - h) / 2.0, h, h), receipt_.icon, h * 0.9, colour);
  p.setFont(font);
  p.setPen(message_tile_detail::muted(t));
  p.drawText(QRectF(h + 3, 0, width() - h - 3, height()), Qt::AlignVCenter | Qt::AlignLeft, receipt_.text);
}

// ---- ThreadLine

struct ThreadLine::Parts {
  QFont countFont, timeFont;
  QString count, time, unread;
  int height = 0;
  int avatarsWidth = 0;
  int countX = 0, badgeX = 0, timeX = 0, width = 0;
};

namespace message_tile_detail {
constexpr int kThreadAvatar = 20;
constexpr int kThreadPad = 6;
constexpr int kThreadGap = 8;
}  // namespace message_tile_detail

ThreadLine::ThreadLine(message_tile::ThreadSummary summary, bool rowHovered, QWidget* parent)
    : KitControl(parent), summary_(std::move(summary)), rowHovered_(rowHovered) {
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(countText());
}

void ThreadLine::setRowHovered(bool hovered) {
  if (hovered == rowHovered_) return;
  rowHovered_ = hovered;
  updateGeometry();
  update();
}

QString ThreadLine::countText() const { return message_tile::replyCountText(Translations::current(), summary_.count); }

QString ThreadLine::timeText() const {
  return message_tile::threadTimeText(Translations::current(), summary_, rowHovered_, Clock::instance()->now());
}

ThreadLine::Parts ThreadLine::parts() const {
  using namespace message_tile_detail;
  const ui::Theme& t = theme();
  Parts parts;
  parts.countFont = ui::Theme::font(t.text.bodySmall.size > 0 ? t.text.bodySmall.size : 12, 700);
  parts.timeFont = smallFont(t);
  parts.count = countText();
  parts.time = timeText();
  if (summary_.unread > 0) parts.unread = QString::number(summary_.unread);
  parts.height = std::max(kThreadAvatar, lineHeight(parts.countFont)) + 2 * 3;
  int x = kThreadPad;
  const int avatars = int(summary_.participants.size());
  if (avatars > 0) {
    parts.avatarsWidth = avatars * kThreadAvatar + (avatars - 1) * 3;
    x += parts.avatarsWidth + kThreadGap;
  }
  parts.countX = x;
  x += advance(parts.countFont, parts.count);
  if (!parts.unread.isEmpty()) {
    x += kThreadGap;
    parts.badgeX = x;
    x += int(std::ceil(ui::count_pill::measure(parts.unread, ui::count_pill::Size::Small).width()));
  }
  if (!parts.time.isEmpty()) {
    x += kThreadGap;
    parts.timeX = x;
    x += advance(parts.timeFont, parts.time);
  }
  parts.width = x + kThreadPad;
  return parts;
}

QSize ThreadLine::sizeHint() const {
  const Parts p = parts();
  return {p.width, p.height};
}

void ThreadLine::paintEvent(QPaintEvent*) {
  using namespace message_tile_detail;
  const ui::Theme& t = theme();
  const Parts parts = this->parts();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (hovered_ || isDown()) {
    QColor tint = t.scheme.onSurface;
    tint.setAlphaF(isDown() ? 0.10 : 0.06);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(QRectF(rect()), 6, 6);
  }
  const qreal mid = height() / 2.0;
  for (int i = 0; i < summary_.participants.size(); ++i) {
    const QCborMap& person = summary_.participants[i];
    ui::AvatarLook look;
    look.name = JsonValues::text(person, QStringLiteral("name"));
    look.avatarUrl = JsonValues::text(person, QStringLiteral("avatar_url"));
    look.hue = hueOf(person);
    look.size = kThreadAvatar;
    look.square = true;
    if (!look.avatarUrl.isEmpty() && !pictures_) pictures_ = new ui::SizedImageLoader(this, message_tile::kThreadAvatars);
    ui::paintAvatar(&p, QRectF(kThreadPad + i * (kThreadAvatar + 3), mid - kThreadAvatar / 2.0, kThreadAvatar, kThreadAvatar),
                    look, t, pictures_);
  }
  p.setFont(parts.countFont);
  p.setPen(t.scheme.primary);
  p.drawText(QRectF(parts.countX, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, parts.count);
  if (!parts.unread.isEmpty()) {
    const QSizeF badge = ui::count_pill::measure(parts.unread, ui::count_pill::Size::Small);
    ui::count_pill::paint(&p, parts.badgeX + badge.width(), mid, parts.unread, t, ui::count_pill::Size::Small);
  }
  if (!parts.time.isEmpty()) {
    p.setFont(parts.timeFont);
    p.setPen(muted(t));
    p.drawText(QRectF(parts.timeX, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, parts.time);
  }
}

// ---- CompactMessageRow

struct CompactMessageRow::Geometry {
  int top = 0;
  int contentX = 0;
  int contentWidth = 0;
  QRect name, time, body, receipt, tags, thread;
  int height = 0;
};

CompactMessageRow::CompactMessageRow(const MessageTileInputs& inputs, const MessageBodyFactory& body, bool hovered,
                                     QWidget* parent)
    : KitWidget(parent), inputs_(inputs), hovered_(hovered) {
  const Translations& tr = Translations::current();
  const qint64 viewer = inputs.session ? inputs.session->userId() : 0;
  id_ = JsonValues::number(inputs.message, QStringLiteral("id"));
  setObjectName(QStringLiteral("compact-message-%1").arg(id_));
  name_ = message_tile_detail::authorName(inputs.message);
  time_ = message_tile::timestamp(inputs.message);
  tags_ = message_tile::tagsLine(tr, inputs.message);
  mentions_ = message_tile::mentionsViewer(inputs.message, viewer);
  avatarUrl_ = message_tile_detail::authorLook(inputs, viewer, message_tile::kCompactGutter, true).avatarUrl;
  body_ = body ? body(inputs) : nullptr;
  if (body_) body_->setParent(this);
  const message_tile::Receipt r = message_tile::receipt(tr, inputs, viewer);
  if (r.kind != message_tile::Receipt::Kind::None) {
    receipt_ = new ReceiptLabel(r, this);
    receipt_->setObjectName(QStringLiteral("message-receipt-%1").arg(id_));
    message_tile_detail::makeReceiptLive(receipt_, inputs, id_);
  }
  if (inputs.mainPane && JsonValues::number(inputs.message, QStringLiteral("reply_count")) > 0) {
    thread_ = new ThreadLine(message_tile::threadSummary(inputs.message), hovered_, this);
    thread_->setObjectName(QStringLiteral("thread-line-%1").arg(id_));
    QPointer<CompactMessageRow> self(this);
    connect(thread_, &QAbstractButton::clicked, this, [self] {
      if (self) message_tile_detail::runAction(self->inputs_.onAction, QStringLiteral("thread"));
    });
  }
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  QSizePolicy policy = sizePolicy();
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  refreshEnvironment(true);
}

QString CompactMessageRow::gutterTime() const { return hovered_ && !inputs_.startsBlock ? time_ : QString(); }

QColor CompactMessageRow::tint() const {
  QColor colour = QColor::fromRgba(message_tile::kHighlight);
  if (inputs_.highlighted) colour.setAlphaF(0.12);
  else if (mentions_) colour.setAlphaF(0.08);
  else return Qt::transparent;
  return colour;
}

void CompactMessageRow::setHovered(bool hovered) {
  if (hovered == hovered_) return;
  hovered_ = hovered;
  if (thread_) thread_->setRowHovered(hovered);
  if (!inputs_.startsBlock) {
    if (hovered && !gutterLabel_) {
      gutterLabel_ = new ui::Label(time_, this);
      gutterLabel_->setObjectName(QStringLiteral("compact-gutter-time-%1").arg(id_));
      gutterLabel_->setTextStyle(theme().text.bodySmall, message_tile_detail::muted(theme()));
      gutterLabel_->setAlignment(Qt::AlignRight | Qt::AlignTop);
      gutterLabel_->setWordWrap(false);
      place();
    }
    if (gutterLabel_) gutterLabel_->setVisible(hovered);
  }
  // The thread line's width changes with its text.
  if (thread_) place();
}

CompactMessageRow::Geometry CompactMessageRow::geometryAt(int width) const {
  using namespace message_tile;
  using namespace message_tile_detail;
  const ui::Theme& t = theme();
  Geometry g;
  g.top = inputs_.startsBlock ? 8 : 2;
  g.contentX = kCompactSide + kCompactGutter + kCompactGap;
  g.contentWidth = std::max(1, width - g.contentX - kCompactSide);
  int y = g.top;
  if (inputs_.startsBlock) {
    const QFont nf = nameFont(t);
    const QFont sf = smallFont(t);
    const int nameH = lineHeight(nf);
    const int timeH = lineHeight(sf);
    const int nameW = std::min(advance(nf, name_), g.contentWidth);
    const int timeW = time_.isEmpty() ? 0 : advance(sf, time_);
    g.name = QRect(g.contentX, y, nameW, nameH);
    if (timeW == 0) {
      y += nameH;
    } else if (nameW + 8 + timeW <= g.contentWidth) {
      // On the name's line, sharing its baseline.
      const int ascentGap = int(QFontMetricsF(nf).ascent() - QFontMetricsF(sf).ascent());
      g.time = QRect(g.contentX + nameW + 8, y + std::max(0, ascentGap), timeW, timeH);
      y += nameH;
    } else {
      g.time = QRect(g.contentX, y + nameH, std::min(timeW, g.contentWidth), timeH);
      y += nameH + timeH;
    }
    y += 2;
  }
  if (body_) {
    const int h = body_->hasHeightForWidth() ? body_->heightForWidth(g.contentWidth) : body_->sizeHint().height();
    g.body = QRect(g.contentX, y, g.contentWidth, std::max(0, h));
    y += g.body.height();
  }
  // The tags and the receipt share a line: tags at the start, the receipt
  // at the end (on a line of its own when both do not fit).
  const QSize receiptSize = receipt_ ? receipt_->sizeHint() : QSize();
  const int receiptW = std::min(receiptSize.width(), g.contentWidth);
  if (!tags_.isEmpty()) {
    const QFont sf = smallFont(t);
    const int lineH = std::max(lineHeight(sf), receiptSize.height());
    const int tagsW = advance(sf, tags_);
    g.tags = QRect(g.contentX, y + 2, g.contentWidth, lineH);
    if (receipt_ && tagsW + 12 + receiptW <= g.contentWidth) {
      g.tags.setWidth(g.contentWidth - receiptW - 12);
      g.receipt = QRect(g.contentX + g.contentWidth - receiptW, y + 2, receiptW, lineH);
    }
    y += 2 + lineH;
  }
  if (receipt_ && !g.receipt.isValid()) {
    g.receipt = QRect(g.contentX + g.contentWidth - receiptW, y + 2, receiptW, receiptSize.height());
    y += 2 + receiptSize.height();
  }
  if (thread_) {
    const QSize s = thread_->sizeHint();
    // Its padding stands out to the left, so its text lines up with the body.
    g.thread = QRect(g.contentX - 6, y + 4, std::min(s.width(), g.contentWidth + 6), s.height());
    y += 4 + s.height();
  }
  if (inputs_.startsBlock) y = std::max(y, g.top + kCompactGutter);
  g.height = y + 2;
  return g;
}

int CompactMessageRow::heightForWidth(int width) const {
  askedWidth_ = width;
  return geometryAt(width).height;
}

QSize CompactMessageRow::sizeHint() const {
  // A row not placed yet is measured at the width its list asks for: a
  // hint at a made-up width would lay the body's text out for nothing.
  const bool placed = width() > 0 && testAttribute(Qt::WA_Resized);
  const int w = placed ? width() : (askedWidth_ > 0 ? askedWidth_ : 480);
  return {w, placed || askedWidth_ > 0 ? heightForWidth(w) : minimumSizeHint().height()};
}

QSize CompactMessageRow::minimumSizeHint() const { return {message_tile::kCompactSide * 2 + message_tile::kCompactGutter + 40, 0}; }

void CompactMessageRow::environmentChanged() {
  if (gutterLabel_) gutterLabel_->setTextStyle(theme().text.bodySmall, message_tile_detail::muted(theme()));
  updateGeometry();
  place();
  update();
}

void CompactMessageRow::resizeEvent(QResizeEvent*) { place(); }

bool CompactMessageRow::event(QEvent* event) {
  // A child asking for another height (a body whose picture arrived).
  if (event->type() == QEvent::LayoutRequest) {
    updateGeometry();
    place();
  }
  return KitWidget::event(event);
}

void CompactMessageRow::place() {
  // Not before the row has its size: measuring the body at a stand-in
  // width lays its text out for nothing.
  if (width() <= 0 || !testAttribute(Qt::WA_Resized)) return;
  const Geometry g = geometryAt(width());
  if (body_) body_->setGeometry(g.body);
  if (receipt_) receipt_->setGeometry(g.receipt);
  if (thread_) thread_->setGeometry(g.thread);
  if (gutterLabel_) {
    // The time stands level with the first line of the body, right-aligned
    // in the gutter (it may use the side margin when the text is large).
    const QFont font = message_tile_detail::smallFont(theme());
    const int lineH = message_tile_detail::lineHeight(font);
    const int gutterEnd = message_tile::kCompactSide + message_tile::kCompactGutter;
    // Large text may need more than the gutter: it grows into the side
    // margin, then into the gap before the content.
    const int textW = message_tile_detail::advance(font, time_) + 2;
    const int right = std::min(g.contentX - 2, std::max(gutterEnd, textW));
    gutterLabel_->setGeometry(std::max(0, right - textW), g.body.isValid() ? g.body.top() + 2 : g.top,
                              std::min(textW, right), lineH);
  }
}

void CompactMessageRow::paintEvent(QPaintEvent*) {
  using namespace message_tile;
  using namespace message_tile_detail;
  const ui::Theme& t = theme();
  const Geometry g = geometryAt(width());
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (const QColor background = tint(); background.alpha() > 0) p.fillRect(rect(), background);
  if (mentions_) p.fillRect(QRect(0, 0, 3, height()), QColor::fromRgba(kHighlight));
  if (inputs_.startsBlock) {
    const qint64 viewer = inputs_.session ? inputs_.session->userId() : 0;
    const ui::AvatarLook look = authorLook(inputs_, viewer, kCompactGutter, true);
    if (!look.avatarUrl.isEmpty() && !pictures_) pictures_ = new ui::SizedImageLoader(this, 1);
    ui::paintAvatar(&p, QRectF(kCompactSide, g.top, kCompactGutter, kCompactGutter), look, t, pictures_);
    p.setFont(nameFont(t));
    p.setPen(t.scheme.onSurface);
    const QFontMetricsF nm(p.font());
    p.drawText(g.name, Qt::AlignLeft | Qt::AlignTop, nm.elidedText(name_, Qt::ElideRight, g.name.width()));
    if (g.time.isValid()) {
      p.setFont(smallFont(t));
      p.setPen(muted(t));
      p.drawText(g.time, Qt::AlignLeft | Qt::AlignTop, time_);
    }
  }
  if (g.tags.isValid()) {
    p.setFont(smallFont(t));
    p.setPen(muted(t));
    p.drawText(g.tags, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(p.font()).elidedText(tags_, Qt::ElideRight, g.tags.width()));
  }
}

// ---- ExpandedMessageRow

struct ExpandedMessageRow::Geometry {
  int top = 0;
  QRect avatar, column, name, bubble, meta, receipt, replies;
  int height = 0;
};

ExpandedMessageRow::ExpandedMessageRow(const MessageTileInputs& inputs, bool mine, QWidget* bubble, QWidget* parent)
    : KitWidget(parent), inputs_(inputs), mine_(mine), bubble_(bubble) {
  const Translations& tr = Translations::current();
  const qint64 viewer = inputs.session ? inputs.session->userId() : 0;
  const qint64 id = JsonValues::number(inputs.message, QStringLiteral("id"));
  setObjectName(QStringLiteral("expanded-message-%1").arg(id));
  if (!mine && inputs.startsBlock) name_ = message_tile_detail::authorName(inputs.message);
  meta_ = message_tile::metadata(tr, inputs.message);
  if (inputs.startsBlock) {
    auto* avatar = new ui::KivoAvatar(message_tile_detail::authorLook(inputs, viewer, message_tile::kBubbleAvatar, false));
    avatarSlot_ = new ui::StickyAvatar(message_tile::kBubbleAvatar, avatar, this);
  } else {
    avatarSlot_ = new QWidget(this);
  }
  avatarSlot_->setObjectName(QStringLiteral("message-avatar-slot"));
  if (bubble_) bubble_->setParent(this);
  const message_tile::Receipt r = message_tile::receipt(tr, inputs, viewer);
  if (r.kind != message_tile::Receipt::Kind::None) {
    receipt_ = new ReceiptLabel(r, this);
    receipt_->setObjectName(QStringLiteral("message-receipt-%1").arg(id));
    message_tile_detail::makeReceiptLive(receipt_, inputs, id);
  }
  const qint64 replies = JsonValues::number(inputs.message, QStringLiteral("reply_count"));
  if (inputs.mainPane && replies > 0) {
    ui::KitButton::Params b;
    b.variant = ui::KitButton::Variant::Text;
    b.label = message_tile::replyCountText(tr, replies);
    b.link = true;
    replies_ = new ui::KitButton(b, this);
    replies_->setObjectName(QStringLiteral("message-replies-%1").arg(id));
    QPointer<ExpandedMessageRow> self(this);
    connect(replies_, &QAbstractButton::clicked, this, [self] {
      if (self) message_tile_detail::runAction(self->inputs_.onAction, QStringLiteral("thread"));
    });
  }
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  refreshEnvironment(true);
}

ExpandedMessageRow::Geometry ExpandedMessageRow::geometryAt(int width) const {
  using namespace message_tile;
  using namespace message_tile_detail;
  const ui::Theme& t = theme();
  constexpr int kSide = 16;
  constexpr int kGap = 8;
  Geometry g;
  g.top = inputs_.startsBlock ? 4 : 2;
  const int available = std::max(1, width - 2 * kSide - kBubbleAvatar - kGap);
  const int columnWidth = std::min(kBubbleMaxWidth, available);
  // Own messages: column, then the avatar on the right; others the reverse.
  const int avatarX = mine_ ? width - kSide - kBubbleAvatar : kSide;
  const int columnX = mine_ ? avatarX - kGap - columnWidth : kSide + kBubbleAvatar + kGap;
  int y = g.top;
  if (!name_.isEmpty()) {
    const QFont sf = smallFont(t);
    g.name = QRect(columnX + 2, y, columnWidth - 2, lineHeight(sf));
    y += g.name.height() + 2;
  }
  if (bubble_) {
    const int natural = std::max(bubble_->sizeHint().width(), bubble_->minimumSizeHint().width());
    const int w = std::clamp(natural, 1, columnWidth);
    const int h = bubble_->hasHeightForWidth() ? bubble_->heightForWidth(w) : bubble_->sizeHint().height();
    g.bubble = QRect(mine_ ? columnX + columnWidth - w : columnX, y, w, h);
    y += h;
  }
  // The meta line wraps: meta text, receipt, replies button.
  QList<QSize> items;
  const QFont sf = smallFont(t);
  const QSize metaSize(std::min(advance(sf, meta_), columnWidth), lineHeight(sf));
  if (!meta_.isEmpty()) items << metaSize;
  if (receipt_) items << receipt_->sizeHint();
  if (replies_) items << QSize(std::min(replies_->sizeHint().width(), columnWidth), replies_->sizeHint().height());
  QList<QRect> placed;
  if (!items.isEmpty()) {
    y += 2;
    // Runs of items that fit, each run aligned to the column's end or start.
    int i = 0;
    while (i < items.size()) {
      int runWidth = items[i].width();
      int runHeight = items[i].height();
      int j = i + 1;
      while (j < items.size() && runWidth + 8 + items[j].width() <= columnWidth) {
        runWidth += 8 + items[j].width();
        runHeight = std::max(runHeight, items[j].height());
        ++j;
      }
      int x = mine_ ? columnX + columnWidth - runWidth : columnX + 2;
      for (int k = i; k < j; ++k) {
        placed << QRect(x, y + (runHeight - items[k].height()) / 2, items[k].width(), items[k].height());
        x += items[k].width() + 8;
      }
      y += runHeight;
      i = j;
    }
  }
  int k = 0;
  if (!meta_.isEmpty()) g.meta = placed.value(k++);
  if (receipt_) g.receipt = placed.value(k++);
  if (replies_) g.replies = placed.value(k++);
  if (inputs_.startsBlock) y = std::max(y, g.top + kBubbleAvatar);
  g.height = y + (inputs_.startsBlock ? 4 : 2);
  // The avatar slot runs the row's height, so the sticky avatar can slide.
  g.avatar = QRect(avatarX, g.top, kBubbleAvatar, std::max(kBubbleAvatar, y - g.top));
  g.column = QRect(columnX, g.top, columnWidth, y - g.top);
  return g;
}

int ExpandedMessageRow::heightForWidth(int width) const {
  askedWidth_ = width;
  return geometryAt(width).height;
}

QSize ExpandedMessageRow::sizeHint() const {
  // As the compact row: not measured at a made-up width.
  const bool placed = width() > 0 && testAttribute(Qt::WA_Resized);
  const int w = placed ? width() : (askedWidth_ > 0 ? askedWidth_ : 480);
  return {w, placed || askedWidth_ > 0 ? heightForWidth(w) : minimumSizeHint().height()};
}

QSize ExpandedMessageRow::minimumSizeHint() const { return {2 * 16 + message_tile::kBubbleAvatar + 8 + 40, 0}; }

void ExpandedMessageRow::environmentChanged() {
  updateGeometry();
  place();
  update();
}

void ExpandedMessageRow::resizeEvent(QResizeEvent*) { place(); }

bool ExpandedMessageRow::event(QEvent* event) {
  // The bubble asking for another height (a picture arrived, a translation
  // opened or closed): measure again and place the bubble anew.
  if (event->type() == QEvent::LayoutRequest) {
    updateGeometry();
    place();
  }
  return KitWidget::event(event);
}

void ExpandedMessageRow::place() {
  if (width() <= 0 || !testAttribute(Qt::WA_Resized)) return;  // as the compact row
  const Geometry g = geometryAt(width());
  avatarSlot_->setGeometry(g.avatar);
  if (bubble_) bubble_->setGeometry(g.bubble);
  if (receipt_) receipt_->setGeometry(g.receipt);
  if (replies_) replies_->setGeometry(g.replies);
}

void ExpandedMessageRow::paintEvent(QPaintEvent*) {
  using namespace message_tile_detail;
  const ui::Theme& t = theme();
  const Geometry g = geometryAt(width());
  QPainter p(this);
  p.setFont(smallFont(t));
  p.setPen(muted(t));
  const QFontMetricsF metrics(p.font());
  if (g.name.isValid())
    p.drawText(g.name, Qt::AlignLeft | Qt::AlignTop, metrics.elidedText(name_, Qt::ElideRight, g.name.width()));
  if (g.meta.isValid())
    p.drawText(g.meta, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(meta_, Qt::ElideRight, g.meta.width()));
}

// ---- MessageTile

MessageTile::MessageTile(MessageTileInputs inputs, QWidget* parent, MessageBodyFactory body)
    : KitWidget(parent), inputs_(std::move(inputs)) {
  if (!body) body = message_tile::plainBody();
  id_ = JsonValues::number(inputs_.message, QStringLiteral("id"));
  viewerId_ = inputs_.session ? inputs_.session->userId() : 0;
  mine_ = viewerId_ > 0 && message_tile_detail::authorIdOf(inputs_.message) == viewerId_;
  setObjectName(QStringLiteral("message-tile-%1").arg(id_));
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  if (message_tile::centredLine(inputs_.message)) buildCentredLine();
  else if (inputs_.compact) buildCompact(body);
  else buildExpanded(body);
  refreshEnvironment(true);
}

MessageTile::~MessageTile() = default;

ui::DesktopMessageHover* MessageTile::hover() const { return hover_; }

RowHover* MessageTile::rowHover() const { return rowHover_; }

CompactMessageRow* MessageTile::compactRow() const {
  return rowHover_ ? qobject_cast<CompactMessageRow*>(rowHover_->child()) : nullptr;
}

ExpandedMessageRow* MessageTile::expandedRow() const { return qobject_cast<ExpandedMessageRow*>(row_.data()); }

QWidget* MessageTile::body() const {
  if (CompactMessageRow* row = compactRow()) return row->body();
  return body_;
}

ReceiptLabel* MessageTile::receipt() const {
  if (CompactMessageRow* row = compactRow()) return row->receipt();
  if (ExpandedMessageRow* row = expandedRow()) return row->receipt();
  return nullptr;
}

QWidget* MessageTile::avatarSlot() const {
  ExpandedMessageRow* row = expandedRow();
  return row ? row->avatarSlot() : nullptr;
}

chat::MessageActionInputs MessageTile::actionInputs() const {
  chat::MessageActionInputs in;
  in.message = inputs_.message;
  in.own = mine_;
  in.mayManage = inputs_.mayManage;
  in.mayPost = inputs_.mayPost;
  in.member = inputs_.member;
  in.mainPane = inputs_.mainPane;
  in.translationAvailable = inputs_.session && chat::translationAvailable(inputs_.session->me());
  return in;
}

QList<chat::MessageMenuEntry> MessageTile::actionItems() const { return chat::messageMenuEntries(actionInputs()); }

QWidget* MessageTile::wrapInHover(QWidget* child) {
  // Deleted messages and sends still in the outbox have no actions.
  if (JsonValues::flag(inputs_.message, QStringLiteral("deleted")) ||
      JsonValues::flag(inputs_.message, QStringLiteral("_pending")))
    return child;
  ui::DesktopMessageHover::Params params;
  params.inputs.message = inputs_.message;
  params.inputs.mine = mine_;
  params.inputs.canManage = inputs_.mayManage;
  params.inputs.canPost = inputs_.mayPost;
  params.inputs.isMember = inputs_.member;
  params.inputs.inMainTimeline = inputs_.mainPane;
  params.inputs.compact = inputs_.compact;
  // The toolbar has buttons of its own for the other entries.
  for (const chat::MessageMenuEntry& entry : chat::hoverMenuEntries(actionInputs()))
    params.inputs.menuEntries.append({entry.action, i18n::text(entry.label)});
  MessageTileInputs::ActionCallback callback = inputs_.onAction;
  params.onAction = [callback](QString action) -> QCoro::Task<> {
    if (!callback) return message_tile_detail::nothingToDo();
    return callback(std::move(action));
  };
  Clock* clock = inputs_.session ? inputs_.session->clock() : nullptr;
  auto* hover = new ui::DesktopMessageHover(std::move(params), child, nullptr, clock);
  hover->setObjectName(QStringLiteral("message-hover-%1").arg(id_));
  hover_ = hover;
  return hover;
}

void MessageTile::buildCentredLine() {
  drawing_ = Drawing::CentredLine;
  auto* line = new QWidget(this);
  line->setObjectName(QStringLiteral("message-line-%1").arg(id_));
  auto* box = new QVBoxLayout(line);
  box->setContentsMargins(16, 6, 16, 6);
  box->setSpacing(0);
  auto* text = new ui::Label(message_tile::centredLineText(Translations::current(), inputs_.message), line);
  text->setObjectName(QStringLiteral("message-line-text"));
  text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  text->setTextStyle(theme().text.bodySmall, message_tile_detail::muted(theme()));
  box->addWidget(text);
  const QString recording = JsonValues::text(JsonValues::obj(inputs_.message, QStringLiteral("call")),
                                             QStringLiteral("recording_url"));
  if (!recording.isEmpty()) {
    auto* button = new ui::KitButton(QStringLiteral("chat.viewRecording"), ui::KitButton::Variant::Text, line);
    button->setObjectName(QStringLiteral("message-recording-%1").arg(id_));
    QPointer<MessageTile> self(this);
    connect(button, &QAbstractButton::clicked, this, [self, recording] {
      if (!self) return;
      async::runDetached(kivo::media_viewer::openFileUrl(self, self->inputs_.session, recording,
                                                   i18n::text(QStringLiteral("chat.viewRecording"))));
    });
    box->addWidget(button, 0, Qt::AlignHCenter);
  }
  layout()->addWidget(line);
}

void MessageTile::buildCompact(const MessageBodyFactory& body) {
  drawing_ = Drawing::Compact;
  const MessageTileInputs inputs = inputs_;
  auto* rowHover = new RowHover([inputs, body](bool hovered, QWidget* current) -> QWidget* {
    if (auto* row = qobject_cast<CompactMessageRow*>(current)) {
      row->setHovered(hovered);
      return row;
    }
    return new CompactMessageRow(inputs, body, hovered);
  });
  rowHover_ = rowHover;
  if (CompactMessageRow* row = compactRow()) body_ = row->body();
  layout()->addWidget(wrapInHover(rowHover));
}

void MessageTile::buildExpanded(const MessageBodyFactory& body) {
  drawing_ = Drawing::Expanded;
  QWidget* made = body ? body(inputs_) : nullptr;
  body_ = made;
  QWidget* bubble = made ? wrapInHover(made) : nullptr;
  auto* row = new ExpandedMessageRow(inputs_, mine_, bubble, this);
  row_ = row;
  layout()->addWidget(row);
}

}  // namespace kivo::features
