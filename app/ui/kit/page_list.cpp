#include "ui/kit/page_list.h"

#include "ui/kit/input.h"
#include "ui/kit/card.h"
#include "ui/kit/controls.h"
#include "ui/kit/divider.h"
#include "ui/kit/form.h"
#include "ui/kit/label.h"
#include "ui/kit/list_tile.h"
#include "ui/kit/page_actions.h"
#include "ui/kit/picker_field.h"
#include "ui/kit/select.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>

namespace kivo::ui {

namespace {

constexpr int kRowCardRadius = 12;

QList<QWidget*> pageListLayoutWidgets(const QLayout* l) {
  QList<QWidget*> out;
  for (int i = 0; l && i < l->count(); ++i)
    if (QWidget* w = l->itemAt(i)->widget()) out.append(w);
  return out;
}

bool pageListRowOrWrap(const QWidget* w) {
  if (!w || w->metaObject() != &QWidget::staticMetaObject || !w->layout()) return false;
  if (qobject_cast<const FlowLayout*>(w->layout())) return true;
  auto* box = qobject_cast<const QBoxLayout*>(w->layout());
  return box && (box->direction() == QBoxLayout::LeftToRight || box->direction() == QBoxLayout::RightToLeft);
}

// A text label with text and no style of its own: a plain page heading.
bool pageListPlainHeading(QWidget* w, QString* text) {
  auto* label = qobject_cast<QLabel*>(w);
  if (!label) return false;
  const QString t = qobject_cast<Label*>(w) ? static_cast<Label*>(w)->fullText() : label->text();
  if (t.isEmpty()) return false;
  if (w->testAttribute(Qt::WA_SetFont) || w->testAttribute(Qt::WA_SetPalette) || !w->styleSheet().isEmpty()) return false;
  *text = t;
  return true;
}

bool pageListTextField(QWidget* w) {
  return qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<KivoInput*>(w);
}

}  // namespace

// ---- RowCard ----

// The rounded, outlined surface of a row card.
class RowCard::Frame : public QWidget {
 public:
  Frame(RowCard* card, QWidget* parent) : QWidget(parent), card_(card) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& t = card_->theme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor outline = t.scheme.outlineVariant.isValid() ? t.scheme.outlineVariant : t.scheme.onBackground;
    p.setPen(QPen(outline, 1));
    p.setBrush(t.scheme.surface);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRowCardRadius, kRowCardRadius);
  }

 private:
  RowCard* card_;
};

RowCard::RowCard(QList<QWidget*> rows, QWidget* parent) : KitWidget(parent), rows_(std::move(rows)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 12);
  frame_ = new Frame(this, this);
  outer->addWidget(frame_);
  auto* frameLayout = new QVBoxLayout(frame_);
  frameLayout->setContentsMargins(1, 1, 1, 1);  // inside the outline
  inner_ = new QWidget(frame_);
  inner_->installEventFilter(this);
  frameLayout->addWidget(inner_);
  auto* column = new QVBoxLayout(inner_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (int i = 0; i < rows_.size(); ++i) {
    if (i > 0) column->addWidget(new KitDivider(16, 1.0, inner_));
    QWidget* view = fit(rows_[i]);
    views_.append(view);
    column->addWidget(view);
    view->show();
    rows_[i]->show();
  }
  refreshEnvironment(true);
}

RowCard::~RowCard() = default;

bool RowCard::needsFit(QWidget* row) {
  auto* tile = qobject_cast<KitListTile*>(row);
  if (!tile || tile->variant() != KitListTile::Variant::Plain) return false;
  QWidget* trailing = tile->trailing();
  if (!pageListRowOrWrap(trailing)) return false;
  const QList<QWidget*> items = pageListLayoutWidgets(trailing->layout());
  if (items.size() > 2) return true;
  for (QWidget* item : items)
    if (qobject_cast<KitButton*>(item)) return true;
  return false;
}

QWidget* RowCard::fit(QWidget* row) {
  if (!needsFit(row)) return row;
  auto* tile = static_cast<KitListTile*>(row);
  QWidget* trailing = tile->takeTrailing();
  const QList<QWidget*> items = pageListLayoutWidgets(trailing->layout());
  auto* stack = new QWidget;
  stack->setObjectName(tile->objectName());
  auto* column = new QVBoxLayout(stack);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(tile);
  auto* below = new QWidget(stack);
  auto* flow = new FlowLayout(below);
  flow->setContentsMargins(8, 0, 8, 6);
  flow->setCrossAlignment(FlowLayout::RunAlignment::Center);
  for (QWidget* item : items) {
    loans_.take(item);
    flow->addWidget(item);
    item->show();
  }
  column->addWidget(below);
  trailing->setParent(stack);
  trailing->hide();
  fitted_.append({tile, trailing});
  return stack;
}

QList<QWidget*> RowCard::takeRows() {
  loans_.restoreAll();
  for (const Fitted& f : fitted_)
    if (f.tile && f.trailing) f.tile->setTrailing(f.trailing);
  fitted_.clear();
  QList<QWidget*> out = rows_;
  for (QWidget* r : out) r->setParent(nullptr);
  for (QWidget* v : views_)
    if (!out.contains(v)) delete v;
  rows_.clear();
  views_.clear();
  return out;
}

void RowCard::environmentChanged() { frame_->update(); }

bool RowCard::eventFilter(QObject* watched, QEvent* event) {
  if (watched == inner_ && event->type() == QEvent::Resize) {
    // Rows are clipped to the rounded shape.
    QPainterPath path;
    path.addRoundedRect(QRectF(inner_->rect()), kRowCardRadius - 1, kRowCardRadius - 1);
    inner_->setMask(QRegion(path.toFillPolygon().toPolygon()));
  }
  return KitWidget::eventFilter(watched, event);
}

// ---- KivoPageList ----

KivoPageList::KivoPageList(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  content_ = new QWidget;
  content_->setAutoFillBackground(false);
  column_ = new QVBoxLayout(content_);
  column_->setSpacing(0);
  scroll_->setWidget(content_);
  content_->setAutoFillBackground(false);  // setWidget turns it on
  outer->addWidget(scroll_);
  for (QWidget* c : params_.children) c->setParent(this);
  arrange(true);
  refreshEnvironment(true);
}

KivoPageList::~KivoPageList() = default;

void KivoPageList::setParams(const Params& params) {
  dismantle();
  for (QWidget* old : params_.children)
    if (!params.children.contains(old)) delete old;
  params_ = params;
  for (QWidget* c : params_.children)
    if (c->parentWidget() != this) c->setParent(this);
  arrange(true);
}

bool KivoPageList::row(QWidget* view) {
  if (qobject_cast<KitListTile*>(view) || qobject_cast<KitExpansionTile*>(view)) return true;
  auto* card = qobject_cast<KivoCard*>(view);
  auto* tile = card ? qobject_cast<KitListTile*>(card->params().child) : nullptr;
  return tile && tile->variant() == KitListTile::Variant::Plain;
}

bool KivoPageList::control(QWidget* view) {
  if (KivoFilterWrap::kindOf(view)) return true;
  QWidget* in = filter_wrap::inner(view);
  if (qobject_cast<KivoSelect*>(in) || qobject_cast<KivoSelectFormField*>(in) || qobject_cast<KivoKitSelect*>(in) ||
      qobject_cast<KivoPickerField*>(in))
    return true;
  if (pageListTextField(in)) return true;
  auto* formField = qobject_cast<KitFormField*>(in);
  return formField && pageListTextField(formField->control());
}

bool KivoPageList::pageAdd(QWidget* view) {
  static const QRegularExpression rule(QStringLiteral("-(create|new|add)$"));
  if (filter_wrap::kind(view) == FilterKind::field) return false;
  return rule.match(filter_wrap::inner(view)->objectName()).hasMatch();
}

void KivoPageList::environmentChanged() { arrange(false); }

void KivoPageList::arrange(bool force) {
  const bool narrow = !desktopShellLayout();
  if (built_ && !force && narrow == narrow_) return;
  dismantle();
  built_ = true;
  narrow_ = narrow;
  while (QLayoutItem* item = column_->takeAt(0)) delete item;
  if (narrow) {
    column_->setContentsMargins(16, 16, 16, 16);
    buildNarrow();
  } else {
    column_->setContentsMargins(params_.padding);
    for (QWidget* c : params_.children) {
      column_->addWidget(c);
      c->show();
      output_.append(c);
    }
  }
  column_->addStretch(1);
  // Wraps not needed again go.
  qDeleteAll(spareWraps_);
  spareWraps_.clear();
  updateGeometry();
}

void KivoPageList::dismantle() {
  for (KivoFilterWrap* wrap : wraps_) {
    for (QWidget* c : wrap->takeChildren()) c->setParent(this);
    wrap->setParent(this);
    wrap->hide();
    spareWraps_.append(wrap);
  }
  wraps_.clear();
  for (RowCard* card : rowCards_) {
    for (QWidget* r : card->takeRows()) r->setParent(this);
    delete card;
  }
  rowCards_.clear();
  for (ShellUniqueTitle* title : titles_) {
    if (QWidget* c = title->takeChild()) c->setParent(this);
    delete title;
  }
  titles_.clear();
  for (const CardTile& ct : cardTiles_)
    if (ct.card && ct.tile) ct.card->setParams({ct.tile, ct.card->params().padding});
  cardTiles_.clear();
  for (QWidget* c : params_.children) {
    if (c->parentWidget() != this) c->setParent(this);
    c->hide();
  }
  qDeleteAll(holders_);
  holders_.clear();
  output_.clear();
}

void KivoPageList::buildNarrow() {
  const QList<QWidget*>& children = params_.children;
  // The content starts at the first row or card; without any, after the
  // first page add.
  qsizetype contentStart = -1;
  for (qsizetype i = 0; i < children.size() && contentStart < 0; ++i)
    if (row(children[i]) || qobject_cast<KivoCard*>(children[i])) contentStart = i;
  for (qsizetype i = 0; i < children.size() && contentStart < 0; ++i)
    if (pageAdd(children[i])) contentStart = i + 1;

  QList<QWidget*> controls, rows;
  auto flushControls = [&] {
    if (controls.isEmpty()) return;
    KivoFilterWrap* wrap = nullptr;
    KivoFilterWrap::Params p{controls, 0, 0, FlowLayout::RunAlignment::Start, false};
    if (!spareWraps_.isEmpty()) {
      wrap = spareWraps_.takeFirst();  // keeps its expanded state
      wrap->setParams(p);
    } else {
      wrap = new KivoFilterWrap(p);
    }
    auto* holder = new QWidget(content_);
    auto* padded = new QVBoxLayout(holder);
    padded->setContentsMargins(0, 0, 0, 12);
    padded->addWidget(wrap);
    wrap->show();
    column_->addWidget(holder);
    holder->show();
    holders_.append(holder);
    wraps_.append(wrap);
    output_.append(wrap);
    controls.clear();
  };
  auto flushRows = [&] {
    if (rows.isEmpty()) return;
    auto* card = new RowCard(rows, content_);
    column_->addWidget(card);
    card->show();
    rowCards_.append(card);
    output_.append(card);
    rows.clear();
  };
  for (qsizetype i = 0; i < children.size(); ++i) {
    QWidget* c = children[i];
    if (contentStart > 0 && i < contentStart && control(c)) {
      flushRows();
      controls.append(c);
      continue;
    }
    flushControls();
    if (row(c)) {
      if (auto* card = qobject_cast<KivoCard*>(c)) {
        // The card's tile joins the others bare.
        QWidget* tile = card->takeChild();
        cardTiles_.append({card, tile});
        card->hide();
        rows.append(tile);
      } else {
        rows.append(c);
      }
      continue;
    }
    flushRows();
    QString heading;
    if (pageListPlainHeading(c, &heading)) {
      auto* title = new ShellUniqueTitle({heading, c}, content_);
      c->show();
      column_->addWidget(title);
      if (title->showsChild()) title->show();
      titles_.append(title);
      output_.append(title);
    } else {
      column_->addWidget(c);
      c->show();
      output_.append(c);
    }
  }
  flushControls();
  flushRows();
}

KivoPageList* page_list::replace(QBoxLayout* column, KivoPageList* current, KivoPageList* next, int stretch) {
  if (current && column->indexOf(current) >= 0) {
    delete column->replaceWidget(current, next);  // the old item is the caller's
    current->hide();
    current->deleteLater();
  } else {
    column->addWidget(next, stretch);
  }
  return next;
}

}  // namespace kivo::ui
