#include "ui/kit/panel.h"

#include "ui/kit/divider.h"
#include "ui/kit/label.h"

#include <QVBoxLayout>

namespace kivo::ui {

namespace {

// The panel's header: the heading block and the trailing part side by side
// when the width inside the padding is at least 400, else stacked.
class PanelHeaderLayout : public QLayout {
 public:
  PanelHeaderLayout(QWidget* parent, QWidget* heading) : QLayout(parent), heading_(heading) {
    setContentsMargins(16, 10, 16, 10);
    addChildWidget(heading);
    headingItem_ = new QWidgetItem(heading);
  }
  ~PanelHeaderLayout() override {
    delete headingItem_;
    delete trailingItem_;
  }
  void setTrailing(QWidget* trailing) {
    delete trailingItem_;
    trailingItem_ = nullptr;
    if (trailing) {
      addChildWidget(trailing);
      trailingItem_ = new QWidgetItem(trailing);
    }
    invalidate();
  }
  void addItem(QLayoutItem*) override {}
  int count() const override { return trailingItem_ ? 2 : 1; }
  QLayoutItem* itemAt(int i) const override { return i == 0 ? headingItem_ : (i == 1 ? trailingItem_ : nullptr); }
  QLayoutItem* takeAt(int) override { return nullptr; }
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override { return arrange(QRect(0, 0, w, 0), false); }
  QSize sizeHint() const override {
    const QMargins m = contentsMargins();
    QSize h = headingItem_->sizeHint();
    if (trailingItem_) h = QSize(h.width() + 12 + trailingItem_->sizeHint().width(),
                                 std::max(h.height(), trailingItem_->sizeHint().height()));
    return h + QSize(m.left() + m.right(), m.top() + m.bottom());
  }
  QSize minimumSize() const override { return {0, heightForWidth(200)}; }
  void setGeometry(const QRect& r) override {
    QLayout::setGeometry(r);
    arrange(r, true);
  }

 private:
  int arrange(const QRect& r, bool apply) const {
    const QRect in = r.marginsRemoved(contentsMargins());
    const int w = in.width();
    const QMargins m = contentsMargins();
    auto headingHeight = [this](int width) {
      return headingItem_->hasHeightForWidth() ? headingItem_->heightForWidth(width) : headingItem_->sizeHint().height();
    };
    if (!trailingItem_ || trailingItem_->isEmpty()) {
      const int h = headingHeight(w);
      if (apply) headingItem_->setGeometry(QRect(in.x(), in.y(), w, h));
      return h + m.top() + m.bottom();
    }
    const QSize ts = trailingItem_->sizeHint();
    if (w >= KivoPanel::kSideBySideWidth) {
      const int hw = std::max(0, w - 12 - ts.width());
      const int hh = headingHeight(hw);
      const int rowH = std::max(hh, ts.height());
      if (apply) {
        headingItem_->setGeometry(QRect(in.x(), in.y() + (rowH - hh) / 2, hw, hh));
        trailingItem_->setGeometry(QRect(in.x() + hw + 12, in.y() + (rowH - ts.height()) / 2, ts.width(), ts.height()));
      }
      return rowH + m.top() + m.bottom();
    }
    const int hh = headingHeight(w);
    if (apply) {
      headingItem_->setGeometry(QRect(in.x(), in.y(), w, hh));
      trailingItem_->setGeometry(QRect(in.x(), in.y() + hh + 8, std::min(ts.width(), w), ts.height()));
    }
    return hh + 8 + ts.height() + m.top() + m.bottom();
  }
  QWidget* heading_;
  QLayoutItem* headingItem_;
  QLayoutItem* trailingItem_ = nullptr;
};

}  // namespace

KivoPanel::KivoPanel(Params params, QWidget* parent) : KitWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  card_ = new KivoCard({content, {}}, this);
  outer->addWidget(card_);

  header_ = new QWidget(content);
  auto* heading = new QWidget(header_);
  auto* headingColumn = new QVBoxLayout(heading);
  headingColumn->setContentsMargins(0, 0, 0, 0);
  headingColumn->setSpacing(2);
  title_ = new Label({}, heading);
  title_->setWordWrap(true);
  subtitle_ = new Label({}, heading);
  subtitle_->setWordWrap(true);
  headingColumn->addWidget(title_);
  headingColumn->addWidget(subtitle_);
  new PanelHeaderLayout(header_, heading);
  column->addWidget(header_);
  column->addWidget(new KitDivider(0, 1.0, content));
  body_ = new QWidget(content);
  body_->setLayout(new QVBoxLayout);
  body_->layout()->setContentsMargins(0, 0, 0, 0);
  column->addWidget(body_, 1);
  setParams(params);
  refreshEnvironment(true);
}

void KivoPanel::setParams(const Params& params) {
  title_->setText(params.title);
  subtitle_->setText(params.subtitle);
  subtitle_->setVisible(!params.subtitle.isEmpty());
  auto* headerLayout = static_cast<PanelHeaderLayout*>(header_->layout());
  if (params.trailing != params_.trailing) {
    if (params_.trailing) delete params_.trailing;
    headerLayout->setTrailing(params.trailing);
    if (params.trailing) params.trailing->show();
  }
  if (params.child != params_.child) {
    if (params_.child) delete params_.child;
    if (params.child) body_->layout()->addWidget(params.child);
  }
  body_->layout()->setContentsMargins(params.padding);
  params_ = params;
}

void KivoPanel::environmentChanged() {
  const Theme& t = theme();
  title_->setFont(Theme::font(13, 600));
  title_->setTextColor(t.scheme.onSurface);
  subtitle_->setFont(Theme::font(11));
  subtitle_->setTextColor(t.scheme.onSurfaceVariant);
}

}  // namespace kivo::ui
