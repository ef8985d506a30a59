#include "host/call_panel.h"

#include "core/i18n/translations.h"

#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace kivo::host {

namespace call_panel_detail {

QString field(const QVariantMap& call, const char* key) {
  const QVariant value = call.value(QLatin1String(key));
  return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// The panel's texts are the host's own English, whatever the app's language.
QString english(const char* key, const QCborMap& arguments = {}) {
  return Translations::english()(QLatin1String(key), arguments);
}

QLabel* label(const QString& text, int pixelSize, QFont::Weight weight, bool secondary, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  label->setFont(font);
  // Elided at the tail when too long for the panel.
  label->setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, CallPanel::kSize.width() - 2 * CallPanel::kEdge));
  label->setToolTip(text);
  if (secondary) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0x6b, 0x72, 0x80));
    label->setPalette(palette);
  }
  return label;
}

QPushButton* button(const QString& text, const QColor& colour, const char* name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(name));
  button->setFocusPolicy(Qt::NoFocus);
  button->setMinimumHeight(36);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px;"
                                       " font-size: 14px; font-weight: 600; padding: 6px 12px; }"
                                       "QPushButton:hover { background: %2; }")
                            .arg(colour.name(), colour.lighter(112).name()));
  return button;
}

}  // namespace call_panel_detail

CallPanel::CallPanel(const QVariantMap& call, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
  using namespace call_panel_detail;
  setObjectName(QStringLiteral("call-panel"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::NoFocus);
  setWindowTitle(titleText(call));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kEdge, 18, kEdge, 18);
  column->setSpacing(10);
  QLabel* header = label(headerText(call), 12, QFont::Medium, true, this);
  header->setObjectName(QStringLiteral("call-panel-header"));
  QLabel* title = label(titleText(call), 19, QFont::DemiBold, false, this);
  title->setObjectName(QStringLiteral("call-panel-title"));
  QLabel* workspace = label(workspaceText(call), 12, QFont::Normal, true, this);
  workspace->setObjectName(QStringLiteral("call-panel-workspace"));
  column->addWidget(header);
  column->addWidget(title);
  column->addWidget(workspace);
  column->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(12);
  decline_ = button(english("nativeHost.call.decline"), QColor::fromRgbF(213 / 255.0, 76 / 255.0, 72 / 255.0),
                    "call-panel-decline", this);
  answer_ = button(english("nativeHost.call.answer"), QColor(0x28, 0xa7, 0x45), "call-panel-answer", this);
  buttons->addWidget(decline_, 1);
  buttons->addWidget(answer_, 1);
  column->addLayout(buttons);
  connect(decline_, &QPushButton::clicked, this, &CallPanel::declined);
  connect(answer_, &QPushButton::clicked, this, &CallPanel::answered);
  // Larger system fonts make the panel taller, never cut its rows.
  setFixedSize(kSize.width(), std::max(kSize.height(), column->sizeHint().height()));
}

QString CallPanel::headerText(const QVariantMap& call) {
  using namespace call_panel_detail;
  const bool video = field(call, "kind") == QLatin1String("video");
  QCborMap arguments;
  arguments.insert(QStringLiteral("kind"), english(video ? "nativeHost.call.video" : "nativeHost.call.voice"));
  return english("nativeHost.call.header", arguments);
}

QString CallPanel::titleText(const QVariantMap& call) {
  using namespace call_panel_detail;
  const QVariant title = call.value(QStringLiteral("title"));
  return title.typeId() == QMetaType::QString ? title.toString() : english("nativeHost.call.defaultTitle");
}

QString CallPanel::workspaceText(const QVariantMap& call) { return call_panel_detail::field(call, "workspace"); }

QPoint CallPanel::origin(const std::optional<QRect>& primaryArea, const std::optional<QRect>& windowArea) {
  const QRect area = primaryArea ? *primaryArea : windowArea ? *windowArea : QRect(0, 0, 1024, 768);
  return {area.x() + area.width() - kSize.width() - kEdge, area.y() + kEdge};
}

void CallPanel::place(const QWidget* window) {
  std::optional<QRect> primary, windowArea;
  if (QScreen* screen = QGuiApplication::primaryScreen()) primary = screen->availableGeometry();
  if (window && window->screen()) windowArea = window->screen()->availableGeometry();
  move(origin(primary, windowArea));
}

void CallPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Without a compositor the transparent corners would show black: the
  // window itself is cut to the rounded shape.
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
  setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void CallPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
  painter.fillPath(shape, QColor(250, 250, 252, 245));
  painter.setPen(QPen(QColor(0, 0, 0, 40), 1));
  painter.drawPath(shape);
}

}  // namespace kivo::host
