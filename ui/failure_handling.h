// The default handling of run-time failures: the event dispatch runs each handler through
// RunHandler, which shows a failure that leaves the handler in a modal box and goes on running.
// Handlers themselves install no recovery.
#pragma once

#include <QString>
#include <functional>

#include "calc/run_time_failure.h"

class QWidget;

namespace rimag::ui {

// What failed, in Japanese and in English, the field where the calculation stopped, the text
// involved, and that the fields written before it keep their new values.
QString FailureMessage(const RunTimeFailure& failure);

// A modal box with the critical icon and the window's caption as title.
void ShowFailure(QWidget* window, const RunTimeFailure& failure);

// Runs `handler`; a RunTimeFailure that leaves it is shown with ShowFailure, and any other
// exception (an exhausted resource, say) in the same kind of box with what it says. Neither
// goes further, so no exception ever travels through the toolkit's event loop.
void RunHandler(QWidget* window, const std::function<void()>& handler);

}  // namespace rimag::ui
