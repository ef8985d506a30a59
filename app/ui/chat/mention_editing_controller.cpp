#include "ui/chat/mention_editing_controller.h"

#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include "core/message_mentions/message_mentions.h"
#include "ui/theme/theme.h"

namespace kivo::ui {

MentionEditingController::MentionEditingController(QPlainTextEdit* editor, std::function<QStringList()> mentionNames)
    : QSyntaxHighlighter(editor->document()), editor_(editor), mentionNames_(std::move(mentionNames)) {
  editor->installEventFilter(this);
  filtered_ = editor;
}

MentionEditingController::~MentionEditingController() {
  // Letting go of the document below changes its formats: nothing may call
  // back into this half-destroyed object.
  for (const QMetaObject::Connection& c : tracking_) disconnect(c);
  // The editor may be half-destroyed (its document goes with it): reach it
  // only as a QObject.
  if (filtered_) filtered_->removeEventFilter(this);
}

void MentionEditingController::refresh() { rehighlight(); }

void MentionEditingController::setAtomicDeletion(bool on) {
  if (on == atomicDeletion_ || !editor_) return;
  atomicDeletion_ = on;
  for (const QMetaObject::Connection& c : tracking_) disconnect(c);
  tracking_.clear();
  if (!on) return;
  previous_ = valueOf(editor_);
  tracking_ << connect(editor_, &QPlainTextEdit::textChanged, this, &MentionEditingController::textChanged);
  tracking_ << connect(editor_, &QPlainTextEdit::cursorPositionChanged, this, &MentionEditingController::cursorMoved);
  tracking_ << connect(editor_, &QPlainTextEdit::selectionChanged, this, &MentionEditingController::cursorMoved);
}

void MentionEditingController::cursorMoved() {
  // Moves during an edit are recorded once the edit's text change is seen.
  if (!editor_ || editor_->toPlainText() != previous_.text) return;
  previous_ = valueOf(editor_);
}

void MentionEditingController::textChanged() {
  if (!editor_ || deleting_) return;
  const EditingValue current = valueOf(editor_);
  const QStringList names = mentionNames_ ? mentionNames_() : QStringList();
  const EditingValue result = composer::atomicMentionDeletion(previous_, current, names);
  previous_ = current;
  if (result == current) return;
  // The rest of the mention is the stretch of `current` from the new caret.
  const qsizetype at = result.selection.base;
  const qsizetype rest = current.text.size() - result.text.size();
  if (QString(current.text).remove(at, rest) != result.text) return;
  deleting_ = true;
  QTextCursor cursor = editor_->textCursor();
  cursor.joinPreviousEditBlock();
  cursor.setPosition(int(at));
  cursor.setPosition(int(at + rest), QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  cursor.endEditBlock();
  editor_->setTextCursor(cursor);
  deleting_ = false;
  previous_ = valueOf(editor_);
}

bool MentionEditingController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == filtered_ && event->type() == QEvent::InputMethod) {
    const bool composing = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
    if (composing != composing_) {
      composing_ = composing;
      // The editor replaces the formats of the preedit's line while it handles
      // the event: highlight again once it has.
      QPointer<MentionEditingController> self(this);
      QMetaObject::invokeMethod(
          this, [self] { if (self) self->rehighlight(); }, Qt::QueuedConnection);
    }
  }
  return QSyntaxHighlighter::eventFilter(watched, event);
}

void MentionEditingController::highlightBlock(const QString& text) {
  if (composing_ || !mentionNames_) return;
  const QStringList names = mentions::longestFirst(mentionNames_());
  if (names.isEmpty()) return;
  QTextCharFormat mention;
  mention.setForeground(editor_ ? Theme::of(editor_).scheme.primary : QColor());
  mention.setFontWeight(QFont::DemiBold);
  auto matches = mentions::pattern(names, false).globalMatch(text);
  while (matches.hasNext()) {
    const QRegularExpressionMatch match = matches.next();
    setFormat(int(match.capturedStart()), int(match.capturedLength()), mention);
  }
}

EditingValue MentionEditingController::valueOf(const QPlainTextEdit* editor) {
  EditingValue value;
  value.text = editor->toPlainText();
  const QTextCursor cursor = editor->textCursor();
  value.selection = {cursor.anchor(), cursor.position()};
  const QTextLayout* layout = cursor.block().layout();
  const QString preedit = layout ? layout->preeditAreaText() : QString();
  if (preedit.isEmpty()) {
    value.composing = {cursor.position(), cursor.position()};
  } else {
    value.composing = {cursor.position(), cursor.position() + preedit.size()};
  }
  return value;
}

void MentionEditingController::apply(QPlainTextEdit* editor, const EditingValue& value) {
  QTextCursor cursor = editor->textCursor();
  if (editor->toPlainText() != value.text) {
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(value.text);
    cursor.endEditBlock();
  }
  const qsizetype length = value.text.size();
  const qsizetype base = value.selection.valid() ? std::min(value.selection.base, length) : length;
  const qsizetype extent = value.selection.valid() ? std::min(value.selection.extent, length) : length;
  cursor.setPosition(int(base));
  cursor.setPosition(int(extent), QTextCursor::KeepAnchor);
  editor->setTextCursor(cursor);
}

}  // namespace kivo::ui
