#pragma once
// One page stack per app, all kept alive, only the active one in front.
//
// Each app that was ever active gets a `Navigator` whose root page is built
// by the app's builder, inside an `AppNavigationScope` (its layer). Only the
// front layer is shown: the others are hidden widgets (not laid out, painted
// or hit, out of the focus chain; their running animations paused and their
// dialogs hidden with them), and their scopes say `appCurrent() == false`,
// so `app_navigation::appPageVisible` is false for every page in them and
// resources bound to those pages stop polling. Switching apps keeps every
// stack, scroll offset, text and timer of the others.
//
// Back requests: an open shell menu is closed first, else the active app's
// stack pops, else (at the app's root) the request is left to the enclosing
// route when `popsAtRoot`, else `onBack` runs.
#include "app_export.h"
#include "ui/kit/app_navigation.h"
#include "ui/shell/back_navigation.h"

#include <QHash>
#include <QPointer>
#include <functional>
#include <unordered_map>

class QAbstractAnimation;
class QVariantAnimation;

namespace kivo::ui {

class Navigator;

class KIVO_APP_EXPORT PersistentAppNavigator : public NestedBackHandler {
  Q_OBJECT
 public:
  static constexpr int kFadeMs = 140;
  static constexpr int kScrollToTopMs = 300;

  // Builds the root page of an app (called once, when the app first becomes active).
  using Builder = std::function<QWidget*()>;
  struct Params {
    QString activeId;
    // Must hold an entry for every id that is ever active.
    QHash<QString, Builder> builders;
    // A back request found nothing to pop in the active app.
    std::function<void()> onBack;
    // At the active app's root, a back request is left to the enclosing route.
    bool popsAtRoot = false;
    // Whether this set of navigators is in front at all (false hides every app).
    bool shown = true;
    // An app's stack started or stopped holding pages above its root.
    std::function<void(const QString& id, bool canPop)> onCanPopChanged;
    // Handed to the apps through their AppNavigationScope; none: the
    // enclosing scope's.
    AppNavigationScope::ChatOpener openForwardedChat;
    AppNavigationScope::ChatOpener openChatAtMessage;
  };

  // What a back request did.
  enum class Back {
    NotInFront,       // this set is not in front: the enclosing route decides
    MenuClosed,       // an open shell menu was closed
    Popped,           // the active app's stack took it
    LeftToEnclosing,  // at the root with popsAtRoot: the enclosing route pops
    OnBack,           // at the root: onBack ran
  };

  explicit PersistentAppNavigator(Params params, QWidget* parent = nullptr);
  ~PersistentAppNavigator() override;
  void setParams(const Params& params);
  const Params& params() const { return params_; }

  // The active app's navigator; none while it has not been built.
  Navigator* current() const;
  Navigator* navigatorOf(const QString& id) const;
  AppNavigationScope* layerOf(const QString& id) const;
  // Ids of the apps built so far, in the order they were first active.
  QStringList ids() const { return order_; }
  // The id of the app in front; empty when none is.
  QString frontId() const { return front_; }
  // Shown and the enclosing scope's app current: back requests are ours.
  bool intercepting() const;
  // The last can-pop value of an app's stack.
  bool canPop(const QString& id) const;

  // Asks the active app's stack to pop (nested stacks first, honouring the
  // page's guard); false when there is nothing or nothing was popped.
  bool maybePop();
  Back back();
  // Scrolls the vertical scroll areas of the active app's top-most pages to
  // their start (300 ms, ease-out cubic; at once with reduced motion).
  void scrollToTop();

  // The fade of the app that came to the front, while it runs.
  QVariantAnimation* fadeAnimation() const;

  bool canHandleBack() const override;
  bool handleBack() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  void nestedBackStateChanged(QWidget* from) override;

 private:
  struct Layer {
    QString id;
    AppNavigationScope* scope = nullptr;
    Navigator* navigator = nullptr;
    bool canPop = false;
    QList<QPointer<QAbstractAnimation>> paused;
  };
  Layer* layer(const QString& id);
  const Layer* layer(const QString& id) const;
  void ensureLayer(const QString& id);
  void apply(bool animate);
  void bringToFront(Layer& layer, bool animate);
  void sendToBack(Layer& layer);
  void setDialogsShown(Layer& layer, bool shown);
  void updateCanPop(Layer& layer);
  void fadeIn(Layer& layer);
  void stopFade();
  void watchEnclosing();
  bool hostVisible() const;
  AppNavigationScope::Callbacks callbacksFor() const;

  Params params_;
  QStringList order_;
  std::unordered_map<QString, Layer> layers_;  // node-based: a layer never moves
  QString front_;
  bool applying_ = false;
  QPointer<QVariantAnimation> fade_;
  QPointer<QWidget> fading_;
  QPointer<AppNavigationScope> enclosingScope_;
  QPointer<QObject> enclosingNavigator_;
  QMetaObject::Connection enclosingScopeConnection_;
  QMetaObject::Connection enclosingNavigatorConnection_;
};

}  // namespace kivo::ui
