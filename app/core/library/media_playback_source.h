#pragma once
// What the playback view plays: an address already resolved by the caller
// (redirects followed, so the player never carries the workspace token to
// another host) and the headers to send with every request for it.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

namespace kivo {

struct MediaPlaybackSource {
  QUrl url;
  QList<QPair<QByteArray, QByteArray>> headers;
  bool video = false;

  friend bool operator==(const MediaPlaybackSource&, const MediaPlaybackSource&) = default;
};

}  // namespace kivo
