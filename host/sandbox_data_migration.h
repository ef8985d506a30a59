#pragma once
// Takes over, once, the data of the earlier sandboxed (Flatpak) edition:
// its container ~/.var/app/<applicationId>/ holds "config/<preferences
// file>", "data/<applicationId>" and "cache/<applicationId>". The
// preferences are merged into this edition's preferences file (keys already
// there win) and the two folders are copied or merged into the folders the
// core stores use (entries already there win). The flag
// "<applicationId>.sandbox-data-migration-v1" in the preferences file
// records a completed run; a failed run leaves it unset, so the next start
// tries again and adds only what is still missing. Nothing in the container
// is changed. Symbolic links are copied as links, never followed.
//
// Synchronous file work: the host runs it once, before the app logic and
// its first frame exist.
#include <QString>
#include <functional>

namespace kivo::host {

class SandboxDataMigration {
 public:
  struct Places {
    QString home;             // the user's home folder (holds the container)
    QString preferencesFile;  // this edition's preferences file (and the flag)
    QString dataFolder;       // where "data/<applicationId>" goes
    QString cacheFolder;      // where "cache/<applicationId>" goes
  };
  using Log = std::function<void(const QString& message)>;

  SandboxDataMigration(QString identifier, Places places, Log log);

  // The places of the current user, logging critical messages under the
  // category "<identifier>.data-migration".
  static SandboxDataMigration forCurrentUser(const QString& identifier);
  // Runs forCurrentUser(identifier) at most once per process; nothing
  // without an identifier.
  static void runOncePerProcess(const QString& identifier);

  // The whole migration; true when the flag is set afterwards.
  bool run();
  bool migratePreferences(const QString& source);
  bool migrateFolder(const QString& source, const QString& destination);

  QString flagKey() const;
  QString containerFolder() const;

 private:
  bool flagSet() const;
  bool setFlag();
  bool copyWhole(const QString& source, const QString& destination, const QString& reportedSource);

  QString identifier_;
  Places places_;
  Log log_;
};

}  // namespace kivo::host
