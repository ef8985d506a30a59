#include "ui/chat/chat_typing.h"

#include <QCborArray>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "core/api/json_values.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "ui/media/avatar.h"
#include "ui/media/sized_image.h"
#include "ui/kit/tokens.h"

namespace kivo::ui {

namespace chat_typing {

namespace typing_detail {
const QString kUsers = QStringLiteral("typing_users");
const QString kNames = QStringLiteral("typing_names");
}  // namespace typing_detail

TypingLine typingLine(const QCborMap& live) {
  const QList<QCborMap> users = JsonValues::list(live, typing_detail::kUsers);
  QStringList names;
  for (const QCborValue& item : live.value(typing_detail::kNames).toArray()) {
    if (item.isNull() || item.isUndefined()) continue;
    const QString name = JsonValues::textOf(item);
    if (!name.isEmpty()) names.append(name);
  }
  TypingLine line;
  if (!users.isEmpty()) {
    names.clear();
    for (const QCborMap& user : users) {
      const QString full = JsonValues::text(user, QStringLiteral("name"));
      QString first = JsonValues::text(user, QStringLiteral("first"));
      if (first.isEmpty()) first = full;
      names.append(first);
      QString picture = JsonValues::text(user, QStringLiteral("src"));
      if (picture.isEmpty()) picture = JsonValues::text(user, QStringLiteral("avatar_url"));
      line.people.append({full, picture});
    }
  } else {
    for (const QString& name : names) line.people.append({name, QString()});
  }
  if (line.people.isEmpty()) return {};
  const QString prefix = QStringLiteral("chat.typingIndicator.");
  switch (names.size()) {
    case 1:
      line.key = prefix + QStringLiteral("one");
      line.arguments.insert(QStringLiteral("name"), names[0]);
      break;
    case 2:
      line.key = prefix + QStringLiteral("two");
      line.arguments.insert(QStringLiteral("first"), names[0]);
      line.arguments.insert(QStringLiteral("second"), names[1]);
      break;
    case 3:
      line.key = prefix + QStringLiteral("three");
      line.arguments.insert(QStringLiteral("first"), names[0]);
      line.arguments.insert(QStringLiteral("second"), names[1]);
      line.arguments.insert(QStringLiteral("third"), names[2]);
      break;
    default:
      line.key = prefix + QStringLiteral("several");
      break;
  }
  return line;
}

int avatarGroupWidth(int count) {
  const int shown = std::clamp(count, 0, kMaxAvatars);
  return shown == 0 ? 0 : (shown - 1) * kAvatarStep + kAvatarSize;
}

}  // namespace chat_typing

namespace typing_detail {
constexpr qreal kBubbleRadius = 12;
constexpr qreal kBubbleTailRadius = 3;  // the bottom-left corner
constexpr qreal kPadX = 10;
constexpr qreal kPadY = 6;
constexpr qreal kDot = 4;
constexpr qreal kDotGap = 3;
constexpr qreal kDotsToText = 6;
constexpr qreal kDotsWidth = 3 * kDot + 2 * kDotGap;
constexpr double kDotOpacity[3] = {0.40, 0.55, 0.70};

// A rectangle with rounded corners, the bottom-left one smaller.
QPainterPath bubblePath(const QRectF& r) {
  const qreal big = std::min({kBubbleRadius, r.width() / 2, r.height() / 2});
  const qreal small = std::min(kBubbleTailRadius, big);
  QPainterPath path;
  path.moveTo(r.left() + big, r.top());
  path.lineTo(r.right() - big, r.top());
  path.arcTo(QRectF(r.right() - 2 * big, r.top(), 2 * big, 2 * big), 90, -90);
  path.lineTo(r.right(), r.bottom() - big);
  path.arcTo(QRectF(r.right() - 2 * big, r.bottom() - 2 * big, 2 * big, 2 * big), 0, -90);
  path.lineTo(r.left() + small, r.bottom());
  path.arcTo(QRectF(r.left(), r.bottom() - 2 * small, 2 * small, 2 * small), 270, -90);
  path.lineTo(r.left(), r.top() + big);
  path.arcTo(QRectF(r.left(), r.top(), 2 * big, 2 * big), 180, -90);
  path.closeSubpath();
  return path;
}
}  // namespace typing_detail

struct ChatTypingIndicator::Layout {
  int height = 0;
  QRectF bubble;        // relative to a bubble top of 0
  QStringList lines;    // at most two, the last elided when cut
  qreal lineHeight = 0;
  qreal textWidth = 0;
};

ChatTypingIndicator::ChatTypingIndicator(QWidget* parent)
    : KitWidget(parent), pictures_(new SizedImageLoader(this)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  TranslationsScope::watch(this, [this] { retranslate(); });
  refreshEnvironment(true);
}

QString ChatTypingIndicator::sentence() const { return sentence_; }

QFont ChatTypingIndicator::sentenceFont() const { return Theme::font(desktopLayout() ? 11 : 13); }

void ChatTypingIndicator::setLive(const QCborMap& live) {
  chat_typing::TypingLine line = chat_typing::typingLine(live);
  if (line == line_) return;
  const int before = heightForWidth(width());
  line_ = std::move(line);
  showSentence(before);
}

void ChatTypingIndicator::retranslate() { showSentence(heightForWidth(width())); }

void ChatTypingIndicator::showSentence(int heightBefore) {
  sentence_ = line_.empty() ? QString() : TranslationsScope::of(this)(line_.key, line_.arguments);
  setAccessibleName(sentence_);
  // Only a change of height concerns the layout (and the list above).
  if (heightForWidth(width()) != heightBefore) updateGeometry();
  update();
}

void ChatTypingIndicator::environmentChanged() {
  updateGeometry();
  update();
}

ChatTypingIndicator::Layout ChatTypingIndicator::layoutAt(int width) const {
  using namespace typing_detail;
  Layout out;
  if (line_.empty()) return out;
  const QFont font = sentenceFont();
  const QFontMetricsF metrics(font);
  out.lineHeight = std::ceil(metrics.height());
  const qreal bubbleLeft = chat_typing::avatarGroupWidth(int(line_.people.size())) + chat_typing::kBubbleGap;
  const qreal available = std::max<qreal>(1, width - bubbleLeft - 2 * kPadX - kDotsWidth - kDotsToText);
  QTextLayout text(sentence_, font);
  QTextOption wrapping;
  wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);  // a long name breaks too
  text.setTextOption(wrapping);
  text.beginLayout();
  QList<QTextLine> laidOut;
  while (laidOut.size() < 3) {
    QTextLine next = text.createLine();
    if (!next.isValid()) break;
    next.setLineWidth(available);
    laidOut.append(next);
  }
  text.endLayout();
  for (qsizetype i = 0; i < laidOut.size() && i < 2; ++i) {
    const QTextLine& l = laidOut[i];
    // The second line holds the rest of the sentence, cut with an ellipsis.
    QString part = sentence_.mid(l.textStart(), i == 1 ? -1 : l.textLength()).trimmed();
    if (i == 1 && laidOut.size() > 2) part = metrics.elidedText(part, Qt::ElideRight, available);
    out.lines.append(part);
    out.textWidth = std::max(out.textWidth, std::min(available, metrics.horizontalAdvance(out.lines.last())));
  }
  if (out.lines.isEmpty()) out.lines.append(QString());
  const qreal bubbleHeight = out.lines.size() * out.lineHeight + 2 * kPadY;
  out.height = int(std::ceil(std::max<qreal>(chat_typing::kAvatarSize, bubbleHeight)));
  out.bubble = QRectF(bubbleLeft, 0, 2 * kPadX + kDotsWidth + kDotsToText + std::ceil(out.textWidth), bubbleHeight);
  return out;
}

int ChatTypingIndicator::heightForWidth(int width) const { return layoutAt(width).height; }

QSize ChatTypingIndicator::minimumSizeHint() const {
  if (line_.empty()) return {0, 0};
  return {chat_typing::avatarGroupWidth(int(line_.people.size())) + chat_typing::kBubbleGap + 60,
          chat_typing::kAvatarSize};
}

void ChatTypingIndicator::paintEvent(QPaintEvent*) {
  using namespace typing_detail;
  if (line_.empty()) return;
  const Layout at = layoutAt(width());
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Theme& th = theme();
  const qreal avatarTop = (height() - chat_typing::kAvatarSize) / 2.0;
  const int shown = std::min<int>(int(line_.people.size()), chat_typing::kMaxAvatars);
  for (int i = 0; i < shown; ++i) {
    AvatarLook look;
    look.name = line_.people[i].name;
    look.avatarUrl = line_.people[i].picture;
    look.size = chat_typing::kAvatarSize;
    const QRectF box(i * chat_typing::kAvatarStep, avatarTop, chat_typing::kAvatarSize, chat_typing::kAvatarSize);
    paintAvatar(&p, box, look, th, pictures_);
  }
  const QRectF bubble = at.bubble.translated(0, (height() - at.bubble.height()) / 2.0);
  p.setPen(Qt::NoPen);
  p.setBrush(th.scheme.surface);
  p.drawPath(bubblePath(bubble));
  const QColor secondary = th.scheme.onSurfaceVariant.isValid() ? th.scheme.onSurfaceVariant : th.scheme.onSurface;
  const qreal firstLineMiddle = bubble.top() + kPadY + at.lineHeight / 2;
  for (int i = 0; i < 3; ++i) {
    p.setBrush(withOpacity(secondary, kDotOpacity[i]));
    p.drawEllipse(QRectF(bubble.left() + kPadX + i * (kDot + kDotGap), firstLineMiddle - kDot / 2, kDot, kDot));
  }
  p.setFont(sentenceFont());
  p.setPen(secondary);
  const qreal textLeft = bubble.left() + kPadX + kDotsWidth + kDotsToText;
  for (qsizetype i = 0; i < at.lines.size(); ++i) {
    const QRectF lineBox(textLeft, bubble.top() + kPadY + i * at.lineHeight, std::ceil(at.textWidth) + 1, at.lineHeight);
    p.drawText(lineBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, at.lines[i]);
  }
}

}  // namespace kivo::ui
