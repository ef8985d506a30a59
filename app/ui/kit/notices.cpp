#include "ui/kit/notices.h"

#include "core/i18n/text.h"
#include "ui/theme/icons.h"
#include "ui/kit/centered.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace kivo::ui {

QString toString(NoticeTone tone) {
  switch (tone) {
    case NoticeTone::warning: return QStringLiteral("NoticeTone.warning");
    case NoticeTone::error: return QStringLiteral("NoticeTone.error");
    case NoticeTone::success: return QStringLiteral("NoticeTone.success");
  }
  return {};
}

namespace {

// A rounded box filled with one colour.
class NoticeFilledBox : public QWidget {
 public:
  explicit NoticeFilledBox(QWidget* parent = nullptr) : QWidget(parent) {}
  void setFill(const QColor& c, qreal radius, bool ellipse = false) {
    fill_ = c;
    radius_ = radius;
    ellipse_ = ellipse;
    update();
  }
  QColor fill() const { return fill_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill_);
    if (ellipse_) p.drawEllipse(QRectF(rect()));
    else p.drawRoundedRect(QRectF(rect()), radius_, radius_);
  }

 private:
  QColor fill_;
  qreal radius_ = 0;
  bool ellipse_ = false;
};

// An SVG drawn to fit a height, keeping its aspect ratio.
class EmptyStateSvgView : public QWidget {
 public:
  EmptyStateSvgView(const QString& path, int height, QWidget* parent) : QWidget(parent), renderer_(path) {
    const QSize def = renderer_.defaultSize().isEmpty() ? QSize(180, 136) : renderer_.defaultSize();
    setFixedSize(int(def.width() * double(height) / def.height()), height);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    renderer_.render(&p, QRectF(rect()));
  }

 private:
  QSvgRenderer renderer_;
};

}  // namespace

// ---- Notice ----

Notice::Notice(Params params, QWidget* parent) : KitWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setSpacing(0);
  box_ = new NoticeFilledBox(this);
  outer->addWidget(box_);
  auto* row = new QHBoxLayout(box_);
  row->setSpacing(0);
  icon_ = new IconView({}, 16, {}, box_);
  text_ = new Label({}, box_);
  text_->setWordWrap(true);
  text_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  retry_ = new KitIconButton({QStringLiteral("refresh"), QStringLiteral("common.retry"), {}}, box_);
  row->addWidget(icon_, 0, Qt::AlignVCenter);
  row->addSpacing(10);
  row->addWidget(text_, 1);
  row->addWidget(retry_, 0, Qt::AlignVCenter);
  connect(retry_, &QAbstractButton::clicked, this, [this] {
    if (params_.onRetry) params_.onRetry();
  });
  setParams(params);
  refreshEnvironment(true);
}

QString Notice::shownText() const {
  QStringList lines = params_.message.split(QLatin1Char('\n'));
  for (QString& line : lines) line = i18n::text(line);
  return lines.join(QLatin1Char('\n'));
}

QColor Notice::colour() const {
  const KivoTokens& k = tokens();
  switch (params_.tone) {
    case NoticeTone::warning: return k.amber;
    case NoticeTone::error: return k.error;
    case NoticeTone::success: return k.success;
  }
  return k.amber;
}

void Notice::setParams(const Params& params) {
  auto* row = static_cast<QHBoxLayout*>(box_->layout());
  if (params.action != params_.action) {
    if (params_.action) delete params_.action;
    // The action goes after the message and before the retry button.
    if (params.action) row->insertWidget(row->indexOf(retry_), params.action, 0, Qt::AlignVCenter);
  }
  const QString before = shownText();
  params_ = params;
  text_->setText(shownText());
  retry_->setVisible(bool(params_.onRetry));
  // An empty message takes no space at all.
  if (params_.message.isEmpty()) {
    hide();  // also marks an unshown widget as hidden on purpose
    hiddenWhileEmpty_ = true;
  } else if (hiddenWhileEmpty_) {
    hiddenWhileEmpty_ = false;
    if (parentWidget()) show();
    else setAttribute(Qt::WA_WState_ExplicitShowHide, false);
  }
  setAccessibleName(shownText());
  if (before != shownText() && isVisible()) {
    QAccessibleEvent ev(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&ev);
  }
  environmentChanged();
}

void Notice::environmentChanged() {
  const bool desktop = desktopLayout();
  const int m = desktop ? 8 : 12;
  layout()->setContentsMargins(params_.margin.value_or(QMargins(m, m, m, m)));
  box_->layout()->setContentsMargins(desktop ? QMargins(12, 10, 12, 10) : QMargins(12, 12, 12, 12));
  const QColor c = colour();
  static_cast<NoticeFilledBox*>(box_)->setFill(withOpacity(c, 0.13), 6);
  icon_->setGlyph(params_.tone == NoticeTone::success ? QStringLiteral("check_circle")
                                                      : QStringLiteral("error_outline"));
  icon_->setIconSize(desktop ? 16 : 20);
  icon_->setColor(c);
  text_->setFont(Theme::font(13));
  text_->setTextColor(theme().scheme.onSurface);
}

// ---- EmptyState ----

EmptyState::EmptyState(Params params, QWidget* parent) : KitWidget(parent), params_(params) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->setAutoFillBackground(false);
  outer->addWidget(scroll_);
  refreshEnvironment(true);
}

void EmptyState::setParams(const Params& params) {
  if (params.action != params_.action && params_.action) delete params_.action;
  params_ = params;
  built_ = false;
  rebuild();
}

QSize EmptyState::sizeHint() const {
  // The content's height at the width the state has, so that a column gives
  // it room for its wrapped texts; it scrolls when given less.
  if (!column_) return KitWidget::sizeHint();
  const QSize hint = column_->sizeHint();
  const int w = testAttribute(Qt::WA_Resized) ? width() : hint.width();
  return {hint.width(), column_->hasHeightForWidth() ? column_->heightForWidth(w) : hint.height()};
}

void EmptyState::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  if (event->size().width() != event->oldSize().width()) updateGeometry();
}

bool EmptyState::searchLook() const {
  const QString t = params_.title.toLower();
  return params_.search || t.contains(QLatin1String("match")) || t.contains(QLatin1String("found"));
}

bool EmptyState::compactForm() const { return window()->height() < 480; }

QString EmptyState::shownGlyph() const { return params_.search ? QStringLiteral("search") : params_.icon; }

void EmptyState::environmentChanged() { rebuild(); }

void EmptyState::rebuild() {
  // The action is kept across rebuilds.
  if (params_.action) params_.action->setParent(nullptr);
  if (column_) delete column_;
  disc_ = illustration_ = badge_ = nullptr;
  glyph_ = nullptr;
  column_ = new QWidget;
  column_->setAutoFillBackground(false);
  const Theme& t = theme();
  const KivoTokens& k = t.tokensOrDefault();
  // Centred by stretches and KivoCentered, never by layout alignments: an
  // aligned layout or item is placed at its size hint's width while its
  // wrapped text was measured at the full width.
  auto* center = new QVBoxLayout(column_);
  // Owned by the column from the start: the desktop form leaves an empty
  // message out of the layout.
  title_ = new Label(params_.title, column_);
  title_->setAlignment(Qt::AlignCenter);
  title_->setWordWrap(true);
  message_ = new Label(params_.message, column_);
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  builtDesktop_ = desktopLayout();
  if (builtDesktop_) {
    center->setContentsMargins(24, 64, 24, 64);
    center->setSpacing(0);
    center->addStretch(1);
    auto* disc = new NoticeFilledBox;
    disc->setFill(k.fill, 24, true);
    disc->setFixedSize(48, 48);
    auto* discLayout = new QVBoxLayout(disc);
    discLayout->setContentsMargins(0, 0, 0, 0);
    glyph_ = new IconView(shownGlyph(), 20, k.mutedText, disc);
    discLayout->addWidget(glyph_, 0, Qt::AlignCenter);
    disc_ = disc;
    center->addWidget(disc, 0, Qt::AlignHCenter);
    center->addSpacing(12);
    title_->setFont(Theme::font(14, 600));
    title_->setTextColor(t.scheme.onSurface);
    center->addWidget(title_);
    if (!params_.message.isEmpty()) {
      center->addSpacing(12);
      message_->setFont(Theme::font(13));
      message_->setTextColor(t.scheme.onSurfaceVariant);
      center->addWidget(new KivoCentered({message_, 448}));
    } else {
      message_->hide();
    }
    if (params_.action) {
      center->addSpacing(16);
      center->addWidget(params_.action, 0, Qt::AlignHCenter);
    }
    center->addStretch(1);
  } else {
    // Mobile form.
    builtCompact_ = compactForm();
    const bool compact = builtCompact_;
    const int pad = compact ? 12 : 20;
    center->setContentsMargins(pad, pad, pad, pad);
    auto* card = new NoticeFilledBox;
    card->setFill(t.scheme.surface, 20);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(24, compact ? 18 : 30, 24, compact ? 18 : 30);
    cardColumn->setSpacing(0);
    const bool search = searchLook();
    auto* art = new EmptyStateSvgView(search ? QStringLiteral(":/assets/empty-search.svg")
                                   : QStringLiteral(":/assets/empty-records.svg"),
                            compact ? 78 : 136, card);
    illustration_ = art;
    if (!search) {
      auto* badge = new NoticeFilledBox(art);
      badge->setFill(t.scheme.surface, 16, true);
      badge->setFixedSize(32, 32);
      auto* badgeLayout = new QVBoxLayout(badge);
      badgeLayout->setContentsMargins(7, 7, 7, 7);
      badgeLayout->addWidget(new IconView(params_.icon, 18, t.scheme.primary, badge));
      badge->move(art->width() - 14 - 32, art->height() - 6 - 32);
      badge_ = badge;
    }
    cardColumn->addWidget(art, 0, Qt::AlignHCenter);
    cardColumn->addSpacing(18);
    title_->setTextStyle(t.text.titleMedium);
    title_->setFont(Theme::font(t.text.titleMedium.size, 600));
    title_->setTextColor(t.scheme.onSurface);
    cardColumn->addWidget(title_);
    cardColumn->addSpacing(8);
    message_->setFont(Theme::font(t.text.bodyMedium));
    message_->setTextColor(t.scheme.onSurfaceVariant);
    cardColumn->addWidget(message_);
    if (params_.action) {
      cardColumn->addSpacing(18);
      cardColumn->addWidget(params_.action, 0, Qt::AlignHCenter);
    }
    center->addStretch(1);
    center->addWidget(new KivoCentered({card, 520}));
    center->addStretch(1);
  }
  scroll_->setWidget(column_);
  scroll_->viewport()->setAutoFillBackground(false);
  column_->setAutoFillBackground(false);
  built_ = true;
  updateGeometry();
}

// ---- AccentIcon ----

AccentIcon::AccentIcon(Params params, QWidget* parent) : KitWidget(parent), params_(params) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  refreshEnvironment(true);
}

void AccentIcon::setParams(const Params& params) {
  params_ = params;
  environmentChanged();
}

QSize AccentIcon::sizeHint() const {
  if (desktopLayout()) return {32, 32};
  const int s = int(std::ceil(params_.size));
  return {s, s};
}

void AccentIcon::environmentChanged() {
  setFixedSize(sizeHint());
  update();
}

void AccentIcon::paintEvent(QPaintEvent*) {
  const Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  if (desktopLayout()) {
    p.setBrush(withOpacity(t.scheme.onSurface, 0.06));
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    icons::paint(&p, rect(), params_.icon, 18, t.scheme.onSurfaceVariant);
  } else {
    p.setBrush(withOpacity(params_.color, 0.12));
    p.drawRoundedRect(QRectF(rect()), 6, 6);
    icons::paint(&p, rect(), params_.icon, params_.size * 0.53, params_.color);
  }
}

// ---- BirthdayHat ----

void paintBirthdayHat(QPainter* painter, const QRectF& rect) {
  const qreal u = rect.width() / 24.0;
  auto pt = [&](qreal x, qreal y) { return QPointF(rect.left() + x * u, rect.top() + y * u); };
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(Qt::NoPen);
  painter->setBrush(QColor::fromRgba(0xFFF5A524));
  painter->drawPolygon(QPolygonF{pt(12, 3), pt(5, 17), pt(19, 17)});
  painter->setBrush(QColor::fromRgba(0xFFFF7A45));
  painter->drawPolygon(QPolygonF{pt(12, 3), pt(8.5, 10), pt(15.5, 13.5)});
  painter->setBrush(QColor::fromRgba(0xFFC15B47));
  painter->drawEllipse(pt(12, 2.6), 2.1 * u, 2.1 * u);
  painter->restore();
}

void BirthdayHat::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintBirthdayHat(&p, QRectF(rect()));
}

}  // namespace kivo::ui
