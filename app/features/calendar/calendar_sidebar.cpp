#include "features/calendar/calendar_sidebar.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/calendar/calendar_functions.h"
#include "core/calendar/calendar_screen_state.h"
#include "core/i18n/date_patterns.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "ui/kit/divider.h"
#include "ui/kit/label.h"
#include "ui/kit/list_tile.h"
#include "ui/theme/icons.h"

namespace kivo::features {

namespace calendar_sidebar_detail {

constexpr QRgb kFallbackCalendarColor = 0xFFD54C48;
constexpr int kBoxSize = 16;
constexpr int kRowPadding = 6;
constexpr int kSideInset = 12;
constexpr int kBoxGap = 10;

// `text` laid out in `width` on at most `maxLines` lines, the last elided.
QStringList linesOf(const QString& text, const QFont& font, qreal width, int maxLines) {
  QStringList out;
  if (text.isEmpty() || width <= 0) return out;
  QTextLayout layout(text, font);
  layout.setTextOption(QTextOption(Qt::AlignLeft));
  layout.beginLayout();
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    if (out.size() == maxLines - 1) {
      // The rest goes on the last line, elided.
      out.append(QFontMetricsF(font).elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width));
      break;
    }
    out.append(text.mid(line.textStart(), line.textLength()).trimmed());
  }
  layout.endLayout();
  return out;
}

QFont nameFont() { return ui::Theme::font(13); }
QFont whenFont() { return ui::Theme::font(11); }

}  // namespace calendar_sidebar_detail

QColor calendarColor(const QCborMap& calendar) {
  const QString key = calendar.contains(QStringLiteral("display_color")) ? QStringLiteral("display_color")
                                                                          : QStringLiteral("color");
  if (std::optional<QColor> c = calendar::paletteColor(JsonValues::text(calendar, key))) return *c;
  return QColor::fromRgba(calendar_sidebar_detail::kFallbackCalendarColor);
}

// ---- CalendarCheckRow ----------------------------------------------------------

CalendarCheckRow::CalendarCheckRow(const QString& name, const QColor& color, bool checked, QWidget* parent)
    : ui::KitControl(parent), name_(name), color_(color) {
  setCheckable(true);
  setChecked(checked);
  setText(name);
  setAccessibleName(name);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
}

void CalendarCheckRow::nextCheckState() {
  // The box follows the stored visibility: a failed change leaves it as it was.
  Q_EMIT toggleRequested(!isChecked());
}

int CalendarCheckRow::heightForWidth(int width) const {
  using namespace calendar_sidebar_detail;
  const qreal textWidth = width - 2 * kSideInset - kBoxSize - kBoxGap;
  const int lines = std::max<int>(1, linesOf(name_, nameFont(), textWidth, 2).size());
  const int text = int(std::ceil(lines * QFontMetricsF(nameFont()).lineSpacing()));
  return std::max(32, text + 2 * kRowPadding);
}

QSize CalendarCheckRow::sizeHint() const {
  return {CalendarSidebar::kWidth, heightForWidth(testAttribute(Qt::WA_Resized) ? width() : 190)};
}

void CalendarCheckRow::paintEvent(QPaintEvent*) {
  using namespace calendar_sidebar_detail;
  const ui::Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (hovered_ || isDown()) p.fillRect(rect(), t.tokensOrDefault().subtleFill);
  if (hasFocus()) paintFocusRing(&p, QRectF(rect()).adjusted(1, 1, -1, -1), 4);
  const QRectF box(kSideInset, (height() - kBoxSize) / 2.0, kBoxSize, kBoxSize);
  p.setPen(QPen(color_, 1.5));
  p.setBrush(isChecked() ? color_ : Qt::transparent);
  p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
  if (isChecked()) ui::icons::paint(&p, box, QStringLiteral("check"), 14, Qt::white);
  const qreal x = box.right() + kBoxGap;
  const QFont font = nameFont();
  const QStringList lines = linesOf(name_, font, width() - x - kSideInset, 2);
  const qreal spacing = QFontMetricsF(font).lineSpacing();
  qreal y = (height() - lines.size() * spacing) / 2;
  p.setFont(font);
  p.setPen(t.scheme.onSurface);
  for (const QString& line : lines) {
    p.drawText(QRectF(x, y, width() - x - kSideInset, spacing), Qt::AlignLeft | Qt::AlignVCenter, line);
    y += spacing;
  }
}

// ---- CalendarUpNextRow ---------------------------------------------------------

CalendarUpNextRow::CalendarUpNextRow(const QString& title, const QString& when, QWidget* parent)
    : ui::KitControl(parent), title_(title), when_(when) {
  setText(title);
  setAccessibleName(when.isEmpty() ? title : title + QStringLiteral(", ") + when);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
}

int CalendarUpNextRow::heightForWidth(int width) const {
  using namespace calendar_sidebar_detail;
  const int lines = std::max<int>(1, linesOf(title_, nameFont(), width - 2 * kSideInset, 2).size());
  qreal h = lines * QFontMetricsF(nameFont()).lineSpacing() + 2 * kRowPadding;
  if (!when_.isEmpty()) h += QFontMetricsF(whenFont()).lineSpacing() + 2;
  return int(std::ceil(h));
}

QSize CalendarUpNextRow::sizeHint() const {
  return {190, heightForWidth(testAttribute(Qt::WA_Resized) ? width() : 190)};
}

void CalendarUpNextRow::paintEvent(QPaintEvent*) {
  using namespace calendar_sidebar_detail;
  const ui::Theme& t = theme();
  QPainter p(this);
  if (hovered_ || isDown()) p.fillRect(rect(), t.tokensOrDefault().subtleFill);
  if (hasFocus()) paintFocusRing(&p, QRectF(rect()).adjusted(1, 1, -1, -1), 4);
  const qreal w = width() - 2 * kSideInset;
  const QFont font = nameFont();
  const qreal spacing = QFontMetricsF(font).lineSpacing();
  qreal y = kRowPadding;
  p.setFont(font);
  p.setPen(t.scheme.onSurface);
  for (const QString& line : linesOf(title_, font, w, 2)) {
    p.drawText(QRectF(kSideInset, y, w, spacing), Qt::AlignLeft | Qt::AlignVCenter, line);
    y += spacing;
  }
  if (when_.isEmpty()) return;
  p.setFont(whenFont());
  p.setPen(t.scheme.onSurfaceVariant);
  p.drawText(QRectF(kSideInset, y + 2, w, QFontMetricsF(whenFont()).lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
             when_);
}

// ---- CalendarSidebar -----------------------------------------------------------

CalendarSidebar::CalendarSidebar(CalendarScreenState* state, std::function<void()> onManage, QWidget* parent)
    : ui::KitWidget(parent), state_(state), onManage_(std::move(onManage)) {
  setObjectName(QStringLiteral("calendar-sidebar"));
  setFixedWidth(kWidth);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  // Its rows line up with the check rows and headings, 12 from the edges.
  auto* content = new ui::ListTileDefaults(QMargins(calendar_sidebar_detail::kSideInset, 0, calendar_sidebar_detail::kSideInset, 0));
  content->setAutoFillBackground(false);
  column_ = new QVBoxLayout(content);
  column_->setContentsMargins(0, 12, 0, 12);
  column_->setSpacing(0);
  scroll->setWidget(content);
  outer->addWidget(scroll);
  if (state_) connect(state_, &CalendarScreenState::changed, this, &CalendarSidebar::follow);
  TranslationsScope::watch(this, [this] { rebuild(); });
  rebuild();
  refreshEnvironment(true);
}

void CalendarSidebar::follow() {
  if (!state_) return;
  if (built_ && state_->calendars() == builtCalendars_ && state_->hiddenCalendarIds() == builtHidden_ &&
      state_->upNext() == builtUpNext_)
    return;
  rebuild();
}

void CalendarSidebar::rebuild() {
  const Translations& t = TranslationsScope::of(this);
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  headings_.clear();
  calendarRows_.clear();
  upNextRows_.clear();
  builtCalendars_ = state_ ? state_->calendars() : QList<QCborMap>{};
  builtHidden_ = state_ ? state_->hiddenCalendarIds() : QSet<qint64>{};
  builtUpNext_ = state_ ? state_->upNext() : QList<QCborMap>{};
  built_ = true;
  QWidget* content = column_->parentWidget();

  auto heading = [&](const QString& key) {
    auto* label = new ui::Label(QLocale().toUpper(t(key)), content);
    label->setObjectName(QStringLiteral("calendar-sidebar-heading"));
    label->setContentsMargins(calendar_sidebar_detail::kSideInset, 8, calendar_sidebar_detail::kSideInset, 6);
    headings_.append(label);
    column_->addWidget(label);
  };
  auto divider = [&] {
    column_->addSpacing(8);
    column_->addWidget(new ui::KitDivider(0, 1.0, content));
    column_->addSpacing(8);
  };

  heading(QStringLiteral("calendar.myCalendars"));
  for (const QCborMap& calendar : builtCalendars_) {
    const qint64 id = JsonValues::number(calendar, QStringLiteral("id"));
    auto* row = new CalendarCheckRow(JsonValues::text(calendar, QStringLiteral("name")), calendarColor(calendar),
                                     !builtHidden_.contains(id), content);
    row->setObjectName(QStringLiteral("calendar-visible-%1").arg(id));
    QPointer<CalendarScreenState> state = state_;
    connect(row, &CalendarCheckRow::toggleRequested, this, [state, calendar](bool visible) {
      if (state) async::runDetached(state->toggleCalendar(calendar, visible));
    });
    calendarRows_.append(row);
    column_->addWidget(row);
  }
  divider();
  // A row rather than a bare text button: its label wraps in the sidebar's
  // 190 px at any text scale.
  auto* manage = new ui::KitListTile({t(QStringLiteral("calendar.manage")), {}, QStringLiteral("settings")}, content);
  manage->setObjectName(QStringLiteral("calendar-sidebar-manage"));
  connect(manage, &QAbstractButton::clicked, this, [this] {
    if (auto fn = onManage_) fn();
  });
  column_->addWidget(manage);
  divider();
  heading(QStringLiteral("calendar.upNext"));
  for (const QCborMap& event : builtUpNext_) {
    const auto start = calendar::calendarTime(event.value(QStringLiteral("starts_at")));
    const QString when = start ? date_patterns::formatPattern(*start, QStringLiteral("EEE d, HH:mm")) : QString();
    auto* row = new CalendarUpNextRow(JsonValues::text(event, QStringLiteral("title")), when, content);
    row->setObjectName(QStringLiteral("calendar-up-next-") + calendar::eventKey(event));
    QPointer<CalendarScreenState> state = state_;
    connect(row, &QAbstractButton::clicked, this, [state, event] {
      if (state) async::runDetached(state->open(event));
    });
    upNextRows_.append(row);
    column_->addWidget(row);
  }
  column_->addStretch(1);
  environmentChanged();
}

void CalendarSidebar::environmentChanged() {
  const ui::Theme& th = theme();
  for (ui::Label* label : headings_) label->setTextStyle(th.text.labelSmall, th.scheme.onSurfaceVariant);
  for (QWidget* row : findChildren<ui::KitControl*>()) row->updateGeometry();
  update();
}

}  // namespace kivo::features
