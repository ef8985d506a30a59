#pragma once
// Shared by the download tests: a target that keeps its bytes in memory and
// records every write, reset, save and dispose.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QCoro/QCoroTask>
#include <optional>
#include <stdexcept>

#include "core/transfers/download_types.h"

namespace kivo::download_test {

class MemoryTarget : public DownloadTarget {
 public:
  QCoro::Task<> write(QByteArray bytes) override {
    if (failWrites) throw std::runtime_error("disk full");
    content += bytes;
    ++writes;
    co_return;
  }
  QCoro::Task<> reset() override {
    content.clear();
    ++resets;
    co_return;
  }
  QCoro::Task<std::optional<DownloadSave>> save(QString name, DownloadCancellation cancellation) override {
    cancellation.check();
    savedName = name;
    if (decline) co_return std::nullopt;
    co_return DownloadSave(QStringLiteral("/saved/") + name);
  }
  QCoro::Task<> dispose() override {
    ++disposals;
    if (failDispose) throw std::runtime_error("cannot remove");
    co_return;
  }

  QByteArray content;
  int writes = 0;
  int resets = 0;
  int disposals = 0;
  std::optional<QString> savedName;
  bool decline = false;
  bool failWrites = false;
  bool failDispose = false;
};

}  // namespace kivo::download_test
