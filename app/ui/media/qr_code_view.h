#pragma once
// A QR code drawn from its modules (core/qr_code): a light square with a
// quiet margin and square dark modules, edges on whole pixels so that every
// module of a row is the same width give or take one pixel. The QR sign-in
// panel shows the sign-in code with it; the business card its contact code.
#include "app_export.h"
#include "core/qr_code/qr_matrix.h"

#include <QColor>
#include <QWidget>
#include <optional>

namespace kivo::ui {

class KIVO_APP_EXPORT QrCodeView : public QWidget {
  Q_OBJECT
 public:
  static constexpr QRgb kModuleColour = 0xFF202938;

  // `side` logical pixels square, `quiet` of them light on every side.
  explicit QrCodeView(int side, int quiet, QWidget* parent = nullptr);
  // Encodes `text` again only when it changed; an empty or too long text
  // shows the light square alone.
  void setText(const QString& text);
  const QString& text() const { return text_; }
  // Modules per side of the shown code; 0 when none.
  int moduleCount() const { return matrix_ ? matrix_->size : 0; }
  // Whether the module at (x, y) is dark (for tests).
  bool moduleAt(int x, int y) const { return matrix_ && matrix_->at(x, y); }
  QSize sizeHint() const override { return QSize(side_, side_); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int side_;
  int quiet_;
  QString text_;
  std::optional<qr::QrMatrix> matrix_;
};

}  // namespace kivo::ui
