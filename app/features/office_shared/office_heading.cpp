#include "features/office_shared/office_heading.h"

#include "ui/kit/filter_wrap.h"
#include "ui/kit/label.h"
#include "ui/kit/page_actions.h"
#include "ui/kit/page_header.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace kivo::office_shared {

namespace office_heading_detail {

// The frame of the narrow forms: a strip of the surface colour with a thin
// line under it for a page's leading heading, nothing painted for a section.
class HeadingFrame : public QWidget {
 public:
  HeadingFrame(bool strip, const QMargins& padding, QWidget* parent) : QWidget(parent), strip_(strip) {
    setObjectName(QStringLiteral("office-heading-frame"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding);
    column->setSpacing(0);
  }
  QVBoxLayout* column() const { return static_cast<QVBoxLayout*>(layout()); }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!strip_) return;
    const ui::Theme& t = ui::Theme::of(this);
    QPainter p(this);
    p.fillRect(rect(), t.scheme.surface);
    p.fillRect(QRect(0, height() - 1, width(), 1), t.scheme.outlineVariant);
  }

 private:
  bool strip_;
};

}  // namespace office_heading_detail

using office_heading_detail::HeadingFrame;

OfficeHeading::OfficeHeading(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  for (QWidget* a : params_.actions) {
    a->setParent(this);
    a->hide();
  }
  arrange(true);
  refreshEnvironment(true);
}

OfficeHeading::~OfficeHeading() = default;

ui::KivoPageHeader* OfficeHeading::pageHeader() const { return header_; }
ui::Label* OfficeHeading::titleLabel() const { return title_; }
ui::ShellUniqueTitle* OfficeHeading::uniqueTitle() const { return unique_; }
ui::KivoHeadingWrap* OfficeHeading::headingWrap() const { return headingWrap_; }
ui::KivoFilterWrap* OfficeHeading::actionsWrap() const { return actionsWrap_; }

void OfficeHeading::setLeading(bool leading) {
  if (params_.leading == leading) return;
  params_.leading = leading;
  arrange(true);
}

QList<QWidget*> OfficeHeading::takeActions() {
  dismantle();
  built_ = false;
  QList<QWidget*> out = params_.actions;
  params_.actions.clear();
  for (QWidget* a : out) a->setParent(nullptr);
  arrange(true);
  return out;
}

QMargins OfficeHeading::framePadding() const {
  return params_.leading ? QMargins(16, 12, 16, 12) : QMargins(8, 24, 8, 8);
}

OfficeHeading::Form OfficeHeading::formFor() const {
  if (desktopLayout()) return Form::Desktop;
  const bool stays =
      !params_.actions.isEmpty() && ui::KivoFilterWrap::showsInline(this, params_.actions, params_.leading);
  if (params_.leading && !desktopShellLayout() && ui::ShellPageActions::hoists(this) && !params_.title.isEmpty())
    return stays ? Form::HoistedFramed : Form::HoistedBare;
  return stays ? Form::Framed : Form::TitleFramed;
}

void OfficeHeading::environmentChanged() {
  arrange(false);
  if (title_) {
    ui::TextStyle style = theme().text.titleMedium;
    style.weight = 600;
    title_->setTextStyle(style);
  }
}

bool OfficeHeading::event(QEvent* event) {
  if ((event->type() == QEvent::Show || event->type() == QEvent::ParentChange) && built_) arrange(false);
  return KitWidget::event(event);
}

void OfficeHeading::paintEvent(QPaintEvent*) {}

void OfficeHeading::dismantle() {
  // Every action comes back to the heading (hidden) before the parts that
  // held it go.
  if (headingWrap_) headingWrap_->takeChildren();
  if (actionsWrap_) actionsWrap_->takeChildren();
  if (unique_) unique_->takeChild();
  for (QWidget* a : params_.actions) {
    a->setParent(this);
    a->hide();
  }
  delete title_;
  delete content_;
  content_ = nullptr;
}

void OfficeHeading::arrange(bool force) {
  const Form form = formFor();
  if (built_ && !force && form == form_) return;
  dismantle();
  built_ = true;
  form_ = form;
  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  layout()->addWidget(content_);

  if (form == Form::Desktop) {
    header_ = new ui::KivoPageHeader({params_.title, {}, params_.actions, false, true}, content_);
    column->addWidget(header_);
    for (QWidget* a : params_.actions) a->show();
    content_->show();
    updateGeometry();
    return;
  }

  title_ = new ui::Label(params_.title);
  title_->setObjectName(QStringLiteral("office-heading-title"));
  title_->setWordWrap(true);
  {
    ui::TextStyle style = theme().text.titleMedium;
    style.weight = 600;
    title_->setTextStyle(style);
  }
  for (QWidget* a : params_.actions) a->show();

  const auto actionsWrap = [this]() {
    return new ui::KivoFilterWrap(
        {params_.actions, 0, 0, ui::FlowLayout::RunAlignment::Start, params_.leading});
  };

  switch (form) {
    case Form::HoistedFramed:
    case Form::HoistedBare: {
      QList<QWidget*> children{title_};
      children.append(params_.actions);
      headingWrap_ = new ui::KivoHeadingWrap({children, 0, 0, ui::FlowLayout::RunAlignment::Start});
      if (form == Form::HoistedFramed) {
        auto* frame = new HeadingFrame(params_.leading, framePadding(), content_);
        frame->column()->addWidget(headingWrap_);
        frame_ = frame;
        column->addWidget(frame);
      } else {
        column->addWidget(headingWrap_);
      }
      break;
    }
    case Form::Framed: {
      auto* frame = new HeadingFrame(params_.leading, framePadding(), content_);
      unique_ = new ui::ShellUniqueTitle({params_.title, title_});
      frame->column()->addWidget(unique_);
      frame->column()->addSpacing(10);
      actionsWrap_ = actionsWrap();
      frame->column()->addWidget(actionsWrap_);
      frame_ = frame;
      column->addWidget(frame);
      break;
    }
    case Form::TitleFramed:
    case Form::Desktop: {
      auto* frame = new HeadingFrame(params_.leading, framePadding(), content_);
      unique_ = new ui::ShellUniqueTitle({params_.title, title_});
      frame->column()->addWidget(unique_);
      frame_ = frame;
      column->addWidget(frame);
      if (!params_.actions.isEmpty()) {
        actionsWrap_ = actionsWrap();
        column->addWidget(actionsWrap_);
      }
      break;
    }
  }
  content_->show();
  updateGeometry();
}

OfficeHeading* officeHeading(const QString& title, QList<QWidget*> actions) {
  return new OfficeHeading({title, std::move(actions), false});
}

}  // namespace kivo::office_shared
