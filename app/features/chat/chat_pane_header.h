#pragma once
// The conversation pane's header pieces: the title block (title, subtitle
// and avatar; a tap opens the details in a main pane), the member facepile
// of a channel and the row of header tabs.
#include "app_export.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <QList>
#include <QString>
#include <functional>

namespace kivo::ui {
class Label;
class SizedImageLoader;
}  // namespace kivo::ui

namespace kivo::features {

// The title and subtitle, each one line cut with an ellipsis; the title
// may end in a small icon. A tappable area when `onTap` is set.
class KIVO_APP_EXPORT ChatHeaderTitle : public ui::KitControl {
  Q_OBJECT
 public:
  struct Params {
    QString title;
    QString subtitle;  // empty: not shown
    bool titleIcon = false;
    std::function<void()> onTap;
  };
  explicit ChatHeaderTitle(Params params, QWidget* parent = nullptr);
  void setParams(Params params);
  const Params& params() const { return params_; }
  ui::Label* titleLabel() const { return title_; }
  ui::Label* subtitleLabel() const { return subtitle_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void restyle();
  void placeIcon();
  Params params_;
  ui::Label* title_;
  ui::Label* subtitle_;
  QWidget* icon_;
};

// Up to three member avatars, each ringed in the surface colour and
// overlapping the previous one, then the member count, in one outlined box.
class KIVO_APP_EXPORT MemberFacepile : public ui::KitControl {
  Q_OBJECT
 public:
  static constexpr int kAvatarSize = 18;
  MemberFacepile(QList<QCborMap> members, std::function<void()> onTap, QWidget* parent = nullptr);
  void setMembers(QList<QCborMap> members);
  const QList<QCborMap>& members() const { return members_; }
  // The avatars' box within the widget.
  QRect avatarBox() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void restyle();
  QList<QCborMap> members_;
  ui::SizedImageLoader* pictures_;
};

// One header tab: its label, underlined in the primary colour and bolder
// while it is on.
class KIVO_APP_EXPORT ChatHeaderTab : public ui::KitControl {
  Q_OBJECT
 public:
  ChatHeaderTab(QString labelKey, bool on, QWidget* parent = nullptr);
  bool on() const { return on_; }
  QString label() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QFont labelFont() const;
  QString labelKey_;
  bool on_;
};

// "messages" (always on), "files" and "pins".
class KIVO_APP_EXPORT ChatHeaderTabs : public ui::KitWidget {
  Q_OBJECT
 public:
  ChatHeaderTabs(std::function<void(const QString& tab)> onTab, QWidget* parent = nullptr);
  ChatHeaderTab* tab(const QString& id) const;

 private:
  QList<ChatHeaderTab*> tabs_;
};

}  // namespace kivo::features
