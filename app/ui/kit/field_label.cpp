#include "ui/kit/field_label.h"

namespace kivo::ui {

bool field_label::isMarked(const QString& text) { return text.size() >= 2 && text.endsWith(QLatin1String(" *")); }

FieldLabel::FieldLabel(const QString& text, bool isRequired, QWidget* parent) : Label({}, parent) {
  const bool marked = field_label::isMarked(text);
  mark_ = isRequired || marked;
  setWordWrap(true);
  labelText_ = marked ? text.left(text.size() - 2) : text;
  if (mark_) {
    // The label text is escaped; only the mark is markup.
    QLabel::setTextFormat(Qt::RichText);
    QLabel::setText(labelText_.toHtmlEscaped() + QStringLiteral("<span style=\"color:#FF4D4F\"> *</span>"));
  } else {
    Label::setText(labelText_);
  }
  setAccessibleName(labelText_);
}

FieldLabel* field_label::kivoFieldLabel(const QString& text, bool isRequired, const QString& key,
                                        const TextStyle* style, QWidget* parent) {
  auto* label = new FieldLabel(text, isRequired, parent);
  if (!key.isEmpty()) label->setObjectName(key);
  if (style) label->setTextStyle(*style);
  return label;
}

}  // namespace kivo::ui
