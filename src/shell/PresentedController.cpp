/*
 * Keeps at most one presented controller; presenting replaces and destroys the previous one, and
 * takePresented hands ownership back.
 */
#include "shell/PresentedController.h"

namespace halvane {

PresentedController::~PresentedController() = default;

void PresentedController::present(std::unique_ptr<PresentedController> controller) {
    m_presented = std::move(controller);
}

std::unique_ptr<PresentedController> PresentedController::takePresented() { return std::move(m_presented); }

} // namespace halvane
