/*
 * Keeps the one controller presented over this one and the presenter's dismiss handler.
 * dismissViewController posts that handler to the main queue rather than calling it, and does
 * nothing without one.
 */
#include "widgets/PresentedController.h"

#include "platform/qt/QtDispatch.h"

namespace halvane {

PresentedController::~PresentedController() = default;

void PresentedController::present(std::unique_ptr<PresentedController> controller) {
    m_presented = std::move(controller);
}

std::unique_ptr<PresentedController> PresentedController::takePresented() { return std::move(m_presented); }

void PresentedController::dismissViewController() {
    if (!m_dismiss) return;
    Dispatch::main(m_dismiss);
}

} // namespace halvane
