#include "ui/kit/info_section.h"

#include "ui/kit/divider.h"
#include "ui/kit/label.h"
#include "ui/kit/list_tile.h"

#include <QPainter>
#include <QVBoxLayout>

namespace kivo::ui {

namespace {
// The section's surface with its top and bottom lines.
class InfoSectionBody : public ListTileDefaults {
 public:
  explicit InfoSectionBody(QWidget* parent) : ListTileDefaults(QMargins(20, 0, 20, 0), parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& t = Theme::of(this);
    QPainter p(this);
    p.fillRect(rect(), t.scheme.surface);
    const QColor base = t.scheme.outlineVariant.isValid() ? t.scheme.outlineVariant : t.scheme.onBackground;
    const QColor line = withOpacity(base, 0.6);
    p.fillRect(QRect(0, 0, width(), 1), line);
    p.fillRect(QRect(0, height() - 1, width(), 1), line);
  }
};
}  // namespace

KivoInfoSection::KivoInfoSection(Params params, QWidget* parent) : KitWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 20);
  outer->setSpacing(0);
  titleBox_ = new QWidget(this);
  auto* titleLayout = new QVBoxLayout(titleBox_);
  titleLayout->setContentsMargins(20, 0, 20, 8);
  title_ = new Label({}, titleBox_);
  title_->setWordWrap(true);
  titleLayout->addWidget(title_);
  outer->addWidget(titleBox_);
  body_ = new InfoSectionBody(this);
  auto* rows = new QVBoxLayout(body_);
  rows->setContentsMargins(0, 1, 0, 1);
  rows->setSpacing(0);
  outer->addWidget(body_);
  setParams(params);
  refreshEnvironment(true);
}

QWidget* KivoInfoSection::body() const { return body_; }

int KivoInfoSection::dividerCount() const {
  return int(body_->findChildren<KitDivider*>(QString(), Qt::FindDirectChildrenOnly).size());
}

void KivoInfoSection::setParams(const Params& params) {
  title_->setText(params.title);
  titleBox_->setVisible(!params.title.isEmpty());
  auto* rows = static_cast<QVBoxLayout*>(body_->layout());
  // Dividers are rebuilt; children kept across updates keep their state.
  QList<QWidget*> next;
  for (int i = 0; i < params.children.size(); ++i) {
    if (i > 0) next.append(new KitDivider(params.inset, 0.6, body_));
    next.append(params.children[i]);
  }
  replaceLayoutWidgets(rows, 0, next);
  params_ = params;
}

void KivoInfoSection::environmentChanged() {
  title_->setFont(Theme::font(13, 600));
  title_->setTextColor(theme().scheme.onSurfaceVariant);
}

}  // namespace kivo::ui
