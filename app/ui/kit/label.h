#pragma once
// The kit's text label: always plain text (server, file and user texts are
// never interpreted as markup), styled from a theme text style.
#include "app_export.h"
#include "ui/theme.h"

#include <QLabel>

namespace kivo::ui {

class KIVO_APP_EXPORT Label : public QLabel {
  Q_OBJECT
 public:
  explicit Label(const QString& text = {}, QWidget* parent = nullptr);
  // Font size and weight of `style`, in `color` (the style's colour when invalid).
  void setTextStyle(const TextStyle& style, const QColor& color = {});
  void setTextColor(const QColor& color);
  // Elides to one line instead of wrapping.
  void setElideMode(Qt::TextElideMode mode);
  void setText(const QString& text);
  QString fullText() const { return text_; }
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void updateShown();
  QString text_;
  Qt::TextElideMode elide_ = Qt::ElideNone;
};

}  // namespace kivo::ui
