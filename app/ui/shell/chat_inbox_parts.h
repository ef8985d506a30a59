#pragma once
// The pieces of the home chat inbox around its list: the shortcut chips,
// the one-time chat settings tip, and the right pane's catch-up and welcome
// views.
#include "app_export.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_widget.h"

#include <QColor>
#include <functional>

namespace kivo {
class Session;
}

namespace kivo::ui {

class IconView;
class KitButton;
class Label;

// A rounded chip with an icon in its own colour, a label and an optional
// count: a quiet count (a small rounded label in the muted text colour,
// "shortcut-count-" + id) or a loud badge (the filled badge,
// "shortcut-badge-" + id).
class KIVO_APP_EXPORT ChatShortcutChip : public KitControl {
  Q_OBJECT
 public:
  struct Params {
    QString id;
    QString labelKey;
    QString icon;
    QColor iconColor;
    qint64 count = 0;
    bool loud = false;
    bool active = false;
    int height = 26;
  };
  explicit ChatShortcutChip(Params params, QWidget* parent = nullptr);
  void setParams(const Params& params);
  const Params& params() const { return params_; }
  QWidget* countView() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* e) override;

 private:
  void apply();
  Params params_;
  IconView* icon_;
  Label* label_;
  Label* count_;
  Label* badge_;
};

// The framed tip about the chat settings, with its dismiss and open buttons.
class KIVO_APP_EXPORT ChatSettingsTip : public KitWidget {
  Q_OBJECT
 public:
  ChatSettingsTip(std::function<void()> onDismiss, std::function<void()> onOpen, QWidget* parent = nullptr);

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;

 private:
  IconView* icon_;
  Label* text_;
};

// The right pane with no conversation open: the product icon, the brand,
// a hint and the new-conversation button.
class KIVO_APP_EXPORT ChatWelcomePane : public KitWidget {
  Q_OBJECT
 public:
  ChatWelcomePane(const QString& brand, std::function<void()> onNewConversation, QWidget* parent = nullptr);

 protected:
  void environmentChanged() override;

 private:
  Label* brand_;
  Label* hint_;
};

// A catch-up kind in the right pane: a 48-high title bar over the catch-up view.
class KIVO_APP_EXPORT ChatCatchUpPane : public KitWidget {
  Q_OBJECT
 public:
  static constexpr int kBarHeight = 48;
  // `view` is the catch-up view (owned by the pane).
  ChatCatchUpPane(const QString& kind, QWidget* view, QWidget* parent = nullptr);
  const QString& kind() const { return kind_; }
  // "chat.catchup.allUnreads", "chat.catchup.activity" or "chat.catchup.threads".
  static QString titleKey(const QString& kind);

 protected:
  void environmentChanged() override;

 private:
  QString kind_;
  Label* title_;
  QWidget* bar_;
};

}  // namespace kivo::ui
