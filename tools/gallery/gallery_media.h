#pragma once
// Page 3 of the kit gallery: avatars, the person card, network pictures,
// upload progress, file and chat icons, the calendar time selection and the
// barcode scanner.
#include <QWidget>

namespace kivo::gallery {

// One theme side of the page. `base` is the address of a running test
// workspace (pictures and person cards come from it, the cards with
// `token`); empty when none.
QWidget* mediaPage(const QString& base, const QString& token);
// Opens what only shows after the window is up (the person cards).
void openMediaOverlays(QWidget* window);

}  // namespace kivo::gallery
