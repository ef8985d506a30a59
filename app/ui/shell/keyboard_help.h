#pragma once
// The key dialog: a screen's keys and what they do, one line per row (the
// keys in a 130 wide monospace column in the primary colour, the
// description beside it), in a column 420 wide under the title "keys.title".
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

namespace kivo::ui::keyboard_help {

struct KIVO_APP_EXPORT KeyRow {
  KeyRow(QString keys, QString description) : keys(std::move(keys)), description(std::move(description)) {}
  QString keys;         // the keys text, as shown
  QString description;  // a key or a text
};

inline constexpr int kDialogWidth = 420;
inline constexpr int kKeyColumn = 130;

// The key symbols joined with one blank ("Ctrl" and "K" give "Ctrl K").
KIVO_APP_EXPORT QString keyLabel(const QStringList& parts);

// The dialog's content: the rows in a column `kDialogWidth` wide.
class KIVO_APP_EXPORT KeyboardHelpList : public KitWidget {
  Q_OBJECT
 public:
  explicit KeyboardHelpList(QList<KeyRow> rows, QWidget* parent = nullptr);
  const QList<KeyRow>& rows() const { return rows_; }

 protected:
  void environmentChanged() override;

 private:
  QList<KeyRow> rows_;
};

// Shows the dialog over `context`; completes when it closes.
KIVO_APP_EXPORT QCoro::Task<> showKeyboardHelp(QWidget* context, QList<KeyRow> rows);

}  // namespace kivo::ui::keyboard_help
