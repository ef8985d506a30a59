#pragma once
// What App sees of the viewer's heavy stacks: a widget made by the library
// (kivo_pdf, kivo_webview) behind a small interface, and the one entry
// each exports (extern "C", unmangled). Both sides are built by the same
// compiler from this header, so C++ types may cross the entry.
#include "app_export.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWidget>

namespace kivo::ui {

// A PDF shown from bytes (Qt Pdf).
class KIVO_APP_EXPORT MediaPdfSurface : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  // Loads the document; false when the bytes are not a readable PDF.
  virtual bool load(const QByteArray& bytes) = 0;
  virtual int pageCount() const = 0;

 Q_SIGNALS:
  // The first page has been drawn on screen (once per load).
  void firstPagePainted();
};

// A web page of the workspace's office editor (Qt WebEngine).
class KIVO_APP_EXPORT MediaWebSurface : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  // Opens `address`; navigations leaving its origin in the main frame are refused.
  virtual void open(const QUrl& address) = 0;
  virtual QUrl address() const = 0;

 Q_SIGNALS:
  // The main frame failed to load, or answered with an HTTP error.
  void loadFailed();
  void loadSucceeded();
  // The page started a download, which was refused.
  void downloadRefused();
};

namespace media_stack_entries {
using PdfEntry = MediaPdfSurface* (*)(QWidget* parent);
using WebEntry = MediaWebSurface* (*)(QWidget* parent);
inline constexpr char kPdfLibrary[] = "libkivo_pdf.so";
inline constexpr char kPdfSymbol[] = "kivo_pdf_create_surface";
inline constexpr char kWebLibrary[] = "libkivo_webview.so";
inline constexpr char kWebSymbol[] = "kivo_webview_create_surface";
}  // namespace media_stack_entries

// Whether the office page may go to `target`: never without an address or
// outside http and https; in the main frame only within the origin (scheme,
// host and port) of the editor address `editor`.
KIVO_APP_EXPORT bool officeNavigationAllowed(const QUrl& target, bool mainFrame, const QUrl& editor);

}  // namespace kivo::ui
