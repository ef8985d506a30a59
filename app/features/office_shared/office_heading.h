#pragma once
// The heading of an office page or of a section inside it: a title with a
// row of actions. On the desktop layout a KivoPageHeader whose actions wrap
// under the title when space is short; on narrow layouts the title in the
// medium title style over the actions in a KivoFilterWrap, framed as a
// strip (a page's leading heading) or with section padding (inline). A
// leading heading on a shell that hoists page actions hands its title to the
// shell's bar (KivoHeadingWrap) and keeps only the actions that stay in the
// page; otherwise the title steps aside while the shell's bar shows the same
// text (ShellUniqueTitle).
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>

namespace kivo::ui {
class KivoFilterWrap;
class KivoHeadingWrap;
class KivoPageHeader;
class Label;
class ShellUniqueTitle;
}  // namespace kivo::ui

namespace kivo::office_shared {

class KIVO_APP_EXPORT OfficeHeading : public ui::KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QString title;
    QList<QWidget*> actions;  // owned by the heading
    bool leading = false;     // the page's leading heading (set by OfficeListBody)
  };
  // How the heading is arranged now.
  enum class Form {
    Desktop,        // a KivoPageHeader
    HoistedFramed,  // title in the shell's bar, actions in the strip
    HoistedBare,    // title in the shell's bar, actions only (all hoisted)
    Framed,         // title and actions under it in one frame
    TitleFramed,    // the title framed, the actions under the frame
  };

  explicit OfficeHeading(Params params, QWidget* parent = nullptr);
  ~OfficeHeading() override;
  const Params& params() const { return params_; }
  // Makes this the page's leading heading (or a section heading again).
  void setLeading(bool leading);
  // Gives the actions back to the caller (parentless); the heading keeps its title.
  QList<QWidget*> takeActions();

  Form form() const { return form_; }
  // The frame's padding in the narrow forms.
  QMargins framePadding() const;
  // The parts shown now (null when the form has none).
  ui::KivoPageHeader* pageHeader() const;
  ui::Label* titleLabel() const;
  ui::ShellUniqueTitle* uniqueTitle() const;
  ui::KivoHeadingWrap* headingWrap() const;
  ui::KivoFilterWrap* actionsWrap() const;
  QWidget* frame() const { return frame_; }

 protected:
  void environmentChanged() override;
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent*) override;

 private:
  Form formFor() const;
  void arrange(bool force);
  void dismantle();
  Params params_;
  Form form_ = Form::Desktop;
  bool built_ = false;
  QWidget* content_ = nullptr;
  QPointer<QWidget> frame_;
  QPointer<ui::KivoPageHeader> header_;
  QPointer<ui::Label> title_;
  QPointer<ui::ShellUniqueTitle> unique_;
  QPointer<ui::KivoHeadingWrap> headingWrap_;
  QPointer<ui::KivoFilterWrap> actionsWrap_;
};


// A heading for the top of a page or a section (`leading` false).
KIVO_APP_EXPORT OfficeHeading* officeHeading(const QString& title, QList<QWidget*> actions = {});

}  // namespace kivo::office_shared
