#pragma once
// The media viewer's content for a file it cannot show: centred, the
// file-type icon, the name, why there is no preview (the editor's error, or
// "media.previewUnavailable"), the download button unless the file is
// confidential, and a retry when the editor failed for a reason that may pass.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QString>

namespace kivo::ui {

class KitButton;
class KivoFileIcon;
class Label;

class KIVO_APP_EXPORT MediaFileCard : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QString name;
    QString mimeType;     // "mime_type", else "mime"; may be empty
    QString editorError;  // a key or server text; empty when none
    bool confidential = false;
    bool saving = false;  // the download button is disabled meanwhile
  };
  explicit MediaFileCard(Params params, QWidget* parent = nullptr);
  void setParams(const Params& params);
  const Params& params() const { return params_; }

  KivoFileIcon* icon() const { return icon_; }
  Label* nameLabel() const { return name_; }
  Label* reasonLabel() const { return reason_; }
  KitButton* downloadButton() const { return download_; }
  KitButton* retryButton() const { return retry_; }

 Q_SIGNALS:
  void downloadRequested();
  void retryRequested();

 protected:
  void environmentChanged() override;

 private:
  Params params_;
  KivoFileIcon* icon_;
  Label* name_;
  Label* reason_;
  KitButton* download_;
  KitButton* retry_;
};

}  // namespace kivo::ui
