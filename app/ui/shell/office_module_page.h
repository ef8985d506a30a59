#pragma once
// The ready-made frame of an office module: a table of destinations, of
// which those the user's rights allow (any one of a destination's gates;
// a destination without gates is never offered) are shown in a
// `SectionWorkspace` on a wide shell or a `SectionHubPage` on a narrow one.
// It keeps no state: the allowed destinations are worked out again on
// every build (a change of layout or rights, `rebuild`).
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>
#include <QStringList>
#include <functional>

class QVBoxLayout;

namespace kivo {
class Session;
}

namespace kivo::ui {

class SectionHubPage;
class SectionWorkspace;

struct KIVO_APP_EXPORT OfficeDestination {
  QString key;  // unique within the table
  QString titleKey;
  QString blurbKey;
  QString groupKey;
  QStringList gates;  // offered when the user holds at least one
  std::function<QWidget*(Session* session)> builder;
};

class KIVO_APP_EXPORT OfficeModulePage : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    Session* session = nullptr;
    QString id;
    QString titleKey;
    QString noAccessKey;
    QList<OfficeDestination> destinations;
  };
  explicit OfficeModulePage(Params params, QWidget* parent = nullptr);
  const Params& params() const { return params_; }

  // The destinations `can` allows, in table order.
  static QList<OfficeDestination> allowed(const QList<OfficeDestination>& destinations,
                                          const std::function<bool(const QString&)>& can);
  // Builds again (after a change of rights).
  void rebuild();

  SectionWorkspace* workspace() const;
  SectionHubPage* hub() const;

 protected:
  void environmentChanged() override;

 private:
  void build();
  Params params_;
  QVBoxLayout* column_;
  QPointer<QWidget> shown_;
  bool builtWide_ = false;
  bool built_ = false;
};

}  // namespace kivo::ui
