#pragma once
// Page 8 of the kit gallery: a conversation of 2,000 messages put together
// from the chat core's views, in the compact and the expanded display mode.
#include <QWidget>

namespace kivo {
class Session;
}

namespace kivo::gallery {

// One theme side of the page: the conversation in the compact mode
// (`compact`) or the expanded one, inside a navigator of its own.
QWidget* chatPage(Session* session, bool compact);
// What only shows once the window is up: the hover toolbar of the newest
// message on the compact side, the emoji picker (the toolbar's "react-picker")
// on the expanded side.
void openChatOverlays(QWidget* window);

}  // namespace kivo::gallery
