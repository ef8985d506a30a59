#pragma once
// The video output of one libmpv player: libmpv's OpenGL render API drawing
// into this widget's framebuffer, the picture fitted inside on black.
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPointer>
#include <functional>

struct mpv_handle;
struct mpv_render_context;

namespace kivo::ui::mpv_player {

class MpvVideoOutput final : public QOpenGLWidget {
 public:
  // `onRenderReady` runs once a render context exists (libmpv can show
  // pictures from then on).
  MpvVideoOutput(mpv_handle* mpv, std::function<void()> onRenderReady, QWidget* parent);
  ~MpvVideoOutput() override;

  bool hasRenderContext() const { return render_ != nullptr; }

 protected:
  void initializeGL() override;
  void paintGL() override;

 private:
  void freeRenderContext();
  static void onUpdate(void* self);

  mpv_handle* mpv_;
  std::function<void()> onRenderReady_;
  mpv_render_context* render_ = nullptr;
  QPointer<QOpenGLContext> watchedContext_ = nullptr;  // whose end frees the render context
};

}  // namespace kivo::ui::mpv_player
