#pragma once
// Child processes for the benchmarks that measure whole programs: spawned
// with a chosen environment, their output read until they end, their own
// peak memory taken from wait4 (not the maximum over all children).
#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>
#include <vector>

namespace kivo::bench_process {

struct ChildRun {
  bool ok = false;           // exited with status 0 within the time limit
  double markerMs = -1;      // spawn → the first output line holding the marker
  double peakRssMiB = 0;     // ru_maxrss of this child
  QByteArray output;         // its standard output
};

// The environment of a run: ours, with the platform plug-in and the
// per-user folders (HOME, XDG_*) replaced by folders under `home`, which
// give the program a first start.
QByteArrayList childEnvironment(const QString& platform, const QString& home);

// Runs `program` with `arguments` and `environment` (standard error goes to
// /dev/null) and waits up to 60 s for it to end.
ChildRun run(const QString& program, const QStringList& arguments, const QByteArrayList& environment,
             const QByteArray& marker = {});

// The number that follows `name` and a space in `output`, or -1.
double valueAfter(const QByteArray& output, const QByteArray& name);

double median(std::vector<double> values);

}  // namespace kivo::bench_process
