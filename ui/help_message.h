// The Help button's message box.
#pragma once

#include <QString>

class QWidget;

namespace rimag::ui {

// The instruction and the R and I relations: three texts and three separators, each a single
// carriage return (instruction, CR, CR, R relation, CR, I relation), 101 characters, no line
// feed.
QString BuildHelpMessage();

// Shows `message` in a modal box with no icon and one OK button, which is the default, and
// returns when it has been closed. The carriage returns become line breaks for display only.
void ShowHelpMessage(QWidget* parent, const QString& message);

}  // namespace rimag::ui
