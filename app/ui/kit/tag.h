#pragma once
// Tags: small coloured labels in a tone, and status tags whose tone follows
// a workflow status.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <optional>

namespace kivo::ui {

enum class KivoTone { neutral, primary, success, warning, error, info, blue, teal, purple, amber };

namespace tag {
// The colour of `tone` in the theme that applies to `widget`.
KIVO_APP_EXPORT QColor kivoToneColor(const QWidget* widget, KivoTone tone);
KIVO_APP_EXPORT QColor kivoToneColor(const Theme& theme, KivoTone tone);
// The tone of a workflow status (compared whole, case-insensitively).
KIVO_APP_EXPORT KivoTone kivoStatusTone(const QString& status);
}  // namespace tag

class KIVO_APP_EXPORT KivoTag : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QString label;
    KivoTone tone = KivoTone::neutral;
  };
  explicit KivoTag(Params params, QWidget* parent = nullptr);
  void setParams(const Params& params);
  const Params& params() const { return params_; }
  QColor color() const { return tag::kivoToneColor(this, params_.tone); }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void environmentChanged() override;

 private:
  Params params_;
};

class KIVO_APP_EXPORT KivoStatusTag : public KivoTag {
  Q_OBJECT
 public:
  struct StatusParams {
    QString status;
    QString label;
    std::optional<KivoTone> tone;
  };
  explicit KivoStatusTag(StatusParams params, QWidget* parent = nullptr);
  void setStatusParams(const StatusParams& params);

 private:
  static Params toTag(const StatusParams& p);
};

}  // namespace kivo::ui
