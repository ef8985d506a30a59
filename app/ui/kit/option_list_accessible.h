#pragma once
// How assistive technology reads a combobox's popover list
// (`KivoOptionListView`). Qt reads an item view's items as list items or
// cells; the popover's rows are choices the user presses, so the list gets
// its own accessible objects:
//
// - the view: role List; its children are the option rows, child i being
//   row i (the numbering the view's own events use), nothing else;
// - a row: role Button, its label as name and its meta text as
//   description, the option's key as QAccessible::UserText; selected when
//   its value equals the control's, disabled when the option is; the press
//   action picks it as a tap would.
//
// Rows follow their option's key: a row keeps its accessible object (and
// id) while an option with that key stays in the list, wherever it moves,
// and the object goes when the key does. Rows without a key (or with a key
// an earlier row already has) follow their position. Row objects are made
// only when assistive technology asks for them, and a change of options
// costs one pass over the rows when it next reads one (nothing while no
// assistive technology reads the list).
#include "app_export.h"

namespace kivo::ui {

// Installs the accessible factory of `KivoOptionListView` (once; later calls
// do nothing).
KIVO_APP_EXPORT void installOptionListAccessibility();

}  // namespace kivo::ui
