#pragma once
// Gallery page 3: page frames of list pages and the table's per-row widgets.
class QWidget;

// One theme side of the page; `narrow` lays it out as on a phone, under a
// stand-in for the shell's top bar.
QWidget* pagesGallerySide(bool narrow);
