#include "ui/shell/chat_inbox_model.h"

#include "core/api/json_values.h"
#include "core/chat_presence/chat_presence.h"
#include "core/i18n/date_patterns.h"
#include "core/i18n/text.h"
#include "ui/kit/environment.h"
#include "ui/media/avatar.h"
#include "ui/media/conversation_avatar.h"
#include "ui/shell/shell_buttons.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

#include <QCborArray>
#include <QListView>
#include <QPainter>
#include <QPainterPath>

namespace kivo::ui {

namespace chat_inbox_model_detail {

constexpr int kSidePadding = 12;
constexpr int kBadgeHeight = 18;
constexpr int kDot = 8;

QColor withAlpha(QColor c, qreal alpha) {
  c.setAlphaF(c.alphaF() * alpha);
  return c;
}

// A rounded pill with `text` centred, in `fill` and `ink`.
void paintPill(QPainter* p, const QRectF& box, const QString& text, const QColor& fill, const QColor& ink,
               const QFont& font) {
  QPainterPath pill;
  pill.addRoundedRect(box, box.height() / 2, box.height() / 2);
  p->fillPath(pill, fill);
  if (text.isEmpty()) return;
  p->setFont(font);
  p->setPen(ink);
  p->drawText(box, Qt::AlignCenter, text);
}

QFont badgeFont() { return Theme::font(11, 600); }

qreal pillWidth(const QString& text, qreal height) {
  return std::max(height, QFontMetricsF(badgeFont()).horizontalAdvance(text) + 12);
}

}  // namespace chat_inbox_model_detail

using namespace chat_inbox_model_detail;

// ---- Model -----------------------------------------------------------------------

ChatInboxModel::ChatInboxModel(QObject* parent) : QAbstractListModel(parent) {}

ChatInboxRow ChatInboxModel::conversationRow(const QCborMap& c) const {
  ChatInboxRow row;
  row.conversation = c;
  row.id = JsonValues::number(c, QStringLiteral("id"));
  row.open = params_.openId && *params_.openId == row.id;
  row.busy = params_.busy.contains(row.id);
  row.key = (params_.compact ? QStringLiteral("compact-inbox-") : QStringLiteral("chat-inbox-")) + QString::number(row.id);
  return row;
}

void ChatInboxModel::fill(ChatInboxRow& row) const {
  row.filled = true;
  const QCborMap& c = row.conversation;
  row.title = JsonValues::text(c, QStringLiteral("title"));
  row.preview = c.contains(QLatin1String("preview")) ? JsonValues::text(c, QStringLiteral("preview"))
                                                     : JsonValues::text(c, QStringLiteral("topic"));
  row.preview.replace(QLatin1Char('\n'), QLatin1Char(' '));
  if (const auto at = date_patterns::parseIso(JsonValues::text(c, QStringLiteral("last_message_at"))))
    row.day = at->date();
  row.unread = JsonValues::number(c, QStringLiteral("unread"));
  row.mentions = JsonValues::number(c, QStringLiteral("mentions"));
  row.markedUnread = JsonValues::flag(c, QStringLiteral("marked_unread"));
  row.muted = JsonValues::flag(c, QStringLiteral("muted"));
  row.channel = JsonValues::text(c, QStringLiteral("type")) == QLatin1String("channel");
  row.selfNote = JsonValues::flag(c, QStringLiteral("is_self_note"));
  row.peer = ChatPresence::peer(c);
  if (row.peer) row.presence = params_.presence.value(*row.peer);
  row.avatarUrl = JsonValues::text(c, QStringLiteral("avatar_url"));
  const QCborValue hue = c.value(QLatin1String("avatar_hue"));
  if (hue.isInteger() || hue.isDouble()) row.hue = int(hue.toDouble());
  row.group = c.value(QLatin1String("member_avatars")).toArray().size() > 1;
}

const ChatInboxRow& ChatInboxModel::row(int index) const {
  ChatInboxRow& r = rows_[index];
  if (r.kind == ChatInboxRow::Kind::conversation && !r.filled) fill(r);
  return r;
}

void ChatInboxModel::setParams(Params params) {
  params_ = std::move(params);
  QList<ChatInboxRow> rows;
  rows.reserve(params_.conversations.size() + 3);
  if (params_.compact) {
    // The sections in their fixed order, each with its conversations in display order.
    QList<ChatInboxRow> sections[3];
    for (const QCborMap& c : params_.conversations)
      sections[int(chat_inbox::sectionOf(c))].append(conversationRow(c));
    for (int s = 0; s < 3; ++s) {
      if (sections[s].isEmpty()) continue;
      ChatInboxRow header;
      header.kind = ChatInboxRow::Kind::section;
      header.section = chat_inbox::Section(s);
      header.key = QStringLiteral("compact-section-") + chat_inbox::sectionKey(header.section);
      header.collapsed = params_.collapsed.contains(chat_inbox::sectionKey(header.section));
      rows.append(header);
      if (!header.collapsed) rows.append(sections[s]);
    }
  } else {
    for (const QCborMap& c : params_.conversations) rows.append(conversationRow(c));
  }
  if (rows.size() == rows_.size()) {
    rows_ = std::move(rows);
    if (!rows_.isEmpty()) Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1));
    return;
  }
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

int ChatInboxModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant ChatInboxModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  const ChatInboxRow& r = row(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return r.kind == ChatInboxRow::Kind::section ? i18n::text(chat_inbox::sectionTitleKey(r.section)) : r.title;
    case ConversationRole:
      return r.kind == ChatInboxRow::Kind::conversation ? QVariant::fromValue(r.conversation) : QVariant();
    case KeyRole:
      return r.key;
    case KindRole:
      return int(r.kind);
    default:
      return {};
  }
}

int ChatInboxModel::rowOf(const QString& key) const {
  for (qsizetype i = 0; i < rows_.size(); ++i)
    if (rows_[i].key == key) return int(i);
  return -1;
}

QString ChatInboxModel::dayText(const QDate& day) const {
  auto it = dayTexts_.constFind(day);
  if (it != dayTexts_.constEnd()) return *it;
  const QString text = date_patterns::formatSkeleton(QDateTime(day, QTime(12, 0)), QStringLiteral("MMMd"));
  dayTexts_.insert(day, text);
  return text;
}

// ---- Delegate ----------------------------------------------------------------------

ChatInboxDelegate::ChatInboxDelegate(QListView* view, ChatInboxModel* model)
    : QStyledItemDelegate(view), view_(view), model_(model), pictures_(new SizedImageLoader(view->viewport(), 32)) {
  pictures_->setParent(this);
}

qreal ChatInboxDelegate::scale() const { return std::max<qreal>(1.0, LayoutEnvironment::instance()->textScale()); }

QSize ChatInboxDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const ChatInboxRow& row = model_->row(index.row());
  int height = kExpandedHeight;
  if (row.kind == ChatInboxRow::Kind::section)
    height = kSectionHeight;
  else if (model_->params().compact)
    height = kCompactHeight;
  return {option.rect.width(), int(height * scale())};
}

QRectF ChatInboxDelegate::avatarRect(const ChatInboxRow& row, const QRect& r) const {
  if (row.kind != ChatInboxRow::Kind::conversation) return {};
  const bool desktop = view_ && theme::desktopLayout(view_);
  const qreal size = model_->params().compact ? kCompactAvatarSize : avatar::effectiveSize(kAvatarSize, desktop);
  return {r.left() + kSidePadding + 0.0, r.center().y() - size / 2 + 0.5, size, size};
}

QRectF ChatInboxDelegate::badgeRect(const ChatInboxRow& row, const QRect& r) const {
  if (row.kind != ChatInboxRow::Kind::conversation || model_->params().compact || !row.unreadByRule()) return {};
  const qreal h = kBadgeHeight * scale();
  const qreal right = r.right() - kSidePadding;
  const qreal lineCenter = r.top() + r.height() * 0.68;
  if (row.unread < 1) return {right - kDot, lineCenter - kDot / 2.0, qreal(kDot), qreal(kDot)};
  const qreal w = pillWidth(shell_badge::text(row.unread), h);
  return {right - w, lineCenter - h / 2, w, h};
}

QRectF ChatInboxDelegate::mentionsRect(const ChatInboxRow& row, const QRect& r) const {
  if (row.kind != ChatInboxRow::Kind::conversation || !model_->params().compact || row.mentions <= 0) return {};
  const qreal h = kBadgeHeight * scale();
  const qreal w = pillWidth(shell_badge::text(row.mentions), h);
  return {r.right() - kSidePadding - w, r.center().y() - h / 2 + 0.5, w, h};
}

void ChatInboxDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const ChatInboxRow& row = model_->row(index.row());
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const bool hovered = option.state & QStyle::State_MouseOver;
  // A row whose action is running fades until it settles.
  if (row.busy) p->setOpacity(0.55);
  if (row.kind == ChatInboxRow::Kind::section)
    paintSection(p, option.rect, row);
  else if (model_->params().compact)
    paintCompact(p, option.rect, row, hovered);
  else
    paintExpanded(p, option.rect, row, hovered);
  if (option.state & QStyle::State_HasFocus && view_ && view_->hasFocus()) {
    const Theme& th = Theme::of(view_);
    p->setPen(QPen(th.scheme.primary, 1.5));
    p->setBrush(Qt::NoBrush);
    p->drawRoundedRect(QRectF(option.rect).adjusted(2, 1, -2, -1), 6, 6);
  }
  p->restore();
}

void ChatInboxDelegate::paintSection(QPainter* p, const QRect& r, const ChatInboxRow& row) const {
  const Theme& th = Theme::of(view_);
  const qreal s = scale();
  const QRectF chevron(r.left() + kSidePadding - 4, r.top(), 20 * s, r.height());
  icons::paint(p, chevron, row.collapsed ? QStringLiteral("chevron_right") : QStringLiteral("expand_more"), 18 * s,
               th.scheme.onSurfaceVariant);
  const QFont font = Theme::font(12, 600);
  p->setFont(font);
  p->setPen(th.scheme.onSurfaceVariant);
  const QRectF text(chevron.right() + 4, r.top(), r.right() - chevron.right() - 4 - kSidePadding, r.height());
  p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
              QFontMetricsF(font).elidedText(i18n::text(chat_inbox::sectionTitleKey(row.section)), Qt::ElideRight,
                                             text.width()));
}

void ChatInboxDelegate::paintCompact(QPainter* p, const QRect& r, const ChatInboxRow& row, bool hovered) const {
  const Theme& th = Theme::of(view_);
  const QRectF box = QRectF(r).adjusted(4, 1, -4, -1);
  if (row.open || hovered) {
    QPainterPath path;
    path.addRoundedRect(box, 6, 6);
    p->fillPath(path, row.open ? withAlpha(th.scheme.primary, 0.10) : withAlpha(th.scheme.onSurface, 0.05));
  }
  const QRectF lead = avatarRect(row, r);
  if (row.channel) {
    p->setFont(Theme::font(15, 600));
    p->setPen(th.scheme.onSurfaceVariant);
    p->drawText(lead, Qt::AlignCenter, QStringLiteral("#"));
  } else {
    AvatarLook look;
    look.name = row.title;
    look.avatarUrl = row.avatarUrl;
    look.group = row.group;
    look.hue = row.hue;
    look.presence = row.presence;
    look.size = kCompactAvatarSize;
    paintAvatar(p, lead, look, th, pictures_);
  }
  qreal right = r.right() - kSidePadding;
  const QRectF mentions = mentionsRect(row, r);
  if (!mentions.isEmpty()) {
    paintPill(p, mentions, shell_badge::text(row.mentions), th.scheme.error, th.scheme.onError, badgeFont());
    right = mentions.left() - 6;
  }
  const bool unread = row.unreadByRule();
  QColor ink = unread ? th.scheme.onSurface : th.scheme.onSurfaceVariant;
  if (row.muted) ink = withAlpha(th.scheme.onSurfaceVariant, 0.7);
  const QFont font = Theme::font(13, unread ? 700 : 400);
  p->setFont(font);
  p->setPen(ink);
  const QRectF text(lead.right() + 8, r.top(), std::max<qreal>(0, right - lead.right() - 8), r.height());
  const QString title = row.title.isEmpty() ? i18n::text(QStringLiteral("chat.untitled")) : row.title;
  p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(font).elidedText(title, Qt::ElideRight, text.width()));
}

void ChatInboxDelegate::paintExpanded(QPainter* p, const QRect& r, const ChatInboxRow& row, bool hovered) const {
  const Theme& th = Theme::of(view_);
  if (row.open)
    p->fillRect(r, withAlpha(th.scheme.primary, 0.08));
  else if (hovered)
    p->fillRect(r, withAlpha(th.scheme.onSurface, 0.04));
  const QRectF lead = avatarRect(row, r);
  ConversationAvatarLook look;
  look.conversation = row.conversation;
  look.size = kAvatarSize;
  look.presence = row.presence;
  paintConversationAvatar(p, lead, look, th, pictures_);

  const qreal left = lead.right() + 12;
  const qreal right = r.right() - kSidePadding;
  const bool unread = row.unread >= 1;
  const QFont titleFont = Theme::font(14, unread ? 600 : 500);
  const QFont previewFont = Theme::font(13, unread ? 500 : 400);
  const QFontMetricsF tm(titleFont), pm(previewFont);
  const qreal gap = 4;
  const qreal top = r.center().y() - (tm.height() + gap + pm.height()) / 2;

  // First line: title, and the day of the last message at the right.
  qreal titleRight = right;
  if (row.day) {
    const QString day = model_->dayText(*row.day);
    const QFont dayFont = Theme::font(12, unread ? 600 : 400);
    const qreal w = QFontMetricsF(dayFont).horizontalAdvance(day);
    p->setFont(dayFont);
    p->setPen(unread ? th.scheme.primary : th.scheme.onSurfaceVariant);
    p->drawText(QRectF(right - w, top, w, tm.height()), Qt::AlignRight | Qt::AlignVCenter, day);
    titleRight = right - w - 8;
  }
  p->setFont(titleFont);
  p->setPen(th.scheme.onSurface);
  const QString title = row.title.isEmpty() ? i18n::text(QStringLiteral("chat.untitled")) : row.title;
  const QRectF titleBox(left, top, std::max<qreal>(0, titleRight - left), tm.height());
  p->drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter, tm.elidedText(title, Qt::ElideRight, titleBox.width()));

  // Second line: mention mark, preview, muted glyph, unread badge.
  const qreal lineTop = top + tm.height() + gap;
  qreal x = left;
  qreal lineRight = right;
  const QRectF badge = badgeRect(row, r);
  if (!badge.isEmpty()) {
    const QColor fill = row.muted ? th.scheme.outline : th.scheme.primary;
    paintPill(p, badge, row.unread >= 1 ? shell_badge::text(row.unread) : QString(), fill, th.scheme.onPrimary,
              badgeFont());
    lineRight = badge.left() - 6;
  }
  if (row.muted) {
    const qreal size = 12 * scale();
    const QRectF glyph(lineRight - size, lineTop + (pm.height() - size) / 2, size, size);
    icons::paint(p, glyph, QStringLiteral("notifications_off"), size, th.scheme.onSurfaceVariant);
    lineRight = glyph.left() - 6;
  }
  if (row.mentions > 0) {
    const QFont at = Theme::font(13, 700);
    const QString mark = QStringLiteral("@ ");
    p->setFont(at);
    p->setPen(th.scheme.primary);
    const qreal w = QFontMetricsF(at).horizontalAdvance(mark);
    p->drawText(QRectF(x, lineTop, w, pm.height()), Qt::AlignLeft | Qt::AlignVCenter, mark);
    x += w;
  }
  p->setFont(previewFont);
  p->setPen(unread ? th.scheme.onSurface : th.scheme.onSurfaceVariant);
  const QRectF previewBox(x, lineTop, std::max<qreal>(0, lineRight - x), pm.height());
  p->drawText(previewBox, Qt::AlignLeft | Qt::AlignVCenter,
              pm.elidedText(row.preview, Qt::ElideRight, previewBox.width()));
}

}  // namespace kivo::ui
