#pragma once
// The avatar of a chat conversation, from its JSON record: self notes drawn
// as such, a mosaic of member pictures for conversations without a picture
// of their own, otherwise the person or group avatar. `paintConversationAvatar`
// is the one painting function (list delegates call it); `ConversationAvatar`
// is the widget form.
#include "app_export.h"
#include "ui/media/avatar.h"

namespace kivo::ui {

struct KIVO_APP_EXPORT ConversationAvatarLook {
  QCborMap conversation;  // reads "is_self_note", "avatar_url", "member_avatars", "title", "type"
  qreal size = 40;
  QString presence;  // the other person's, for a direct conversation
};

namespace conversation_avatar {

enum class Form { selfNote, mosaic, avatar };
KIVO_APP_EXPORT Form formOf(const QCborMap& conversation);
// The person or group avatar a conversation shows in the `avatar` form.
KIVO_APP_EXPORT AvatarLook avatarLook(const ConversationAvatarLook& avatarLook);
// The mosaic's member records (the first four).
KIVO_APP_EXPORT QList<QCborMap> mosaicMembers(const QCborMap& conversation);
// Font size of the mosaic's initials: max(7, round(0.2 × size)).
KIVO_APP_EXPORT int mosaicTextSize(qreal size);

}  // namespace conversation_avatar

KIVO_APP_EXPORT void paintConversationAvatar(QPainter* painter, const QRectF& box, const ConversationAvatarLook& avatarLook,
                                             const Theme& theme, SizedImageLoader* pictures = nullptr);

class KIVO_APP_EXPORT ConversationAvatar : public KitWidget {
  Q_OBJECT
 public:
  using Params = ConversationAvatarLook;
  explicit ConversationAvatar(Params params, QWidget* parent = nullptr, ImageCache* cache = nullptr);
  void setParams(const Params& params);
  const Params& params() const { return params_; }

  qreal effectiveSize() const;
  conversation_avatar::Form form() const { return conversation_avatar::formOf(params_.conversation); }
  // The box in the widget's coordinates and, for the avatar form, its dot.
  AvatarGeometry geometry() const;
  // The mosaic's cells with their keys ("conversation-avatar-cell-0", ...).
  QList<std::pair<QString, QRectF>> cells() const;
  SizedImageLoader* pictures() const { return pictures_; }
  QSize sizeHint() const override;

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* event) override;

 private:
  Params params_;
  SizedImageLoader* pictures_;
};

}  // namespace kivo::ui
