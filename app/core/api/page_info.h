#pragma once
// The paging facts of a list reply, in any of the shapes the server uses.
#include "app_export.h"

#include <QCborMap>
#include <QString>
#include <optional>

namespace kivo {

struct KIVO_APP_EXPORT PageInfo {
  qint64 page = 1;                // the page the reply holds, at least 1
  qint64 lastPage = 1;            // the last page that can be asked for, at least `page`
  std::optional<qint64> total;    // rows in all pages when known, never negative
  bool hasMore = false;           // another page follows this one

  // Reads the facts from the first non-empty of the reply's "meta",
  // "pagination" and "page" objects (else the reply itself). `page` is the
  // page asked for; `countKey`, when not empty, names the entry of the
  // reply's "counts" object that gives the total when the source has none.
  static PageInfo fromResponse(const QCborMap& response, qint64 page, const QString& countKey = QString());

  friend bool operator==(const PageInfo&, const PageInfo&) = default;
};

}  // namespace kivo
