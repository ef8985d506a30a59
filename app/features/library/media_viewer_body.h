#pragma once
// The media viewer's body: a header (the file's name, paging through a
// gallery of pictures, download and close), the edit-a-copy offer, copy and
// save feedback with the save's status block, and the content: a picture,
// a player, a PDF, highlighted text, the office editor or a file card, the
// first that applies. Shown in the viewer's dialog (`MediaViewer`) or in a
// docked document window (docked: no close button, Escape left to the
// window).
#include "app_export.h"
#include "features/library/media_viewer_body_state.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>
#include <QString>

class QProgressBar;
class QVBoxLayout;
class QHBoxLayout;

namespace kivo::ui {

class KitButton;
class KitDivider;
class KitIconButton;
class Label;
class Notice;

class KIVO_APP_EXPORT MediaViewerBody : public KitWidget {
  Q_OBJECT
 public:
  using Params = MediaViewerBodyState::Params;

  // Loads at once.
  explicit MediaViewerBody(Params params, QWidget* parent = nullptr);
  ~MediaViewerBody() override;

  MediaViewerBodyState* state() const { return state_; }

  Label* nameLabel() const { return name_; }
  KitIconButton* previousButton() const { return previous_; }
  KitIconButton* nextButton() const { return next_; }
  Label* positionLabel() const { return position_; }
  KitIconButton* downloadButton() const { return download_; }
  KitIconButton* closeButton() const { return close_; }
  KitButton* editCopyButton() const { return editCopy_; }
  KitButton* revealButton() const { return reveal_; }
  QWidget* statusBlock() const { return status_; }
  QProgressBar* statusBar() const { return statusBar_; }
  Label* statusLabel() const { return statusText_; }
  KitButton* cancelButton() const { return cancel_; }
  KitButton* retryDownloadButton() const { return retrySave_; }
  // The content shown now (picture, player, PDF, text, office, file card,
  // loading indicator or error).
  QWidget* content() const { return content_; }

 Q_SIGNALS:
  // The close button, Escape (not docked) or a copy that went to a docked window.
  void closeRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void environmentChanged() override;

 private:
  void rebuild();
  void rebuildContent();
  QString contentKey() const;
  QWidget* buildContent();
  void takeFocus();

  MediaViewerBodyState* state_;
  QWidget* header_;
  Label* name_;
  QWidget* actions_;
  KitIconButton* previous_;
  Label* position_;
  KitIconButton* next_;
  KitIconButton* download_;
  KitIconButton* close_;
  QWidget* copyBlock_;
  Label* copyConsequence_;
  KitButton* editCopy_;
  Notice* copyError_;
  Notice* copyNotice_;
  KitButton* reveal_;
  KitDivider* divider_;
  QWidget* status_;
  QProgressBar* statusBar_;
  Label* statusText_;
  KitButton* cancel_;
  KitButton* retrySave_;
  QVBoxLayout* contentArea_;
  QPointer<QWidget> content_;
  QString contentKey_;
};

}  // namespace kivo::ui
