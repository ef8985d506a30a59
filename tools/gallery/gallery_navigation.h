#pragma once
// Gallery page 7: the shell's navigation pieces (the rail, app navigators
// under a stand-in for the shell's bar, page bars with breadcrumbs and
// actions, a modal page).
class QWidget;

// One theme side of the page; `narrow` shows the narrow forms.
QWidget* navigationGallerySide(bool narrow);
