#include "core/mail/mail_controller.h"

#include "core/session/session.h"

namespace kivo {

MailController::MailController(Session* session, std::function<bool()> visible, QObject* parent)
    : QObject(parent), m_session(session), m_visible(std::move(visible)) {}

MailController::~MailController() = default;

}  // namespace kivo
