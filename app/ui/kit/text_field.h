#pragma once
// The kit's text editors. Lengths count user-perceived characters
// (grapheme clusters), not UTF-16 units: a family emoji is one character.
#include "app_export.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace kivo::ui {

// Number of grapheme clusters in `text`.
KIVO_APP_EXPORT int graphemeCount(const QString& text);
// The first `count` grapheme clusters of `text`.
KIVO_APP_EXPORT QString graphemePrefix(const QString& text, int count);

// Single-line editor; plain text only.
class KIVO_APP_EXPORT KitTextField : public QLineEdit {
  Q_OBJECT
 public:
  explicit KitTextField(QWidget* parent = nullptr);
  // Typed or pasted text beyond `max` characters is cut off; 0 = no limit.
  void setMaxGraphemes(int max);
  int maxGraphemes() const { return max_; }

 private:
  int max_ = 0;
};

// Multi-line editor; plain text only, same limit rules.
class KIVO_APP_EXPORT KitTextArea : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit KitTextArea(QWidget* parent = nullptr);
  void setMaxGraphemes(int max);
  int maxGraphemes() const { return max_; }
  // Lines shown before the area scrolls; it grows between the two.
  void setLineRange(int minLines, int maxLines);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  void onContentsChange(int position, int removed, int added);
  int linesHeight(int lines) const;
  int max_ = 0;
  int minLines_ = 1;
  int maxLines_ = 0;
  bool limiting_ = false;
};

}  // namespace kivo::ui
