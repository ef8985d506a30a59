#pragma once
// Highlights, while the user types, the mentions of the people picked in one
// editor: each "@" + picked name (by the mention pattern, without regard to
// case) in the theme's primary colour at weight 600, nothing while an input
// method is composing. Attached to the editor's document; the editor's own
// editing is left as it is. Also reads the editor's editing value (text,
// selection, composing) for the composer's text surgery.
#include "app_export.h"

#include <QPointer>
#include <QSyntaxHighlighter>
#include <functional>

#include "core/composer_editing/composer_editing.h"

class QPlainTextEdit;

namespace kivo::ui {

class KIVO_APP_EXPORT MentionEditingController : public QSyntaxHighlighter {
  Q_OBJECT
 public:
  // `mentionNames` gives the display names of the people picked in this
  // editor; it is read on every highlighting pass.
  MentionEditingController(QPlainTextEdit* editor, std::function<QStringList()> mentionNames);
  ~MentionEditingController() override;

  QPlainTextEdit* editor() const { return editor_; }
  // Highlights again: call after the picked people changed.
  void refresh();
  bool composing() const { return composing_; }
  // When on, one keystroke that deletes a character inside a picked mention
  // deletes the whole mention.
  void setAtomicDeletion(bool on);

  // The editor's text, its cursor's anchor and position as the selection,
  // and a non-empty composing range while the input method has preedit text.
  static EditingValue valueOf(const QPlainTextEdit* editor);
  // Puts `value`'s text and selection into the editor as one undo step (the
  // text only when it changed).
  static void apply(QPlainTextEdit* editor, const EditingValue& value);

 protected:
  void highlightBlock(const QString& text) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void textChanged();
  void cursorMoved();
  QPointer<QPlainTextEdit> editor_;
  QPointer<QObject> filtered_;
  std::function<QStringList()> mentionNames_;
  bool composing_ = false;
  bool atomicDeletion_ = false;
  bool deleting_ = false;
  EditingValue previous_;
  QList<QMetaObject::Connection> tracking_;
};

}  // namespace kivo::ui
