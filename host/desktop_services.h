#pragma once
// What the host asks of the desktop: opening files, showing them in a file
// manager and the start-at-login entry. Tests substitute their own.
#include <QString>

namespace kivo::host {

class DesktopServices {
 public:
  virtual ~DesktopServices() = default;
  virtual bool openFile(const QString& path) = 0;
  virtual bool openFolder(const QString& path) = 0;
  // Shows `path` selected in the file manager when it can; false otherwise.
  virtual bool revealFile(const QString& path) = 0;
  virtual bool startAtLoginEnabled() = 0;
  // Returns an error text, or an empty text on success.
  virtual QString setStartAtLogin(bool enabled) = 0;
};

// The freedesktop implementation: xdg-open through QDesktopServices, the
// FileManager1 D-Bus interface for revealing, and an autostart entry in the
// user's config folder for start at login.
class XdgDesktopServices final : public DesktopServices {
 public:
  bool openFile(const QString& path) override;
  bool openFolder(const QString& path) override;
  bool revealFile(const QString& path) override;
  bool startAtLoginEnabled() override;
  QString setStartAtLogin(bool enabled) override;

  static QString autostartPath();
};

}  // namespace kivo::host
