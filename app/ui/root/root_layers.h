#pragma once
// The layers the root view stacks around every screen: the impersonation
// banner (a band over the content while an impersonation runs, or the
// notice after the workspace ended one) and the docked background, which
// puts the content out of focus and out of the foreground while a docked
// window covers it. The update banner is desktop_update_banner.h.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>

class QVBoxLayout;

namespace kivo {
class AuthController;
}

namespace kivo::ui {
class AppForegroundScope;
class DockedWindowsController;
}

namespace kivo::ui {

class KitButton;
class Label;

// A widget that shows one child filling it (a layer around the content).
class KIVO_APP_EXPORT RootLayer : public QWidget {
  Q_OBJECT
 public:
  explicit RootLayer(QWidget* parent = nullptr);
  // Replaces the child (the earlier one is deleted unless it is `child`).
  void setChild(QWidget* child);
  QWidget* child() const { return child_; }

 protected:
  QWidget* child_ = nullptr;
  QVBoxLayout* column_;
};

// Takes its content out of focus while a docked window of the active
// account is maximised, and tells the pages there (through its
// AppForegroundScope) that they are not in the foreground, so that they
// pause as they do in the background.
class KIVO_APP_EXPORT DockedBackground : public RootLayer {
  Q_OBJECT
 public:
  explicit DockedBackground(QWidget* parent = nullptr);
  // Follows `controller` (none: the content is always in the foreground).
  void setController(DockedWindowsController* controller);
  // Replaces the content (inside the foreground scope).
  void setChild(QWidget* child);
  QWidget* child() const { return content_; }
  AppForegroundScope* foreground() const { return foreground_; }
  // A window of the active account is maximised.
  bool covered() const { return covered_; }

 private:
  void sync();
  AppForegroundScope* foreground_;
  QWidget* content_ = nullptr;
  QPointer<DockedWindowsController> controller_;
  bool covered_ = false;
};

class KIVO_APP_EXPORT ImpersonationBanner : public RootLayer {
  Q_OBJECT
 public:
  explicit ImpersonationBanner(AuthController* controller, QWidget* parent = nullptr);

  // The band, when one shows ("impersonation-banner" or "impersonation-notice").
  QWidget* band() const { return band_->isVisible() ? band_ : nullptr; }
  Label* text() const { return text_; }
  KitButton* action() const { return action_; }
  // Ends the impersonation; a failure shows as a message bar.
  void returnToOwn();

 protected:
  bool event(QEvent* event) override;

 private:
  void sync();
  QPointer<AuthController> controller_;
  QWidget* band_;
  Label* text_;
  KitButton* action_;
};

// Notices start-up leaves for the user (a damaged settings file kept
// aside), shown in a band above every screen until the user closes them.
class KIVO_APP_EXPORT StartupNotices : public QWidget {
  Q_OBJECT
 public:
  explicit StartupNotices(QWidget* parent = nullptr);
  // Adds a notice; `text` is a key or keyed text, shown in the current
  // language.
  void add(const QString& text);
  // The notices shown, in order.
  QList<class Notice*> notices() const;

 private:
  class QVBoxLayout* column_;
};

}  // namespace kivo::ui
