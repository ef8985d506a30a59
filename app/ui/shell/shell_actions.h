#pragma once
// What the shell's bars and its "more" sheet may ask of the home screen. The
// home screen owns every state; these views only call back. An empty
// function means the action is unavailable right now (a sign-out already
// running, say): the views show it disabled.
#include <QCborMap>
#include <QString>
#include <functional>

class QWidget;

namespace kivo {
struct NotificationTarget;
}

namespace kivo::ui {

struct ShellActions {
  std::function<void()> profile;         // the personal "me" page
  std::function<void()> customize;       // the customise-sidebar dialog
  std::function<void()> manageAccounts;  // the accounts screen
  std::function<void(QWidget* anchor)> accounts;  // the workspace switcher under `anchor`
  std::function<void()> signOut;
  std::function<void()> activity;        // the activity page
  std::function<void()> workspace;       // the workspace home page
  std::function<void(const QString& appId)> openApp;
  std::function<void()> addAccount;      // the sign-in page in add-account mode
  std::function<void(const QCborMap& conversation)> openChat;
  std::function<void(const NotificationTarget& target)> openNotification;
};

}  // namespace kivo::ui
