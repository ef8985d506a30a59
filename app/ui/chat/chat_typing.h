#pragma once
// Who is typing in a conversation, shown between its message list and its
// composer: up to three overlapping avatars and a sentence naming the
// typists in a speech bubble with three still dots. A pure view of the
// conversation's live record ("typing_users", else "typing_names"); an
// empty or unusable record shows nothing (zero height).
//
// Everything is painted by the one widget (avatars through `paintAvatar`),
// so a new record repaints only the indicator, never the message list
// beside it; an unchanged record repaints nothing at all.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <QList>
#include <QString>

namespace kivo::ui {

class SizedImageLoader;

namespace chat_typing {

inline constexpr int kAvatarSize = 32;
inline constexpr int kAvatarStep = 22;  // each avatar this far right of the one before
inline constexpr int kMaxAvatars = 3;
inline constexpr int kBubbleGap = 8;

struct KIVO_APP_EXPORT TypingPerson {
  QString name;
  QString picture;  // empty: none
  bool operator==(const TypingPerson&) const = default;
};

// What the indicator shows for one live record.
struct KIVO_APP_EXPORT TypingLine {
  QList<TypingPerson> people;  // empty: nothing is shown
  QString key;                 // "chat.typingIndicator." + one, two, three or several
  QCborMap arguments;          // name; first, second (, third)
  bool empty() const { return people.isEmpty(); }
  bool operator==(const TypingLine&) const = default;
};

KIVO_APP_EXPORT TypingLine typingLine(const QCborMap& live);
// Width of the avatar group for `count` people (at most three drawn).
KIVO_APP_EXPORT int avatarGroupWidth(int count);

}  // namespace chat_typing

class KIVO_APP_EXPORT ChatTypingIndicator : public KitWidget {
  Q_OBJECT
 public:
  explicit ChatTypingIndicator(QWidget* parent = nullptr);

  // The conversation's live record (an empty map while the live resource
  // failed or is stale). Repaints only when what is shown changes.
  void setLive(const QCborMap& live);
  const chat_typing::TypingLine& line() const { return line_; }
  // The translated sentence; empty when nobody types.
  QString sentence() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSizeHint() const override;

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Layout;
  Layout layoutAt(int width) const;
  QFont sentenceFont() const;
  void retranslate();
  void showSentence(int heightBefore);

  chat_typing::TypingLine line_;
  QString sentence_;
  SizedImageLoader* pictures_;
};

}  // namespace kivo::ui
