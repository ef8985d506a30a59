// The REST client's path rule and request address, after the workspace
// address normalisation. Input: the typed workspace address on the first
// line, the request path (and query) after it.
//
// Properties: a normalised address normalises to itself; an accepted path
// gives an address that begins with the workspace address exactly as
// normalised (its escapes untouched) followed by "/api/v1/"; and what a
// server sees of it (the path after the workspace's, percent-decoded) holds
// no "." or ".." segment, no backslash and no stray '%'. The same text as
// a download link the server hands out resolves to a web address or none.
#include <QUrl>
#include <stdexcept>

#include "core/api/api_exception.h"
#include "core/api/api_helpers.h"
#include "core/api/api_transfers.h"
#include "fuzz_support.h"

namespace {

bool isHex(QChar c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool everyPercentStartsAnEscape(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i)
    if (text[i] == u'%' && (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2]))) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kivo;
  const auto [typed, rest] = fuzz::firstLineAndRest(fuzz::bytes(data, size));
  QString workspace = QStringLiteral("https://example.com/t%C3%A9am");
  try {
    workspace = api::normalizeWorkspace(QString::fromUtf8(typed));
    fuzz::check(api::normalizeWorkspace(workspace) == workspace, "normalisation is not stable", workspace);
  } catch (const FormatError&) {
  }
  const QUrl base(workspace, QUrl::StrictMode);
  fuzz::check(base.isValid(), "a normalised address that is no URL", workspace);

  const QString path = QString::fromUtf8(rest);
  if (const std::optional<QUrl> link = api::attachmentUri(path, workspace)) {
    const QString scheme = link->scheme();
    fuzz::check((scheme == u"https" || scheme == u"http") && !link->host().isEmpty() && link->userInfo().isEmpty(),
                "a download link that is no web address", link->toString());
  }
  QUrl address;
  try {
    address = api::requestAddress(workspace, path);
  } catch (const std::invalid_argument& e) {
    fuzz::check(QLatin1String(e.what()) == QLatin1String("Only workspace API paths are allowed."),
                "another refusal", QString::fromUtf8(e.what()));
    return 0;
  }
  fuzz::check(api::isWorkspaceApiPath(path), "an address for a path the rule refuses", path);
  const QString sent = address.toString(QUrl::FullyEncoded);
  fuzz::check(sent.startsWith(workspace + QStringLiteral("/api/v1/")), "the workspace part changed",
              workspace + u'\n' + sent);

  const QString wirePath = address.path(QUrl::FullyEncoded);
  const QString basePath = base.path(QUrl::FullyEncoded);
  fuzz::check(wirePath.startsWith(basePath + QStringLiteral("/api/v1/")), "the path left the workspace",
              basePath + u'\n' + wirePath);
  fuzz::check(everyPercentStartsAnEscape(sent), "a stray '%' on the wire", sent);
  // What a server resolves: the request's own path, percent-decoded.
  const QString decoded =
      QString::fromUtf8(QByteArray::fromPercentEncoding(wirePath.mid(basePath.size()).toUtf8()));
  fuzz::check(!decoded.contains(u'\\'), "a backslash on the wire", sent);
  for (QStringView segment : QStringView(decoded).split(u'/'))
    fuzz::check(segment != u"." && segment != u"..", "a dot segment on the wire", sent);
  return 0;
}
