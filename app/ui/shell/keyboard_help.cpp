#include "ui/shell/keyboard_help.h"

#include "core/i18n/text.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/modal.h"

#include <QFontDatabase>
#include <QGridLayout>

namespace kivo::ui::keyboard_help {

QString keyLabel(const QStringList& parts) { return parts.join(QLatin1Char(' ')); }

KeyboardHelpList::KeyboardHelpList(QList<KeyRow> rows, QWidget* parent) : KitWidget(parent), rows_(std::move(rows)) {
  setObjectName(QStringLiteral("keyboard-help"));
  setFixedWidth(kDialogWidth);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(10);
  grid->setColumnMinimumWidth(0, kKeyColumn);
  grid->setColumnStretch(1, 1);
  for (int i = 0; i < rows_.size(); ++i) {
    auto* keys = new Label(rows_.at(i).keys, this);
    keys->setObjectName(QStringLiteral("keyboard-help-keys"));
    keys->setFixedWidth(kKeyColumn);
    // A long chord breaks at its blanks under a large text scale instead of
    // being cut at the column's edge.
    keys->setWordWrap(true);
    auto* description = new Label(i18n::text(rows_.at(i).description), this);
    description->setObjectName(QStringLiteral("keyboard-help-description"));
    description->setWordWrap(true);
    grid->addWidget(keys, i, 0, Qt::AlignTop);
    grid->addWidget(description, i, 1, Qt::AlignTop);
  }
  refreshEnvironment(true);
}

void KeyboardHelpList::environmentChanged() {
  const Theme& th = theme();
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(std::max(1, int(std::lround(12 * textScale()))));
  mono.setWeight(QFont::DemiBold);
  for (Label* keys : findChildren<Label*>(QStringLiteral("keyboard-help-keys"))) {
    keys->setFont(mono);
    keys->setTextColor(th.scheme.primary);
  }
  for (Label* description : findChildren<Label*>(QStringLiteral("keyboard-help-description"))) {
    description->setFont(Theme::font(13, QFont::Normal));
    description->setTextColor(th.scheme.onSurface);
  }
  update();
}

QCoro::Task<> showKeyboardHelp(QWidget* context, QList<KeyRow> rows) {
  if (!context) co_return;
  const std::function<QWidget*()> build = [rows] {
    auto* close = new KitButton({KitButton::Variant::Text, QStringLiteral("common.close")});
    close->setObjectName(QStringLiteral("keyboard-help-close"));
    QObject::connect(close, &QAbstractButton::clicked, close, [close] { modal::closeDialog(close); });
    // The body's sides (16 each) and the frame's (1 each) around the 420 wide column.
    return new KivoModal({i18n::text(QStringLiteral("keys.title")), new KeyboardHelpList(rows), {close},
                          qreal(kDialogWidth + 34), false});
  };
  co_await modal::showKivoDialog(context, build);
}

}  // namespace kivo::ui::keyboard_help
