#include "ui/media/conversation_avatar.h"

#include "core/api/json_values.h"
#include "ui/media/avatar_paint.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <cmath>

namespace kivo::ui {


namespace conversation_avatar {

Form formOf(const QCborMap& conversation) {
  if (JsonValues::flag(conversation, QStringLiteral("is_self_note"))) return Form::selfNote;
  if (JsonValues::text(conversation, QStringLiteral("avatar_url")).isEmpty() &&
      JsonValues::list(conversation, QStringLiteral("member_avatars")).size() >= 2)
    return Form::mosaic;
  return Form::avatar;
}

AvatarLook avatarLook(const ConversationAvatarLook& avatarLook) {
  const QCborMap& c = avatarLook.conversation;
  const QString url = JsonValues::text(c, QStringLiteral("avatar_url"));
  const QString type = JsonValues::text(c, QStringLiteral("type"));
  AvatarLook a;
  a.name = JsonValues::text(c, QStringLiteral("title"), QStringLiteral("?"));
  a.avatarUrl = url;
  a.group = type == QLatin1String("channel") && url.isEmpty();
  a.size = avatarLook.size;
  if (type == QLatin1String("direct")) a.presence = avatarLook.presence;
  return a;
}

QList<QCborMap> mosaicMembers(const QCborMap& conversation) {
  return JsonValues::list(conversation, QStringLiteral("member_avatars")).mid(0, 4);
}

int mosaicTextSize(qreal size) { return std::max(7, int(std::lround(0.2 * size))); }

}  // namespace conversation_avatar

void paintConversationAvatar(QPainter* painter, const QRectF& box, const ConversationAvatarLook& avatarLook,
                             const Theme& theme, SizedImageLoader* pictures) {
  using namespace avatar_paint;
  using conversation_avatar::Form;
  const qreal s = box.width();
  switch (conversation_avatar::formOf(avatarLook.conversation)) {
    case Form::selfNote: {
      QColor fill = QColor::fromRgba(avatar::kSelfNoteAccent);
      fill.setAlphaF(0.16f);
      painter->save();
      painter->setRenderHint(QPainter::Antialiasing);
      painter->setPen(Qt::NoPen);
      painter->setBrush(fill);
      painter->drawEllipse(box);
      painter->restore();
      icons::paint(painter, box, QStringLiteral("edit_note"), std::lround(0.45 * s),
                   QColor::fromRgba(avatar::kSelfNoteAccent));
      return;
    }
    case Form::mosaic: {
      const QList<QCborMap> members = conversation_avatar::mosaicMembers(avatarLook.conversation);
      QPainterPath circle;
      circle.addEllipse(box);
      paintClipped(painter, box, circle, [&](QPainter* p, const QRectF& local, qreal dpr) {
        p->fillRect(local, theme.scheme.surface);
        const QList<QRectF> cells = avatar::mosaicCells(local, int(members.size()));
        const QFont font = avatarFont(conversation_avatar::mosaicTextSize(s), 400);
        for (int i = 0; i < cells.size(); ++i) {
          p->fillRect(cells[i], QColor::fromRgba(avatar::kConversationCell));
          const QCborValue url = members[i].value(QStringLiteral("avatar_url"));
          const Slot slot = paintPictureSlot(p, cells[i], url.isString() ? url.toString() : QString(), dpr, pictures);
          if (slot != Slot::fallback) continue;
          drawCentredText(p, cells[i],
                          avatar::firstGrapheme(members[i].value(QStringLiteral("avatar_initials")).toString()), font,
                          Qt::white);
        }
      });
      return;
    }
    case Form::avatar:
      paintAvatar(painter, box, conversation_avatar::avatarLook(avatarLook), theme, pictures);
      return;
  }
}

// ---- ConversationAvatar -----------------------------------------------------

ConversationAvatar::ConversationAvatar(Params params, QWidget* parent, ImageCache* cache)
    : KitWidget(parent), params_(std::move(params)), pictures_(new SizedImageLoader(this, 8, cache)) {
  setAttribute(Qt::WA_TranslucentBackground);
  refreshEnvironment(true);
}

void ConversationAvatar::setParams(const Params& params) {
  params_ = params;
  setFixedSize(sizeHint());
  update();
}

qreal ConversationAvatar::effectiveSize() const { return avatar::effectiveSize(params_.size, desktopLayout()); }

AvatarGeometry ConversationAvatar::geometry() const {
  const qreal s = effectiveSize();
  if (form() != conversation_avatar::Form::avatar) return AvatarGeometry{QRectF(0, 0, s, s), {}, {}};
  const AvatarLook a = conversation_avatar::avatarLook(params_);
  const QRectF bounds = avatar::geometry(a, s).bounds();
  return avatar::geometry(a, s, -bounds.topLeft());
}

QList<std::pair<QString, QRectF>> ConversationAvatar::cells() const {
  QList<std::pair<QString, QRectF>> out;
  if (form() != conversation_avatar::Form::mosaic) return out;
  const QList<QRectF> rects =
      avatar::mosaicCells(geometry().box, int(conversation_avatar::mosaicMembers(params_.conversation).size()));
  for (int i = 0; i < rects.size(); ++i)
    out.append({QStringLiteral("conversation-avatar-cell-") + QString::number(i), rects[i]});
  return out;
}

QSize ConversationAvatar::sizeHint() const {
  const QRectF b = geometry().bounds();
  return {int(std::ceil(b.right())), int(std::ceil(b.bottom()))};
}

void ConversationAvatar::environmentChanged() {
  setFixedSize(sizeHint());
  update();
}

void ConversationAvatar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintConversationAvatar(&p, geometry().box, params_, theme(), pictures_);
}

bool ConversationAvatar::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    avatar::showPresenceTooltip(this, static_cast<QHelpEvent*>(e), geometry(), params_.presence);
    return true;
  }
  return KitWidget::event(e);
}

}  // namespace kivo::ui
