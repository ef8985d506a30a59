#pragma once
// What the user may do with one message, given the user's standing in its
// conversation. No time window: the age of a message never matters here.
#include "app_export.h"

#include <QCborMap>

namespace kivo {

class KIVO_APP_EXPORT MessagePermissions {
 public:
  struct Inputs {
    QCborMap message;             // reads "deleted", "type" and "body"
    bool mine = false;            // the author is the signed-in user
    bool canManage = false;       // the user holds "manage-chat"
    bool isMember = false;        // the user takes part in the conversation
    bool canPost = false;         // the conversation's "can_post"
    bool inMainTimeline = false;  // shown in the main timeline, not a thread view
  };
  explicit MessagePermissions(const Inputs& inputs);

  bool active() const { return active_; }
  bool textMessage() const { return textMessage_; }
  bool edit() const { return active_ && textMessage_ && isMember_ && (mine_ || canManage_); }
  bool remove() const { return edit(); }
  bool reply() const { return active_ && inMainTimeline_ && canPost_; }
  bool quote() const { return active_ && canPost_; }
  bool react() const { return quote(); }
  bool copy() const { return active_ && hasBody_; }

 private:
  bool active_;
  bool textMessage_;
  bool hasBody_;
  bool mine_;
  bool canManage_;
  bool isMember_;
  bool canPost_;
  bool inMainTimeline_;
};

}  // namespace kivo
