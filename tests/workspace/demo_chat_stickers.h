#pragma once
// The workspace's stickers (installDemoChatStickers):
//   GET  /api/v1/chat/stickers                      {"stickers": [{"id",
//        "name", "url", "category"}]}, in the order of `stickers`
//   POST /api/v1/chat/conversations/{id}/stickers   {"sticker_id"}: a
//        sticker message by the caller in that conversation (a member's
//        only); 201 {"message"}. 422 without a known "sticker_id", 404 for
//        an unknown conversation, 403 for a non-member.
// The demo set: eight stickers, "url" under /storage/stickers/ (drawn by
// demo_images.cpp), categories "Greetings", "Moods" and "Work", and one
// without a category.
#include <QJsonArray>
#include <QObject>

#include "workspace/workspace_server.h"

namespace kivo::workspace {

class DemoStickers : public QObject {
  Q_OBJECT
 public:
  explicit DemoStickers(WorkspaceServer* server);
  // The stickers installed on `server` (made on first use).
  static DemoStickers& of(WorkspaceServer& server);

  // What the list answers, as it stands; tests may replace it.
  QJsonArray stickers;
  // Ids of every sticker posted, in order.
  QList<qint64> posted;
};

}  // namespace kivo::workspace
