#pragma once
// The voice recorder dialog: `composer_media::recordClip(context, dictate)`
// shows it (width 360; tapping beside it does not close it) and completes
// with the recorded clip, or none when it is cancelled. The recording itself
// is VoiceRecorderState (core/chat/voice_clip_state.h) over a
// `VoiceRecorder`: the platform's by default, a stand-in in tests.
#include "app_export.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

#include "core/chat/voice_clip.h"
#include "ui/kit/kit_widget.h"
#include "ui/kit/modal.h"

namespace kivo {
class Clock;
class VoiceRecorderState;
}  // namespace kivo

namespace kivo::ui {
class IconView;
class KitButton;
class Label;
class Notice;
}  // namespace kivo::ui

namespace kivo::features {

namespace voice_recorder {
inline constexpr int kDialogWidth = 360;
}  // namespace voice_recorder

namespace composer_media {

struct KIVO_APP_EXPORT RecordOptions {
  // Makes the capture; none: the platform's (voice_clip_platform::makeRecorder).
  VoiceRecorderFactory makeRecorder;
  // The recorder's one-second timer; none: the system clock.
  Clock* clock = nullptr;
  // Where the recording is written; empty: the system temporary folder.
  QString folder;
};

// Shows the recorder over `context`'s navigator; the clip, or none.
KIVO_APP_EXPORT QCoro::Task<std::optional<RecordedClip>> recordClip(QWidget* context, bool dictate,
                                                                    RecordOptions options = {});

// How a voice note reaches the composer's uploads: the composer hands the
// clip to its upload queue (as a voice note with the clip's duration) and
// the call completes once the queue holds its own copy.
using AddVoiceUpload = std::function<QCoro::Task<>(RecordedClip clip)>;

// Records a voice note and hands it to `addUpload`; true when a clip was
// handed over. The temporary recording is removed once `addUpload`
// completed; when it fails, its failure passes on and the recording stays.
KIVO_APP_EXPORT QCoro::Task<bool> recordVoiceNote(QWidget* context, AddVoiceUpload addUpload,
                                                  RecordOptions options = {});

}  // namespace composer_media

// The elapsed time in large figures, every digit in a cell of one width so
// the text does not shift while it counts.
class KIVO_APP_EXPORT ElapsedTimeView : public ui::KitWidget {
  Q_OBJECT
 public:
  explicit ElapsedTimeView(QWidget* parent = nullptr);
  void setText(const QString& text);
  const QString& text() const { return text_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void environmentChanged() override;

 private:
  QFont font() const;
  qreal cellWidth() const;
  QString text_;
};

// The dialog (its own frame: title, body, cancel and finish); owns its
// state (and through it the recorder), which starts when the dialog is made
// and is closed when it goes.
class KIVO_APP_EXPORT VoiceRecorderDialog : public ui::KivoModal {
  Q_OBJECT
 public:
  VoiceRecorderDialog(bool dictate, std::unique_ptr<VoiceRecorder> recorder, Clock* clock, QString folder = {},
                      QWidget* parent = nullptr);
  ~VoiceRecorderDialog() override;

  VoiceRecorderState* state() const { return state_; }
  ui::Notice* notice() const { return notice_; }
  ui::IconView* microphone() const { return mic_; }
  ElapsedTimeView* elapsed() const { return elapsed_; }
  ui::KitButton* cancelButton() const { return cancel_; }
  ui::KitButton* finishButton() const { return finish_; }
  ui::KivoModal* frame() { return this; }
  QString titleKey() const;

 Q_SIGNALS:
  void finished(const RecordedClip& clip);

 protected:
  void environmentChanged() override;

 private:
  void sync();
  VoiceRecorderState* state_;
  ui::Notice* notice_ = nullptr;
  ui::IconView* mic_ = nullptr;
  ElapsedTimeView* elapsed_ = nullptr;
  ui::Label* hint_ = nullptr;
  ui::KitButton* cancel_ = nullptr;
  ui::KitButton* finish_ = nullptr;
};

}  // namespace kivo::features
