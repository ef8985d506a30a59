#include "native/xdg_autostart.h"

#include <kivo/channel.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace kivo::native {

namespace xdg_autostart_detail {

// True when the entry's [Desktop Entry] group switches the login item off.
bool switchedOff(const QByteArray& text) {
  bool inEntry = false;
  for (QByteArray line : text.split('\n')) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    if (line.startsWith('[')) {
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    if (!inEntry) continue;
    const qsizetype eq = line.indexOf('=');
    if (eq < 0) continue;
    const QByteArray key = line.left(eq).trimmed();
    const QByteArray value = line.mid(eq + 1).trimmed();
    if (key == "Hidden" && value == "true") return true;
    if (key == "X-GNOME-Autostart-enabled" && value == "false") return true;
  }
  return false;
}

}  // namespace xdg_autostart_detail

XdgAutostart::XdgAutostart(QString configFolder, QString executable)
    : configFolder_(std::move(configFolder)), executable_(std::move(executable)) {}

QString XdgAutostart::entryPath() const {
  const QString folder = configFolder_.isEmpty()
                             ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                             : configFolder_;
  if (folder.isEmpty()) return {};
  return folder + QStringLiteral("/autostart/") + channel::applicationId() + QStringLiteral(".desktop");
}

XdgAutostart::Status XdgAutostart::status() const {
  const QString path = entryPath();
  if (path.isEmpty()) return Status::Unsupported;
  QFile file(path);
  // An entry the session cannot read does not start anything either.
  if (!file.open(QIODevice::ReadOnly)) return Status::Disabled;
  return xdg_autostart_detail::switchedOff(file.readAll()) ? Status::Disabled : Status::Enabled;
}

QString XdgAutostart::statusText(Status status) {
  switch (status) {
    case Status::Enabled:
      return QStringLiteral("enabled");
    case Status::Disabled:
      return QStringLiteral("disabled");
    case Status::Unsupported:
      break;
  }
  return QStringLiteral("unsupported");
}

QString XdgAutostart::execArgument(const QString& path) {
  // Inside a quoted argument '"', '`', '$' and '\' take a backslash; '%'
  // would start a field code and is doubled. The key file then escapes
  // backslashes and line breaks once more.
  QString quoted;
  for (const QChar c : path) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\');
    if (c == QLatin1Char('%')) quoted += QLatin1Char('%');
    quoted += c;
  }
  quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
  QString value;
  for (const QChar c : quoted) {
    if (c == QLatin1Char('\\')) value += QStringLiteral("\\\\");
    else if (c == QLatin1Char('\n')) value += QStringLiteral("\\n");
    else if (c == QLatin1Char('\r')) value += QStringLiteral("\\r");
    else if (c == QLatin1Char('\t')) value += QStringLiteral("\\t");
    else value += c;
  }
  return value;
}

QString XdgAutostart::enable() const {
  const QString path = entryPath();
  if (path.isEmpty()) return QStringLiteral("No config folder for the autostart entry.");
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder)) return QStringLiteral("Could not create %1.").arg(folder);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  const QString program = executable_.isEmpty() ? QCoreApplication::applicationFilePath() : executable_;
  const QString entry = QStringLiteral(
                            "[Desktop Entry]\nType=Application\nName=Kivo\nExec=%1\n"
                            "X-GNOME-Autostart-enabled=true\n")
                            .arg(execArgument(program));
  file.write(entry.toUtf8());
  if (!file.commit()) return file.errorString();
  return {};
}

QString XdgAutostart::disable() const {
  const QString path = entryPath();
  if (path.isEmpty()) return QStringLiteral("No config folder for the autostart entry.");
  QFile file(path);
  if (QFileInfo(path).exists() || QFileInfo(path).isSymLink()) {
    if (!file.remove()) return file.errorString();
  }
  return {};
}

}  // namespace kivo::native
