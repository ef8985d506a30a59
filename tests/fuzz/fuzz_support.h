#pragma once
// Shared by the fuzz targets (libFuzzer): the Qt application they need, the
// split of an input into its parts, and the check that turns a broken
// property into a crash libFuzzer reports with its input.
#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace kivo::fuzz {

// One application for the whole run (event loops, QCoro, QObject timers),
// made by the first input.
inline void ensureApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "kivo-fuzz";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  (void)app;
}

inline QByteArray bytes(const uint8_t* data, size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// An input of several parts: the first line (without its line break) and the
// rest. Seeds stay readable text files.
inline std::pair<QByteArray, QByteArray> firstLineAndRest(const QByteArray& input) {
  const qsizetype end = input.indexOf('\n');
  if (end < 0) return {input, QByteArray()};
  return {input.left(end), input.mid(end + 1)};
}

// A broken property of the code under test: report and abort, so libFuzzer
// keeps the input as a crash.
[[noreturn]] inline void fail(const char* what, const QString& detail = QString()) {
  std::fprintf(stderr, "fuzz property broken: %s\n%s\n", what, detail.left(2000).toLocal8Bit().constData());
  std::abort();
}

inline void check(bool holds, const char* what, const QString& detail = QString()) {
  if (!holds) fail(what, detail);
}

}  // namespace kivo::fuzz
