#pragma once
// The data behind the workspace apps (workspace_app.h), as constant tables:
// the app list with its gates, title keys, icons and glyph keys, the lists
// of alternative rights and modules, the icons of the two shell pages, the
// my-work hub, the request and employee areas, the sidebar's default
// order and the app hub's defaults. Only workspace_app.cpp
// reads it.
#include <span>
#include <string_view>

namespace kivo::workspace_app_table {

using Ids = std::span<const std::string_view>;

struct AppRow {
  std::string_view id;
  std::string_view group;
  std::string_view module;  // empty: none
  std::string_view gate;    // empty: none
  Ids anyGates;
  Ids anyModules;
  bool guardedOpen;
  std::string_view titleKey;
  std::string_view icon;   // a glyph name of the kit's icon font
  std::string_view glyph;  // module glyph key; empty: the id
};

struct Pair {
  std::string_view id;
  std::string_view value;
};

std::span<const AppRow> apps();
// Icons of ids outside the app list ("my-work", "activity").
std::span<const Pair> shellIcons();
// Title keys of ids outside the app list.
std::span<const Pair> shellTitleKeys();
std::string_view defaultIcon();
// My-work hub entries: id and blurb key, in hub order.
std::span<const Pair> myWorkHub();
std::span<const Pair> requesterAreas();
// The sidebar's default order (ids, "my-work" among them).
Ids sidebarDefaults();
// The apps the sidebar and mobile tabs hold, left out of the app hub's list.
Ids hubExcluded();
// The app hub's pins on a first start.
Ids defaultPins();
std::span<const Pair> employeeAreas();

}  // namespace kivo::workspace_app_table
