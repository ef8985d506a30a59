#include "bench_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kivo::bench_process {

QByteArrayList childEnvironment(const QString& platform, const QString& home) {
  const QList<QByteArray> replaced{"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME",  "XDG_CACHE_HOME",
                                   "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"};
  QByteArrayList env;
  for (char** e = environ; *e; ++e) {
    const QByteArray entry(*e);
    if (!replaced.contains(entry.left(entry.indexOf('=')))) env.append(entry);
  }
  const QByteArray h = QFile::encodeName(home);
  env << "HOME=" + h << "XDG_CONFIG_HOME=" + h + "/.config" << "XDG_DATA_HOME=" + h + "/.local/share"
      << "XDG_CACHE_HOME=" + h + "/.cache" << "XDG_STATE_HOME=" + h + "/.local/state"
      << "XDG_RUNTIME_DIR=" + h + "/runtime" << "QT_QPA_PLATFORM=" + platform.toLatin1();
  QDir(home).mkpath(QStringLiteral("runtime"));
  QFile::setPermissions(home + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return env;
}

ChildRun run(const QString& program, const QStringList& arguments, const QByteArrayList& environment,
             const QByteArray& marker) {
  ChildRun result;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  QByteArrayList argvData{QFile::encodeName(program)};
  for (const QString& a : arguments) argvData << a.toLocal8Bit();
  std::vector<char*> argv;
  for (QByteArray& a : argvData) argv.push_back(a.data());
  argv.push_back(nullptr);
  QByteArrayList envData = environment;
  std::vector<char*> envp;
  for (QByteArray& e : envData) envp.push_back(e.data());
  envp.push_back(nullptr);

  QElapsedTimer clock;
  clock.start();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return result;
  }

  bool timedOut = false;
  pollfd fd{out[0], POLLIN, 0};
  while (true) {
    const qint64 left = 60000 - clock.elapsed();
    const int ready = left > 0 ? poll(&fd, 1, int(left)) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    char buffer[4096];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.output.append(buffer, n);
    if (result.markerMs < 0 && !marker.isEmpty()) {
      const qsizetype at = result.output.indexOf(marker);
      if (at >= 0 && result.output.indexOf('\n', at) >= 0) result.markerMs = clock.nsecsElapsed() / 1e6;
    }
  }
  close(out[0]);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.peakRssMiB = usage.ru_maxrss / 1024.0;
  result.ok = !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

double valueAfter(const QByteArray& output, const QByteArray& name) {
  const qsizetype at = output.indexOf(name + ' ');
  if (at < 0) return -1;
  const qsizetype from = at + name.size() + 1;
  qsizetype end = from;
  while (end < output.size() && !QByteArrayView(" \n").contains(output[end])) ++end;
  bool ok = false;
  const double value = output.mid(from, end - from).toDouble(&ok);
  return ok ? value : -1;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

}  // namespace kivo::bench_process
