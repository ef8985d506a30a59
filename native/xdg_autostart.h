#pragma once
// The application's login item on a freedesktop session: the XDG autostart
// entry "<applicationId>.desktop" in the user's config folder
// ($XDG_CONFIG_HOME/autostart). The host's "/native" channel answers start
// at login with it; the launch-at-login plug-in can reuse it.
#include "native/native_export.h"

#include <QString>

namespace kivo::native {

class KIVO_NATIVE_EXPORT XdgAutostart {
 public:
  // The status texts of the channels: "enabled", "disabled", "unsupported".
  enum class Status { Unsupported, Disabled, Enabled };

  // `configFolder` empty: the user's config folder as the platform resolves
  // it. `executable` empty: the running program.
  explicit XdgAutostart(QString configFolder = {}, QString executable = {});

  // The entry's path; empty when no config folder resolves.
  QString entryPath() const;
  // Enabled when the entry exists, can be read and is not switched off
  // (Hidden=true or X-GNOME-Autostart-enabled=false); unsupported only
  // without a config folder.
  Status status() const;
  // Writes (replaces) the entry, atomically. Returns the failure's text, or
  // an empty text on success.
  QString enable() const;
  // Removes the entry. Returns the failure's text, or an empty text.
  QString disable() const;

  static QString statusText(Status status);
  // `path` as one argument of an Exec key, quoted and escaped by the Desktop
  // Entry rules (also for the key file's own escapes).
  static QString execArgument(const QString& path);

 private:
  QString configFolder_;
  QString executable_;
};

}  // namespace kivo::native
