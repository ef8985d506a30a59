#include "ui/media/mpv_player/mpv_video_output.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <mpv/render_gl.h>

namespace kivo::ui::mpv_player {

namespace {
void* mpvGlProcAddress(void*, const char* name) {
  QOpenGLContext* context = QOpenGLContext::currentContext();
  return context ? reinterpret_cast<void*>(context->getProcAddress(name)) : nullptr;
}
}  // namespace

MpvVideoOutput::MpvVideoOutput(mpv_handle* mpv, std::function<void()> onRenderReady, QWidget* parent)
    : QOpenGLWidget(parent), mpv_(mpv), onRenderReady_(std::move(onRenderReady)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

MpvVideoOutput::~MpvVideoOutput() {
  makeCurrent();
  freeRenderContext();
  doneCurrent();
}

void MpvVideoOutput::freeRenderContext() {
  // After this returns libmpv calls onUpdate no more.
  if (render_) mpv_render_context_free(std::exchange(render_, nullptr));
}

void MpvVideoOutput::initializeGL() {
  // A widget moved to another window (full screen) gets a new GL context:
  // the render context belongs to the old one and goes with it.
  if (watchedContext_ != context()) {
    watchedContext_ = context();
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
      makeCurrent();
      freeRenderContext();
      doneCurrent();
    });
  }
  if (render_) return;
  mpv_opengl_init_params gl{mpvGlProcAddress, nullptr};
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
      {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  if (mpv_render_context_create(&render_, mpv_, params) < 0) {
    render_ = nullptr;
    return;
  }
  mpv_render_context_set_update_callback(render_, &MpvVideoOutput::onUpdate, this);
  if (onRenderReady_) onRenderReady_();
}

// On one of libmpv's threads: a new picture is due; paint on the UI thread.
void MpvVideoOutput::onUpdate(void* self) {
  auto* output = static_cast<MpvVideoOutput*>(self);
  QMetaObject::invokeMethod(output, [output] { output->update(); }, Qt::QueuedConnection);
}

void MpvVideoOutput::paintGL() {
  if (!render_) {
    if (!context()) return;
    QOpenGLFunctions* gl = context()->functions();
    gl->glClearColor(0, 0, 0, 1);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    return;
  }
  const qreal dpr = devicePixelRatioF();
  mpv_opengl_fbo fbo{static_cast<int>(defaultFramebufferObject()), static_cast<int>(width() * dpr),
                     static_cast<int>(height() * dpr), 0};
  int flip = 1;
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
      {MPV_RENDER_PARAM_FLIP_Y, &flip},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  mpv_render_context_render(render_, params);
}

}  // namespace kivo::ui::mpv_player
